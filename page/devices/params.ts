// Applying one edited parameter: the type's own handling first, then the generic conversions
// and range clamping, then the objects follow the new parameters.
import type { Device, ParamValue } from "../model/device.ts";
import { syncObjects } from "./objects.ts";
import { behaviourOf } from "./registry.ts";
import {
  clampToRange,
  INVALID_VALUE_TOAST,
  parseNumber,
  parseNumberOrBlank,
  SAVED_TOAST,
} from "./types/param_values.ts";
import type { TypeBehaviour } from "./types/type_behaviour.ts";

// What the board shows after an edit: `changed` false = nothing was stored; `toast` "" = no toast.
export interface ParamChange {
  changed: boolean;
  toast: string;
}

// Parameters that every type stores as numbers (press time, start-up state, dimmer limits,
// blind travel and slat times).
const NUMBER_KEYS = new Set(["longMs", "initial", "min", "max", "onLevel", "travel", "slat"]);

// `value`: true/false from a check box, the text of any other control.
export function setParam(device: Device, key: string, value: string | boolean): ParamChange {
  const behaviour = behaviourOf(device.type);
  const outcome = behaviour.setParam?.(device, key, value);
  if (outcome?.kind === "refuse") return { changed: false, toast: outcome.toast };
  const savedToast = behaviour.savedToast ?? SAVED_TOAST;
  if (outcome?.kind === "done") {
    syncObjects(device);
    return { changed: true, toast: outcome.toast ?? savedToast };
  }

  const stored = genericValue(behaviour, key, outcome ? outcome.value : value);
  if (stored === undefined) return { changed: false, toast: INVALID_VALUE_TOAST };
  device.params[key] = stored;
  // The start-up state of a relay is applied to its contact at once.
  if (device.type === "relay1" && key === "initial") device.output = stored !== 0;
  syncObjects(device);
  return { changed: true, toast: savedToast };
}

// The value to store, or undefined when a numeric parameter got something that is not a number.
function genericValue(behaviour: TypeBehaviour, key: string, value: ParamValue): ParamValue | undefined {
  let result = value;
  if (NUMBER_KEYS.has(key)) {
    const n = parseNumberOrBlank(value);
    if (n === undefined) return undefined;
    result = n;
  } else if (key === "inverted") {
    result = value === true || value === "true";
  }
  const range = behaviour.paramRanges?.[key];
  if (range) {
    const n = parseNumber(result) ?? range.whenInvalid;
    if (n === undefined) return undefined;
    result = clampToRange(n, range);
  }
  return result;
}
