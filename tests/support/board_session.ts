// The set-up most browser tests share: one real host and one Chromium for the file, and for
// every test a fresh page on the board with the welcome dialog closed.
import { after, before, beforeEach } from "node:test";

import { chromium, type Browser, type Page } from "playwright-core";

import { findChromium } from "./chromium.ts";
import { startHost, type RunningHost } from "./host.ts";
import { closeWelcome } from "./welcome.ts";

export interface BoardSession {
  page: Page;
  host: RunningHost;
}

// Registers the hooks; `ready` receives each test's page (and the host) before the test runs.
export function boardSession(viewport: { width: number; height: number }, ready: (session: BoardSession) => void): void {
  let host: RunningHost;
  let browser: Browser;
  let page: Page | undefined;
  before(async () => {
    host = await startHost();
    browser = await chromium.launch({
      executablePath: findChromium(),
      args: ["--disable-gpu", "--disable-background-networking", "--disable-component-update", "--no-first-run"],
    });
  });
  after(async () => {
    await browser?.close();
    await host?.stop();
  });
  beforeEach(async () => {
    await page?.close();
    page = await browser.newPage({ viewport });
    await page.goto(host.address);
    await closeWelcome(page);
    ready({ page, host });
  });
}

// Waits until the toast at the bottom of the page reads `text`.
export async function waitForToast(page: Page, text: string): Promise<void> {
  await page.waitForFunction((expected) => document.getElementById("toast")?.textContent === expected, text, {
    timeout: 5000,
  });
}
