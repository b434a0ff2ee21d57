// Benchmark: render() of a board with 200 devices, and one pointer move of a drag (the box
// follows, wires are redrawn), in headless Chromium against the real host.
// Run with `make bench` (inside a private network namespace).
//   targets: render median < 40 ms; drag move < 8 ms
import { openBoard } from "../tests/support/board_session.ts";
import { buildPaletteBoard } from "./projects.ts";

const DEVICES = 200;
const RENDERS = 30;
const MOVES = 120;

const median = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? NaN;
};
const p95 = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length * 0.95)] ?? NaN;

const board = await openBoard({ width: 1920, height: 1080 });
try {
  const page = board.page;
  await buildPaletteBoard(page, DEVICES);
  // An edit: selecting another device renders the board (two boxes change).
  const renders = await page.evaluate((times) => {
    performance.clearMeasures("knx-render");
    const heads = [...document.querySelectorAll<HTMLElement>(".device .deviceName")];
    for (let i = 0; i < times; ++i) heads[(i * 37) % heads.length]!.click();
    return performance.getEntriesByName("knx-render").map((entry) => entry.duration);
  }, RENDERS);
  // A stage change that shows every box's configuration: every box is rebuilt.
  const rebuilds = await page.evaluate((times) => {
    performance.clearMeasures("knx-render");
    for (let i = 0; i < times; ++i) {
      document.querySelector<HTMLElement>(`[data-stage="${i % 2 ? "devices" : "power230"}"]`)!.click();
    }
    return performance.getEntriesByName("knx-render").map((entry) => entry.duration);
  }, 10);

  const head = page.locator(".device .deviceHead").first();
  const rect = (await head.boundingBox())!;
  await page.evaluate(() => performance.clearMeasures("knx-drag-move"));
  await page.mouse.move(rect.x + 40, rect.y + 10);
  await page.mouse.down();
  for (let i = 1; i <= MOVES; ++i) await page.mouse.move(rect.x + 40 + i, rect.y + 10 + (i % 7));
  await page.mouse.up();
  const moves = await page.evaluate(() => performance.getEntriesByName("knx-drag-move").map((e) => e.duration));

  const count = await page.locator(".device").count();
  console.log(`board of ${count} devices:`);
  console.log(`  render() after an edit: median ${median(renders).toFixed(2)} ms, p95 ${p95(renders).toFixed(2)} ms over ${renders.length} renders (target: median < 40 ms)`);
  console.log(`  render() rebuilding every box (stage change): median ${median(rebuilds).toFixed(2)} ms over ${rebuilds.length} renders`);
  console.log(`  drag pointer move: median ${median(moves).toFixed(3)} ms, p95 ${p95(moves).toFixed(3)} ms over ${moves.length} moves (target: < 8 ms)`);
} finally {
  await board.close();
}
