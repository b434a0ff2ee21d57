import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { TASK_SHARE_MS, TaskSharePacer } from "./send_pacer.ts";

// A pacer on a hand-driven page: `spend` moves the time as if a telegram took that long to
// start, `endTask` ends the current task, `frame` draws a frame (and runs what waits for it).
function paced() {
  let time = 0;
  let taskEnds: Array<() => void> = [];
  let afterFrame: Array<() => void> = [];
  const pacer = new TaskSharePacer({
    now: () => time,
    atTaskEnd: (callback) => taskEnds.push(callback),
    afterNextFrame: (callback) => afterFrame.push(callback),
  });
  const started: number[] = [];
  const send = (n: number, cost = 1) => pacer.submit(() => {
    started.push(n);
    time += cost;
  });
  const endTask = () => {
    const ends = taskEnds;
    taskEnds = [];
    for (const end of ends) end();
  };
  const frame = () => {
    endTask();
    time += 16;
    const waiting = afterFrame;
    afterFrame = [];
    for (const run of waiting) run();
    endTask();
  };
  return { pacer, started, send, endTask, frame };
}

describe("telegram pacing", () => {
  test("a task starts telegrams until its share is spent; the rest follow frame by frame, in order", () => {
    const p = paced();
    const share = TASK_SHARE_MS; // telegrams of 1 ms each
    const first = (count: number) => Array.from({ length: count }, (_, i) => i + 1);
    for (let n = 1; n <= 4 * share; ++n) p.send(n);
    assert.deepEqual(p.started, first(share), `${share} ms of starting in the task that sent them`);
    assert.equal(p.pacer.waitingCount, 3 * share);
    p.frame();
    assert.deepEqual(p.started, first(2 * share));
    p.send(4 * share + 1);
    assert.deepEqual(p.started, first(2 * share), "a new telegram waits behind the waiting ones");
    p.frame();
    p.frame();
    assert.deepEqual(p.started, first(4 * share));
    p.frame();
    assert.deepEqual(p.started, first(4 * share + 1));
    assert.equal(p.pacer.waitingCount, 0);
  });

  test("every task has its own share, and a slow telegram still lets the next frame start one", () => {
    const p = paced();
    p.send(1);
    p.endTask();
    p.send(2);
    assert.deepEqual(p.started, [1, 2], "single presses in their own tasks go at once");
    p.endTask();
    p.send(3, 50);
    p.send(4, 50);
    p.send(5, 50);
    assert.deepEqual(p.started, [1, 2, 3]);
    p.frame();
    assert.deepEqual(p.started, [1, 2, 3, 4], "one per frame at least");
    p.frame();
    assert.deepEqual(p.started, [1, 2, 3, 4, 5]);
  });

  test("dropping forgets the waiting telegrams, and the frame asked for them starts nothing", () => {
    const p = paced();
    for (let n = 1; n <= 3 * TASK_SHARE_MS; ++n) p.send(n);
    const before = [...p.started];
    p.pacer.drop();
    p.frame();
    assert.deepEqual(p.started, before);
    p.send(100);
    assert.deepEqual(p.started, [...before, 100], "the next task starts afresh");
  });
});
