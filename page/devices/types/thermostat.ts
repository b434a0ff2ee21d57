// The room temperature controller. A measured temperature (9.001), an HVAC operating mode
// (20.102) and a setpoint (9.001) give a heating and a cooling output, either as percentages
// (8 bit, proportional band around the targets) or as on/off signals (1 bit, two-point with
// hysteresis). Outputs and setpoints go out from one shared sending tick, at most one
// controller telegram per 100 ms over all controllers, so that a burst of measurements or a
// row of button presses does not flood the bus.
import type { Device, ObjectDef, Params } from "../../model/device.ts";
import type { Sim } from "../sim.ts";
import { canSendNow, clamp, isRunningStage, objectOf, oneDecimal, PERCENT_SCALE } from "./climate_shared.ts";
import { clampToRange, INVALID_VALUE_TOAST, parseNumber, recordOf } from "./param_values.ts";
import type { ParamRange, TypeBehaviour } from "./type_behaviour.ts";

export type HvacMode = 0 | 1 | 2 | 3 | 4;

// The five operating modes of DPT 20.102 as the face shows them. The button label is also the
// label of a mode status telegram.
export const HVAC_MODES: readonly { mode: HvacMode; name: string; button: string }[] = [
  { mode: 0, name: "AUTO", button: "Automatyczny" },
  { mode: 1, name: "COMFORT", button: "Komfort" },
  { mode: 2, name: "STANDBY", button: "Noc" },
  { mode: 3, name: "ECONOMY", button: "Oszczędzanie" },
  { mode: 4, name: "BUILDING PROTECTION", button: "Ochrona" },
];

export const OUTPUT_TYPE_TOAST = "Zmieniono typ wyjść regulatora — sprawdź przypisanie adresów grupowych.";

// Setpoints from the bus or the buttons are held to what a room controller accepts.
const SETPOINT_MIN = 5;
const SETPOINT_MAX = 40;
const DEFAULT_STEP = 0.5;

export type OutputKey = "heating" | "cooling";

// One output telegram waiting for the sending tick.
export interface QueuedOutput {
  key: OutputKey;
  raw: number; // 0/1 (1 bit) or 0–255 (8 bit)
  label: string; // "WŁ." / "WYŁ." or "58%"
}

// The controller's working state, kept on the record as `controller` and never saved: a
// loaded controller starts in COMFORT without a measurement and sends nothing until the first
// event that recomputes it.
export interface ControllerState {
  measured: number | null; // °C; null until the first `temperature` telegram
  mode: HvacMode;
  heating: number; // current outputs in percent (two-point: 0 or 100)
  cooling: number;
  lastSent: Record<OutputKey, number | null>; // raw value last sent on each output
  heatingOn: boolean; // the two-point states
  coolingOn: boolean;
  queue: QueuedOutput[]; // replaced by every computation
  pendingSetpoint: number | null; // °C, from the − / + buttons
  pendingModeStatus: HvacMode | null; // from a mode button
}

function freshState(): ControllerState {
  return {
    measured: null,
    mode: 1,
    heating: 0,
    cooling: 0,
    lastSent: { heating: null, cooling: null },
    heatingOn: false,
    coolingOn: false,
    queue: [],
    pendingSetpoint: null,
    pendingModeStatus: null,
  };
}

function isControllerState(value: unknown): value is ControllerState {
  if (typeof value !== "object" || value === null) return false;
  const state = value as Partial<ControllerState>;
  return Array.isArray(state.queue) && typeof state.lastSent === "object" && state.lastSent !== null;
}

// The state to work on, made fresh on first use.
export function controllerState(device: Device): ControllerState {
  if (isControllerState(device.controller)) return device.controller;
  const fresh = freshState();
  device.controller = fresh;
  return fresh;
}

// The state to show, without creating one.
function shownState(device: Device): ControllerState {
  return isControllerState(device.controller) ? device.controller : freshState();
}

// A 20.102 value as a mode: rounded, held to 0–4; anything that is not a number is AUTO.
export function hvacMode(value: unknown): HvacMode {
  if (typeof value !== "number" || !Number.isFinite(value)) return 0;
  return clamp(Math.round(value), 0, 4) as HvacMode;
}

// --- Targets ---

function numberParam(params: Params, key: string, fallback: number): number {
  return parseNumber(params[key]) ?? fallback;
}

export function isTwoPoint(device: Device): boolean {
  return device.params.outputMode === "binary";
}

interface Targets {
  heat: number;
  cool: number;
}

