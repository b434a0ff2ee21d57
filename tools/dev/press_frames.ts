// Developer tool: the twenty-presses measurement, printing the longest frame intervals and
// when they happened relative to the presses.
import { openBoard } from "../../tests/support/board_session.ts";
import { pressAllAtOnce } from "../../bench/projects.ts";

const board = await openBoard({ width: 1920, height: 1080 });
try {
  for (let run = 0; run < 3; ++run) {
    const result = await pressAllAtOnce(board.page, 20, 200, 5000);
    let at = 0;
    const timed = result.frames.map((f) => ({ f, at: (at += f) }));
    const worst = [...timed].sort((a, b) => b.f - a.f).slice(0, 6);
    console.log(`press task ${result.pressing.toFixed(1)} ms; longest frames:`, worst.map((w) => `${w.f.toFixed(0)}@${w.at.toFixed(0)}`).join(" "));
    await board.page.click('[data-stage="devices"]');
  }
} finally {
  await board.close();
}
