import assert from "node:assert/strict";
import { test } from "node:test";

import { SimulationClock } from "./sim_clock.ts";

function fakeClock() {
  let real = 1000;
  const clock = new SimulationClock({ monotonic: () => real, wallClock: () => 1_700_000_000_000 });
  return {
    clock,
    // Advances real time in scheduler steps of 16 ms.
    advance(ms: number) {
      for (let left = ms; left > 0; left -= 16) {
        real += Math.min(16, left);
        clock.tick();
      }
    },
  };
}

test("timers run in creation order when due, repeating ones without catching up", () => {
  const { clock, advance } = fakeClock();
  const calls: string[] = [];
  clock.setTimeout(() => calls.push("b100"), 100);
  clock.setTimeout(() => calls.push("a100"), 100);
  clock.setTimeout(() => calls.push("negative"), -5);
  const repeating = clock.setInterval(() => calls.push(`tick@${clock.now()}`), 50);
  advance(16);
  assert.deepEqual(calls, ["negative"]);
  advance(96);
  // The repeating timer keeps its grid: due at 50 and 100, seen at the ticks 64 and 112.
  assert.deepEqual(calls, ["negative", "tick@64", "b100", "a100", "tick@112"]);
  clock.clearTimer(repeating);
  advance(500);
  assert.equal(calls.length, 5);
});

test("a failing timer is logged and the others still run", () => {
  const { clock, advance } = fakeClock();
  const calls: string[] = [];
  const original = console.error;
  console.error = () => calls.push("logged");
  try {
    clock.setTimeout(() => {
      throw new Error("boom");
    });
    clock.setTimeout(() => calls.push("second"));
    advance(16);
  } finally {
    console.error = original;
  }
  assert.deepEqual(calls, ["logged", "second"]);
});

test("frames run once after the timers; frames requested during a pass wait", () => {
  const { clock, advance } = fakeClock();
  const calls: string[] = [];
  clock.setTimeout(() => calls.push("timer"));
  clock.requestFrame((time) => {
    calls.push(`frame@${time}`);
    clock.requestFrame(() => calls.push("next frame"));
  });
  const cancelled = clock.requestFrame(() => calls.push("cancelled"));
  clock.cancelFrame(cancelled);
  advance(16);
  assert.deepEqual(calls, ["timer", "frame@16"]);
  advance(16);
  assert.deepEqual(calls, ["timer", "frame@16", "next frame"]);
});

test("pausing stops time, timers and frames; resuming continues without a jump", () => {
  const { clock, advance } = fakeClock();
  const calls: number[] = [];
  const changes: boolean[] = [];
  clock.onPauseChange((paused) => changes.push(paused));
  clock.setTimeout(() => calls.push(clock.now()), 100);
  advance(48);
  const date = clock.dateNow();
  clock.set(true);
  assert.equal(clock.paused, true);
  advance(5000);
  assert.equal(clock.now(), 48);
  assert.equal(clock.dateNow(), date);
  assert.deepEqual(calls, []);
  clock.set(false);
  advance(48);
  assert.deepEqual(calls, []);
  advance(16);
  assert.deepEqual(calls, [112]);
  assert.deepEqual(changes, [true, false]);
  assert.equal(clock.dateNow(), 1_700_000_000_000 + 112);
});

test("a repeating timer keeps its own grid on the 16 ms scheduler and skips missed periods", () => {
  const { clock, advance } = fakeClock();
  let ticks = 0;
  clock.setInterval(() => ticks++, 100);
  advance(10_000);
  assert.equal(ticks, 100, "a 100 ms timer fires 100 times in 10 s");

  // A page that stalls for a second misses periods: one run afterwards, not a burst of ten,
  // and the grid continues where it was.
  let real = 0;
  const stalled = new SimulationClock({ monotonic: () => real, wallClock: () => 0 });
  const runs: number[] = [];
  stalled.setInterval(() => runs.push(real), 100);
  real = 1050;
  stalled.tick();
  real = 1090;
  stalled.tick();
  real = 1100;
  stalled.tick();
  assert.deepEqual(runs, [1050, 1100]);
});
