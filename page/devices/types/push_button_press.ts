// Pressing a push-button's rocker: a short press and a long press (held for `longMs`) do
// different things per function set — switch, dim, drive a blind or send a value. The face
// reports press and release; everything that follows happens here, on the simulation clock.
//
// Dimming is the one sequence that outlives the press: the long telegram starts the reachable
// dimmers ramping at once (they do not wait for the telegram to fly), release stops them at
// once, and the stop telegram follows only after the long telegram was delivered, so that a
// dimmer far down the line never receives "stop" before "brighten".
import type { Device, GroupObject, Params } from "../../model/device.ts";
import { HVAC_MODES, pushButtonRawValue } from "../../model/dpt_values.ts";
import { reachable } from "../../model/topology.ts";
import { behaviourOf } from "../registry.ts";
import type { Sim, TelegramOptions } from "../sim.ts";
import type { TimerHandle } from "../sim_clock.ts";
import { startDimmerRamp, stopDimmerRamp } from "./dimmer_ramp.ts";
import { commandDptOf, longMsOf, rockerFunction, rockerObjectKey, rockerOf } from "./push_buttons.ts";

export type RockerSide = "up" | "down";

// A long dimming press whose stop telegram is still to come.
interface DimSequence {
  device: Device;
  objectKey: string;
  dimmers: Device[]; // the dimmers that ramp with it
  delivered: boolean; // the long telegram has arrived everywhere
  released: boolean;
  abandoned: boolean; // the board was cleared
}

// The one rocker side held at a time.
interface Press {
  device: Device;
  index: number;
  side: RockerSide;
  timer: TimerHandle | null;
  longDone: boolean; // the long action ran (whether or not it could send)
  dim?: DimSequence; // the dimming it started
}

let press: Press | null = null;
const pendingStops = new Set<DimSequence>();

const SWITCH_LABELS = { up: "1 · Załącz", down: "0 · Wyłącz" } as const;
const DIM_LONG = { up: { value: 15, label: "Rozjaśnij · 1111" }, down: { value: 7, label: "Ściemnij · 0111" } } as const;
const DIM_STOP = { value: 0, label: "Stop · 0000" } as const;
const BLIND_STEP = { up: { value: 0, label: "Stop / krok w górę · 0" }, down: { value: 1, label: "Stop / krok w dół · 1" } } as const;
const BLIND_MOVE = { up: { value: 0, label: "Góra · 0" }, down: { value: 1, label: "Dół · 1" } } as const;

// The side held on this rocker right now, for the face.
export function heldSide(device: Device, index: number): RockerSide | null {
  return press && press.device === device && press.index === index ? press.side : null;
}

// The side of the rocker's last command: true after an upper press, false after a lower one,
// undefined before the first. A `multiSwitch` keeps one per key beside its key records.
export function lastCommandOf(device: Device, index: number): boolean | undefined {
  if (device.type === "multiSwitch") {
    const states = device.lastCommandStates;
    const state = Array.isArray(states) ? (states as unknown[])[index] : undefined;
    return typeof state === "boolean" ? state : undefined;
  }
  return typeof device.lastCommandState === "boolean" ? device.lastCommandState : undefined;
}

function setLastCommand(device: Device, index: number, up: boolean): void {
  if (device.type === "multiSwitch") {
    const states = Array.isArray(device.lastCommandStates) ? [...(device.lastCommandStates as unknown[])] : [];
    states[index] = up;
    device.lastCommandStates = states;
  } else {
    device.lastCommandState = up;
  }
}

function onBoard(sim: Sim, device: Device): boolean {
  return sim.installation.devices.includes(device);
}

// Press begins on one side of a rocker. A press still held elsewhere is released first.
export function pressStart(device: Device, index: number, side: RockerSide, sim: Sim): void {
  if (press) pressEnd(sim);
  const rocker = rockerOf(device, index);
  if (!rocker) return;
  const current: Press = { device, index, side, timer: null, longDone: false };
  press = current;
  const fn = rockerFunction(rocker);
  // Switching and value sending have no long action: a long press is a short one on release.
  if (fn === "dim" || fn === "blind") {
    current.timer = sim.clock.setTimeout(() => {
      current.timer = null;
      if (press !== current) return;
      current.longDone = true;
      if (fn === "dim") startDimming(current, sim);
      else sendBlind(current, "move", BLIND_MOVE[side], sim);
    }, longMsOf(rocker));
  }
  sim.refreshFace(device);
}

// The tracked press ends (release on the side, or anywhere in the window).
export function pressEnd(sim: Sim): void {
  const ended = press;
  if (!ended) return;
  press = null;
  sim.clock.clearTimer(ended.timer);
  // A blind keeps moving after a long press until its end position or a step/stop telegram;
  // a dimming press stops its dimmers and sends its stop.
  if (ended.dim) releaseDimming(ended.dim, sim);
  if (!onBoard(sim, ended.device)) return;
  if (!ended.longDone) shortAction(ended, sim);
  sim.refreshFace(ended.device);
}

// The board is cleared or replaced: the held press is forgotten and no stop telegram follows.
export function cancelPress(sim: Sim): void {
  if (press) sim.clock.clearTimer(press.timer);
  press = null;
  for (const sequence of pendingStops) sequence.abandoned = true;
  pendingStops.clear();
}

