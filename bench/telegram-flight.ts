// Benchmark: 20 telegrams in flight at once on a 200-device board, in headless Chromium against
// the real host; the animation frames while they fly must stay under 16 ms (60 frames per
// second). Run with `make bench` (inside a private network namespace).
import { openBoard } from "../tests/support/board_session.ts";
import { pressAllAtOnce } from "./projects.ts";

const SENDERS = 20;
const DEVICES = 200;

const board = await openBoard({ width: 1920, height: 1080 });
try {
  const page = board.page;
  const result = await pressAllAtOnce(page, SENDERS, DEVICES, 4000);
  const sorted = [...result.frames].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] ?? NaN;
  console.log(`board of ${DEVICES} devices, ${SENDERS} push-buttons pressed at once (${result.most} flights drawn at the peak):`);
  console.log(`  animation frame interval: median ${at(0.5).toFixed(1)} ms, p95 ${at(0.95).toFixed(1)} ms, worst ${sorted.at(-1)?.toFixed(1)} ms over ${sorted.length} frames (target: under 16 ms, i.e. 60 frames per second)`);
} finally {
  await board.close();
}
