// The page in headless Chromium, served by the real host: the boot globals are in place before
// the page's own scripts run, and the heartbeat reaches the host.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import type { Browser } from "playwright-core";

import { launchBrowser } from "../support/chromium.ts";
import { startHost, waitFor, type RunningHost } from "../support/host.ts";

describe("the page in a browser", () => {
  let host: RunningHost;
  let browser: Browser;

  before(async () => {
    host = await startHost();
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await host?.stop();
  });

  test("boot globals are set and heartbeats arrive", async () => {
    const page = await browser.newPage();
    const heartbeats: number[] = [];
    page.on("response", (response) => {
      if (new URL(response.url()).pathname === "/heartbeat") heartbeats.push(response.status());
    });
    await page.goto(host.address);
    const globals = await page.evaluate(() => ({
      token: window.__KNX_QUIT_TOKEN__,
      desktop: window.__KNX_DESKTOP__,
      version: window.__KNX_BUILD_VERSION__,
      stamp: window.__KNX_BUILD_STAMP__,
      heartbeat: typeof window.__KNX_HEARTBEAT__,
      autonomous: window.__KNX_AUTONOMOUS__,
    }));
    assert.match(globals.token ?? "", /^[0-9a-f]{40}$/);
    assert.deepEqual({ ...globals, token: undefined }, {
      token: undefined, desktop: true, version: "1.7.43", stamp: "RERUVIVAZ-ODOZE-1743",
      heartbeat: "function", autonomous: undefined,
    });
    await page.waitForFunction(() => document.querySelector(".appVersion")?.textContent === "Wersja 1.7.43 (baza 1.34.29)");
    assert.equal(await page.textContent("#buildBadge"), "KNX Lab v1.7.43 · build RERUVIVAZ-ODOZE-1743");
    // One beat at once, then one every 1,500 ms.
    await waitFor("two heartbeats", () => (heartbeats.length >= 2 ? true : undefined), 8000);
    assert.deepEqual(heartbeats.slice(0, 2), [200, 200]);
  });

  test("the close command ends the host after its reply and tells the learner", async () => {
    const own = await startHost();
    const page = await browser.newPage();
    try {
      await page.goto(own.address);
      // The editor greets the learner; the dialog closes and the About command has the focus.
      await page.locator("#welcomeDialog:not([hidden])").waitFor();
      await page.keyboard.press("Escape");
      assert.equal(await page.evaluate(() => document.activeElement?.id), "aboutButton");
      await page.click("#aboutButton");
      assert.equal(await page.locator("#aboutDialog").isVisible(), true);
      await page.keyboard.press("Escape");
      await page.click("#closeProgram");
      assert.equal(await own.exited, 0);
      await page.locator("#closedNotice:not([hidden])").waitFor({ timeout: 5000 });
    } finally {
      await page.close();
      await own.stop();
    }
  });
});
