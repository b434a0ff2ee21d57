// The presence sensor: a click on its lens (or a 1 from another sensor on the slave input)
// means someone is there. The first detection sends the "occupied" value; every further one
// only restarts the hold time, and when the hold time runs out the "vacant" value follows.
// Values go out from a 100 ms check, at most one per sensor and check, and wait while the
// sensor cannot send (no individual address, off the bus, no group address on its output).
import type { Device, ObjectDef, Params } from "../../model/device.ts";
import type { ParamOutcome } from "../behaviour.ts";
import type { Sim } from "../sim.ts";
import { canSendNow, isRunningStage, objectOf } from "./climate_shared.ts";
import { clampToRange, INVALID_VALUE_TOAST, isOn, parseNumber } from "./param_values.ts";
import type { ParamRange, TypeBehaviour } from "./type_behaviour.ts";

// Output widths the sensor offers (1, 8 and 16 bit) with the largest value each can carry.
const PRESENCE_OUTPUTS: Readonly<Record<string, number>> = { "1.001": 1, "5.010": 255, "7.001": 65535 };

export const PRESENCE_OUTPUT_CHOICES = [
  ["1.001", "1 · DPT 1.001"],
  ["5.010", "8 · DPT 5.010"],
  ["7.001", "16 · DPT 7.001"],
] as const;

const DEFAULT_HOLD_S = 30;
const HOLD_RANGE: ParamRange = { min: 1, max: 86400, step: 1 };

// Any other width reads as 1 bit.
export function presenceDptOf(params: Params): string {
  const dpt = params.outputDpt;
  return typeof dpt === "string" && Object.prototype.hasOwnProperty.call(PRESENCE_OUTPUTS, dpt) ? dpt : "1.001";
}

// The largest value the current output width carries.
export function presenceValueMax(params: Params): number {
  return PRESENCE_OUTPUTS[presenceDptOf(params)]!;
}

function clampPresenceValue(value: number, dpt: string): number {
  return Math.min(PRESENCE_OUTPUTS[dpt]!, Math.max(0, Math.round(value)));
}

function storedValue(params: Params, key: "occupiedValue" | "vacantValue", fallback: number): number {
  return clampPresenceValue(parseNumber(params[key]) ?? fallback, presenceDptOf(params));
}

function holdMs(params: Params): number {
  const seconds = parseNumber(params.holdSeconds);
  if (seconds === undefined || seconds === 0) return DEFAULT_HOLD_S * 1000;
  return clampToRange(seconds, HOLD_RANGE) * 1000;
}

// The sensor's working state, kept on the record as `presenceState` and never saved. No
// record: vacant, nothing waiting.
export interface PresenceState {
  occupied: boolean;
  until: number; // simulation time at which the occupancy ends
  queue: number[]; // values waiting to go out, oldest first
  runPeriod: number; // the running period the state belongs to
}

function stateOf(device: Device): PresenceState | undefined {
  const state = device.presenceState;
  return typeof state === "object" && state !== null && Array.isArray((state as PresenceState).queue)
    ? (state as PresenceState)
    : undefined;
}

function dropState(device: Device): void {
  delete device.presenceState;
}

export function presenceOccupied(device: Device): boolean {
  return stateOf(device)?.occupied === true;
}

// Someone is there: a vacant sensor queues its occupied value; the hold time starts again.
function trigger(device: Device, sim: Sim): void {
  const runPeriod = sim.runPeriod?.() ?? 0;
  let state = stateOf(device);
  if (state && state.runPeriod !== runPeriod) state = undefined;
  if (!state) {
    state = { occupied: false, until: 0, queue: [], runPeriod };
    device.presenceState = state;
  }
  if (!state.occupied) state.queue.push(storedValue(device.params, "occupiedValue", 1));
  state.occupied = true;
  state.until = sim.clock.now() + holdMs(device.params);
  sim.render();
}

// A click on the lens, in the commissioning stage. Refused with a toast when the sensor could
// not send (true: the sensor was triggered).
export function detectPresence(device: Device, sim: Sim): boolean {
  if (sim.step() !== "run") return false;
  if (!canSendNow(device, sim)) {
    sim.toast("Sensor nie ma adresu lub połączenia z magistralą");
    return false;
  }
  if (!sim.objectReady(device, "presence")) return false;
  trigger(device, sim);
  return true;
}

