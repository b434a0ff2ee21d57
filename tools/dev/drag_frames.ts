// Developer tool: the drag measurement of the responsiveness benchmark, with each pointer
// move's latency taken apart: the wait before the move handler ran, the wait from the handler
// to the frame's callbacks, and the frame's rendering after them (style, layout, paint,
// layerize, up to the task after the frame).
//   node --import tsx tools/dev/drag_frames.ts [moves]
// Environment: ALL=1 prints every move; TRACE=1 records a Chromium trace of the moves and
// prints the median main-thread time per part of the frames that carried a move (TRACE_FILE=…
// keeps the trace); NO_WIRES=1 drags on the board without bus wires; EXTRA_CSS=… adds a style
// sheet to the page; EVAL=… prints an expression evaluated in the page at the end of the drag;
// LAYERS=1 prints the compositor's layers then; BENCH_PRELUDE=1 first does what the benchmark
// does before its drag.
import { buildPaletteBoard } from "../../bench/projects.ts";
import { openBoard } from "../../tests/support/board_session.ts";

const MOVES = Number(process.argv[2] ?? 60);
// The benchmark's path: 2 px right per move, up and down by a pixel (STEP_X, STEP_Y change it).
const STEP_X = Number(process.env.STEP_X ?? 2);
const STEP_Y = Number(process.env.STEP_Y ?? 1);

const board = await openBoard({ width: 1920, height: 1080 });
try {
  const page = board.page;
  if (process.env.EXTRA_CSS) await page.addStyleTag({ content: process.env.EXTRA_CSS });
  await buildPaletteBoard(page);
  await page.evaluate(`(() => {
    window.__parts = [];
    window.__waiters = [];
    window.addEventListener("pointermove", (event) => {
      const stamp = event.timeStamp;
      const handled = performance.now();
      requestAnimationFrame((frame) => {
        const callbacks = performance.now();
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          const done = performance.now();
          window.__parts.push({ total: done - stamp, toHandler: handled - stamp, toFrame: callbacks - handled, frameStart: frame - stamp, render: done - callbacks });
          for (const resolve of window.__waiters.splice(0)) resolve();
        };
        channel.port2.postMessage(0);
      });
    }, true);
    window.__painted = (count) => new Promise((resolve) => {
      const check = () => (window.__parts.length >= count ? resolve() : window.__waiters.push(check));
      check();
    });
  })()`);
  if (process.env.BENCH_PRELUDE) {
    // What the benchmark does before its drag: selections, added devices, stage changes.
    await page.evaluate(() => {
      const names = document.querySelectorAll<HTMLElement>(".device .deviceName");
      for (let i = 0; i < 30; ++i) names[(i * 37) % 200]!.click();
      for (let i = 0; i < 10; ++i) document.querySelector<HTMLElement>('[data-palette-type="relay1"]')!.click();
    });
    for (let i = 0; i < 10; ++i) await page.click(`[data-stage="${i % 2 ? "devices" : "power230"}"]`);
    await page.click('[data-stage="params"]');
    for (let i = 0; i < 10; ++i) await page.click(`[data-stage="${i % 2 ? "params" : "address"}"]`);
  }
  await page.click('[data-stage="bus"]');
  if (!process.env.NO_WIRES) {
    await page.click('[data-bus-tool="auto"]');
    await page.waitForFunction(() => document.querySelectorAll("#busWireGroup .busWire").length > 100);
  }
  const rect = (await page.locator('.device[data-type="dimmer"] .deviceHead').nth(2).boundingBox())!;
  const x = rect.x + 40;
  const y = rect.y + rect.height / 2;
  await page.mouse.move(x, y);
  if (!process.env.NO_PRESS) await page.mouse.down();
  await page.evaluate("window.__parts.length = 0");
  if (process.env.TRACE) {
    await board.browser.startTracing(page, { categories: ["devtools.timeline", "blink.user_timing", "toplevel", "cc", "blink", "viz", "gpu", "benchmark", ...(process.env.TRACE_CATEGORIES ?? "").split(",").filter(Boolean)] });
  }
  for (let i = 1; i <= MOVES; ++i) {
    await page.mouse.move(x + STEP_X * i, y + (i % 9) * STEP_Y);
    await page.evaluate(`window.__painted(${i})`);
  }
  if (process.env.EVAL) console.log(await page.evaluate(process.env.EVAL));
  if (process.env.LAYERS) await printLayers(page);
  await page.mouse.up();
  if (process.env.TRACE) {
    const buffer = await board.browser.stopTracing();
    if (process.env.TRACE_FILE) (await import("node:fs")).writeFileSync(process.env.TRACE_FILE, buffer);
    summariseFrames(JSON.parse(buffer.toString()).traceEvents);
  }
  const parts = (await page.evaluate("window.__parts")) as Array<Record<string, number>>;
  const median = (key: string) => {
    const s = parts.map((p) => p[key]!).sort((a, b) => a - b);
    return s[Math.floor(s.length / 2)]!;
  };
  console.log(["total", "toHandler", "toFrame", "frameStart", "render"].map((k) => `${k} ${median(k).toFixed(1)}`).join(", "));
  if (process.env.ALL) for (const p of parts) console.log(Object.values(p).map((v) => v.toFixed(1)).join("\t"));
} finally {
  await board.close();
}

