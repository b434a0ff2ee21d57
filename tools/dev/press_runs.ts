// Developer tool: the twenty-presses measurement of the benchmark, repeated on fresh boards
// (the first presses of a page are the slow ones), with each run's press task and worst frame
// and where the frames of 33 ms or more ended, in ms after the presses.
//   node --import tsx tools/dev/press_runs.ts [runs]
import { openBoard } from "../../tests/support/board_session.ts";
import { pressAllAtOnce } from "../../bench/projects.ts";
const runs = Number(process.argv[2] ?? 8);
const out: string[] = [];
let misses = 0;
for (let r = 0; r < runs; ++r) {
  const board = await openBoard({ width: 1920, height: 1080 });
  try {
    const result = await pressAllAtOnce(board.page, 20, 200, 5000);
    const worst = Math.max(...result.frames);
    if (worst >= 33) misses++;
    let at = 0;
    const where = result.frames.map((f) => (at += f, f >= 33 ? `@${at.toFixed(0)}` : "")).join("");
    out.push(`${result.pressing.toFixed(1)}/${worst.toFixed(1)}${where}`);
  } finally { await board.close(); }
}
console.log(`misses ${misses}/${runs}: ${out.join(" ")}`);
