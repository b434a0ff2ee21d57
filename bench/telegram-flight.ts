// Benchmark: 20 telegrams in flight at once on a 200-device board, in headless Chromium against
// the real host; the animation frames while they fly must stay under 16 ms (60 frames per
// second). Run with `make bench` (inside a private network namespace).
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { openBoard } from "../tests/support/board_session.ts";
import { pushButtonLine } from "./projects.ts";

const SENDERS = 20;
const DEVICES = 200;


const board = await openBoard({ width: 1920, height: 1080 });
try {
  const page = board.page;
  const file = join(mkdtempSync(join(tmpdir(), "knxlab-bench-")), "bench.mfknx");
  writeFileSync(file, pushButtonLine(SENDERS, DEVICES));
  await page.setInputFiles("#projectFile", file);
  await page.waitForFunction((n) => document.querySelectorAll(".device").length === n, DEVICES, { timeout: 20000 });
  // A topology or placement notice may greet the opened project.
  if (await page.locator("#decisionDialog").isVisible()) await page.click("#decisionConfirm");
  await page.click('[data-stage="run"]');

  // Written as text: the test runner's transform would wrap named functions in helpers that do
  // not exist inside the page.
  const result = (await page.evaluate(`(async () => {
    const frames = [];
    let last = performance.now();
    let running = true;
    const sample = (now) => { frames.push(now - last); last = now; if (running) requestAnimationFrame(sample); };
    requestAnimationFrame(sample);
    await new Promise((resolve) => setTimeout(resolve, 300));
    frames.length = 0;
    const sides = [...document.querySelectorAll('.device[data-type="switch1"] [data-rocker][data-side="up"]')].slice(0, ${SENDERS});
    for (const side of sides) {
      side.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true, button: 0 }));
      window.dispatchEvent(new PointerEvent("pointerup", { bubbles: true, button: 0 }));
    }
    const inFlight = () => document.querySelectorAll("#telegramLayer circle").length / 5;
    let most = 0;
    const started = performance.now();
    while (performance.now() - started < 4000) {
      most = Math.max(most, inFlight());
      await new Promise((resolve) => setTimeout(resolve, 50));
      if (most > 0 && inFlight() === 0) break;
    }
    running = false;
    return { frames, most };
  })()`)) as { frames: number[]; most: number };
  const sorted = [...result.frames].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] ?? NaN;
  console.log(`board of ${DEVICES} devices, ${SENDERS} push-buttons pressed at once (${result.most} flights drawn at the peak):`);
  console.log(`  animation frame interval: median ${at(0.5).toFixed(1)} ms, p95 ${at(0.95).toFixed(1)} ms, worst ${sorted.at(-1)?.toFixed(1)} ms over ${sorted.length} frames (target: under 16 ms, i.e. 60 frames per second)`);
} finally {
  await board.close();
}
