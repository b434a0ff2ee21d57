// Devices that produce telegrams from a click, a set value or the time: presence sensor,
// temperature sensor, value slider, time switch and scene module.
import type { ObjectDef, Params, ParamValue } from "../../model/device.ts";
import { clampEngineeringValue, isDptKey } from "../../model/dpt_catalog.ts";
import type { ParamOutcome } from "../behaviour.ts";
import { INVALID_VALUE_TOAST, isOn, parseNumber, recordOf } from "./param_values.ts";
import type { TypeBehaviour } from "./type_behaviour.ts";

// ---- presence sensor ----

// Output widths the sensor offers (1, 8 and 16 bit) with the largest value each can carry.
const PRESENCE_OUTPUTS: Readonly<Record<string, number>> = { "1.001": 1, "5.010": 255, "7.001": 65535 };

// Any other width reads as 1 bit.
export function presenceDptOf(params: Params): string {
  const dpt = params.outputDpt;
  return typeof dpt === "string" && Object.prototype.hasOwnProperty.call(PRESENCE_OUTPUTS, dpt) ? dpt : "1.001";
}

function clampPresenceValue(value: number, dpt: string): number {
  return Math.min(PRESENCE_OUTPUTS[dpt], Math.max(0, Math.round(value)));
}

export const presence: TypeBehaviour = {
  type: "presence",
  defaults: () => ({ outputDpt: "1.001", holdSeconds: 30, occupiedValue: 1, vacantValue: 0, slaveEnabled: false }),
  objectDefs(device) {
    const defs: ObjectDef[] = [{ key: "presence", name: "Obecność", dpt: presenceDptOf(device.params), direction: "send" }];
    if (isOn(device.params.slaveEnabled)) {
      defs.push({ key: "slavePresence", name: "Wejście Slave / obecność zewnętrzna", dpt: "1.001", direction: "receive" });
    }
    return defs;
  },
  savedToast: "",
  paramRanges: { holdSeconds: { min: 1, max: 86400, step: 1 } },
  setParam(device, key, value): ParamOutcome | undefined {
    const p = device.params;
    if (key === "outputDpt") {
      p.outputDpt = presenceDptOf({ outputDpt: value });
      // The two values must fit the new width.
      for (const valueKey of ["occupiedValue", "vacantValue"]) {
        const current = parseNumber(p[valueKey]);
        if (current !== undefined) p[valueKey] = clampPresenceValue(current, p.outputDpt);
      }
      return { kind: "done", toast: "" };
    }
    if (key === "occupiedValue" || key === "vacantValue") {
      const n = parseNumber(value);
      if (n === undefined) return { kind: "refuse", toast: INVALID_VALUE_TOAST };
      p[key] = clampPresenceValue(n, presenceDptOf(p));
      return { kind: "done", toast: "" };
    }
    return undefined;
  },
  // Files from before the slave input have no flag: it is off.
  repair(device) {
    if (typeof device.params.slaveEnabled !== "boolean") device.params.slaveEnabled = false;
  },
};

// ---- temperature sensor ----

export const temperature: TypeBehaviour = {
  type: "temperature",
  defaults: () => ({ temperature: 21.5 }),
  objectDefs: () => [{ key: "temperature", name: "Wartość temperatury", dpt: "9.001", direction: "send" }],
  // The simulated temperature keeps the precision entered.
  paramRanges: {
    temperature: { min: -30, max: 80 },
    cycleSeconds: { min: 1, max: 86400, step: 1 },
  },
};

// ---- value slider ----

// Value types the slider offers; any other stored type reads as the default percentage.
export const SLIDER_DPTS = ["5.001", "5.003", "5.004", "5.010", "7.001", "9.001"] as const;

function isSliderDpt(value: unknown): value is string {
  return (SLIDER_DPTS as readonly unknown[]).includes(value);
}

export function sliderDptOf(params: Params): string {
  return isSliderDpt(params.sliderDpt) ? params.sliderDpt : "5.001";
}

export const valueSlider: TypeBehaviour = {
  type: "valueSlider",
  defaults: () => ({ sliderDpt: "5.001", sliderValue: 50 }),
  objectDefs(device) {
    const dpt = sliderDptOf(device.params);
    return [
      { key: "value", name: "Wartość suwaka", dpt, direction: "send" },
      { key: "statusInput", name: "Status / wartość wejściowa", dpt, direction: "receive" },
    ];
  },
  setParam(device, key, value) {
    const p = device.params;
    if (key === "sliderDpt") {
      if (!isSliderDpt(value)) return { kind: "refuse", toast: INVALID_VALUE_TOAST };
      p.sliderDpt = value;
      p.sliderValue = clampEngineeringValue(value, p.sliderValue);
      return { kind: "done" };
    }
    if (key === "sliderValue") {
      p.sliderValue = clampEngineeringValue(sliderDptOf(p), value);
      return { kind: "done" };
    }
    return undefined;
  },
};

// ---- time switch ----

export const CLOCK_CHANNELS = 2;

export function clockDptOf(params: Params, channel: number): string {
  const dpt = params[`clockDpt${channel}`];
  return isDptKey(dpt) ? dpt : "1.001";
}

const CLOCK_TIME = /^\d\d:\d\d$/;