function shortAction(current: Press, sim: Sim): void {
  const rocker = rockerOf(current.device, current.index);
  if (!rocker) return;
  const { side } = current;
  switch (rockerFunction(rocker)) {
    case "dim":
      sendSwitching(current, "shortSwitch", sim);
      break;
    case "blind":
      sendBlind(current, "step", BLIND_STEP[side], sim);
      break;
    case "value":
      sendValue(current, rocker, sim);
      break;
    default:
      sendSwitching(current, "command", sim);
  }
}

function readyObject(current: Press, key: string, sim: Sim): GroupObject | undefined {
  return sim.objectReady(current.device, rockerObjectKey(current.device, current.index, key));
}

function sendSwitching(current: Press, key: string, sim: Sim): void {
  const object = readyObject(current, key, sim);
  if (!object) return;
  const up = current.side === "up";
  if (sim.transmit(current.device, object, up ? 1 : 0, SWITCH_LABELS[current.side])) {
    setLastCommand(current.device, current.index, up);
  }
}

// The value function: the key's value in the command type, encoded for the bus.
export function valueTelegram(rocker: Params, side: RockerSide): { value: number; label: string } {
  const dpt = commandDptOf(rocker);
  const entered = side === "up" ? rocker.commandUp : rocker.commandDown;
  const value = pushButtonRawValue(dpt, entered, side === "up" ? "upper" : "lower");
  const label = dpt === "20.102" ? `${value} · ${HVAC_MODES[value] ?? ""}` : String(value);
  return { value, label };
}

function sendValue(current: Press, rocker: Params, sim: Sim): void {
  const object = readyObject(current, "command", sim);
  if (!object) return;
  const { value, label } = valueTelegram(rocker, current.side);
  if (sim.transmit(current.device, object, value, label)) setLastCommand(current.device, current.index, current.side === "up");
}

// --- Blind: the actuators that the telegram reaches react as it is sent ---

const BLIND_OBJECT = /^(move|step)[1-4]?$/;

// Receive objects of bus-live blind actuators reachable for this address that carry it.
function blindPreviewObjects(sim: Sim, sender: Device, ga: string): Array<{ device: Device; object: GroupObject }> {
  // A frozen simulation holds everything: the actuators react when the telegram arrives.
  if (sim.clock.paused) return [];
  const found: Array<{ device: Device; object: GroupObject }> = [];
  for (const device of sim.installation.devices) {
    if (device.type !== "blind" && device.type !== "blind4") continue;
    const objects = device.objects.filter(
      (o) => o.direction === "receive" && BLIND_OBJECT.test(o.key) && o.gas.includes(ga),
    );
    if (objects.length === 0 || !sim.isConnected(device.id)) continue;
    if (!reachable(sim.installation, sender.id, device.id, ga)) continue;
    for (const object of objects) found.push({ device, object });
  }
  return found;
}

function sendBlind(current: Press, key: string, telegram: { value: number; label: string }, sim: Sim): void {
  const object = readyObject(current, key, sim);
  if (!object) return;
  const ga = object.gas[0]!;
  const previews = blindPreviewObjects(sim, current.device, ga);
  const options: TelegramOptions = previews.length ? { previewObjects: new Set(previews.map((p) => p.object.id)) } : {};
  if (!sim.transmit(current.device, object, telegram.value, telegram.label, options)) return;
  const meta = { ga, source: current.device.ia || "—", label: telegram.label };
  for (const { device, object: received } of previews) {
    received.state = telegram.value;
    behaviourOf(device.type).applyTelegram?.(device, received, telegram.value, meta, sim);
    sim.refreshFace(device);
  }
}

// --- Dimming ---

// Dimmers live on the bus, reachable for the address, whose relative object listens to it.
function rampingDimmers(sim: Sim, sender: Device, ga: string): Device[] {
  return sim.installation.devices.filter(
    (device) =>
      device.type === "dimmer" &&
      device.objects.some((o) => o.key === "relative" && o.direction === "receive" && o.gas.includes(ga)) &&
      sim.isConnected(device.id) &&
      reachable(sim.installation, sender.id, device.id, ga),
  );
}

function startDimming(current: Press, sim: Sim): void {
  const object = readyObject(current, "dim", sim);
  if (!object) return;
  const sequence: DimSequence = {
    device: current.device,
    objectKey: object.key,
    dimmers: [],
    delivered: false,
    released: false,
    abandoned: false,
  };
  const long = DIM_LONG[current.side];
  pendingStops.add(sequence);
  const sent = sim.transmit(current.device, object, long.value, long.label, {
    skipStatus: true,
    previewRamp: true,
    onDone: () => {
      sequence.delivered = true;
      if (sequence.released) sendDimStop(sequence, sim);
    },
  });
  if (!sent) {
    // Nothing flies, so nothing needs stopping either.
    pendingStops.delete(sequence);
    return;
  }
  current.dim = sequence;
  sequence.dimmers = rampingDimmers(sim, current.device, object.gas[0]!);
  for (const dimmer of sequence.dimmers) startDimmerRamp(dimmer, current.side === "up" ? 1 : -1, sim);
}

function releaseDimming(sequence: DimSequence, sim: Sim): void {
  sequence.released = true;
  for (const dimmer of sequence.dimmers) stopDimmerRamp(dimmer, sim);
  if (sequence.delivered) sendDimStop(sequence, sim);
}

function sendDimStop(sequence: DimSequence, sim: Sim): void {
  if (!pendingStops.delete(sequence) || sequence.abandoned || !onBoard(sim, sequence.device)) return;
  const object = sequence.device.objects.find((o) => o.key === sequence.objectKey);
  if (!object || object.gas.length === 0) return;
  sim.transmit(sequence.device, object, DIM_STOP.value, DIM_STOP.label, { previewRamp: true });
}
