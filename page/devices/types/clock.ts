// The time switch: two channels, each sending one or two values a day at set minutes on its
// one group address and DPT, switched on and off by the learner or by an enable telegram.
// The time is the simulation's own (the page's clock, which stands still while the simulation
// is frozen); a minute that passes while the clock cannot send is not made up later.
import type { Device, ObjectDef, Params } from "../../model/device.ts";
import { clampEngineeringValue, isDptKey } from "../../model/dpt_catalog.ts";
import { channelValue } from "../../model/dpt_values.ts";
import type { ParamOutcome } from "../behaviour.ts";
import type { Sim } from "../sim.ts";
import { canSendNow, isRunningStage, objectOf } from "./climate_shared.ts";
import { INVALID_VALUE_TOAST, isOn } from "./param_values.ts";
import type { TypeBehaviour } from "./type_behaviour.ts";

export const CLOCK_CHANNELS = [1, 2] as const;
export type ClockChannelNumber = (typeof CLOCK_CHANNELS)[number];

// How often the faces show the time and the operations are checked.
export const CLOCK_CHECK_MS = 500;

const CLOCK_TIME = /^\d\d:\d\d$/;

// Defaults per channel; the second operation's fields are absent on a new clock and read as
// these until the learner sets them.
const DEFAULT_TIME: Record<ClockChannelNumber, string> = { 1: "08:00", 2: "18:00" };
const DEFAULT_VALUE: Record<ClockChannelNumber, number> = { 1: 1, 2: 0 };
const DEFAULT_SECOND_TIME = "18:00";
const DEFAULT_SECOND_VALUE = 0;

export function clockDptOf(params: Params, channel: number): string {
  const dpt = params[`clockDpt${channel}`];
  return isDptKey(dpt) ? dpt : "1.001";
}

function timeOr(value: unknown, fallback: string): string {
  return typeof value === "string" && CLOCK_TIME.test(value) ? value : fallback;
}

// One operation of a channel: at `time` (hh:mm) send `value`.
export interface ClockOperation {
  time: string;
  value: number; // engineering value of the channel's DPT
  label: string; // Polish words translated by the caller
  raw: number;
}

export interface ClockChannel {
  channel: ClockChannelNumber;
  enabled: boolean;
  dpt: string;
  first: ClockOperation;
  second: ClockOperation | null; // null while the second operation is off
}

function operation(dpt: string, time: string, entered: unknown): ClockOperation {
  const { value, raw, label } = channelValue(dpt, entered);
  return { time, value, raw, label };
}

export function clockChannel(params: Params, channel: ClockChannelNumber): ClockChannel {
  const dpt = clockDptOf(params, channel);
  const firstValue = params[`clockValue${channel}`] ?? DEFAULT_VALUE[channel];
  const secondValue = params[`clockValueB${channel}`] ?? DEFAULT_SECOND_VALUE;
  return {
    channel,
    // A new clock has both channels on; only an explicit off turns one off.
    enabled: params[`clockEnabled${channel}`] !== false,
    dpt,
    first: operation(dpt, timeOr(params[`clockTime${channel}`], DEFAULT_TIME[channel]), firstValue),
    second: isOn(params[`clockSecond${channel}`])
      ? operation(dpt, timeOr(params[`clockTimeB${channel}`], DEFAULT_SECOND_TIME), secondValue)
      : null,
  };
}

// --- The time ---

const two = (n: number) => String(n).padStart(2, "0");

// The simulation's local date and time, as the clock reads them.
interface ClockTime {
  day: string; // yyyy-mm-dd
  minute: string; // hh:mm
  text: string; // hh:mm:ss, what the face shows
}

function clockTimeAt(dateMs: number): ClockTime {
  const date = new Date(dateMs);
  const minute = `${two(date.getHours())}:${two(date.getMinutes())}`;
  return {
    day: `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}`,
    minute,
    text: `${minute}:${two(date.getSeconds())}`,
  };
}

