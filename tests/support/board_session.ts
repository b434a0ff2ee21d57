// The set-up most browser tests share: one real host and one Chromium for the file, and for
// every test a fresh page on the board with the welcome dialog closed.
import { after, before, beforeEach } from "node:test";

import type { Browser, Page } from "playwright-core";

import { launchBrowser } from "./chromium.ts";
import { rawRequest, startHost, type RunningHost } from "./host.ts";
import { closeWelcome } from "./welcome.ts";

export interface BoardSession {
  page: Page;
  host: RunningHost;
}

export interface Viewport {
  width: number;
  height: number;
}

export interface BoardSessionOptions {
  viewport?: Viewport; // Playwright's default when left out
  hostEnv?: Record<string, string | undefined>; // added to the host's environment
  initScript?: string | (() => void); // runs in every page before the page's own scripts
}

// One host, one Chromium and one page on the board with the welcome dialog closed, for a test
// group whose tests go on from each other, or for a benchmark.
export interface OpenBoard extends BoardSession {
  browser: Browser;
  close(): Promise<void>;
}

export async function openBoard(viewport?: Viewport): Promise<OpenBoard> {
  const host = await startHost();
  let browser: Browser | undefined;
  try {
    browser = await launchBrowser();
    const page = await browser.newPage({ viewport });
    await page.goto(host.address);
    await closeWelcome(page);
    const opened = browser;
    return {
      host,
      browser,
      page,
      async close() {
        await opened.close();
        await host.stop();
      },
    };
  } catch (error) {
    await browser?.close();
    await host.stop();
    throw error;
  }
}

// Registers the hooks; `ready` receives each test's page (and the host) before the test runs.
// A bare viewport is the usual set-up.
export function boardSession(setup: Viewport | BoardSessionOptions, ready: (session: BoardSession) => void): void {
  const options: BoardSessionOptions = "width" in setup ? { viewport: setup } : setup;
  let host: RunningHost;
  let browser: Browser;
  let page: Page | undefined;
  before(async () => {
    host = await startHost({ env: options.hostEnv });
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await host?.stop();
  });
  beforeEach(async () => {
    await page?.close();
    // Each test starts as a first start would: the host forgets the language a test chose
    // (it keeps it between pages, as it does between runs).
    await rawRequest(host.port, "POST", "/settings", { headers: { "Content-Type": "application/json" }, body: '{"language":null}' });
    page = await browser.newPage({ viewport: options.viewport });
    if (options.initScript) await page.addInitScript(options.initScript);
    await page.goto(host.address);
    await closeWelcome(page);
    ready({ page, host });
  });
}

// Presses at (x, y), with `modifiers` held for the press, and moves the pointer by (dx, dy)
// screen pixels in a few steps before letting go.
export async function pointerDrag(page: Page, x: number, y: number, dx: number, dy: number, modifiers: string[] = []): Promise<void> {
  for (const key of modifiers) await page.keyboard.down(key);
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (const key of modifiers) await page.keyboard.up(key);
  await page.mouse.move(x + dx / 2, y + dy / 2, { steps: 3 });
  await page.mouse.move(x + dx, y + dy, { steps: 3 });
  await page.mouse.up();
}

// Presses the first device of the type by its head and moves it by (dx, dy) screen pixels.
export async function dragHead(page: Page, type: string, dx: number, dy: number): Promise<void> {
  const head = page.locator(`.device[data-type="${type}"] .deviceHead`).first();
  await head.scrollIntoViewIfNeeded();
  const rect = (await head.boundingBox())!;
  await pointerDrag(page, rect.x + 60, rect.y + rect.height / 2, dx, dy);
}

// Waits until the toast at the bottom of the page reads `text`.
export async function waitForToast(page: Page, text: string): Promise<void> {
  await page.waitForFunction((expected) => document.getElementById("toast")?.textContent === expected, text, {
    timeout: 5000,
  });
}
