// Push-buttons: the single rocker `switch1` and the multi-key `multiSwitch`, whose keys are each
// configured like a rocker of their own.
import type { Device, ObjectDef, Params, ParamValue } from "../../model/device.ts";
import { dptRange, isDptKey } from "../../model/dpt_catalog.ts";
import type { ParamOutcome } from "../behaviour.ts";
import { INVALID_VALUE_TOAST, isOn, parseNumber, parseNumberOrBlank, recordOf, storedCount } from "./param_values.ts";
import type { TypeBehaviour } from "./type_behaviour.ts";

export const MAX_KEYS = 8;
const DEFAULT_KEY_COUNT = 2;

export const DEFAULT_LONG_MS = 650;

// The function sets of a rocker; an unknown one works as plain switching.
export type RockerFunction = "switch" | "dim" | "blind" | "value";

export function rockerFunction(rocker: Params): RockerFunction {
  const fn = rocker.fn;
  return fn === "dim" || fn === "blind" || fn === "value" ? fn : "switch";
}

// The time after which a held side counts as a long press; 0, empty or nonsense is the default.
export function longMsOf(rocker: Params): number {
  const ms = parseNumber(rocker.longMs);
  return ms !== undefined && ms > 0 ? ms : DEFAULT_LONG_MS;
}

export function rockerDefaults(): Params {
  return { fn: "switch", led: false, longMs: 650 };
}

// The objects of one rocker. An unknown function set is read as "switch", the default.
export function rockerObjectDefs(rocker: Params): ObjectDef[] {
  const defs: ObjectDef[] = [];
  switch (rockerFunction(rocker)) {
    case "dim":
      defs.push(
        { key: "shortSwitch", name: "Krótkie: przełączanie", dpt: "1.001", direction: "send" },
        { key: "dim", name: "Długie: rozjaśnij / ściemnij / stop", dpt: "3.007", direction: "send" },
      );
      break;
    case "blind":
      defs.push(
        { key: "move", name: "Długie: góra / dół", dpt: "1.008", direction: "send" },
        { key: "step", name: "Krótkie: stop / lamelki", dpt: "1.007", direction: "send" },
      );
      break;
    case "value":
      defs.push({ key: "command", name: "Wysyłanie wartości DPT", dpt: commandDptOf(rocker), direction: "send" });
      break;
    default:
      defs.push({ key: "command", name: "Krótkie: przełączanie", dpt: "1.001", direction: "send" });
  }
  if (isOn(rocker.led)) defs.push({ key: "led", name: "Status 1-bitowy diody", dpt: "1.001", direction: "receive" });
  return defs;
}

export function commandDptOf(rocker: Params): string {
  return isDptKey(rocker.commandDpt) ? rocker.commandDpt : "1.001";
}

// One edited rocker parameter, stored into the rocker's own record. The key values belong to
// the command type, so a new type forgets them and the keys fall back to the type's defaults.
export function editRocker(rocker: Params, param: string, value: string | boolean): ParamOutcome {
  if (param === "longMs") {
    const ms = parseNumberOrBlank(value);
    if (ms === undefined) return { kind: "refuse", toast: INVALID_VALUE_TOAST };
    rocker.longMs = ms;
    return { kind: "done" };
  }
  if (param === "commandUp" || param === "commandDown") return editKeyValue(rocker, param, value);
  if (param === "commandDpt") {
    delete rocker.commandUp;
    delete rocker.commandDown;
  }
  rocker[param] = value;
  return { kind: "done" };
}

// A key value of the value function, in the command type's engineering unit: clamped into the
// type's range and, where the type counts in whole steps, rounded. A blank entry goes back to
// the key's default.
function editKeyValue(rocker: Params, param: "commandUp" | "commandDown", value: string | boolean): ParamOutcome {
  const text = typeof value === "string" ? value.trim().replace(",", ".") : "";
  if (text === "") {
    delete rocker[param];
    return { kind: "done" };
  }
  const n = Number(text);
  if (!Number.isFinite(n)) return { kind: "refuse", toast: INVALID_VALUE_TOAST };
  const range = dptRange(commandDptOf(rocker));
  const clamped = Math.min(range.max, Math.max(range.min, n));
  rocker[param] = range.step === 1 ? Math.round(clamped) : clamped;
  return { kind: "done" };
}

