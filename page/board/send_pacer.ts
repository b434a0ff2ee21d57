// The pace at which the board's telegrams start. A telegram starts at once, unless the task
// that sends it has already spent its share of time on starting telegrams: then it waits,
// behind those already waiting, until just after the next frame has been drawn, so that twenty
// buttons pressed at once do not hold the page between two frames. The wait is a frame or two,
// far shorter than a telegram's flight; a single press is never delayed.
import type { SendPacer } from "../devices/telegram_engine.ts";

// The share of one task for starting telegrams.
export const TASK_SHARE_MS = 2;

// What the pacer needs of the page: the time, the end of the current task, and a task of its
// own after the next frame.
export interface PacerEnv {
  now(): number;
  atTaskEnd(callback: () => void): void;
  afterNextFrame(callback: () => void): void;
}

export class TaskSharePacer implements SendPacer {
  private readonly env: PacerEnv;
  private readonly waiting: Array<() => void> = [];
  private taskBegan: number | null = null;
  private drainAsked = false;
  // Bumped by `drop`: a drain asked before it finds nothing of its own to do.
  private generation = 0;

  constructor(env: PacerEnv) {
    this.env = env;
  }

  get waitingCount(): number {
    return this.waiting.length;
  }

  submit(send: () => void): void {
    if (this.waiting.length === 0 && this.shareLeft()) {
      send();
      return;
    }
    this.waiting.push(send);
    this.askDrain();
  }

  drop(): void {
    this.waiting.length = 0;
    this.generation += 1;
    this.drainAsked = false;
  }

  // The time the current task has spent on starting telegrams is counted from its first one.
  private shareLeft(): boolean {
    const now = this.env.now();
    if (this.taskBegan === null) {
      this.taskBegan = now;
      this.env.atTaskEnd(() => {
        this.taskBegan = null;
      });
    }
    return now - this.taskBegan < TASK_SHARE_MS;
  }

  private askDrain(): void {
    if (this.drainAsked) return;
    this.drainAsked = true;
    const generation = this.generation;
    this.env.afterNextFrame(() => {
      if (generation === this.generation) this.drain();
    });
  }

  // At least one waiting telegram starts, then as many as the share allows.
  private drain(): void {
    this.drainAsked = false;
    this.taskBegan = null;
    this.shareLeft(); // the share of this task is counted from here
    do this.waiting.shift()!();
    while (this.waiting.length > 0 && this.shareLeft());
    if (this.waiting.length > 0) this.askDrain();
  }
}

// Right after the next frame: a message posted from the frame's own callback runs once the
// frame is drawn. A window that draws no frames (hidden) still gets there, by a timer.
const HIDDEN_WAIT_MS = 100;

function afterNextFrame(callback: () => void): void {
  let done = false;
  const once = () => {
    if (done) return;
    done = true;
    clearTimeout(timer);
    cancelAnimationFrame(frame);
    callback();
  };
  const frame = requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      once();
    };
    channel.port2.postMessage(null);
  });
  const timer = setTimeout(once, HIDDEN_WAIT_MS);
}

export const boardPacer = new TaskSharePacer({
  now: () => performance.now(),
  atTaskEnd: (callback) => queueMicrotask(callback),
  afterNextFrame,
});
