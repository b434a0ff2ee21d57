// Benchmark: the group monitor with 10,000 rows. Appending a row (a Write sent from the
// monitor, delivered at once) and scrolling the list, each measured as the work of the frame
// that draws it: the script of the change, then the frame's callbacks and its layout. Beside
// the wall time, the main thread's CPU time of the whole frame (paint included) from a
// Chromium trace, in a second run: on a machine busy with other work the wall time also
// counts waiting for a core, and the trace itself slows the page a little. A frame that
// changes nothing shows what the board costs on its own.
// Run with `make bench` (inside a private network namespace); MONITOR_BENCH_DETAIL=1 adds
// where the CPU time of the slowest frames went.
//   target: every measured frame under 16 ms (median and 95th percentile shown)
import { openBoard } from "../tests/support/board_session.ts";
import { openInstantProject } from "../tests/support/run_stage.ts";

const ROWS = 10_000;
const SAMPLES = 60;

const board = await openBoard({ width: 1600, height: 900 });
try {
  const page = board.page;
  await openInstantProject(page);
  await page.click('[data-stage="run"]');
  await page.waitForSelector("#monitorSendWrite:not([disabled])");
  await page.selectOption("#monitorSendGa", "1/0/1");
  await page.fill("#monitorSendValue", "1");
  // The host link sends every telegram on to the host, one request at a time, from a queue
  // that holds the last 2,000: the frames are measured once it has run dry, or its requests
  // would fill them.
  let lastForward = Date.now();
  const forwarded = (request: { url(): string }) => {
    if (new URL(request.url()).pathname === "/telegram") lastForward = Date.now();
  };
  page.on("request", forwarded);
  await page.evaluate(`(() => {
    const button = document.getElementById("monitorSendWrite");
    for (let i = 0; i < ${ROWS}; i++) button.click();
  })()`);
  await page.waitForFunction(`Number(document.getElementById("telegramCount").textContent) >= ${ROWS}`);
  // Status telegrams that follow the writes settle first, and the forwarding ends.
  while (Date.now() - lastForward < 1000) await new Promise((resolve) => setTimeout(resolve, 100));
  page.off("request", forwarded);

  // Given as text: the page runs it as written (no helpers of the TypeScript loader).
  const measure = (kind: "idle" | "append" | "scroll") =>
    page.evaluate(`(async () => {
      const kind = ${JSON.stringify(kind)};
      const list = document.getElementById("monitorRows");
      const button = document.getElementById("monitorSendWrite");
      const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
      // The work of a frame from its start until its layout is done.
      const work = (resolve) =>
        requestAnimationFrame((at) => {
          void list.offsetHeight;
          console.timeStamp("sample-end");
          resolve(performance.now() - at);
        });
      const times = [];
      for (let i = 0; i < ${SAMPLES}; i++) {
        await frame();
        console.timeStamp("sample-start");
        const started = performance.now();
        let drawn;
        if (kind === "idle") {
          drawn = new Promise(work);
        } else if (kind === "append") {
          button.click();
          drawn = new Promise(work);
        } else {
          // The list draws from its scroll handler's frame; this one is asked for after it.
          drawn = new Promise((resolve) => list.addEventListener("scroll", () => work(resolve), { once: true }));
          // Small steps and jumps past the drawn rows, down and back up.
          const from = list.scrollTop;
          let to = i % 3 === 0 ? (i * 997 * 22) % (list.scrollHeight - list.clientHeight) : from + (i % 2 ? 300 : -120);
          if (to < 0 || Math.abs(to - from) < 1) to = from + 300;
          list.scrollTop = to;
        }
        const changed = performance.now() - started;
        times.push([changed, await drawn]);
      }
      return times;
    })()`) as Promise<Array<[number, number]>>;
  const browser = page.context().browser()!;
  for (const kind of ["idle", "append", "scroll"] as const) {
    // Wall time untraced (tracing slows the page down), then the same again under the trace.
    const times = (await measure(kind)).map(([changed, drawn]) => changed + drawn);
    await browser.startTracing(page, { categories: ["toplevel", "devtools.timeline"] });
    const samples = await measure(kind);
    const cpu = frameCpu(JSON.parse((await browser.stopTracing()).toString()) as { traceEvents: TraceEvent[] }, samples);
    const line = (label: string, values: number[]) => {
      const sorted = values.slice().sort((a, b) => a - b);
      const median = sorted[Math.floor(sorted.length / 2)] ?? NaN;
      const p95 = sorted[Math.floor(sorted.length * 0.95)] ?? NaN;
      return `${label} median ${median.toFixed(1)} ms, 95th percentile ${p95.toFixed(1)} ms`;
    };
    console.log(`monitor with ${ROWS} rows, ${kind}: ${line("frame", times)}; ${line("main-thread CPU", cpu.map((f) => f.cpu))} (target: < 16 ms)`);
    if (process.env.MONITOR_BENCH_DETAIL) {
      for (const f of cpu.sort((a, b) => b.cpu - a.cpu).slice(0, 5)) {
        const parts = [...f.parts].sort((a, b) => b[1] - a[1]).slice(0, 8);
        console.log(`  ${f.cpu.toFixed(1)} ms: ${parts.map(([name, ms]) => `${name} ${ms.toFixed(1)}`).join(", ")}`);
      }
    }
  }
} finally {
  await board.close();
}

