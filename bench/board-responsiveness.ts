// Benchmark: how the board answers a learner on a 200-device board, in headless Chromium
// against the real host. Run with `make bench` (inside a private network namespace).
//   selecting a device: main-thread work (handler and render) median < 8 ms
//   adding one device: median < 10 ms
//   a stage change that changes or rebuilds every box: median < 80 ms
//   dragging a device: from the pointer event to the next painted frame, median < 16 ms
//   twenty push-buttons pressed at once: no animation frame longer than 33 ms
// Work is the click's handler plus the render it leads to, wherever that render runs (in the
// handler or in the next frame); the wait for the frame itself is not counted.
import type { Page } from "playwright-core";

import { openBoard } from "../tests/support/board_session.ts";
import { buildPaletteBoard, pressAllAtOnce } from "./projects.ts";

const DEVICES = 200;
const SELECTS = 30;
const ADDS = 10;
const STAGE_CHANGES = 10;
const MOVES = 60;
const SENDERS = 20;

const sorted = (values: readonly number[]) => [...values].sort((a, b) => a - b);
const quantile = (values: readonly number[], q: number) => {
  const s = sorted(values);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))] ?? NaN;
};
const ms = (n: number) => `${n.toFixed(1)} ms`;

function report(name: string, values: readonly number[], target: number, what = "median"): void {
  const median = quantile(values, 0.5);
  const worst = sorted(values).at(-1) ?? NaN;
  const value = what === "worst" ? worst : median;
  const verdict = value < target ? "met" : "NOT met";
  console.log(
    `  ${name}: median ${ms(median)}, p95 ${ms(quantile(values, 0.95))}, worst ${ms(worst)} over ${values.length}` +
      ` (target: ${what} < ${target} ms, ${verdict})`,
  );
}

// In-page helpers, written as text: the test runner's transform would wrap named functions in
// helpers that do not exist inside the page.
const HELPERS = `(() => {
  // Runs a click and waits until the render it caused has run (at once or in a later frame);
  // yields the main-thread work: the handler plus renders that started after it.
  window.__work = async (element) => {
    const before = performance.getEntriesByName("knx-render").length;
    const t0 = performance.now();
    element.click();
    const t1 = performance.now();
    for (let i = 0; i < 200 && performance.getEntriesByName("knx-render").length === before; ++i) {
      await new Promise((resolve) => requestAnimationFrame(resolve));
    }
    const later = performance.getEntriesByName("knx-render").slice(before).filter((e) => e.startTime >= t1);
    return t1 - t0 + later.reduce((sum, e) => sum + e.duration, 0);
  };
  // Each pointer move: from the event's own time stamp to the end of the next frame's
  // rendering (a message posted from the frame callback runs once the frame is painted).
  window.__latencies = [];
  window.__waiters = [];
  window.addEventListener("pointermove", (event) => {
    const stamp = event.timeStamp;
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        window.__latencies.push(performance.now() - stamp);
        for (const resolve of window.__waiters.splice(0)) resolve();
      };
      channel.port2.postMessage(0);
    });
  }, true);
  window.__painted = (count) => new Promise((resolve) => {
    const check = () => (window.__latencies.length >= count ? resolve() : window.__waiters.push(check));
    check();
  });
})()`;

async function clickWork(page: Page, selector: string, index: number): Promise<number> {
  return (await page.evaluate(
    `window.__work(document.querySelectorAll(${JSON.stringify(selector)})[${index}])`,
  )) as number;
}

async function editing(page: Page): Promise<void> {
  await buildPaletteBoard(page, DEVICES);
  await page.evaluate(HELPERS);
  console.log(`board of ${DEVICES} devices built from the palette:`);

  const selects: number[] = [];
  for (let i = 0; i < SELECTS; ++i) selects.push(await clickWork(page, ".device .deviceName", (i * 37) % DEVICES));
  report("selecting a device (click, render)", selects, 8);

  const adds: number[] = [];
  for (let i = 0; i < ADDS; ++i) adds.push(await clickWork(page, '[data-palette-type="relay1"]', 0));
  report("adding one device (palette click, render)", adds, 10);

  // The power230 stage unfolds every box's inline block, the devices stage folds it again:
  // every box changes.
  const stages: number[] = [];
  for (let i = 0; i < STAGE_CHANGES; ++i) {
    stages.push(await clickWork(page, `[data-stage="${i % 2 ? "devices" : "power230"}"]`, 0));
  }
  report("stage change, every box changes (devices <-> 230 V)", stages, 80);
  // Addressing unlocks every programming button and address field.
  await page.click('[data-stage="params"]');
  const rebuilds: number[] = [];
  for (let i = 0; i < STAGE_CHANGES; ++i) {
    rebuilds.push(await clickWork(page, `[data-stage="${i % 2 ? "params" : "address"}"]`, 0));
  }
  report("stage change, every box changes (params <-> address)", rebuilds, 80);

  // Dragging with the bus drawn: every bus device chained by the automatic connection.
  await page.click('[data-stage="bus"]');
  await page.click('[data-bus-tool="auto"]');
  await page.waitForFunction(() => document.querySelectorAll("#busWireGroup .busWire").length > 100);
  const wires = await page.locator("#busWireGroup .busWire").count();
  const head = page.locator('.device[data-type="dimmer"] .deviceHead').nth(2);
  const rect = (await head.boundingBox())!;
  const x = rect.x + 40;
  const y = rect.y + rect.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.evaluate("window.__latencies.length = 0");
  for (let i = 1; i <= MOVES; ++i) {
    await page.mouse.move(x + 2 * i, y + (i % 9));
    await page.evaluate(`window.__painted(${i})`);
  }
  await page.mouse.up();
  const latencies = (await page.evaluate("window.__latencies")) as number[];
  report(`dragging a device with ${wires} bus wires (pointer event to painted frame)`, latencies, 16);
  // Detail: the move handler's own share of that time.
  const handler = (await page.evaluate(
    `performance.getEntriesByName("knx-drag-move").slice(-${MOVES}).map((e) => e.duration)`,
  )) as number[];
  console.log(`    of which the move handler: median ${ms(quantile(handler, 0.5))}, worst ${ms(sorted(handler).at(-1) ?? NaN)}`);
}

async function twentyPresses(page: Page): Promise<void> {
  const result = await pressAllAtOnce(page, SENDERS, DEVICES, 5000);
  console.log(`board of ${DEVICES} devices on one line, ${SENDERS} push-buttons pressed at once (${result.most} flights at the peak):`);
  console.log(`  the presses' own task: ${ms(result.pressing)}`);
  report("animation frame interval while they fly", result.frames, 33, "worst");
}

for (const run of [editing, twentyPresses]) {
  const board = await openBoard({ width: 1920, height: 1080 });
  try {
    await run(board.page);
  } finally {
    await board.close();
  }
}