// Every 100 ms in every stage: outside the running stages the state is given up (the sensor
// shows vacant); otherwise the occupancy may end, and one waiting value may go out.
function presenceTick(device: Device, sim: Sim): void {
  const state = stateOf(device);
  if (!state) return;
  if (!isRunningStage(sim.step()) || state.runPeriod !== (sim.runPeriod?.() ?? 0)) {
    dropState(device);
    sim.render();
    return;
  }
  if (state.occupied && sim.clock.now() >= state.until) {
    state.occupied = false;
    state.queue.push(storedValue(device.params, "vacantValue", 0));
    sim.render();
  }
  const object = objectOf(device, "presence");
  if (state.queue.length > 0 && object && object.gas.length > 0 && canSendNow(device, sim)) {
    const value = state.queue.shift()!;
    object.state = value;
    sim.transmit(device, object, value, String(value));
  }
  // Vacant with nothing left to send is the same as no state at all.
  if (!state.occupied && state.queue.length === 0) dropState(device);
}

export const presence: TypeBehaviour = {
  type: "presence",
  defaults: () => ({ outputDpt: "1.001", holdSeconds: DEFAULT_HOLD_S, occupiedValue: 1, vacantValue: 0, slaveEnabled: false }),
  objectDefs(device) {
    const defs: ObjectDef[] = [{ key: "presence", name: "Obecność", dpt: presenceDptOf(device.params), direction: "send" }];
    if (isOn(device.params.slaveEnabled)) {
      defs.push({ key: "slavePresence", name: "Wejście Slave / obecność zewnętrzna", dpt: "1.001", direction: "receive" });
    }
    return defs;
  },
  savedToast: "",
  paramRanges: { holdSeconds: HOLD_RANGE },
  // Every change starts the sensor afresh: an occupied sensor turns vacant without a telegram.
  setParam(device, key, value): ParamOutcome | undefined {
    const outcome = presenceParam(device, key, value);
    if (outcome.kind !== "refuse") dropState(device);
    return outcome;
  },
  // Another sensor saw someone: a 1 triggers or restarts the hold time, a 0 changes nothing
  // (the occupancy ends with the hold time).
  applyTelegram(device, object, value, _meta, sim) {
    if (object.key === "slavePresence" && value !== 0) trigger(device, sim);
  },
  tick: presenceTick,
  stop: dropState,
  // Files from before the slave input have no flag: it is off. A file never carries an
  // occupancy.
  repair(device) {
    if (typeof device.params.slaveEnabled !== "boolean") device.params.slaveEnabled = false;
    dropState(device);
  },
  unsavedFields: ["presenceState"],
};

function presenceParam(device: Device, key: string, value: string | boolean): ParamOutcome {
  const p = device.params;
  if (key === "outputDpt") {
    p.outputDpt = presenceDptOf({ outputDpt: value });
    // The two values must fit the new width.
    for (const valueKey of ["occupiedValue", "vacantValue"]) {
      const current = parseNumber(p[valueKey]);
      if (current !== undefined) p[valueKey] = clampPresenceValue(current, p.outputDpt);
    }
    return { kind: "done" };
  }
  if (key === "occupiedValue" || key === "vacantValue") {
    const n = parseNumber(value);
    if (n === undefined) return { kind: "refuse", toast: INVALID_VALUE_TOAST };
    p[key] = clampPresenceValue(n, presenceDptOf(p));
    return { kind: "done" };
  }
  if (key === "holdSeconds") {
    const n = parseNumber(value);
    if (n === undefined) return { kind: "refuse", toast: INVALID_VALUE_TOAST };
    p.holdSeconds = clampToRange(n, HOLD_RANGE);
    return { kind: "done" };
  }
  if (key === "slaveEnabled") {
    p.slaveEnabled = value === true || value === "true";
    return { kind: "done" };
  }
  return { kind: "refuse", toast: "" };
}
