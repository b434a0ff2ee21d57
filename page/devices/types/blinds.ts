// Shading actuators: the one-channel `blind` (roller shutter or venetian blind) and the
// four-channel `blind4`. A blind's output (a channel's output) carries mains to its motor
// while it moves; how it moves is its `motion` (a channel's `motion`), set together with the
// caption `moving`, which is only shown. Positions are percentages, 100 = fully raised.
//
// Run-time state on the records:
// - `blind`: `position` 0–100, `slatAngle` (the slat closure, 0 open … 100 closed), `moving`,
//   `motion`, and while wind protection is on its watch in `wind`;
// - `blind4`: `channels155`, four records {`position` 0–100, `slatAngle` in degrees 0–90,
//   `moving` ("" at rest), `motion`, `wind`}, and `outputs`, four booleans, true while the
//   channel's motor output is energised.
// Timers live beside the records (blind_travel.ts), never on them.
import { isMoving, motionFromCaption, motionOf, STOPPED, type BlindMotion } from "../../model/blind_motors.ts";
import { BLIND_STOPPED, type Device, type GroupObject, type ObjectDef, type Params, type ParamValue } from "../../model/device.ts";
import { outputNumber } from "../../model/ports.ts";
import type { ParamOutcome } from "../behaviour.ts";
import type { Sim } from "../sim.ts";
import type { SimulationClock, TimerHandle } from "../sim_clock.ts";
import {
  clampPercent,
  isTravelling,
  isTurningSlats,
  POSITION_EPSILON,
  slatTarget,
  startTravel,
  stopSlats,
  stopTravel,
  travelTarget,
  turnSlats,
} from "./blind_travel.ts";
import {
  dropWindWatch,
  lookForTelegrams,
  monitorMs,
  recordWindTelegram,
  safetyActive,
  settleSafety,
  windReason,
  windWatchOf,
  type WindWatch,
} from "./blind_wind.ts";
import { INVALID_VALUE_TOAST, isOn, parseNumber, parseNumberOrBlank } from "./param_values.ts";
import type { ParamRange, TypeBehaviour } from "./type_behaviour.ts";

export const BLIND4_CHANNELS = 4;

// How long the wind watchdog waits for a wind telegram, in whole seconds.
const WIND_MONITOR_RANGE: ParamRange = { min: 1, max: 300, step: 1 };

const MOVING_UP = "RUCH W GÓRĘ";
const MOVING_DOWN = "RUCH W DÓŁ";
const SLATS_OPENING = "LAMELKI — OTWIERANIE";
const SLATS_CLOSING = "LAMELKI — ZAMYKANIE";
const POSITION_SET = "POZYCJA ZADANA";
const SLATS_SET = "LAMELKI — USTAWIANIE";
const RETURN_AFTER_ALARM = "POWRÓT PO ALARMIE";
const LOCKED = " — BLOKADA";
const CHANNEL_SLATS = "LAMELKI";

// A blind reports its position 180 ms after the travel ends.
const BLIND_STATUS_DELAY_MS = 180;
// A 5.001 value carries 0–255 for 0–100 %.
const PERCENT_RAW = 2.55;
// A position set on the bus this close to the current one moves nothing.
const SET_POSITION_TOLERANCE = 0.01;
// A turn of the slats by one step, and a setting of the slats, take at least and at most this.
const SLAT_STEP_MS = { min: 520, max: 1150 };
const SLAT_SET_MS = { min: 600, max: 2200 };
// The 4-channel actuator: a full travel in 10 s, a slat step of 15° with the motor on 650 ms.
const CHANNEL_TRAVEL_MS = 10_000;
const CHANNEL_SLAT_STEP_DEG = 15;
const CHANNEL_SLAT_MAX_DEG = 90;
const CHANNEL_SLAT_PULSE_MS = 650;

const clamp = (value: number, min: number, max: number) => Math.min(max, Math.max(min, value));
const finite = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

// A caption and the motion it stands for change together.
function show(record: { moving?: string; motion?: unknown }, caption: string, motion: BlindMotion): void {
  record.moving = caption;
  record.motion = motion;
}

const directionTo = (from: number, to: number): BlindMotion => (to > from ? "up" : "down");
const travelCaption = (direction: BlindMotion) => (direction === "up" ? MOVING_UP : MOVING_DOWN);

// The watch runs in commissioning and in the visualisation.
function runningStage(sim: Sim): boolean {
  const step = sim.step();
  return step === "run" || step === "app";
}

const onBoard = (sim: Sim, device: Device) => sim.installation.devices.includes(device);

