// How a cover moves on the simulation clock: a travel towards a target position at a fixed
// speed, checked every 100 ms, and the eased turn of the slats. A cover is a `blind` record or
// one channel record of a `blind4`; what it shows while moving (caption, motion) is the
// caller's. The position is worked out from the time the travel has run, so a page that
// misses a period of the 16 ms scheduler does not slow the blind down, and a travel stopped
// between two checks stops where the blind is at that moment.
import type { SimulationClock, TimerHandle } from "../sim_clock.ts";

const TRAVEL_STEP_MS = 100;

// A position this close to its target counts as reached.
export const POSITION_EPSILON = 0.001;

export interface Cover {
  position?: number;
  slatAngle?: number;
}

interface Travel {
  clock: SimulationClock;
  timer: TimerHandle;
  from: number;
  target: number;
  startedAt: number;
  fullTravelMs: number;
}

interface SlatTurn {
  clock: SimulationClock;
  frame: TimerHandle;
  from: number;
  to: number;
  startedAt: number;
  durationMs: number;
}

// Running work, beside the records: a timer handle means nothing in a saved project.
const travels = new WeakMap<object, Travel>();
const slatTurns = new WeakMap<object, SlatTurn>();

export function clampPercent(value: number): number {
  return Math.min(100, Math.max(0, value));
}

export interface TravelRequest {
  target: number;
  // The time a travel over the whole height takes.
  fullTravelMs: number;
  clock: SimulationClock;
  // False once the device is gone (deleted, or left behind by another project).
  alive(): boolean;
  onStep(): void;
  onArrive(): void;
}

// Where the travel has brought the cover by now, never past its target.
function travelledPosition(travel: Travel): number {
  const moved = (100 * (travel.clock.now() - travel.startedAt)) / travel.fullTravelMs;
  if (travel.target >= travel.from) return Math.min(travel.target, travel.from + moved);
  return Math.max(travel.target, travel.from - moved);
}

export function isTravelling(cover: object): boolean {
  return travels.has(cover);
}

// The target of the travel under way.
export function travelTarget(cover: object): number | undefined {
  return travels.get(cover)?.target;
}

// Starts a travel from the cover's position; the caller has stopped any earlier one.
export function startTravel(cover: Cover, request: TravelRequest): void {
  const { clock } = request;
  const travel: Travel = {
    clock,
    timer: 0,
    from: clampPercent(cover.position ?? 0),
    target: clampPercent(request.target),
    startedAt: clock.now(),
    fullTravelMs: Math.max(1, request.fullTravelMs),
  };
  travel.timer = clock.setInterval(() => {
    if (travels.get(cover) !== travel) return;
    if (!request.alive()) {
      // The device is gone: nothing to move any more.
      clock.clearTimer(travel.timer);
      travels.delete(cover);
      return;
    }
    cover.position = travelledPosition(travel);
    if (Math.abs(cover.position - travel.target) <= POSITION_EPSILON) {
      cover.position = travel.target;
      clock.clearTimer(travel.timer);
      travels.delete(cover);
      request.onArrive();
      return;
    }
    request.onStep();
  }, TRAVEL_STEP_MS);
  travels.set(cover, travel);
}

// Ends a travel where the cover is now. Returns whether one was under way.
export function stopTravel(cover: Cover): boolean {
  const travel = travels.get(cover);
  if (!travel) return false;
  cover.position = travelledPosition(travel);
  travel.clock.clearTimer(travel.timer);
  travels.delete(cover);
  return true;
}

// Slats turn slowly at the start and the end of their way.
function easeSlats(t: number): number {
  return (1 - Math.cos(Math.PI * Math.min(1, Math.max(0, t)))) / 2;
}

export interface SlatRequest {
  to: number;
  durationMs: number;
  clock: SimulationClock;
  alive(): boolean;
  onFrame(): void;
  onEnd(): void;
}

export function isTurningSlats(cover: object): boolean {
  return slatTurns.has(cover);
}

// Where the slats are heading: the end of a turn under way, else where they are.
export function slatTarget(cover: Cover): number {
  return slatTurns.get(cover)?.to ?? cover.slatAngle ?? 0;
}

// Turns the slats from where they are to `to`, one value per animation frame; the caller has
// stopped any earlier turn.
export function turnSlats(cover: Cover, request: SlatRequest): void {
  const { clock } = request;
  const turn: SlatTurn = {
    clock,
    frame: 0,
    from: cover.slatAngle ?? 0,
    to: request.to,
    startedAt: clock.now(),
    durationMs: Math.max(1, request.durationMs),
  };
  const frame = () => {
    if (slatTurns.get(cover) !== turn) return;
    if (!request.alive()) {
      slatTurns.delete(cover);
      return;
    }
    const t = (clock.now() - turn.startedAt) / turn.durationMs;
    cover.slatAngle = turn.from + (turn.to - turn.from) * easeSlats(t);
    if (t >= 1) {
      cover.slatAngle = turn.to;
      slatTurns.delete(cover);
      request.onEnd();
      return;
    }
    request.onFrame();
    turn.frame = clock.requestFrame(frame);
  };
  turn.frame = clock.requestFrame(frame);
  slatTurns.set(cover, turn);
}

// Ends a turn where the slats are now. Returns whether one was under way.
export function stopSlats(cover: Cover): boolean {
  const turn = slatTurns.get(cover);
  if (!turn) return false;
  turn.clock.cancelFrame(turn.frame);
  slatTurns.delete(cover);
  return true;
}
