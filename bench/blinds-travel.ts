// Benchmark: 40 blind actuators travelling at once on a 200-device board, in headless Chromium
// against the real host; every travelling blind repaints its face every 100 ms. The animation
// frames while they travel should keep their 60-per-second pace.
// Run with `make bench` (inside a private network namespace).
//   target: frame interval median 16.7 ms
// BENCH_WRITE=file also writes the benchmark's project there (to profile it by hand);
// BENCH_DETAIL=1 adds the board's renders during the run; BENCH_TRACE=file writes a browser
// trace of the measured seconds.
import { cabler, placer } from "../page/devices/example_installation.ts";
import { syncObjects } from "../page/devices/objects.ts";
import { TYPE_LOOKUPS } from "../page/devices/type_lookups.ts";
import { layoutAllMounted, mountDevice } from "../page/model/din_rails.ts";
import type { Device } from "../page/model/device.ts";
import { createInstallation } from "../page/model/installation.ts";
import { projectData } from "../page/model/project_document.ts";
import { openBoard } from "../tests/support/board_session.ts";

const BLINDS = 40;
const DEVICES = 200;
const MEASURE_MS = 3000;

// One push-button's long press moves every blind: all of them listen on 2/0/1, all are fed
// through QF2, and filler sensors make the board big. Telegrams arrive at once.
function benchmarkProject(): string {
  const installation = createInstallation();
  installation.groups = [{ ga: "2/0/1", name: "Żaluzje — góra / dół", dpt: "1.008" }];
  const place = placer(installation, { board: { width: 6000, height: 6000 }, translate: (t) => t });
  const board = place("distributionBoard", 30, 30);
  const qf1 = place("mcb", 120, 180);
  const qf2 = place("mcb", 170, 180);
  const power = place("power", 240, 180);
  mountDevice(qf1, board, 0, 1);
  mountDevice(qf2, board, 0, 3);
  mountDevice(power, board, 0, 5);
  layoutAllMounted(installation);
  const button = place("switch1", 600, 40);
  button.params.fn = "blind";
  syncObjects(button);
  button.ia = "1.1.1";
  button.objects.find((o) => o.key === "move")!.gas.push("2/0/1");
  const chain: Device[] = [power, button];
  for (let i = 0; i < BLINDS; i++) {
    const blind = place("blind", 40 + (i % 8) * 230, 420 + Math.floor(i / 8) * 360);
    blind.ia = `1.1.${10 + i}`;
    blind.objects.find((o) => o.key === "move")!.gas.push("2/0/1");
    chain.push(blind);
  }
  for (let n = installation.devices.length; n < DEVICES; n++) {
    const i = n - BLINDS;
    const sensor = place("temperature", 40 + (i % 10) * 230, 2300 + Math.floor(i / 10) * 260);
    sensor.ia = `1.2.${i}`;
    chain.push(sensor);
  }
  for (let i = 1; i < chain.length; i++) installation.connections.push([chain[i - 1]!.id, chain[i]!.id]);
  const cable = cabler(installation);
  cable(board, "MAIN", qf1, "IN");
  cable(qf1, "OUT", power, "IN");
  cable(board, "MAIN", qf2, "IN");
  for (const blind of chain.filter((d) => d.type === "blind")) cable(qf2, "OUT", blind, "IN");
  installation.visualLayout = { technicalTransparency: 100, graphicalTransparency: 100 };
  return JSON.stringify(projectData(installation, TYPE_LOOKUPS));
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? NaN;
const p95 = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length * 0.95)] ?? NaN;

if (process.env.BENCH_WRITE) (await import("node:fs")).writeFileSync(process.env.BENCH_WRITE, benchmarkProject());
const opened = await openBoard({ width: 1920, height: 1080 });
try {
  const { page } = opened;
  await page.setInputFiles("#projectFile", { name: "blinds.mfknx", mimeType: "application/json", buffer: Buffer.from(benchmarkProject()) });
  await page.waitForFunction((n) => document.querySelectorAll(".device").length === n, DEVICES);
  if (await page.locator("#decisionDialog").isVisible()) await page.click("#decisionConfirm");
  await page.click('[data-stage="run"]');
  const down = page.locator('.device[data-type="switch1"] .rockerSide.down');
  await down.scrollIntoViewIfNeeded();
  const rect = (await down.boundingBox())!;
  await page.mouse.move(rect.x + rect.width / 2, rect.y + rect.height / 2);
  await page.mouse.down();
  // The long press moves every blind: measure once their faces say so.
  await page.waitForFunction(
    (n) => [...document.querySelectorAll('.device[data-type="blind"]')].filter((box) => box.textContent?.includes("RUCH W DÓŁ")).length === n,
    BLINDS,
    { timeout: 10000 },
  );
  await page.mouse.up();
  if (process.env.BENCH_TRACE) await opened.browser.startTracing(page, { categories: ["devtools.timeline"] });
  // Passed as text: the page must not see the helpers the TypeScript loader adds to functions.
  const frames = (await page.evaluate(`new Promise((resolve) => {
    const stamps = [];
    const start = performance.now();
    const step = (now) => {
      stamps.push(now);
      if (now - start < ${MEASURE_MS}) requestAnimationFrame(step);
      else resolve(stamps.slice(1).map((t, i) => t - stamps[i]));
    };
    requestAnimationFrame(step);
  })`)) as number[];
  if (process.env.BENCH_TRACE) (await import("node:fs")).writeFileSync(process.env.BENCH_TRACE, await opened.browser.stopTracing());
  const moving = await page.evaluate(() => document.querySelectorAll('.device[data-type="blind"]').length);
  if (process.env.BENCH_DETAIL) {
    console.log(await page.evaluate(`(() => { const m = performance.getEntriesByName("knx-render"); return m.length + " renders, last durations " + m.slice(-5).map((e) => e.duration.toFixed(1)).join(", "); })()`));
  }
  console.log(`${BLINDS} blinds travelling on a ${DEVICES}-device board (${moving} blind boxes), ${frames.length} frames in ${MEASURE_MS} ms:`);
  console.log(`  frame interval median ${median(frames).toFixed(1)} ms, p95 ${p95(frames).toFixed(1)} ms, worst ${Math.max(...frames).toFixed(1)} ms (target: median 16.7 ms)`);
} finally {
  await opened.close();
}
