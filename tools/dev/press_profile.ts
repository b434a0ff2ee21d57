// Developer tool: the CPU profile of the task that presses twenty push-buttons at once on the
// push-button line (the first presses after the run stage opened, as in the benchmark), with
// the functions that took the most time, inclusive and self.
//   node --import tsx tools/dev/press_profile.ts [rounds]
// Environment: PROFILE_FILE=… keeps the profile of the first round.
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { openBoard } from "../../tests/support/board_session.ts";
import { pushButtonLine } from "../../bench/projects.ts";

interface Node { id: number; callFrame: { functionName: string; url: string; lineNumber: number }; children?: number[] }
interface Profile { nodes: Node[]; samples: number[]; timeDeltas: number[] }

function top(profile: Profile, count: number): void {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map<number, number>();
  for (const n of profile.nodes) for (const c of n.children ?? []) parent.set(c, n.id);
  const name = (n: Node) => `${n.callFrame.functionName || "(anon)"}:${n.callFrame.lineNumber}`;
  const inclusive = new Map<string, number>();
  const self = new Map<string, number>();
  profile.samples.forEach((id, i) => {
    const dt = (profile.timeDeltas[i] ?? 0) / 1000;
    self.set(name(byId.get(id)!), (self.get(name(byId.get(id)!)) ?? 0) + dt);
    const seen = new Set<string>();
    for (let n: number | undefined = id; n !== undefined; n = parent.get(n)) {
      const key = name(byId.get(n)!);
      if (seen.has(key)) continue;
      seen.add(key);
      inclusive.set(key, (inclusive.get(key) ?? 0) + dt);
    }
  });
  console.log("inclusive:");
  for (const [k, t] of [...inclusive].sort((a, b) => b[1] - a[1]).slice(0, count)) console.log(`${t.toFixed(2).padStart(8)} ms  ${k}`);
  console.log("self:");
  for (const [k, t] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 25)) console.log(`${t.toFixed(2).padStart(8)} ms  ${k}`);
}

const rounds = Number(process.argv[2] ?? 1);
const board = await openBoard({ width: 1920, height: 1080 });
try {
  const page = board.page;
  const file = join(mkdtempSync(join(tmpdir(), "knxlab-press-")), "line.mfknx");
  writeFileSync(file, pushButtonLine(20, 200));
  await page.setInputFiles("#projectFile", file);
  await page.waitForFunction(() => document.querySelectorAll(".device").length === 200, undefined, { timeout: 20000 });
  if (await page.locator("#decisionDialog").isVisible()) await page.click("#decisionConfirm");
  await page.click('[data-stage="run"]');
  await page.evaluate(() => new Promise((r) => setTimeout(r, 300)));
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Profiler.enable");
  await cdp.send("Profiler.setSamplingInterval", { interval: 50 });
  for (let round = 0; round < rounds; ++round) {
    await cdp.send("Profiler.start");
    const took = await page.evaluate(`(() => {
      const sides = [...document.querySelectorAll('.device[data-type="switch1"] [data-rocker][data-side="${round % 2 ? "down" : "up"}"]')].slice(0, 20);
      const began = performance.now();
      for (const side of sides) {
        side.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true, button: 0 }));
        window.dispatchEvent(new PointerEvent("pointerup", { bubbles: true, button: 0 }));
      }
      return performance.now() - began;
    })()`);
    const { profile } = await cdp.send("Profiler.stop");
    console.log(`round ${round + 1}: the press task ${(took as number).toFixed(1)} ms`);
    if (round === 0) {
      if (process.env.PROFILE_FILE) writeFileSync(process.env.PROFILE_FILE, JSON.stringify(profile));
      top(profile as never, 50);
    }
    await page.evaluate(() => new Promise((r) => setTimeout(r, 3000)));
  }
} finally {
  await board.close();
}
