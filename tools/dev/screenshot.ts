// Takes a screenshot of the page served by the real host: tools/netns-run node --import tsx tools/dev/screenshot.ts out.png
import { chromium } from "playwright-core";
import { startHost } from "../../tests/support/host.ts";
import { findChromium } from "../../tests/support/chromium.ts";
const host = await startHost();
const browser = await chromium.launch({ executablePath: findChromium() });
const page = await browser.newPage({ viewport: { width: 1280, height: 720 } });
await page.goto(host.address);
await page.screenshot({ path: process.argv[2] ?? "/tmp/shot.png" });
await browser.close();
await host.stop();