const ROCKER_OWN_KEYS = new Set(["commandDpt", "commandUp", "commandDown"]);

export const switch1: TypeBehaviour = {
  type: "switch1",
  defaults: rockerDefaults,
  objectDefs: (device) => rockerObjectDefs(device.params),
  setParam(device, key, value) {
    if (!ROCKER_OWN_KEYS.has(key)) return undefined;
    return editRocker(device.params, key, value);
  },
};

// Parameter key of a multi-key push-button form field: "k2_fn" edits `fn` of the third key.
export function keyParamKey(index: number, param: string): string {
  return `k${index}_${param}`;
}

function parseKeyParamKey(key: string): { index: number; param: string } | undefined {
  const match = /^k([0-9]+)_(.+)$/.exec(key);
  if (!match) return undefined;
  const index = Number(match[1]);
  return index < MAX_KEYS ? { index, param: match[2] } : undefined;
}

// Keys in use; a missing or zero stored count reads as two keys.
export function keyCountOf(params: Params): number {
  return storedCount(params.keyCount, 1, MAX_KEYS, DEFAULT_KEY_COUNT);
}

// The rocker record of key i; a missing record reads as a fresh rocker.
export function keyRocker(params: Params, index: number): Params {
  const keys = Array.isArray(params.keys) ? params.keys : [];
  return recordOf(keys[index]) ?? rockerDefaults();
}

// Always eight rocker records, whatever the file held; records beyond the key count stay stored.
function completeKeys(params: Params): Params[] {
  const keys: Params[] = [];
  for (let i = 0; i < MAX_KEYS; i++) keys.push(keyRocker(params, i));
  params.keys = keys as ParamValue[];
  return keys;
}

export const multiSwitch: TypeBehaviour = {
  type: "multiSwitch",
  defaults: () => ({
    keyCount: DEFAULT_KEY_COUNT,
    keys: Array.from({ length: MAX_KEYS }, rockerDefaults),
  }),
  objectDefs(device) {
    const defs: ObjectDef[] = [];
    const count = keyCountOf(device.params);
    for (let i = 0; i < count; i++) {
      for (const def of rockerObjectDefs(keyRocker(device.params, i))) {
        defs.push({ ...def, key: keyParamKey(i, def.key), name: `${i + 1} · ${def.name}` });
      }
    }
    return defs;
  },
  // An entry that is not a number, or 0, selects one key.
  paramRanges: { keyCount: { min: 1, max: MAX_KEYS, step: 1, whenInvalid: 1 } },
  setParam(device, key, value) {
    const target = parseKeyParamKey(key);
    if (!target) return undefined;
    return editRocker(completeKeys(device.params)[target.index], target.param, value);
  },
};

// --- The rockers of either push-button type, by index (a `switch1` has the one rocker 0) ---

export function isPushButton(device: Device): boolean {
  return device.type === "switch1" || device.type === "multiSwitch";
}

export function rockerCount(device: Device): number {
  if (device.type === "switch1") return 1;
  if (device.type === "multiSwitch") return keyCountOf(device.params);
  return 0;
}

// The parameter record of rocker `index`, or undefined when the device has no such rocker.
export function rockerOf(device: Device, index: number): Params | undefined {
  if (!Number.isInteger(index) || index < 0 || index >= rockerCount(device)) return undefined;
  return device.type === "switch1" ? device.params : keyRocker(device.params, index);
}

// The object key of one of the rocker's objects: "dim" on a `switch1`, "k2_dim" on key 3.
export function rockerObjectKey(device: Device, index: number, key: string): string {
  return device.type === "multiSwitch" ? keyParamKey(index, key) : key;
}
