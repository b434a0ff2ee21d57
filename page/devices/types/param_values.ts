// Reading and parsing parameter values. Stored parameters come from project files as well as from
// the forms, so every reader tolerates a missing or mistyped value and falls back to the default.
import type { ParamValue, Params } from "../../model/device.ts";
import { roundToStep } from "../../model/dpt_catalog.ts";
import type { ParamRange } from "./type_behaviour.ts";

export const SAVED_TOAST = "Parametr zapisany";
export const INVALID_VALUE_TOAST = "Wpisz poprawną wartość";

// A check box parameter is on only when it holds true.
export function isOn(value: ParamValue | undefined): boolean {
  return value === true;
}

export function textOr(value: ParamValue | undefined, fallback: string): string {
  return typeof value === "string" && value !== "" ? value : fallback;
}

export function recordOf(value: ParamValue | undefined): Params | undefined {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? value : undefined;
}

// The number a form entry or a stored value stands for; undefined for anything else, including
// a blank text.
export function parseNumber(value: ParamValue | undefined): number | undefined {
  if (typeof value === "number") return Number.isFinite(value) ? value : undefined;
  if (typeof value !== "string" || value.trim() === "") return undefined;
  const n = Number(value.trim());
  return Number.isFinite(n) ? n : undefined;
}

// The generic numeric parameters (press time, travel times, dimmer limits, ...) store a blank
// entry as 0, which their readers take as "use the default".
export function parseNumberOrBlank(value: ParamValue | undefined): number | undefined {
  if (typeof value === "string" && value.trim() === "") return 0;
  return parseNumber(value);
}

export function clampToRange(value: number, range: ParamRange): number {
  const clamped = Math.min(range.max, Math.max(range.min, value));
  return range.step === undefined ? clamped : roundToStep(clamped, range.step);
}

// A stored count such as the number of keys or rows: rounded and limited to min…max; a missing,
// zero or non-numeric value reads as the fallback.
export function storedCount(value: ParamValue | undefined, min: number, max: number, fallback: number): number {
  const n = parseNumber(value);
  if (n === undefined || Math.round(n) === 0) return fallback;
  return Math.min(max, Math.max(min, Math.round(n)));
}
