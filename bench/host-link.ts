// Benchmark: from a KNX tool's write until the receiving device on the board has reacted, and
// 100 writes in one second all played on the board, in order. The real host, the page in
// headless Chromium, and knxd as the tool. The example installation is opened with the run
// view's wires and devices hidden (both presentation sliders at 100), so telegrams arrive at
// once instead of flying; what is measured is the way from the tool through the gateway, the
// host's waiting event request and the page's engine.
// Run with `make bench` (inside a private network namespace).
//   targets: median under 50 ms; no write lost, order kept
import { spawn } from "node:child_process";

import { openBoard } from "../tests/support/board_session.ts";
import type { KnxdClient } from "../tests/support/knxd.ts";
import { openInstantProject, runWithTool } from "../tests/support/run_stage.ts";

const SINGLE_WRITES = 15;
const BURST = 100;

const board = await openBoard({ width: 1600, height: 900 });
let knxd: KnxdClient | undefined;
try {
  const page = board.page;
  await openInstantProject(page);
  knxd = await runWithTool(page, board.host);
  // Each monitor row is stamped with the wall clock when it appears.
  await page.evaluate(`(() => {
    window.__rowTimes = [];
    new MutationObserver(() => {
      const rows = document.querySelectorAll("#monitorRows .monitorRow").length;
      while (window.__rowTimes.length < rows) window.__rowTimes.push(Date.now());
    }).observe(document.getElementById("monitorRows"), { childList: true, subtree: true });
  })()`);
  const rowCount = () => page.evaluate("document.querySelectorAll('#monitorRows .monitorRow').length") as Promise<number>;
  const write = (value: number) =>
    new Promise<void>((resolve) => {
      const run = spawn("knxtool", ["groupswrite", knxd!.url, "1/0/1", String(value)]);
      run.once("exit", () => resolve());
    });

  const delays: number[] = [];
  for (let i = 0; i < SINGLE_WRITES; ++i) {
    const before = await rowCount();
    const sent = Date.now();
    await write(i % 2);
    await page.waitForFunction((n) => document.querySelectorAll("#monitorRows .monitorRow").length > n, before, { timeout: 10000 });
    const times = (await page.evaluate("window.__rowTimes")) as number[];
    delays.push(times[before]! - sent);
  }

  const before = await rowCount();
  const burst = [];
  const started = Date.now();
  for (let i = 0; i < BURST; ++i) {
    burst.push(write(i % 2));
    const due = started + ((i + 1) * 1000) / BURST;
    while (Date.now() < due) await new Promise((resolve) => setTimeout(resolve, 1));
  }
  await Promise.all(burst);
  const sentIn = Date.now() - started;
  await page.waitForFunction((n) => document.querySelectorAll("#monitorRows .monitorRow").length >= n, before + BURST, {
    timeout: 60000,
  });
  // Rows are newest first; read the burst oldest first and check the values alternate.
  const values = (await page.evaluate(
    `[...document.querySelectorAll("#monitorRows .monitorRow .mDesc")].slice(0, ${BURST}).map((e) => e.textContent).reverse()`,
  )) as string[];
  const inOrder = values.every((text, i) => text.endsWith(` ${i % 2}`));

  delays.sort((a, b) => a - b);
  console.log(`tool write → reaction on the board over ${SINGLE_WRITES} writes:`);
  console.log(`  median ${delays[Math.floor(delays.length / 2)]} ms, max ${delays.at(-1)} ms (target: median < 50 ms)`);
  console.log(`${BURST} writes sent in ${sentIn} ms: ${values.length} played, ${inOrder ? "in order" : "OUT OF ORDER"} (target: all, in order)`);
} finally {
  await knxd?.stop();
  await board.close();
}