// The wind reactions offered in the parameters; anything else reads as the default.
type AlarmAction = "up" | "down" | "stop" | "none";
type ClearAction = "stay" | "restore" | "up" | "down" | "none";

function alarmAction(value: ParamValue | undefined): AlarmAction {
  return value === "down" || value === "stop" || value === "none" ? value : "up";
}

function clearAction(value: ParamValue | undefined): ClearAction {
  return value === "restore" || value === "up" || value === "down" || value === "none" ? value : "stay";
}

const checkBox = (value: string | boolean) => value === true || value === "true";

// =============================================================================================
// `blind`

// Slats exist only on a venetian blind; a roller shutter has none.
function hasSlats(params: Params): boolean {
  return params.mode === "blind";
}

// Travel time in ms: at least 1 s, 10 s for 0 or nothing.
function travelMs(params: Params): number {
  const seconds = parseNumber(params.travel);
  return (seconds === undefined || seconds === 0 ? 10 : Math.max(1, seconds)) * 1000;
}

// Time of a full turn of the slats in ms: 2 s for 0 or nothing.
function slatMs(params: Params): number {
  const seconds = parseNumber(params.slat);
  return (seconds === undefined || seconds <= 0 ? 2 : seconds) * 1000;
}

// Steps of the slats from open to closed: at least 2, 5 for 0 or nothing.
function slatSteps(params: Params): number {
  const steps = parseNumber(params.slatSteps);
  return steps === undefined || steps === 0 ? 5 : Math.max(2, Math.round(steps));
}

function positionOf(device: Device): number {
  return finite(device.position) ? clampPercent(device.position) : 50;
}

function closureOf(device: Device): number {
  return finite(device.slatAngle) ? clampPercent(device.slatAngle) : 0;
}

// The caption of a blind that is left as it is: its travel's direction, or at rest.
function restingCaption(device: Device): string {
  const target = travelTarget(device);
  if (target !== undefined) return travelCaption(directionTo(positionOf(device), target));
  if (isTurningSlats(device)) return device.moving ?? BLIND_STOPPED;
  return BLIND_STOPPED;
}

// The face follows at once; the board (power flow, motors) when the output switched.
function redraw(device: Device, sim: Sim, wasMoving: boolean): void {
  sim.refreshFace(device);
  if (wasMoving !== isMoving(device)) sim.render();
}

function blindStatusValue(device: Device, object: GroupObject): number {
  const slats = object.key === "statusSlats" || object.key === "slatSet";
  return Math.round((slats ? closureOf(device) : positionOf(device)) * PERCENT_RAW);
}

// Status reports waiting for their 180 ms, per blind.
const pendingReports = new WeakMap<Device, Map<TimerHandle, SimulationClock>>();

function addressedStatus(device: Device, key: string): GroupObject | undefined {
  return device.objects.find((o) => o.key === key && o.direction === "send" && o.gas.length > 0);
}

// Sends the position (`status`) or the slat closure (`statusSlats`) 180 ms from now, as it is
// then, when the object has an address and the blind is still on the board.
function emitBlindStatus(device: Device, key: "status" | "statusSlats", sim: Sim): void {
  if (!addressedStatus(device, key)) return;
  let timers = pendingReports.get(device);
  if (!timers) pendingReports.set(device, (timers = new Map()));
  const pending = timers;
  const timer = sim.clock.setTimeout(() => {
    pending.delete(timer);
    const object = addressedStatus(device, key);
    if (!object || !onBoard(sim, device)) return;
    const value = blindStatusValue(device, object);
    object.state = value;
    const percent = key === "statusSlats" ? closureOf(device) : positionOf(device);
    sim.sendTelegram(device, object, object.gas[0]!, value, `${Math.round(percent)}%`);
  }, BLIND_STATUS_DELAY_MS);
  pending.set(timer, sim.clock);
}

function cancelReports(device: Device): void {
  const timers = pendingReports.get(device);
  if (!timers) return;
  for (const [timer, clock] of timers) clock.clearTimer(timer);
  timers.clear();
}

// Stops the blind: travel and slats halt where they are. A stop with report sends the position.
function stopBlindMovement(device: Device, sim: Sim, withReport: boolean): void {
  const wasMoving = isMoving(device);
  stopTravel(device);
  stopSlats(device);
  show(device, BLIND_STOPPED, STOPPED);
  if (withReport) emitBlindStatus(device, "status", sim);
  redraw(device, sim, wasMoving);
}

interface TravelLook {
  caption?: string; // the direction's caption when absent
  motion?: BlindMotion; // the direction when absent
  arrived?: () => void; // after the blind stopped at the target, before the redraw
}