// The compositor's layers as they stand, with why each one exists (LAYERS=1).
async function printLayers(page: import("playwright-core").Page): Promise<void> {
  const cdp = await page.context().newCDPSession(page);
  const tree = new Promise<Array<{ layerId: string; width: number; height: number; offsetX: number; offsetY: number; drawsContent: boolean; backendNodeId?: number }>>((resolve) =>
    cdp.once("LayerTree.layerTreeDidChange", (event) => resolve((event.layers ?? []) as never)),
  );
  await cdp.send("LayerTree.enable");
  await page.mouse.move(1, 1);
  const layers = await tree;
  console.log(`${layers.length} layers`);
  for (const layer of layers) {
    const { compositingReasons } = await cdp.send("LayerTree.compositingReasons", { layerId: layer.layerId }).catch(() => ({ compositingReasons: [] as string[] }));
    const t = (layer as { transform?: number[] }).transform;
    console.log(`  ${layer.width}x${layer.height}+${layer.offsetX}+${layer.offsetY}${t ? ` at ${t[12]},${t[13]}` : ""} ${layer.drawsContent ? "draws" : ""} ${compositingReasons.join(",")}`);
  }
}

interface TraceEvent { name: string; ph: string; ts: number; dur?: number; pid: number; tid: number; args?: { name?: string } }

// Per main-thread frame that dispatched a pointer move: the time of its parts, as medians.
function summariseFrames(events: TraceEvent[]): void {
  const mainThreads = new Set(events.filter((e) => e.ph === "M" && e.name === "thread_name" && e.args?.name === "CrRendererMain").map((e) => `${e.pid}.${e.tid}`));
  const counts = new Map<string, number>();
  for (const e of events) if (mainThreads.has(`${e.pid}.${e.tid}`)) counts.set(`${e.pid}.${e.tid}`, (counts.get(`${e.pid}.${e.tid}`) ?? 0) + 1);
  const main = [...counts].sort((a, b) => b[1] - a[1])[0]?.[0];
  const spans = events.filter((e) => `${e.pid}.${e.tid}` === main && e.ph === "X" && e.dur !== undefined).sort((a, b) => a.ts - b.ts);
  const parts = ["EventDispatch", "FireAnimationFrame", "UpdateLayoutTree", "Layout", "PrePaint", "IntersectionObserverController::computeIntersections", "Paint", "Layerize"];
  const rows: Array<Record<string, number>> = [];
  for (const frame of spans.filter((e) => e.name === "ProxyMain::BeginMainFrame")) {
    const end = frame.ts + frame.dur!;
    const inside = spans.filter((e) => e.ts >= frame.ts && e.ts < end);
    if (!inside.some((e) => e.name === "EventDispatch")) continue;
    const row: Record<string, number> = { frame: frame.dur! / 1000 };
    for (const part of parts) row[part] = inside.filter((e) => e.name === part).reduce((sum, e) => sum + e.dur! / 1000, 0);
    rows.push(row);
  }
  const median = (key: string) => rows.map((r) => r[key]!).sort((a, b) => a - b)[Math.floor(rows.length / 2)] ?? NaN;
  console.log(`${rows.length} frames with a move; medians: ` + ["frame", ...parts].map((k) => `${k.split("::").pop()} ${median(k).toFixed(2)}`).join(", "));
}