// The mode's targets before its own correction: comfort for AUTO and COMFORT, comfort widened
// by the standby or economy offset, or the two protection limits.
function unshiftedTargets(params: Params, mode: HvacMode): Targets {
  const comfort = numberParam(params, "comfortSetpoint", 22);
  switch (mode) {
    case 2: {
      const offset = numberParam(params, "standbyOffset", 2);
      return { heat: comfort - offset, cool: comfort + offset };
    }
    case 3: {
      const offset = numberParam(params, "economyOffset", 4);
      return { heat: comfort - offset, cool: comfort + offset };
    }
    case 4:
      return { heat: numberParam(params, "protectionHeat", 8), cool: numberParam(params, "protectionCool", 35) };
    default:
      return { heat: comfort, cool: comfort };
  }
}

// The correction in K that the − / + buttons or a setpoint telegram gave this mode.
export function modeShift(params: Params, mode: HvacMode): number {
  return parseNumber(recordOf(params.modeShift)?.[String(mode)]) ?? 0;
}

function modeTargets(params: Params, mode: HvacMode): Targets {
  const base = unshiftedTargets(params, mode);
  const shift = modeShift(params, mode);
  return { heat: base.heat + shift, cool: base.cool + shift };
}

// The setpoint of a mode: the middle between its heating and cooling targets.
export function modeSetpoint(params: Params, mode: HvacMode): number {
  const { heat, cool } = modeTargets(params, mode);
  return (heat + cool) / 2;
}

// --- The control rule ---

function percentOutputs(params: Params, targets: Targets, measured: number): [number, number] {
  const band = Math.max(0.2, numberParam(params, "proportionalBand", 3));
  const half = numberParam(params, "deadband", 0.5) / 2;
  let heating = clamp(((targets.heat - half - measured) / band) * 100, 0, 100);
  let cooling = clamp(((measured - targets.cool - half) / band) * 100, 0, 100);
  // Never heat and cool at once.
  if (heating > 0) cooling = 0;
  else if (cooling > 0) heating = 0;
  return [Math.round(heating), Math.round(cooling)];
}

// Switches on half the dead band beyond the target and off again at the target, so the output
// does not chatter around one temperature.
function twoPointOutputs(state: ControllerState, params: Params, targets: Targets, measured: number): [number, number] {
  const half = Math.max(0.05, numberParam(params, "deadband", 0.5) / 2);
  if (state.heatingOn) {
    if (measured >= targets.heat) state.heatingOn = false;
  } else if (measured <= targets.heat - half) {
    state.heatingOn = true;
  }
  if (state.coolingOn) {
    if (measured <= targets.cool) state.coolingOn = false;
  } else if (measured >= targets.cool + half) {
    state.coolingOn = true;
  }
  if (state.heatingOn) state.coolingOn = false;
  else if (state.coolingOn) state.heatingOn = false;
  return [state.heatingOn ? 100 : 0, state.coolingOn ? 100 : 0];
}

function outputLabel(twoPoint: boolean, percent: number): string {
  if (twoPoint) return percent > 0 ? "WŁ." : "WYŁ.";
  return `${percent}%`;
}

// Works out both outputs and queues what differs from what was last sent on each, replacing
// the earlier queue (a value that has not gone out yet is superseded by the newer one).
export function recomputeController(device: Device): void {
  const state = controllerState(device);
  const twoPoint = isTwoPoint(device);
  const params = device.params;
  let outputs: [number, number] = [0, 0];
  if (state.measured !== null) {
    const targets = modeTargets(params, state.mode);
    outputs = twoPoint
      ? twoPointOutputs(state, params, targets, state.measured)
      : percentOutputs(params, targets, state.measured);
  }
  [state.heating, state.cooling] = outputs;
  const queue: QueuedOutput[] = [];
  const keys: OutputKey[] = ["heating", "cooling"];
  keys.forEach((key, i) => {
    const percent = outputs[i]!;
    const raw = twoPoint ? (percent > 0 ? 1 : 0) : Math.round(percent * PERCENT_SCALE);
    if (raw !== state.lastSent[key]) queue.push({ key, raw, label: outputLabel(twoPoint, percent) });
  });
  state.queue = queue;
}

// A setpoint for the active mode (from the bus or the buttons) becomes that mode's correction.
export function applySetpoint(device: Device, value: number): void {
  const state = controllerState(device);
  const setpoint = clamp(value, SETPOINT_MIN, SETPOINT_MAX);
  const base = unshiftedTargets(device.params, state.mode);
  const shifts: Params = {};
  for (const { mode } of HVAC_MODES) shifts[mode] = modeShift(device.params, mode);
  shifts[state.mode] = Math.round((setpoint - (base.heat + base.cool) / 2) * 10) / 10;
  device.params.modeShift = shifts;
  recomputeController(device);
}

