// Developer tool: a Chromium trace of the twenty presses, as the benchmark makes them (the first
// presses after the run stage opened), printing the main thread's longer tasks with what they
// spent their time on, relative to the presses.
//   node --import tsx tools/dev/press_trace.ts [palette]
// "palette" first builds the 200-device palette board, as the benchmark does before.
// Environment: TRACE_FILE=… keeps the trace; WINDOW=from,to chooses the tasks shown;
// EXTRA_CSS=… adds a style sheet to the page.
import { writeFileSync } from "node:fs";

import { openBoard } from "../../tests/support/board_session.ts";
import { buildPaletteBoard, pressAllAtOnce } from "../../bench/projects.ts";

interface TraceEvent { name: string; ph: string; ts: number; dur?: number; tid: number; pid: number; args?: { data?: Record<string, unknown> } }

const board = await openBoard({ width: 1920, height: 1080 });
try {
  const page = board.page;
  if (process.env.EXTRA_CSS) await page.addStyleTag({ content: process.env.EXTRA_CSS });
  if (process.argv[2] === "palette") await buildPaletteBoard(page);
  await board.browser.startTracing(page, { categories: process.env.QUIET ? ["toplevel", "devtools.timeline"] : ["toplevel", "devtools.timeline", "blink.user_timing", "v8.execute", "disabled-by-default-devtools.timeline.frame"] });
  await page.evaluate(() => performance.mark("trace-start"));
  const result = await pressAllAtOnce(page, 20, 200, 5000);
  const buffer = await board.browser.stopTracing();
  if (process.env.TRACE_FILE) writeFileSync(process.env.TRACE_FILE, buffer);
  const events = (JSON.parse(buffer.toString()) as { traceEvents: TraceEvent[] }).traceEvents;
  // The renderer main thread is the one that ran the presses' pointer events.
  // The presses are the last twenty pointer presses (the one before them opened the run stage).
  const downs = events.filter((e) => e.name === "EventDispatch" && (e.args?.data as { type?: string } | undefined)?.type === "pointerdown");
  const press = downs[downs.length - 20];
  if (!press) throw new Error("no pointerdown in the trace");
  const main = events.filter((e) => e.pid === press.pid && e.tid === press.tid);
  const tasks = main.filter((e) => e.ph === "X" && (e.name === "RunTask" || e.name === "ThreadControllerImpl::RunTask") && (e.dur ?? 0) > 2000);
  console.log(`press task ${result.pressing.toFixed(1)} ms; frames over 20 ms: ${result.frames.filter((f) => f > 20).map((f) => f.toFixed(1)).join(" ") || "none"}`);
  let at = 0;
  const ends = result.frames.map((f) => (at += f));
  console.log("long frames end at (ms after sampling began):", result.frames.map((f, i) => (f > 20 ? ends[i]!.toFixed(0) : "")).filter(Boolean).join(" "));
  // The main thread's busy time in each 16.7 ms after the presses, while the telegrams fly.
  const busy = new Map<number, number>();
  for (const task of main.filter((e) => e.ph === "X" && (e.name === "RunTask" || e.name === "ThreadControllerImpl::RunTask") && e.ts >= press.ts)) {
    for (let at = task.ts; at < task.ts + task.dur!; ) {
      const bucket = Math.floor((at - press.ts) / 16667);
      const end = Math.min(task.ts + task.dur!, press.ts + (bucket + 1) * 16667);
      busy.set(bucket, (busy.get(bucket) ?? 0) + (end - at) / 1000);
      at = end;
    }
  }
  const flying = [...busy].filter(([bucket]) => bucket * 16.667 < result.frames.reduce((a, b) => a + b, 0) - 300).map(([, ms]) => ms).sort((a, b) => a - b);
  const q = (p: number) => flying[Math.min(flying.length - 1, Math.floor(p * flying.length))]!.toFixed(1);
  console.log(`main thread busy per 16.7 ms while flying: median ${q(0.5)}, p90 ${q(0.9)}, p99 ${q(0.99)}, most ${flying.at(-1)!.toFixed(1)} ms over ${flying.length}`);
  // WINDOW=from,to (ms after the presses) chooses the tasks shown; by default the first 100 ms
  // and the 80 ms before each long frame's end.
  const windows = process.env.WINDOW
    ? [process.env.WINDOW.split(",").map(Number) as [number, number]]
    : [[-30, 100] as [number, number], ...result.frames.map((f, i) => (f > 20 ? ([ends[i]! - 80, ends[i]! + 10] as [number, number]) : null)).filter((w) => w !== null)];
  const shown = tasks.filter((t) => windows.some(([from, to]) => t.ts >= press.ts + from * 1000 && t.ts <= press.ts + to * 1000));
  for (const task of process.env.QUIET ? [] : shown) {
    const inside = main.filter((e) => e.ph === "X" && e.ts >= task.ts && e.ts + (e.dur ?? 0) <= task.ts + task.dur! && e !== task && (e.dur ?? 0) > 500);
    const parts = new Map<string, number>();
    for (const e of inside) {
      const fn = e.name === "FunctionCall" ? `FunctionCall ${(e.args?.data as { functionName?: string })?.functionName ?? ""}` : e.name;
      parts.set(fn, (parts.get(fn) ?? 0) + e.dur! / 1000);
    }
    const list = [...parts].sort((a, b) => b[1] - a[1]).slice(0, 8).map(([n, t]) => `${n} ${t.toFixed(1)}`).join(", ");
    console.log(`${((task.ts - press.ts) / 1000).toFixed(1).padStart(8)} ms  ${(task.dur! / 1000).toFixed(1).padStart(6)} ms  ${list}`);
  }
} finally {
  await board.close();
}
