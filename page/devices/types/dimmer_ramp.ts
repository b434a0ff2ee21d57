// The dimmer's brightness: its limits as the parameters give them, and the ramp that moves the
// level by 1 % every 100 ms (10 % per second) towards the maximum or the minimum. A relative
// dimming telegram starts and stops it; a push-button's long press starts it at once, before
// its telegram has flown (the dimming preview).
import type { Device } from "../../model/device.ts";
import type { Sim } from "../sim.ts";
import type { TimerHandle } from "../sim_clock.ts";
import { parseNumber } from "./param_values.ts";

export const RAMP_STEP_MS = 100;

// +1 brightening, −1 dimming, 0 standing.
export type RampDirection = 1 | -1 | 0;

// Above this level the dimmer's output feeds its load.
export const LOAD_ON_LEVEL = 0.2;

// The running ramps. Kept beside the device record rather than on it: a timer handle means
// nothing in a saved project, and a ramp never survives a load.
const ramps = new WeakMap<Device, { timer: TimerHandle; direction: 1 | -1 }>();

function clampPercent(value: number): number {
  return Math.min(100, Math.max(0, value));
}

// A limit as stored (a number as entered); one that is not a number reads as its default.
function limit(device: Device, key: "min" | "max" | "onLevel", fallback: number): number {
  return parseNumber(device.params[key]) ?? fallback;
}

export function dimmerMin(device: Device): number {
  return limit(device, "min", 10);
}

export function dimmerMax(device: Device): number {
  return limit(device, "max", 100);
}

export function dimmerOnLevel(device: Device): number {
  return limit(device, "onLevel", 100);
}

export function dimmerLevel(device: Device): number {
  const level = device.level;
  return typeof level === "number" && Number.isFinite(level) ? level : 0;
}

// The brightness is a percentage whatever the limits say (a maximum entered as 150 still
// ends at 100 %).
export function setDimmerLevel(device: Device, level: number, sim: Sim): void {
  const before = dimmerLevel(device);
  device.level = clampPercent(level);
  // The lamp behind the dimmer changes only where the output switches; the whole board is
  // redrawn for that, every other step just redraws the dimmer's face.
  if (before > LOAD_ON_LEVEL !== device.level > LOAD_ON_LEVEL) sim.render();
  sim.refreshFace(device);
}

export function rampDirection(device: Device): RampDirection {
  return ramps.get(device)?.direction ?? 0;
}

export function stopDimmerRamp(device: Device, sim: Sim): void {
  const ramp = ramps.get(device);
  if (!ramp) return;
  sim.clock.clearTimer(ramp.timer);
  ramps.delete(device);
  sim.refreshFace(device);
}

// Starts a ramp up (towards `max`) or down (towards `min`), replacing any running one. A level
// already at or beyond the target starts nothing.
export function startDimmerRamp(device: Device, direction: 1 | -1, sim: Sim): void {
  stopDimmerRamp(device, sim);
  const target = clampPercent(direction > 0 ? dimmerMax(device) : dimmerMin(device));
  const reached = (level: number) => (direction > 0 ? level >= target : level <= target);
  if (reached(Math.round(dimmerLevel(device)))) {
    sim.refreshFace(device);
    return;
  }
  const timer = sim.clock.setInterval(() => {
    // A dimmer deleted or left behind by a new project stops by itself.
    if (!sim.installation.devices.includes(device)) {
      stopDimmerRamp(device, sim);
      return;
    }
    const next = Math.round(dimmerLevel(device)) + direction;
    const level = direction > 0 ? Math.min(next, target) : Math.max(next, target);
    if (reached(level)) {
      ramps.delete(device);
      sim.clock.clearTimer(timer);
    }
    setDimmerLevel(device, level, sim);
  }, RAMP_STEP_MS);
  ramps.set(device, { timer, direction });
  sim.refreshFace(device);
}