// Travels to `target`, replacing any travel or slat turn under way (without a report). A blind
// already there only reports its position. Returns whether a travel started.
function startBlindMovement(device: Device, sim: Sim, target: number, look: TravelLook = {}): boolean {
  const wasMoving = isMoving(device);
  stopTravel(device);
  stopSlats(device);
  device.position = positionOf(device);
  device.slatAngle = closureOf(device);
  const arrive = () => {
    show(device, BLIND_STOPPED, STOPPED);
    emitBlindStatus(device, "status", sim);
    look.arrived?.();
  };
  if (Math.abs(device.position - target) <= POSITION_EPSILON) {
    arrive();
    redraw(device, sim, wasMoving);
    return false;
  }
  const direction = directionTo(device.position, target);
  show(device, look.caption ?? travelCaption(direction), look.motion ?? direction);
  startTravel(device, {
    target,
    fullTravelMs: travelMs(device.params),
    clock: sim.clock,
    alive: () => onBoard(sim, device),
    onStep: () => sim.refreshFace(device),
    onArrive: () => {
      arrive();
      redraw(device, sim, true);
    },
  });
  redraw(device, sim, wasMoving);
  return true;
}

// Turns the slats to `to` over `durationMs`; at the end the slat closure is reported.
function turnBlindSlats(device: Device, sim: Sim, to: number, durationMs: number, caption: string): void {
  const wasMoving = isMoving(device);
  stopSlats(device);
  show(device, caption, "other");
  turnSlats(device, {
    to,
    durationMs,
    clock: sim.clock,
    alive: () => onBoard(sim, device),
    onFrame: () => sim.refreshFace(device),
    onEnd: () => {
      show(device, BLIND_STOPPED, STOPPED);
      emitBlindStatus(device, "statusSlats", sim);
      redraw(device, sim, true);
    },
  });
  redraw(device, sim, wasMoving);
}

// One step of the slats towards closed (or open). Steps follow on from where a turn under way
// is heading, so two quick steps are two whole steps.
function stepBlindSlats(device: Device, sim: Sim, close: boolean): void {
  const steps = slatSteps(device.params);
  device.slatAngle = closureOf(device);
  const to = clampPercent(slatTarget(device) + (close ? 100 : -100) / steps);
  const duration = clamp(slatMs(device.params) / steps, SLAT_STEP_MS.min, SLAT_STEP_MS.max);
  turnBlindSlats(device, sim, to, duration, close ? SLATS_CLOSING : SLATS_OPENING);
}

// Slats set on the bus. A travel under way ends first, with its report, so the position
// status stays true.
function setBlindSlats(device: Device, sim: Sim, target: number): void {
  if (stopTravel(device)) emitBlindStatus(device, "status", sim);
  device.slatAngle = closureOf(device);
  const duration = clamp((Math.abs(target - device.slatAngle) / 100) * slatMs(device.params), SLAT_SET_MS.min, SLAT_SET_MS.max);
  turnBlindSlats(device, sim, target, duration, SLATS_SET);
}

// --- Wind protection of `blind` ---

function blindProtected(device: Device): boolean {
  return isOn(device.params.windProtection);
}

// The watch is forgotten without a reaction; a caption that showed the alarm goes.
function forgetBlindWind(device: Device): boolean {
  if (!dropWindWatch(device)) return false;
  device.moving = restingCaption(device);
  return true;
}

function blindAlarmBegan(device: Device, sim: Sim, watch: WindWatch, reason: string): void {
  watch.savedPosition = positionOf(device);
  watch.savedSlats = closureOf(device);
  switch (alarmAction(device.params.windAlarmAction)) {
    case "up":
      startBlindMovement(device, sim, 100, { caption: reason });
      break;
    case "down":
      startBlindMovement(device, sim, 0, { caption: reason });
      break;
    case "stop":
      stopBlindMovement(device, sim, false);
      break;
    case "none":
      break;
  }
  device.moving = reason;
  sim.refreshFace(device);
}