interface TraceEvent {
  name: string;
  ph: string;
  ts: number;
  dur?: number;
  tdur?: number;
  tid: number;
  pid: number;
  args?: { data?: { message?: string } };
}

// The CPU time of each measured frame on the page's main thread: the task that ran the frame
// (its animation callbacks, style, layout, paint), found by the "sample-end" mark inside it,
// and the script of the change before it (its wall time in the task it ran in, at that task's
// ratio of CPU to wall time). `parts` gives the timeline's own events in the frame by name.
function frameCpu(trace: { traceEvents: TraceEvent[] }, samples: ReadonlyArray<[number, number]>): Array<{ cpu: number; parts: Map<string, number> }> {
  const marks = trace.traceEvents.filter((e) => e.name === "TimeStamp" && e.args?.data?.message?.startsWith("sample-"));
  const thread = marks[0];
  if (!thread) return [];
  const onThread = trace.traceEvents.filter((e) => e.pid === thread.pid && e.tid === thread.tid && e.ph === "X" && e.dur !== undefined);
  const all = onThread.filter((e) => e.name === "ThreadControllerImpl::RunTask" || e.name === "RunTask").sort((a, b) => a.ts - b.ts);
  // Only the outermost tasks: a task event may hold another.
  const tasks: TraceEvent[] = [];
  for (const task of all) {
    const last = tasks.at(-1);
    if (!last || task.ts >= last.ts + last.dur!) tasks.push(task);
  }
  const taskAt = (ts: number) => tasks.find((t) => t.ts <= ts && ts <= t.ts + t.dur!);
  const ratio = (t: TraceEvent | undefined) => (t ? (t.tdur ?? t.dur!) / Math.max(1, t.dur!) : 1);
  const timeline = ["FunctionCall", "EventDispatch", "FireAnimationFrame", "UpdateLayoutTree", "Layout", "PrePaint", "Paint", "Layerize", "TimerFire"];
  const frames: Array<{ cpu: number; parts: Map<string, number> }> = [];
  const starts = marks.filter((m) => m.args?.data?.message === "sample-start");
  const ends = marks.filter((m) => m.args?.data?.message === "sample-end");
  for (let i = 0; i < Math.min(starts.length, ends.length, samples.length); i++) {
    const frame = taskAt(ends[i]!.ts);
    if (!frame) continue;
    const cpu = ((frame.tdur ?? frame.dur!) / 1000) + samples[i]![0] * ratio(taskAt(starts[i]!.ts));
    const parts = new Map<string, number>();
    for (const e of onThread) {
      if (!timeline.includes(e.name) || e.ts < frame.ts || e.ts > frame.ts + frame.dur!) continue;
      parts.set(e.name, (parts.get(e.name) ?? 0) + (e.tdur ?? e.dur!) / 1000);
    }
    frames.push({ cpu, parts });
  }
  return frames;
}