// The time each clock's face last showed, and the day and minute each operation last fired
// in. Kept beside the records: a new project's clocks start with nothing fired.
const shownTimes = new WeakMap<Device, string>();
const firedAt = new WeakMap<Device, Map<string, string>>();

// The time the face shows; before the first check, none.
export function shownClockTime(device: Device): string | null {
  return shownTimes.get(device) ?? null;
}

function firedMinutes(device: Device): Map<string, string> {
  let fired = firedAt.get(device);
  if (!fired) {
    fired = new Map();
    firedAt.set(device, fired);
  }
  return fired;
}

// The check every CLOCK_CHECK_MS: every clock face shows the time; in the running stages each
// operation of an enabled channel whose minute it is fires once in that minute of that day,
// when the clock is live with an individual address and the channel's object has an address.
// In the visualisation stage the engine drops the telegram, but the operation counts as fired.
export function checkClocks(sim: Sim): void {
  const now = clockTimeAt(sim.clock.dateNow());
  const running = isRunningStage(sim.step());
  for (const device of sim.installation.devices) {
    if (device.type !== "clock") continue;
    if (shownTimes.get(device) !== now.text) {
      shownTimes.set(device, now.text);
      sim.refreshFace(device);
    }
    if (running && canSendNow(device, sim)) fireDue(device, now, sim);
  }
}

function fireDue(device: Device, now: ClockTime, sim: Sim): void {
  const fired = firedMinutes(device);
  const stamp = `${now.day} ${now.minute}`;
  for (const number of CLOCK_CHANNELS) {
    const channel = clockChannel(device.params, number);
    if (!channel.enabled) continue;
    const object = objectOf(device, `clock${number}`);
    const operations: Array<[string, ClockOperation | null]> = [["A", channel.first], ["B", channel.second]];
    for (const [which, op] of operations) {
      if (!op || op.time !== now.minute) continue;
      const key = `${number}${which}`;
      if (fired.get(key) === stamp || !object || object.gas.length === 0) continue;
      fired.set(key, stamp);
      object.state = op.raw;
      sim.sendTelegram(device, object, object.gas[0]!, op.raw, sim.translate?.(op.label) ?? op.label, { skipStatus: true });
    }
  }
}

// --- The behaviour ---

const FIELD = /^(clockDpt|clockTime|clockTimeB|clockValue|clockValueB)([12])$/;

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
    const defs: ObjectDef[] = [
      { key: "clock1", name: "Kanał zegara 1", dpt: clockDptOf(p, 1), direction: "send" },
      { key: "clock2", name: "Kanał zegara 2", dpt: clockDptOf(p, 2), direction: "send" },
      { key: "clockEnable1", name: "Zezwolenie kanału 1", dpt: "1.003", direction: "receive" },
      { key: "clockEnable2", name: "Zezwolenie kanału 2", dpt: "1.003", direction: "receive" },
    ];
    return defs;
  },
  savedToast: "",
  setParam(device, key, value): ParamOutcome | undefined {
    const match = FIELD.exec(key);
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
      // The second time is set only while the second operation is on; a time that is not
      // hh:mm is ignored.
      if (field === "clockTimeB" && !isOn(p[`clockSecond${channel}`])) return { kind: "refuse", toast: "" };
      if (typeof value !== "string" || !CLOCK_TIME.test(value)) return { kind: "refuse", toast: "" };
      p[key] = value;
      return { kind: "done", toast: "" };
    }
    p[key] = clampEngineeringValue(clockDptOf(p, Number(channel)), value);
    return { kind: "done", toast: "" };
  },
  // The enable objects switch their channel; the check box in the form shows the same. The
  // flag defines no object, so the objects stay as they are.
  applyTelegram(device, object, value, _meta, sim) {
    const match = /^clockEnable([12])$/.exec(object.key);
    if (!match) return;
    device.params[`clockEnabled${match[1]}`] = value !== 0;
    sim.render();
  },
};