function blindAlarmEnded(device: Device, sim: Sim, watch: WindWatch): void {
  switch (clearAction(device.params.windClearAction)) {
    case "restore": {
      const slats = watch.savedSlats;
      startBlindMovement(device, sim, watch.savedPosition ?? positionOf(device), {
        caption: RETURN_AFTER_ALARM,
        motion: "other",
        arrived: () => {
          // The slats go back to where they were too.
          if (!hasSlats(device.params) || slats === null || Math.abs(slats - closureOf(device)) <= POSITION_EPSILON) return;
          device.slatAngle = slats;
          emitBlindStatus(device, "statusSlats", sim);
        },
      });
      break;
    }
    case "up":
      startBlindMovement(device, sim, 100);
      break;
    case "down":
      startBlindMovement(device, sim, 0);
      break;
    case "none":
      // A travel under way goes on and says so.
      device.moving = restingCaption(device);
      sim.refreshFace(device);
      break;
    case "stay":
      stopBlindMovement(device, sim, false);
      break;
  }
  watch.savedPosition = null;
  watch.savedSlats = null;
}

// The running period the page is in (the page's whole life when the board does not count).
const runPeriodOf = (sim: Sim) => sim.runPeriod?.() ?? 0;

// The blind's watch for this running period; a safety left from an earlier one goes quietly.
function blindWatch(device: Device, sim: Sim): WindWatch {
  const hadSafety = safetyActive(device);
  const watch = windWatchOf(device, runPeriodOf(sim));
  if (hadSafety && !watch.safety) {
    device.moving = restingCaption(device);
    sim.refreshFace(device);
  }
  return watch;
}

function followBlindSafety(device: Device, sim: Sim, watch: WindWatch): void {
  const change = settleSafety(watch, blindProtected(device));
  if (change === "began") blindAlarmBegan(device, sim, watch, windReason(device)!);
  else if (change === "ended") blindAlarmEnded(device, sim, watch);
}

// A project saved while the blind travelled keeps only the caption: the travel goes on in its
// direction. Any other movement (slats, a position set on the bus) cannot be taken up again
// and comes to rest.
function takeUpBlindMovement(device: Device, sim: Sim): void {
  if (!isMoving(device) || isTravelling(device) || isTurningSlats(device)) return;
  const motion = motionOf(device);
  if (sim.devicePowered(device) && (motion === "up" || motion === "down")) startBlindMovement(device, sim, motion === "up" ? 100 : 0);
  else stopBlindMovement(device, sim, false);
}

function blindTelegram(device: Device, object: GroupObject, value: number, sim: Sim): void {
  const p = device.params;
  const reverse = isOn(p.reverse);
  const safety = safetyActive(device);
  switch (object.key) {
    case "windAlarm": {
      if (!blindProtected(device)) return;
      const watch = blindWatch(device, sim);
      recordWindTelegram(watch, value, sim.clock.now());
      followBlindSafety(device, sim, watch);
      sim.refreshFace(device);
      return;
    }
    case "move":
    case "step":
      // Manual control is locked while the wind safety holds.
      if (safety) {
        device.moving = `${windReason(device)}${LOCKED}`;
        sim.refreshFace(device);
        return;
      }
      if (object.key === "move") {
        const down = (value !== 0) !== reverse;
        startBlindMovement(device, sim, down ? 0 : 100);
      } else if (isTravelling(device)) {
        stopBlindMovement(device, sim, true);
      } else if (hasSlats(p)) {
        stepBlindSlats(device, sim, (value !== 0) !== reverse);
      }
      return;
    case "positionSet": {
      if (safety) return;
      const target = clampPercent((value * 100) / 255);
      if (Math.abs(positionOf(device) - target) <= SET_POSITION_TOLERANCE) return;
      startBlindMovement(device, sim, target, { caption: POSITION_SET });
      return;
    }
    case "slatSet":
      if (safety || !hasSlats(p)) return;
      setBlindSlats(device, sim, clampPercent((value * 100) / 255));
      return;
  }
}

// What the face shows of a blind or of one blind4 channel. `slats` is the closure in % for a
// blind, the slat angle in degrees for a channel; `windReason` is set while the safety holds.
export interface CoverView {
  position: number;
  slats: number;
  caption: string;
  motion: BlindMotion;
  safety: boolean;
  windReason: string | null;
}

export function blindView(device: Device): CoverView {
  return {
    position: positionOf(device),
    slats: closureOf(device),
    caption: typeof device.moving === "string" ? device.moving : "",
    motion: motionOf(device),
    safety: safetyActive(device),
    windReason: windReason(device),
  };
}