export const clock: TypeBehaviour = {
  type: "clock",
  defaults: () => ({
    clockEnabled1: true,
    clockDpt1: "1.001",
    clockValue1: 1,
    clockTime1: "08:00",
    clockEnabled2: true,
    clockDpt2: "1.001",
    clockValue2: 0,
    clockTime2: "18:00",
  }),
  // Both channels always have their objects, enabled or not.
  objectDefs(device) {
    const p = device.params;
    return [
      { key: "clock1", name: "Kanał zegara 1", dpt: clockDptOf(p, 1), direction: "send" },
      { key: "clock2", name: "Kanał zegara 2", dpt: clockDptOf(p, 2), direction: "send" },
      { key: "clockEnable1", name: "Zezwolenie kanału 1", dpt: "1.003", direction: "receive" },
      { key: "clockEnable2", name: "Zezwolenie kanału 2", dpt: "1.003", direction: "receive" },
    ];
  },
  savedToast: "",
  setParam(device, key, value): ParamOutcome | undefined {
    const match = /^(clockDpt|clockTime|clockTimeB|clockValue|clockValueB)([12])$/.exec(key);
    if (!match) return undefined;
    const [, field, channel] = match;
    const p = device.params;
    if (field === "clockDpt") {
      if (!isDptKey(value)) return { kind: "refuse", toast: INVALID_VALUE_TOAST };
      p[key] = value;
      // Both operations of the channel send on its one DPT.
      for (const valueKey of [`clockValue${channel}`, `clockValueB${channel}`]) {
        if (valueKey in p) p[valueKey] = clampEngineeringValue(value, p[valueKey]);
      }
      return { kind: "done", toast: "" };
    }
    if (field === "clockTime" || field === "clockTimeB") {
      if (typeof value !== "string" || !CLOCK_TIME.test(value)) return { kind: "refuse", toast: "" };
      p[key] = value;
      return { kind: "done", toast: "" };
    }
    p[key] = clampEngineeringValue(clockDptOf(p, Number(channel)), value);
    return { kind: "done", toast: "" };
  },
};

// ---- scene module ----

export const SCENE_CHANNELS = 10;

export interface SceneChannel {
  dpt: string; // "" = channel not used
  value: number; // engineering value of the channel's DPT
}

// Form keys of a scene channel n (1-based): its DPT choice and its value.
export const sceneDptKey = (n: number): string => `sceneDpt${n}`;
export const sceneValueKey = (n: number): string => `sceneValue${n}`;

// Always ten channel records, completed from whatever the stored list holds.
export function sceneChannelsOf(params: Params): SceneChannel[] {
  const stored = Array.isArray(params.sceneChannels) ? params.sceneChannels : [];
  const channels: SceneChannel[] = [];
  for (let i = 0; i < SCENE_CHANNELS; i++) {
    const record = stored[i];
    const fields = typeof record === "object" && record !== null && !Array.isArray(record) ? record : {};
    channels.push({
      dpt: typeof fields.dpt === "string" ? fields.dpt : "",
      value: typeof fields.value === "number" && Number.isFinite(fields.value) ? fields.value : 0,
    });
  }
  return channels;
}

// Channels are used one after another: the count ends at the first channel without a DPT.
export function configuredSceneChannels(params: Params): number {
  const channels = sceneChannelsOf(params);
  const firstFree = channels.findIndex((channel) => !isDptKey(channel.dpt));
  return firstFree < 0 ? SCENE_CHANNELS : firstFree;
}

function storeSceneChannels(params: Params, channels: SceneChannel[]): void {
  params.sceneChannels = channels.map((c) => ({ dpt: c.dpt, value: c.value })) as ParamValue[];
}

export const scene: TypeBehaviour = {
  type: "scene",
  defaults: () => ({
    sceneChannels: Array.from({ length: SCENE_CHANNELS }, () => ({ dpt: "", value: 0 })),
  }),
  objectDefs(device) {
    const defs: ObjectDef[] = [{ key: "trigger", name: "Wyzwolenie sceny", dpt: "1.001", direction: "receive" }];
    const channels = sceneChannelsOf(device.params);
    const count = configuredSceneChannels(device.params);
    for (let n = 1; n <= count; n++) {
      defs.push({ key: `scene${n}`, name: `Kanał sceny ${n}`, dpt: channels[n - 1].dpt, direction: "send" });
    }
    return defs;
  },
  setParam(device, key, value): ParamOutcome | undefined {
    const match = /^scene(Dpt|Value)([0-9]+)$/.exec(key);
    if (!match) return undefined;
    const n = Number(match[2]);
    if (n < 1 || n > SCENE_CHANNELS) return undefined;
    const channels = sceneChannelsOf(device.params);
    // A channel opens only after the one before it has a DPT.
    if (n > 1 && !isDptKey(channels[n - 2].dpt)) return { kind: "refuse", toast: "" };
    const channel = channels[n - 1];
    if (match[1] === "Dpt") {
      if (value === "") {
        channel.dpt = "";
        for (let i = n; i < SCENE_CHANNELS; i++) channels[i] = { dpt: "", value: 0 };
      } else if (isDptKey(value)) {
        channel.dpt = value;
      } else {
        return { kind: "refuse", toast: INVALID_VALUE_TOAST };
      }
      channel.value = clampEngineeringValue(channel.dpt, channel.value);
    } else {
      channel.value = clampEngineeringValue(channel.dpt, value);
    }
    storeSceneChannels(device.params, channels);
    return { kind: "done" };
  },
  // Always exactly the ten channel records, whatever a file held.
  repair(device) {
    const p = device.params;
    const stored = Array.isArray(p.sceneChannels) ? p.sceneChannels.slice(0, SCENE_CHANNELS) : [];
    while (stored.length < SCENE_CHANNELS) stored.push({ dpt: "", value: 0 });
    p.sceneChannels = stored.map((entry) => recordOf(entry) ?? { dpt: "", value: 0 });
  },
};
