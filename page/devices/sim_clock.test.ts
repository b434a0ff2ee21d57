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
  assert.deepEqual(calls, ["negative", "tick@64", "b100", "a100"]);
  clock.clearTimer(repeating);
  advance(500);
  assert.equal(calls.length, 4);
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
