// The weather station: the learner "blows" wind by pressing the anemometer (the shorter the gap
// between presses, the stronger the wind), the wind dies down by itself, and the station sends
// its wind alarm (1.005) at once when the alarm changes and again every cycle, the state
// "no alarm" included, so that wind-protected blinds see a living sensor.
import type { Device } from "../../model/device.ts";
import type { Sim } from "../sim.ts";
import type { TimerHandle } from "../sim_clock.ts";
import { canSendNow, clamp, isRunningStage, objectOf } from "./climate_shared.ts";
import { parseNumber } from "./param_values.ts";
import type { TypeBehaviour } from "./type_behaviour.ts";

// The wind's working state, kept on the record as `wind` and never saved.
export interface WindState {
  speed: number; // m/s
  target: number; // m/s, what the presses ask for
  lastPressAt: number | null; // simulation time of the last press
  rotorAngle: number; // degrees, 0–360
}

// The alarm's sending schedule, kept on the record as `windSchedule` and never saved.
export interface WindAlarmSchedule {
  period: number; // ms
  due: number; // simulation time of the next cyclic telegram
  lastSent: 0 | 1 | null; // null: nothing sent under this schedule yet
  runPeriod: number; // the running period it was made in
}

// The first press starts a light breeze; later ones ask for 5 m/s per second of gap, within
// the anemometer's range.
const FIRST_PRESS_TARGET = 2.2;
const MIN_GAP_S = 0.075;
const SPEED_PER_GAP = 5.0;
const MIN_INSTANT = 1.2;
const MAX_INSTANT = 40;
// The wind keeps what the presses gave it for a moment, then dies down.
const HOLD_MS = 180;
const DECAY_S = 1.7;
const RISE_S = 0.22;
const FALL_S = 0.62;
const REST = 0.025;
const DEGREES_PER_METRE = 23;
// The face's texts need not follow every frame.
const TEXT_REFRESH_MS = 90;

const DEFAULT_THRESHOLD = 12;
const DEFAULT_CYCLE_S = 2;

function freshWind(): WindState {
  return { speed: 0, target: 0, lastPressAt: null, rotorAngle: 0 };
}

function isWindState(value: unknown): value is WindState {
  return typeof value === "object" && value !== null && typeof (value as WindState).speed === "number";
}

export function windState(device: Device): WindState {
  if (isWindState(device.wind)) return device.wind;
  const fresh = freshWind();
  device.wind = fresh;
  return fresh;
}

// The speed at which the alarm goes up.
export function windThreshold(device: Device): number {
  return Math.max(0.1, parseNumber(device.params.windThreshold) ?? DEFAULT_THRESHOLD);
}

export function windAlarmActive(device: Device): boolean {
  const speed = isWindState(device.wind) ? device.wind.speed : 0;
  return speed >= windThreshold(device);
}

export function alarmPeriodMs(device: Device): number {
  const seconds = parseNumber(device.params.cycleSeconds) ?? DEFAULT_CYCLE_S;
  return clamp(Math.round(seconds), 1, 120) * 1000;
}

// What the face shows.
export interface WindReadout {
  speed: number; // m/s, "v m/s" with one decimal
  threshold: number; // m/s, one decimal
  alarm: boolean; // "ALARM WIATRU · próg t m/s", face highlighted
  rotorAngle: number; // degrees
}

export function windReadout(device: Device): WindReadout {
  const wind = isWindState(device.wind) ? device.wind : freshWind();
  return { speed: wind.speed, threshold: windThreshold(device), alarm: windAlarmActive(device), rotorAngle: wind.rotorAngle };
}

// --- The wind model, one step per animation frame while the wind moves ---

interface WindLoop {
  frame: TimerHandle;
  lastFrame: number;
  lastRefresh: number;
}

// Frame handles mean nothing in a saved project, so they stay beside the record.
const loops = new WeakMap<Device, WindLoop>();

