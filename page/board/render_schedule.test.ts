import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { SimulationClock } from "../devices/sim_clock.ts";
import { RenderSchedule } from "./render_schedule.ts";

// The board's set-up: renders on the simulation clock's frames, nothing drawn while frozen.
function scheduled() {
  let real = 0;
  const clock = new SimulationClock({ monotonic: () => real, wallClock: () => 0 });
  const model = { x: 0 };
  const drawnStates: number[] = [];
  const schedule = new RenderSchedule({ requestFrame: (callback) => clock.requestFrame(callback) }, () => {
    if (clock.paused) return false;
    drawnStates.push(model.x);
    return true;
  });
  const frame = () => {
    real += 16;
    clock.tick();
  };
  return { clock, model, drawnStates, schedule, frame };
}

describe("render schedule", () => {
  test("ten changes in one frame are drawn once, with all ten in place", () => {
    const s = scheduled();
    for (let i = 1; i <= 10; i++) {
      s.model.x = i;
      s.schedule.request();
    }
    assert.deepEqual(s.drawnStates, [], "nothing is drawn before the frame");
    s.frame();
    assert.deepEqual(s.drawnStates, [10]);
    s.frame();
    assert.deepEqual(s.drawnStates, [10], "a frame without a change draws nothing");
    s.model.x = 11;
    s.schedule.request();
    s.frame();
    assert.deepEqual(s.drawnStates, [10, 11]);
  });

  test("drawing the pending render at once leaves nothing for the frame", () => {
    const s = scheduled();
    s.schedule.flush();
    assert.deepEqual(s.drawnStates, [], "nothing pending, nothing drawn");
    s.model.x = 1;
    s.schedule.request();
    s.schedule.flush();
    assert.deepEqual(s.drawnStates, [1]);
    assert.equal(s.schedule.pending, false);
    s.frame();
    assert.deepEqual(s.drawnStates, [1]);
    s.schedule.now();
    assert.deepEqual(s.drawnStates, [1, 1], "an explicit render draws even without a change");
  });

  test("a frozen simulation holds the render until it resumes", () => {
    const s = scheduled();
    s.clock.set(true);
    s.model.x = 1;
    s.schedule.request();
    s.frame();
    s.schedule.flush();
    assert.deepEqual(s.drawnStates, []);
    assert.equal(s.schedule.pending, true);
    s.clock.set(false);
    s.frame();
    assert.deepEqual(s.drawnStates, [1]);
  });

  test("a change made while drawing is drawn in the next frame", () => {
    let real = 0;
    const clock = new SimulationClock({ monotonic: () => real, wallClock: () => 0 });
    let draws = 0;
    const schedule: RenderSchedule = new RenderSchedule({ requestFrame: (callback) => clock.requestFrame(callback) }, () => {
      draws += 1;
      if (draws === 1) schedule.request();
      return true;
    });
    schedule.request();
    real += 16;
    clock.tick();
    assert.equal(draws, 1);
    real += 16;
    clock.tick();
    assert.equal(draws, 2);
    real += 16;
    clock.tick();
    assert.equal(draws, 2);
  });
});
