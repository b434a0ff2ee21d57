// Benchmark: the group monitor with 10,000 rows. Appending a row (a Write sent from the
// monitor, delivered at once) and scrolling the list, each measured as the work of the frame
// that draws it: the script of the change, then the frame's callbacks and its layout.
// Run with `make bench` (inside a private network namespace).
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
  await page.evaluate(`(() => {
    const button = document.getElementById("monitorSendWrite");
    for (let i = 0; i < ${ROWS}; i++) button.click();
  })()`);
  await page.waitForFunction(`Number(document.getElementById("telegramCount").textContent) >= ${ROWS}`);
  // Status telegrams that follow the writes settle first.
  await page.waitForTimeout(1000);

  // Given as text: the page runs it as written (no helpers of the TypeScript loader).
  const measure = (kind: "append" | "scroll") =>
    page.evaluate(`(async () => {
      const kind = ${JSON.stringify(kind)};
      const list = document.getElementById("monitorRows");
      const button = document.getElementById("monitorSendWrite");
      const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
      // The work of a frame from its start until its layout is done.
      const work = (resolve) =>
        requestAnimationFrame((at) => {
          void list.offsetHeight;
          resolve(performance.now() - at);
        });
      const times = [];
      for (let i = 0; i < ${SAMPLES}; i++) {
        await frame();
        const started = performance.now();
        let drawn;
        if (kind === "append") {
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
        times.push(changed + (await drawn));
      }
      return times;
    })()`) as Promise<number[]>;
  for (const kind of ["append", "scroll"] as const) {
    const times = (await measure(kind)).sort((a, b) => a - b);
    const median = times[Math.floor(times.length / 2)]!;
    const p95 = times[Math.floor(times.length * 0.95)]!;
    console.log(`monitor with ${ROWS} rows, ${kind}: frame median ${median.toFixed(1)} ms, 95th percentile ${p95.toFixed(1)} ms (target: < 16 ms)`);
  }
} finally {
  await board.close();
}