function windFrame(device: Device, sim: Sim, time: number): void {
  const loop = loops.get(device);
  if (!loop) return;
  // A station deleted or left behind by a new project stops by itself.
  if (!sim.installation.devices.includes(device)) {
    loops.delete(device);
    return;
  }
  const dt = clamp((time - loop.lastFrame) / 1000, 0.001, 0.05);
  loop.lastFrame = time;
  const wind = windState(device);
  if (wind.lastPressAt === null || time - wind.lastPressAt > HOLD_MS) {
    wind.target *= Math.exp(-dt / DECAY_S);
    if (wind.target < REST) wind.target = 0;
  }
  const tau = wind.target > wind.speed ? RISE_S : FALL_S;
  wind.speed += (wind.target - wind.speed) * (1 - Math.exp(-dt / tau));
  if (wind.target === 0 && wind.speed < REST) wind.speed = 0;
  wind.rotorAngle = (wind.rotorAngle + wind.speed * dt * DEGREES_PER_METRE) % 360;

  // At rest nothing changes any more: the loop ends, and the next press starts it again.
  const resting = wind.speed === 0 && wind.target === 0;
  if (resting || time - loop.lastRefresh >= TEXT_REFRESH_MS) {
    loop.lastRefresh = time;
    sim.refreshFace(device);
  }
  if (resting) {
    loops.delete(device);
    return;
  }
  loop.frame = sim.clock.requestFrame((t) => windFrame(device, sim, t));
}

function startWindLoop(device: Device, sim: Sim): void {
  if (loops.has(device)) return;
  const now = sim.clock.now();
  loops.set(device, { frame: sim.clock.requestFrame((t) => windFrame(device, sim, t)), lastFrame: now, lastRefresh: now });
}

export function windMoving(device: Device): boolean {
  return loops.has(device);
}

// A press on the anemometer. Works only while the station is live on the bus (false otherwise).
export function pressAnemometer(device: Device, sim: Sim): boolean {
  if (!sim.isConnected(device.id)) return false;
  const now = sim.clock.now();
  const wind = windState(device);
  if (wind.lastPressAt === null) {
    wind.target = FIRST_PRESS_TARGET;
  } else {
    const gap = Math.max(MIN_GAP_S, (now - wind.lastPressAt) / 1000);
    const instant = clamp(SPEED_PER_GAP / gap, MIN_INSTANT, MAX_INSTANT);
    wind.target = 0.25 * wind.target + 0.75 * instant;
  }
  wind.lastPressAt = now;
  startWindLoop(device, sim);
  return true;
}

// --- The alarm's sending schedule ---

function scheduleOf(device: Device): WindAlarmSchedule | undefined {
  const schedule = device.windSchedule;
  return typeof schedule === "object" && schedule !== null ? (schedule as WindAlarmSchedule) : undefined;
}

// Every 100 ms in the running stages. A new schedule (first tick, a new cycle time, a new
// running period) has sent nothing, so the current state goes out at once; after that the
// state goes out on every change and when the cycle is due. What cannot go out now (no group
// address, no individual address, not live) is tried again on the next tick.
function alarmTick(device: Device, sim: Sim): void {
  if (!isRunningStage(sim.step())) {
    delete device.windSchedule;
    return;
  }
  const now = sim.clock.now();
  const period = alarmPeriodMs(device);
  const runPeriod = sim.runPeriod?.() ?? 0;
  let schedule = scheduleOf(device);
  if (!schedule || schedule.period !== period || schedule.runPeriod !== runPeriod) {
    schedule = { period, due: now + period, lastSent: null, runPeriod };
    device.windSchedule = schedule;
  }
  const alarm = windAlarmActive(device) ? 1 : 0;
  if (alarm === schedule.lastSent && now < schedule.due) return;
  const object = objectOf(device, "windAlarm");
  if (!object || object.gas.length === 0 || !canSendNow(device, sim)) return;
  object.state = alarm;
  sim.sendTelegram(device, object, object.gas[0]!, alarm, alarm === 1 ? "ALARM WIATRU" : "Brak alarmu");
  schedule.lastSent = alarm;
  schedule.due = now + period;
}

export const weather: TypeBehaviour = {
  type: "weather",
  defaults: () => ({ windThreshold: DEFAULT_THRESHOLD, cycleSeconds: DEFAULT_CYCLE_S }),
  objectDefs: () => [{ key: "windAlarm", name: "Alarm wiatrowy", dpt: "1.005", direction: "send" }],
  paramRanges: {
    windThreshold: { min: 1, max: 50, step: 0.1 },
    cycleSeconds: { min: 1, max: 120, step: 1 },
  },
  tick: alarmTick,
  // The wind calms at once and the schedule is given up; the next running period starts both
  // afresh.
  stop(device, sim) {
    const loop = loops.get(device);
    if (loop) sim.clock.cancelFrame(loop.frame);
    loops.delete(device);
    if (isWindState(device.wind)) {
      const wind = device.wind;
      wind.speed = 0;
      wind.target = 0;
      wind.lastPressAt = null;
    }
    delete device.windSchedule;
  },
  repair(device) {
    delete device.wind;
    delete device.windSchedule;
  },
  unsavedFields: ["wind", "windSchedule"],
};