// --- Face actions ---

// The − (−1) and + (+1) buttons: the mode setpoint moves by one step, is applied and waits
// for the sending tick. Returns the new mode setpoint.
export function stepThermostatSetpoint(device: Device, direction: 1 | -1, sim: Sim): number {
  const state = controllerState(device);
  const step = clamp(parseNumber(device.params.setpointStep) ?? DEFAULT_STEP, 0.1, 5);
  applySetpoint(device, modeSetpoint(device.params, state.mode) + direction * step);
  const setpoint = modeSetpoint(device.params, state.mode);
  state.pendingSetpoint = Math.round(setpoint * 100) / 100;
  sim.toast(`Nastawa: ${oneDecimal(setpoint)} °C`);
  sim.refreshFace(device);
  return setpoint;
}

// A mode button. Works only while the controller is live on the bus (false otherwise); the
// new mode is reported on `modeStatus` by the mode-status tick.
export function selectThermostatMode(device: Device, mode: number, sim: Sim): boolean {
  if (!sim.isConnected(device.id)) return false;
  const state = controllerState(device);
  state.mode = hvacMode(mode);
  const modeObject = objectOf(device, "mode");
  if (modeObject) modeObject.state = state.mode;
  recomputeController(device);
  state.pendingModeStatus = state.mode;
  sim.refreshFace(device);
  return true;
}

// What the face shows.
export interface ThermostatReadout {
  measured: number | null; // °C, null: "— °C"
  mode: HvacMode;
  modeName: string; // "COMFORT"
  modeSetpoint: number; // °C
  shift: number; // the active mode's correction in K
  heatingTarget: number; // °C
  coolingTarget: number;
  heating: number; // percent, fills the heating bar
  cooling: number;
  twoPoint: boolean;
  heatingText: string; // "58%", or "WŁ." / "WYŁ." in two-point mode
  coolingText: string;
}

export function thermostatReadout(device: Device): ThermostatReadout {
  const state = shownState(device);
  const twoPoint = isTwoPoint(device);
  const targets = modeTargets(device.params, state.mode);
  return {
    measured: state.measured,
    mode: state.mode,
    modeName: HVAC_MODES[state.mode]!.name,
    modeSetpoint: (targets.heat + targets.cool) / 2,
    shift: modeShift(device.params, state.mode),
    heatingTarget: targets.heat,
    coolingTarget: targets.cool,
    heating: state.heating,
    cooling: state.cooling,
    twoPoint,
    heatingText: outputLabel(twoPoint, state.heating),
    coolingText: outputLabel(twoPoint, state.cooling),
  };
}

// --- The sending ticks ---

// At most one controller telegram: a pending setpoint of any controller first, then the first
// output waiting in device order. A controller that cannot send now (no individual address,
// not live) keeps its outputs and lets the next one go; an output whose object has no address
// is dropped; a setpoint that cannot go out is dropped.
function sendNextControllerTelegram(controllers: readonly Device[], sim: Sim): void {
  for (const device of controllers) {
    const state = controllerState(device);
    if (state.pendingSetpoint === null) continue;
    const setpoint = state.pendingSetpoint;
    state.pendingSetpoint = null;
    const object = objectOf(device, "setpointTx");
    if (!object || object.gas.length === 0 || !canSendNow(device, sim)) continue;
    object.state = setpoint;
    sim.sendTelegram(device, object, object.gas[0]!, setpoint, `${oneDecimal(setpoint)} °C`);
    return;
  }
  for (const device of controllers) {
    const state = controllerState(device);
    while (state.queue.length > 0) {
      const item = state.queue[0]!;
      const object = objectOf(device, item.key);
      if (!object || object.gas.length === 0) {
        state.queue.shift();
        continue;
      }
      if (!canSendNow(device, sim)) break;
      state.queue.shift();
      state.lastSent[item.key] = item.raw;
      object.state = item.raw;
      sim.sendTelegram(device, object, object.gas[0]!, item.raw, item.label);
      return;
    }
  }
}

// At most one mode status: taken from the first controller that has one, sent if it can go
// out now, else dropped. It reports a setting, so no actuator status follows it.
function sendNextModeStatus(controllers: readonly Device[], sim: Sim): void {
  for (const device of controllers) {
    const state = controllerState(device);
    if (state.pendingModeStatus === null) continue;
    const mode = state.pendingModeStatus;
    state.pendingModeStatus = null;
    const object = objectOf(device, "modeStatus");
    if (object && object.gas.length > 0 && canSendNow(device, sim)) {
      const label = HVAC_MODES[mode]!.button;
      object.state = mode;
      sim.sendTelegram(device, object, object.gas[0]!, mode, sim.translate?.(label) ?? label, { skipStatus: true });
    }
    return;
  }
}

