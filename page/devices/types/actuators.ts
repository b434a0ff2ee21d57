// Switching and dimming actuators: one- and four-channel relays and the dimmer. Each needs its
// own 230 V: without it the engine does not count it as a receiver, and whatever still reaches
// it (a preview) only leaves the object value behind.
import type { Device, ObjectDef, ParamValue } from "../../model/device.ts";
import { dptBits } from "../../model/dpt_catalog.ts";
import { outputNumber } from "../../model/ports.ts";
import {
  dimmerLevel,
  dimmerMax,
  dimmerMin,
  dimmerOnLevel,
  LOAD_ON_LEVEL,
  setDimmerLevel,
  startDimmerRamp,
  stopDimmerRamp,
} from "./dimmer_ramp.ts";
import { isOn } from "./param_values.ts";
import type { TypeBehaviour } from "./type_behaviour.ts";

export const RELAY4_CHANNELS = 4;

// What a relay does when its 230 V comes back: the state before the loss, or a fixed one.
type PowerRestore = "previous" | "off" | "on";

function powerRestoreOf(value: ParamValue | undefined): PowerRestore {
  return value === "off" || value === "on" ? value : "previous";
}

function restoredState(restore: PowerRestore, before: boolean): boolean {
  if (restore === "on") return true;
  if (restore === "off") return false;
  return before;
}

export function relayOutput(device: Device): boolean {
  return device.output === true;
}

export const relay1: TypeBehaviour = {
  type: "relay1",
  defaults: () => ({ inverted: false, initial: 0, status: false, powerRestore: "previous", relayVisual: "bulb" }),
  objectDefs(device) {
    const defs: ObjectDef[] = [{ key: "command", name: "Załącz / wyłącz", dpt: "1.001", direction: "receive" }];
    if (isOn(device.params.status)) defs.push({ key: "status", name: "Status wyjścia", dpt: "1.001", direction: "send" });
    return defs;
  },
  // The state after start-up is off (0) or on (1).
  paramRanges: { initial: { min: 0, max: 1, step: 1 } },
  // The inverted characteristic (a normally closed contact) closes on 0 and opens on 1.
  applyTelegram(device, _object, value, _meta, sim) {
    if (!sim.devicePowered(device)) return;
    device.output = (value !== 0) !== isOn(device.params.inverted);
  },
  // The status reports the contact, not the command: an inverted relay told 1 reports 0.
  statusValue: (device) => (relayOutput(device) ? 1 : 0),
  readValue: (device) => (relayOutput(device) ? 1 : 0),
  // Called while the board is being redrawn, which then shows the new state.
  mainsChanged(device, powered) {
    if (!powered) {
      device.outputBeforeLoss = relayOutput(device);
      device.output = false;
      return;
    }
    device.output = restoredState(powerRestoreOf(device.params.powerRestore), device.outputBeforeLoss === true);
  },
  // The contact passes the input on to the load while it is closed.
  outputOn: (device, port) => port === "OUT" && relayOutput(device),
  activeTarget: relayOutput,
};

// Always exactly four booleans, whatever a project file held.
export function relay4Outputs(device: Device): boolean[] {
  const stored = Array.isArray(device.outputs) ? (device.outputs as unknown[]) : [];
  return Array.from({ length: RELAY4_CHANNELS }, (_, i) => stored[i] === true);
}

// `ch3` → channel index 2; undefined for anything that is not a channel object.
function channelIndex(key: string): number | undefined {
  const match = /^ch([1-4])$/.exec(key);
  return match ? Number(match[1]) - 1 : undefined;
}