export const blind: TypeBehaviour = {
  type: "blind",
  defaults: () => ({
    mode: "roller",
    travel: 10,
    slat: 2,
    slatSteps: 5,
    reverse: false,
    status: false,
    statusSlats: false,
    windProtection: false,
    windMonitorSeconds: 5,
    windAlarmAction: "up",
    windClearAction: "stay",
  }),
  objectDefs(device) {
    const p = device.params;
    const slats = hasSlats(p);
    const defs: ObjectDef[] = [
      { key: "move", name: "Góra / dół", dpt: "1.008", direction: "receive" },
      { key: "step", name: slats ? "Stop lub krok lamelek" : "Stop", dpt: "1.007", direction: "receive" },
    ];
    if (isOn(p.status)) defs.push({ key: "status", name: "Status pozycji", dpt: "5.001", direction: "send" });
    if (slats && isOn(p.statusSlats)) {
      defs.push({ key: "statusSlats", name: "Status otwarcia lamelek", dpt: "5.001", direction: "send" });
    }
    if (isOn(p.windProtection)) defs.push({ key: "windAlarm", name: "Alarm wiatrowy", dpt: "1.005", direction: "receive" });
    if (isOn(p.positionControl)) {
      defs.push({ key: "positionSet", name: "Zadana pozycja osłony", dpt: "5.001", direction: "receive" });
    }
    if (slats && isOn(p.slatControl)) {
      defs.push({ key: "slatSet", name: "Zadane położenie lamelek", dpt: "5.001", direction: "receive" });
    }
    return defs;
  },
  paramRanges: { windMonitorSeconds: WIND_MONITOR_RANGE },
  setParam(device, key, value): ParamOutcome | undefined {
    if (key === "windProtection") {
      // Off: every wind flag goes. On: the watch starts afresh with its next look.
      forgetBlindWind(device);
      return { kind: "store", value: checkBox(value) };
    }
    if (key === "slatSteps") {
      const steps = parseNumberOrBlank(value);
      return steps === undefined ? { kind: "refuse", toast: INVALID_VALUE_TOAST } : { kind: "store", value: steps };
    }
    return undefined;
  },
  applyTelegram(device, object, value, _meta, sim) {
    // Without its 230 V the actuator only keeps the value.
    if (!sim.devicePowered(device)) return;
    blindTelegram(device, object, value, sim);
  },
  statusValue: blindStatusValue,
  // A read request on a percentage object is answered with the position (the slat closure on
  // the slat objects).
  readValue: (device, object) => (object.dpt === "5.001" ? blindStatusValue(device, object) : object.state),
  // Called while the board is being redrawn. A blind without mains cannot send, so the travel
  // stops without a report; nothing moves when the mains returns.
  mainsChanged(device, powered, sim) {
    if (powered) return;
    forgetBlindWind(device);
    cancelReports(device);
    stopTravel(device);
    stopSlats(device);
    show(device, "", STOPPED);
    sim.refreshFace(device);
  },
  // Every 100 ms. The wind watch runs only in the running stages while the blind is live on
  // the bus, and starts afresh with every entry into the running stages (a new running period,
  // or a tick seen outside them).
  tick(device, sim) {
    takeUpBlindMovement(device, sim);
    if (!blindProtected(device) || !runningStage(sim) || !sim.isConnected(device.id)) {
      if (forgetBlindWind(device)) sim.refreshFace(device);
      return;
    }
    const watch = blindWatch(device, sim);
    lookForTelegrams(watch, sim.clock.now(), monitorMs(device.params.windMonitorSeconds));
    followBlindSafety(device, sim, watch);
  },
  stop(device) {
    cancelReports(device);
    stopTravel(device);
    stopSlats(device);
    dropWindWatch(device);
    show(device, BLIND_STOPPED, STOPPED);
  },
  // A push-button's up/down and step/stop reach it at once, before the telegram has flown.
  movePreviewKeys: /^(move|step)$/,
  // Its position status goes out when a travel ends, not after every telegram.
  ownStatusReports: true,
  outputOn: (device, port) => port === "OUT" && isMoving(device),
  activeTarget: isMoving,
  repair(device) {
    const p = device.params;
    if (p.windAlarmAction === undefined) p.windAlarmAction = "up";
    if (p.windClearAction === undefined) p.windClearAction = "stay";
    // A file keeps the caption only: a blind saved while travelling goes on as it was.
    device.motion = motionFromCaption(device.moving);
  },
  unsavedFields: ["motion", "wind"],
};

// =============================================================================================
// `blind4`

export interface Blind4Channel {
  position: number;
  slatAngle: number;
  moving: string;
  motion?: BlindMotion;
  wind?: WindWatch;
}

function blind4Defaults(): Params {
  const params: Params = { powerRestore: "stop" };
  for (let i = 1; i <= BLIND4_CHANNELS; i++) {
    params[`label${i}`] = `J${i}`;
    params[`mode${i}`] = "blind";
    params[`windProtection${i}`] = false;
    params[`windMonitorSeconds${i}`] = 5;
    params[`windAlarmAction${i}`] = "up";
    params[`windClearAction${i}`] = "stay";
  }
  return params;
}

