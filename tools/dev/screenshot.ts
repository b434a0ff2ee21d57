// Takes a screenshot of the page served by the real host, optionally with the example
// installation in a given stage and at a given window size:
//   tools/netns-run node --import tsx tools/dev/screenshot.ts out.png [stage] [width] [height]
// stage "none" shows the empty board of a fresh page.
import { openBoard } from "../../tests/support/board_session.ts";

const [out = "/tmp/shot.png", stage = "none", width = "1366", height = "768"] = process.argv.slice(2);
const board = await openBoard({ width: Number(width), height: Number(height) });
try {
  if (stage !== "none") {
    await board.page.click("#loadExample");
    await board.page.click(`[data-stage="${stage}"]`);
    await board.page.waitForFunction(() => document.body.dataset.currentStage !== undefined);
  }
  await board.page.screenshot({ path: out });
} finally {
  await board.close();
}
