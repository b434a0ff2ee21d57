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

const SWITCH_LABELS = { up: "1 · Załącz", down: "0 · Wyłącz" } as const;
const DIM_LONG = { up: { value: 15, label: "Rozjaśnij · 1111" }, down: { value: 7, label: "Ściemnij · 0111" } } as const;
const DIM_STOP = { value: 0, label: "Stop · 0000" } as const;
const BLIND_STEP = { up: { value: 0, label: "Stop / krok w górę · 0" }, down: { value: 1, label: "Stop / krok w dół · 1" } } as const;
const BLIND_MOVE = { up: { value: 0, label: "Góra · 0" }, down: { value: 1, label: "Dół · 1" } } as const;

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

// The presses of one board: the one rocker side held at a time (one pointer), and the dimming
// sequences whose stop telegram is still to come.
export class RockerPresses {
  private press: Press | null = null;
  private readonly pendingStops = new Set<DimSequence>();

  // The side held on this rocker right now, for the face.
  heldSide(device: Device, index: number): RockerSide | null {
    const press = this.press;
    return press && press.device === device && press.index === index ? press.side : null;
  }

  // Press begins on one side of a rocker. A press still held elsewhere is released first.
  start(device: Device, index: number, side: RockerSide, sim: Sim): void {
    if (this.press) this.end(sim);
    const rocker = rockerOf(device, index);
    if (!rocker) return;
    const current: Press = { device, index, side, timer: null, longDone: false };
    this.press = current;
    const fn = rockerFunction(rocker);
    // Switching and value sending have no long action: a long press is a short one on release.
    if (fn === "dim" || fn === "blind") {
      current.timer = sim.clock.setTimeout(() => {
        current.timer = null;
        if (this.press !== current) return;
        current.longDone = true;
        if (fn === "dim") this.startDimming(current, sim);
        else sendBlind(current, "move", BLIND_MOVE[side], sim);
      }, longMsOf(rocker));
    }
    sim.refreshFace(device);
  }

  // The tracked press ends (release on the side, or anywhere in the window).
  end(sim: Sim): void {
    const ended = this.press;
    if (!ended) return;
    this.press = null;
    sim.clock.clearTimer(ended.timer);
    // A blind keeps moving after a long press until its end position or a step/stop telegram;
    // a dimming press stops its dimmers and sends its stop.
    if (ended.dim) this.releaseDimming(ended.dim, sim);
    if (!onBoard(sim, ended.device)) return;
    if (!ended.longDone) shortAction(ended, sim);
    sim.refreshFace(ended.device);
  }

  // The board is cleared or replaced: the held press is forgotten and no stop telegram follows.
  cancel(sim: Sim): void {
    if (this.press) sim.clock.clearTimer(this.press.timer);
    this.press = null;
    for (const sequence of this.pendingStops) sequence.abandoned = true;
    this.pendingStops.clear();
  }

  private startDimming(current: Press, sim: Sim): void {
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
    this.pendingStops.add(sequence);
    const sent = sim.transmit(current.device, object, long.value, long.label, {
      skipStatus: true,
      previewRamp: true,
      onDone: () => {
        sequence.delivered = true;
        if (sequence.released) this.sendDimStop(sequence, sim);
      },
    });
    if (!sent) {
      // Nothing flies, so nothing needs stopping either.
      this.pendingStops.delete(sequence);
      return;
    }
    current.dim = sequence;
    sequence.dimmers = rampingDimmers(sim, current.device, object.gas[0]!);
    for (const dimmer of sequence.dimmers) startDimmerRamp(dimmer, current.side === "up" ? 1 : -1, sim);
  }

  private releaseDimming(sequence: DimSequence, sim: Sim): void {
    sequence.released = true;
    for (const dimmer of sequence.dimmers) stopDimmerRamp(dimmer, sim);
    if (sequence.delivered) this.sendDimStop(sequence, sim);
  }

  private sendDimStop(sequence: DimSequence, sim: Sim): void {
    if (!this.pendingStops.delete(sequence) || sequence.abandoned || !onBoard(sim, sequence.device)) return;
    const object = sequence.device.objects.find((o) => o.key === sequence.objectKey);
    if (!object || object.gas.length === 0) return;
    sim.transmit(sequence.device, object, DIM_STOP.value, DIM_STOP.label, { previewRamp: true });
  }
}

// The board's presses: the board has one pointer and one installation at a time. Tests make
// their own `RockerPresses`.
const boardPresses = new RockerPresses();

export const heldSide = (device: Device, index: number): RockerSide | null => boardPresses.heldSide(device, index);
export const pressStart = (device: Device, index: number, side: RockerSide, sim: Sim): void =>
  boardPresses.start(device, index, side, sim);
export const pressEnd = (sim: Sim): void => boardPresses.end(sim);
export const cancelPress = (sim: Sim): void => boardPresses.cancel(sim);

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

// Receive objects of bus-live blind actuators reachable for this address that carry it (the
// objects each actuator's behaviour names as driven at once).
function blindPreviewObjects(sim: Sim, sender: Device, ga: string): Array<{ device: Device; object: GroupObject }> {
  // A frozen simulation holds everything: the actuators react when the telegram arrives.
  if (sim.clock.paused) return [];
  const found: Array<{ device: Device; object: GroupObject }> = [];
  for (const device of sim.installation.devices) {
    const keys = behaviourOf(device.type).movePreviewKeys;
    if (!keys) continue;
    const objects = device.objects.filter((o) => o.direction === "receive" && keys.test(o.key) && o.gas.includes(ga));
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

// Dimmers live on the bus, reachable for the address, whose ramp-preview object (`relative`)
// listens to it.
function rampingDimmers(sim: Sim, sender: Device, ga: string): Device[] {
  return sim.installation.devices.filter((device) => {
    const key = behaviourOf(device.type).rampPreviewKey;
    return (
      key !== undefined &&
      device.objects.some((o) => o.key === key && o.direction === "receive" && o.gas.includes(ga)) &&
      sim.isConnected(device.id) &&
      reachable(sim.installation, sender.id, device.id, ga)
    );
  });
}