function blind4Ranges(): Record<string, ParamRange> {
  const ranges: Record<string, ParamRange> = {};
  for (let i = 1; i <= BLIND4_CHANNELS; i++) ranges[`windMonitorSeconds${i}`] = WIND_MONITOR_RANGE;
  return ranges;
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

const finiteOr = (value: unknown, fallback: number) => (finite(value) ? value : fallback);

// The four channel records (a file or an older project may hold fewer, or none).
function channelOf(device: Device, n: number): unknown {
  return Array.isArray(device.channels155) ? device.channels155[n - 1] : undefined;
}

// Exactly four channel records, completed in place so that running work stays attached to them.
export function blind4Channels(device: Device): Blind4Channel[] {
  const list: unknown[] = Array.isArray(device.channels155) ? device.channels155 : [];
  device.channels155 = list;
  for (let i = 0; i < BLIND4_CHANNELS; i++) {
    if (!isRecord(list[i])) list[i] = {};
    const c = list[i] as Record<string, unknown>;
    c.position = finite(c.position) ? clampPercent(c.position) : 0;
    c.slatAngle = finite(c.slatAngle) ? clamp(c.slatAngle, 0, CHANNEL_SLAT_MAX_DEG) : 50;
    if (typeof c.moving !== "string") c.moving = "";
  }
  list.length = BLIND4_CHANNELS;
  const channels = list as Blind4Channel[];
  if (!Array.isArray(device.outputs) || device.outputs.length !== BLIND4_CHANNELS) syncOutputs(device, channels);
  return channels;
}

// A saved channel keeps its position and slat angle (50 for 0 or none); it never moves.
function savedChannel(channel: unknown): Record<string, unknown> {
  const c = isRecord(channel) ? channel : {};
  const slat = finiteOr(c.slatAngle, 0);
  return { position: finiteOr(c.position, 0), slatAngle: slat === 0 ? 50 : slat, moving: "" };
}

const channelIsRoller = (device: Device, n: number) => device.params[`mode${n}`] === "roller";
const channelProtected = (device: Device, n: number) => isOn(device.params[`windProtection${n}`]);

// The channel's slat pulse (the motor runs a moment to tilt the slats).
const slatPulses = new WeakMap<object, { clock: SimulationClock; timer: TimerHandle }>();

function syncOutputs(device: Device, channels: readonly Blind4Channel[]): void {
  device.outputs = channels.map((c) => isMoving(c));
}

// The channel's board changes show at once: the cells, the motors and the power flow.
function channelChanged(device: Device, sim: Sim): void {
  sim.refreshFace(device);
  sim.render();
}

// Stops a channel: timers cleared, output off, caption emptied. Works without a Sim (a
// parameter change stops a channel too); the caller redraws.
function stopChannel(device: Device, n: number): void {
  const channels = blind4Channels(device);
  const channel = channels[n - 1]!;
  stopTravel(channel);
  const pulse = slatPulses.get(channel);
  if (pulse) pulse.clock.clearTimer(pulse.timer);
  slatPulses.delete(channel);
  show(channel, "", STOPPED);
  syncOutputs(device, channels);
}

interface ChannelTravelLook {
  caption?: string;
  motion?: BlindMotion;
  arrived?: () => void;
}

// Channel travel at 1 % per 100 ms. The channel stops first; one already at the target does
// nothing more.
function startChannelTravel(device: Device, n: number, target: number, sim: Sim, look: ChannelTravelLook = {}): void {
  stopChannel(device, n);
  const channels = blind4Channels(device);
  const channel = channels[n - 1]!;
  if (Math.abs(channel.position - target) <= POSITION_EPSILON) {
    look.arrived?.();
    channelChanged(device, sim);
    return;
  }
  const direction = directionTo(channel.position, target);
  show(channel, look.caption ?? travelCaption(direction), look.motion ?? direction);
  syncOutputs(device, channels);
  startTravel(channel, {
    target,
    fullTravelMs: CHANNEL_TRAVEL_MS,
    clock: sim.clock,
    alive: () => onBoard(sim, device),
    onStep: () => sim.refreshFace(device),
    onArrive: () => {
      show(channel, "", STOPPED);
      syncOutputs(device, channels);
      look.arrived?.();
      channelChanged(device, sim);
    },
  });
  channelChanged(device, sim);
}

// A step stops a travelling channel. On a standing venetian channel it tilts the slats by 15°
// (1 closes, 0 opens) with the motor running for 650 ms; a roller channel only stops.
function stepChannel(device: Device, n: number, value: number, sim: Sim): void {
  const channels = blind4Channels(device);
  const channel = channels[n - 1]!;
  const travelling = isTravelling(channel);
  stopChannel(device, n);
  if (!travelling && !channelIsRoller(device, n)) {
    const tilt = value !== 0 ? CHANNEL_SLAT_STEP_DEG : -CHANNEL_SLAT_STEP_DEG;
    channel.slatAngle = clamp(channel.slatAngle + tilt, 0, CHANNEL_SLAT_MAX_DEG);
    show(channel, CHANNEL_SLATS, "other");
    syncOutputs(device, channels);
    const timer = sim.clock.setTimeout(() => {
      if (slatPulses.get(channel)?.timer !== timer) return;
      slatPulses.delete(channel);
      if (!onBoard(sim, device)) return;
      stopChannel(device, n);
      channelChanged(device, sim);
    }, CHANNEL_SLAT_PULSE_MS);
    slatPulses.set(channel, { clock: sim.clock, timer });
  }
  channelChanged(device, sim);
}

function channelAlarmBegan(device: Device, n: number, sim: Sim, watch: WindWatch): void {
  const channel = blind4Channels(device)[n - 1]!;
  watch.savedPosition = channel.position;
  watch.savedSlats = channel.slatAngle;
  switch (alarmAction(device.params[`windAlarmAction${n}`])) {
    case "up":
      startChannelTravel(device, n, 100, sim);
      break;
    case "down":
      startChannelTravel(device, n, 0, sim);
      break;
    case "stop":
      stopChannel(device, n);
      channelChanged(device, sim);
      break;
    case "none":
      break;
  }
}

function channelAlarmEnded(device: Device, n: number, sim: Sim, watch: WindWatch): void {
  const channel = blind4Channels(device)[n - 1]!;
  switch (clearAction(device.params[`windClearAction${n}`])) {
    case "restore": {
      const slats = watch.savedSlats;
      startChannelTravel(device, n, watch.savedPosition ?? channel.position, sim, {
        caption: RETURN_AFTER_ALARM,
        motion: "other",
        arrived: () => {
          if (slats !== null) channel.slatAngle = slats;
        },
      });
      break;
    }
    case "up":
      startChannelTravel(device, n, 100, sim);
      break;
    case "down":
      startChannelTravel(device, n, 0, sim);
      break;
    case "none":
      // A channel at rest already shows no caption; a travel under way goes on.
      break;
    case "stay":
      stopChannel(device, n);
      channelChanged(device, sim);
      break;
  }
  watch.savedPosition = null;
  watch.savedSlats = null;
}

// The channel's watch for this running period (one left from an earlier period goes quietly).
function channelWatch(device: Device, n: number, sim: Sim): WindWatch {
  const channel = blind4Channels(device)[n - 1]!;
  const hadSafety = safetyActive(channel);
  const watch = windWatchOf(channel, runPeriodOf(sim));
  if (hadSafety && !watch.safety) sim.refreshFace(device);
  return watch;
}

function followChannelSafety(device: Device, n: number, sim: Sim, watch: WindWatch): void {
  const change = settleSafety(watch, channelProtected(device, n));
  if (change === "began") channelAlarmBegan(device, n, sim, watch);
  else if (change === "ended") channelAlarmEnded(device, n, sim, watch);
  if (change) sim.refreshFace(device);
}

// As for `blind`: a travel a project left under way goes on; anything else comes to rest.
function takeUpChannelMovement(device: Device, n: number, sim: Sim): void {
  const channel = blind4Channels(device)[n - 1]!;
  if (!isMoving(channel) || isTravelling(channel) || slatPulses.has(channel)) return;
  const motion = motionOf(channel);
  if (sim.devicePowered(device) && (motion === "up" || motion === "down")) {
    startChannelTravel(device, n, motion === "up" ? 100 : 0, sim);
    return;
  }
  stopChannel(device, n);
  channelChanged(device, sim);
}

function channelTelegram(device: Device, object: GroupObject, value: number, sim: Sim): void {
  const match = /^(move|step|windAlarm)([1-4])$/.exec(object.key);
  if (!match) return;
  const n = Number(match[2]);
  const channel = blind4Channels(device)[n - 1]!;
  switch (match[1]) {
    case "windAlarm": {
      if (!channelProtected(device, n)) return;
      const watch = channelWatch(device, n, sim);
      recordWindTelegram(watch, value, sim.clock.now());
      followChannelSafety(device, n, sim, watch);
      return;
    }
    case "move":
      // While the channel's wind safety holds, its manual objects only keep their value.
      if (safetyActive(channel)) return;
      startChannelTravel(device, n, value === 0 ? 100 : 0, sim);
      return;
    case "step":
      if (safetyActive(channel)) return;
      stepChannel(device, n, value, sim);
      return;
  }
}

// What the face shows of each channel (see `CoverView`; `slats` in degrees).
export function blind4ChannelViews(device: Device): CoverView[] {
  return Array.from({ length: BLIND4_CHANNELS }, (_, i) => {
    const c = channelOf(device, i + 1);
    const record = isRecord(c) ? c : {};
    return {
      position: finite(record.position) ? clampPercent(record.position) : 0,
      slats: finite(record.slatAngle) ? clamp(record.slatAngle, 0, CHANNEL_SLAT_MAX_DEG) : 50,
      caption: typeof record.moving === "string" ? record.moving : "",
      motion: motionOf(record),
      safety: safetyActive(record),
      windReason: windReason(record),
    };
  });
}

// Stops every channel and forgets their wind watches.
function stopAllChannels(device: Device): void {
  const channels = blind4Channels(device);
  for (let n = 1; n <= BLIND4_CHANNELS; n++) {
    dropWindWatch(channels[n - 1]!);
    stopChannel(device, n);
  }
}

export const blind4: TypeBehaviour = {
  type: "blind4",
  defaults: blind4Defaults,
  objectDefs(device) {
    const defs: ObjectDef[] = [];
    for (let i = 1; i <= BLIND4_CHANNELS; i++) {
      defs.push(
        { key: `move${i}`, name: `Kanał ${i} — góra / dół`, dpt: "1.008", direction: "receive" },
        { key: `step${i}`, name: `Kanał ${i} — stop / lamelki`, dpt: "1.007", direction: "receive" },
      );
      if (isOn(device.params[`windProtection${i}`])) {
        defs.push({ key: `windAlarm${i}`, name: `Kanał ${i} — alarm wiatrowy`, dpt: "1.005", direction: "receive" });
      }
    }
    return defs;
  },
  paramRanges: blind4Ranges(),
  setParam(device, key, value): ParamOutcome | undefined {
    const match = /^windProtection([1-4])$/.exec(key);
    if (!match) return undefined;
    const n = Number(match[1]);
    const on = checkBox(value);
    // Off stops the channel; either way its watch starts afresh.
    dropWindWatch(blind4Channels(device)[n - 1]!);
    if (!on) stopChannel(device, n);
    return { kind: "store", value: on };
  },
  applyTelegram(device, object, value, _meta, sim) {
    if (!sim.devicePowered(device)) return;
    channelTelegram(device, object, value, sim);
  },
  // Called while the board is being redrawn. Every channel stops where it is; when the mains
  // returns nothing moves, whichever power-restore choice is set (the positions are kept).
  mainsChanged(device, powered, sim) {
    if (powered) return;
    stopAllChannels(device);
    sim.refreshFace(device);
  },
  // Every 100 ms, per channel as for `blind`.
  tick(device, sim) {
    const channels = blind4Channels(device);
    const watching = runningStage(sim) && sim.isConnected(device.id);
    const now = sim.clock.now();
    for (let n = 1; n <= BLIND4_CHANNELS; n++) {
      takeUpChannelMovement(device, n, sim);
      const channel = channels[n - 1]!;
      if (!watching || !channelProtected(device, n)) {
        if (dropWindWatch(channel)) sim.refreshFace(device);
        continue;
      }
      const watch = channelWatch(device, n, sim);
      lookForTelegrams(watch, now, monitorMs(device.params[`windMonitorSeconds${n}`]));
      followChannelSafety(device, n, sim, watch);
    }
  },
  stop: stopAllChannels,
  movePreviewKeys: /^(move|step)[1-4]$/,
  outputOn(device, port) {
    const n = outputNumber(port);
    return n !== null && isMoving(channelOf(device, n));
  },
  activeTarget(device) {
    for (let n = 1; n <= BLIND4_CHANNELS; n++) if (isMoving(channelOf(device, n))) return true;
    return false;
  },
  repair(device) {
    // A channel saved while travelling goes on as it was (a file keeps the caption only).
    const channels = blind4Channels(device);
    for (const channel of channels) channel.motion = motionFromCaption(channel.moving);
    syncOutputs(device, channels);
  },
  savedForm(saved) {
    if (Array.isArray(saved.channels155)) saved.channels155 = saved.channels155.map(savedChannel);
  },
};