// Both ticks serve every controller; the first controller in device order runs them, so the
// limit of one telegram per tick holds however many controllers there are.
function isFirstController(device: Device, sim: Sim): boolean {
  return sim.installation.devices.find((d) => d.type === "thermostat") === device;
}

// --- Parameters ---

const tenths = (min: number, max: number): ParamRange => ({ min, max, step: 0.1 });

const RANGES: Readonly<Record<string, ParamRange>> = {
  comfortSetpoint: tenths(5, 35),
  setpointStep: tenths(0.1, 5),
  deadband: tenths(0, 5),
  proportionalBand: tenths(0.2, 20),
  standbyOffset: tenths(0, 10),
  economyOffset: tenths(0, 15),
  protectionHeat: tenths(-20, 20),
  protectionCool: tenths(20, 50),
};

export const thermostat: TypeBehaviour = {
  type: "thermostat",
  defaults: () => ({
    comfortSetpoint: 22,
    standbyOffset: 2,
    economyOffset: 4,
    protectionHeat: 8,
    protectionCool: 35,
    deadband: 0.5,
    proportionalBand: 3,
    outputMode: "percent",
    setpointStep: 0.5,
    modeShift: { 0: 0, 1: 0, 2: 0, 3: 0, 4: 0 },
  }),
  objectDefs(device) {
    const binary = isTwoPoint(device);
    const outputDpt = binary ? "1.001" : "5.001";
    const outputKind = binary ? "1 bit ON/OFF" : "1 bajt (%)";
    const defs: ObjectDef[] = [
      { key: "temperature", name: "Temperatura zmierzona", dpt: "9.001", direction: "receive" },
      { key: "mode", name: "Tryb pracy HVAC", dpt: "20.102", direction: "receive" },
      { key: "setpoint", name: "Nastawa temperatury — odbiór", dpt: "9.001", direction: "receive" },
      { key: "setpointTx", name: "Nastawa temperatury — +/- / status", dpt: "9.001", direction: "send" },
      { key: "heating", name: `Wyjście grzania — ${outputKind}`, dpt: outputDpt, direction: "send" },
      { key: "cooling", name: `Wyjście chłodzenia — ${outputKind}`, dpt: outputDpt, direction: "send" },
      { key: "modeStatus", name: "Tryb pracy — status", dpt: "20.102", direction: "send" },
    ];
    return defs;
  },
  paramRanges: RANGES,
  // Every number is clamped and stored here so that the controller can follow it at once; the
  // step of the − / + buttons changes no output.
  setParam(device, key, value) {
    if (key === "outputMode") {
      // Both outputs change DPT and lose their addresses; what was sent on them in the old
      // form means nothing in the new one.
      device.params.outputMode = value;
      const state = controllerState(device);
      state.lastSent = { heating: null, cooling: null };
      state.heatingOn = false;
      state.coolingOn = false;
      state.queue = [];
      recomputeController(device);
      return { kind: "done", toast: OUTPUT_TYPE_TOAST };
    }
    const range = RANGES[key];
    if (!range) return undefined;
    const n = parseNumber(value);
    if (n === undefined) return { kind: "refuse", toast: INVALID_VALUE_TOAST };
    device.params[key] = clampToRange(n, range);
    if (key !== "setpointStep") recomputeController(device);
    return { kind: "done" };
  },

  applyTelegram(device, object, value) {
    const state = controllerState(device);
    switch (object.key) {
      case "temperature":
        if (!Number.isFinite(value)) return;
        state.measured = value;
        break;
      case "mode":
        // A mode from the bus is not reported back.
        state.mode = hvacMode(value);
        break;
      case "setpoint":
        // Neither is a setpoint from the bus.
        if (Number.isFinite(value)) applySetpoint(device, value);
        return;
      default:
        return;
    }
    recomputeController(device);
  },

  tick(device, sim) {
    if (!isRunningStage(sim.step()) || !isFirstController(device, sim)) return;
    const controllers = sim.installation.devices.filter((d) => d.type === "thermostat");
    sendNextControllerTelegram(controllers, sim);
    sendNextModeStatus(controllers, sim);
  },

  // A file never carries the working state; one that does (written by hand, or by an older
  // version) must not start the controller anywhere but in COMFORT without a measurement.
  repair(device) {
    delete device.controller;
  },
  unsavedFields: ["controller"],
};