export const relay4: TypeBehaviour = {
  type: "relay4",
  defaults: () => ({ powerRestore: "previous", label1: "K1", label2: "K2", label3: "K3", label4: "K4" }),
  objectDefs() {
    const defs: ObjectDef[] = [];
    for (let i = 1; i <= RELAY4_CHANNELS; i++) {
      defs.push({ key: `ch${i}`, name: `Kanał ${i} — załącz / wyłącz`, dpt: "1.001", direction: "receive" });
    }
    return defs;
  },
  applyTelegram(device, object, value, _meta, sim) {
    const channel = channelIndex(object.key);
    if (channel === undefined || !sim.devicePowered(device)) return;
    const outputs = relay4Outputs(device);
    outputs[channel] = value !== 0;
    device.outputs = outputs;
  },
  mainsChanged(device, powered) {
    if (!powered) {
      device.outputsBeforeLoss = relay4Outputs(device);
      device.outputs = Array.from({ length: RELAY4_CHANNELS }, () => false);
      return;
    }
    const restore = powerRestoreOf(device.params.powerRestore);
    const before = Array.isArray(device.outputsBeforeLoss) ? (device.outputsBeforeLoss as unknown[]) : [];
    device.outputs = Array.from({ length: RELAY4_CHANNELS }, (_, i) => restoredState(restore, before[i] === true));
  },
  outputOn(device, port) {
    const n = outputNumber(port);
    return n !== null && relay4Outputs(device)[n - 1] === true;
  },
  activeTarget: (device) => relay4Outputs(device).some((on) => on),
};

// A brightness value object carries 0–255 for 0–100 %.
const PERCENT_SCALE = 2.55;

function percentRaw(level: number): number {
  return Math.round(level * PERCENT_SCALE);
}

// The 1-bit objects report on/off, the others the brightness.
function dimmerReport(device: Device, dpt: string): number {
  const level = dimmerLevel(device);
  if (dptBits(dpt) === 1) return level > 0 ? 1 : 0;
  return percentRaw(level);
}

// The lamp behind the dimmer is fed above the smallest level.
function loadOn(device: Device): boolean {
  return typeof device.level === "number" && device.level > LOAD_ON_LEVEL;
}

// Minimum, maximum and switch-on brightness are kept as entered; the ramps limit them when used.
export const dimmer: TypeBehaviour = {
  type: "dimmer",
  defaults: () => ({ min: 10, max: 100, onLevel: 100, statusSwitch: false, status: false }),
  objectDefs(device) {
    const defs: ObjectDef[] = [
      { key: "switch", name: "Załącz / wyłącz", dpt: "1.001", direction: "receive" },
      { key: "relative", name: "Ściemnianie względne", dpt: "3.007", direction: "receive" },
      { key: "absolute", name: "Wartość jasności", dpt: "5.001", direction: "receive" },
    ];
    if (isOn(device.params.statusSwitch)) {
      defs.push({ key: "statusSwitch", name: "Status załączenia", dpt: "1.001", direction: "send" });
    }
    if (isOn(device.params.status)) defs.push({ key: "statusLevel", name: "Status jasności", dpt: "5.001", direction: "send" });
    return defs;
  },
  applyTelegram(device, object, value, _meta, sim) {
    if (!sim.devicePowered(device)) return;
    switch (object.key) {
      case "switch":
        // The switch-on brightness is the user's choice and is not held to min/max.
        stopDimmerRamp(device, sim);
        setDimmerLevel(device, value !== 0 ? dimmerOnLevel(device) : 0, sim);
        break;
      case "relative":
        // DPT 3.007: bit 3 is the direction, the low three bits the step; step 0 is "break".
        // The step size is not evaluated: any step ramps all the way until the next break.
        if ((value & 0x07) === 0) stopDimmerRamp(device, sim);
        else startDimmerRamp(device, value & 0x08 ? 1 : -1, sim);
        break;
      case "absolute": {
        stopDimmerRamp(device, sim);
        // 0 % switches off; every other value is held to the dimming range.
        const level = Math.round(value / PERCENT_SCALE);
        setDimmerLevel(device, level === 0 ? 0 : Math.min(dimmerMax(device), Math.max(dimmerMin(device), level)), sim);
        break;
      }
    }
  },
  statusValue: (device, object) => dimmerReport(device, object.dpt),
  readValue: (device, object) => dimmerReport(device, object.dpt),
  // Called while the board is being redrawn, so the level is set without a redraw of its own.
  // The level is remembered, but a dimmer comes back dark.
  mainsChanged(device, powered, sim) {
    if (powered) return;
    device.levelBeforeLoss = dimmerLevel(device);
    stopDimmerRamp(device, sim);
    device.level = 0;
  },
  stop: (device, sim) => stopDimmerRamp(device, sim),
  // A push-button's long press ramps the dimmer itself; its dimming telegram only stores.
  rampPreviewKey: "relative",
  outputOn: (device, port) => port === "OUT" && loadOn(device),
  activeTarget: loadOn,
};
