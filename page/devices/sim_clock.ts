// The simulation clock: the one time base of every timer, animation frame and date in the page.
// It can be paused (the freeze frame of the run stage): time then stands still, timers and
// frames wait, and on resume everything continues without a jump. Nothing here touches the
// browser; the page connects it to a real ticker (one 16 ms interval) through `ClockDriver`.
export interface ClockDriver {
  // Real monotonic time in ms.
  monotonic(): number;
  // Real wall-clock time in ms since 1970 (read once, at creation).
  wallClock(): number;
}

export type TimerHandle = number;

interface Timer {
  due: number;
  period: number | null; // repeating timers only
  callback: () => void;
}

export const SCHEDULER_PERIOD_MS = 16;
const MIN_PERIOD_MS = 10;

export class SimulationClock {
  private readonly driver: ClockDriver;
  private readonly wallAtStart: number;
  private readonly monotonicAtStart: number;
  private pausedTotal = 0;
  private pausedAt: number | null = null;
  private nextHandle = 1;
  private readonly timers = new Map<TimerHandle, Timer>();
  private frames = new Map<TimerHandle, (time: number) => void>();
  private readonly pauseListeners: Array<(paused: boolean) => void> = [];

  constructor(driver: ClockDriver) {
    this.driver = driver;
    this.wallAtStart = driver.wallClock();
    this.monotonicAtStart = driver.monotonic();
  }

  // Simulated monotonic time in ms: real time minus every paused span.
  now(): number {
    const real = this.pausedAt ?? this.driver.monotonic();
    return real - this.monotonicAtStart - this.pausedTotal;
  }

  // Simulated wall-clock time in ms since 1970; stands still while paused.
  dateNow(): number {
    return this.wallAtStart + this.now();
  }

  get paused(): boolean {
    return this.pausedAt !== null;
  }

  // The freeze control.
  set(paused: boolean): void {
    if (paused === this.paused) return;
    if (paused) {
      this.pausedAt = this.driver.monotonic();
    } else {
      this.pausedTotal += this.driver.monotonic() - (this.pausedAt ?? 0);
      this.pausedAt = null;
    }
    for (const listener of this.pauseListeners) listener(paused);
  }

  onPauseChange(listener: (paused: boolean) => void): void {
    this.pauseListeners.push(listener);
  }

  setTimeout(callback: () => void, delay = 0): TimerHandle {
    return this.addTimer(callback, delay, null);
  }

  setInterval(callback: () => void, period: number): TimerHandle {
    const safePeriod = Number.isFinite(period) ? Math.max(MIN_PERIOD_MS, period) : MIN_PERIOD_MS;
    return this.addTimer(callback, safePeriod, safePeriod);
  }

  clearTimer(handle: TimerHandle | null | undefined): void {
    if (handle != null) this.timers.delete(handle);
  }

  requestFrame(callback: (time: number) => void): TimerHandle {
    const handle = this.nextHandle++;
    this.frames.set(handle, callback);
    return handle;
  }

  cancelFrame(handle: TimerHandle | null | undefined): void {
    if (handle != null) this.frames.delete(handle);
  }

  // One wake-up of the scheduler (every 16 ms of real time). Due timers run in creation order,
  // then every frame requested before this pass.
  tick(): void {
    if (this.paused) return;
    const now = this.now();
    for (const [handle, timer] of [...this.timers]) {
      if (this.paused) return;
      if (!this.timers.has(handle) || timer.due > now) continue;
      if (timer.period === null) this.timers.delete(handle);
      else timer.due = nextOnGrid(timer.due, timer.period, now);
      this.run(timer.callback);
    }
    if (this.paused) return;
    const frames = this.frames;
    this.frames = new Map();
    const time = this.now();
    for (const callback of frames.values()) this.run(() => callback(time));
  }

  private addTimer(callback: () => void, delay: number, period: number | null): TimerHandle {
    const handle = this.nextHandle++;
    const wait = Number.isFinite(delay) && delay > 0 ? delay : 0;
    this.timers.set(handle, { due: this.now() + wait, period, callback });
    return handle;
  }

  private run(callback: () => void): void {
    try {
      callback();
    } catch (error) {
      // One failing timer must not stop the others.
      console.error(error);
    }
  }
}

// A repeating timer keeps its own grid (due, due + period, …) so a 100 ms ramp really steps
// every 100 ms on the 16 ms scheduler; periods missed while the page was busy are skipped,
// never run in a burst.
function nextOnGrid(due: number, period: number, now: number): number {
  const next = due + period;
  if (next > now) return next;
  return next + (Math.floor((now - next) / period) + 1) * period;
}
