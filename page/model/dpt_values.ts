// Values the user types for a datapoint type, turned into the raw value that goes on the
// simulated bus, and the texts a value is shown with. Two entry paths exist and they round
// differently on purpose: the value slider, clock and scene channels scale percent by 2.55,
// the push-button value function by 255 / 100 (so 50 % is 127 on one and 128 on the other).
import { clampEngineeringValue, dptRange } from "./dpt_catalog.ts";

// A typed entry as a number, or NaN when it is not one. Blank text is not a number (Number("")
// would make it 0).
function numberOf(entered: unknown): number {
  if (typeof entered === "number") return entered;
  if (typeof entered === "string" && entered.trim() !== "") return Number(entered);
  return Number.NaN;
}

function clamp(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value));
}

// Value slider, clock and scene channels: not a number → the range's minimum, clamped, rounded
// to the step; then scaled for the 8-bit percent and angle types. Math.round works on the
// double product, so 50 × 2.55 (just below 127.5) gives 127 and 90 × 2.55 gives 229.
export function channelRawValue(dpt: string, entered: unknown): number {
  const value = clampEngineeringValue(dpt, entered);
  if (dpt === "5.001") return Math.round(value * 2.55);
  if (dpt === "5.003") return Math.round((value * 255) / 360);
  return value;
}

// A channel value read back from the bus (a value slider's status input): the inverse scaling
// of channelRawValue, then clamped and rounded like an entered value, so that 64 on a 5.001
// object reads as 25 %.
export function channelValueFromRaw(dpt: string, raw: number): number {
  if (!Number.isFinite(raw)) return clampEngineeringValue(dpt, raw);
  if (dpt === "5.001") return clampEngineeringValue(dpt, raw / 2.55);
  if (dpt === "5.003") return clampEngineeringValue(dpt, (raw * 360) / 255);
  return clampEngineeringValue(dpt, raw);
}

// Everything the slider, clock and scene need of one entered value: the engineering value they
// keep, the raw value they send and the label that travels with it (Polish words, translated
// by the caller).
export interface ChannelValue {
  value: number;
  raw: number;
  label: string;
}

export function channelValue(dpt: string, entered: unknown): ChannelValue {
  const value = clampEngineeringValue(dpt, entered);
  return { value, raw: channelRawValue(dpt, value), label: valueText(dpt, value) };
}

export type PushButtonKey = "upper" | "lower";

// Temperatures the push-button's two keys send when their value was never entered.
const TEMPERATURE_DEFAULTS: Record<PushButtonKey, number> = { upper: 22, lower: 18 };

function isMissing(entered: unknown): boolean {
  return entered === undefined || entered === null || (typeof entered === "string" && entered.trim() === "");
}

// Push-button value function: a missing entry takes the key's default (22 / 18 °C for 9.001,
// the maximum / 0 otherwise); anything else that is not a number becomes 0; clamped; 9.001 is
// sent as entered (a comma counts as the decimal separator), every other type as an integer.
export function pushButtonRawValue(dpt: string, entered: unknown, key: PushButtonKey): number {
  const range = dptRange(dpt);
  let value: number;
  if (isMissing(entered)) {
    if (dpt === "9.001") value = TEMPERATURE_DEFAULTS[key];
    else value = key === "upper" ? range.max : 0;
  } else {
    const text = dpt === "9.001" && typeof entered === "string" ? entered.replace(",", ".") : entered;
    value = numberOf(text);
    if (!Number.isFinite(value)) value = 0;
  }
  value = clamp(value, range.min, range.max);
  if (dpt === "5.001") return Math.round((value * 255) / 100);
  if (dpt === "5.003") return Math.round((value * 255) / 360);
  if (dpt === "9.001") return value;
  return Math.round(value);
}

// HVAC operating modes of 20.102 by their number.
export const HVAC_MODES = ["AUTO", "COMFORT", "STANDBY", "ECONOMY", "BUILDING PROTECTION"] as const;

// Fixed decimals without a "-0.0" for tiny negative values.
function withDecimal(value: number): string {
  const text = value.toFixed(1);
  return text === "-0.0" ? "0.0" : text;
}

// The text a value (engineering value: percent, degrees, °C, mode number) is shown with. The
// Polish words are translated by the caller. A value that is not a finite number shows as 0.
export function valueText(dpt: string, value: number): string {
  const v = Number.isFinite(value) ? value : 0;
  switch (dpt) {
    case "1.005":
      return v ? "ALARM" : "BRAK ALARMU";
    case "1.001":
      return v ? "WŁ." : "WYŁ.";
    case "5.001":
      return `${Math.round(v) + 0}%`;
    case "5.003":
      return `${Math.round(v) + 0}°`;
    case "9.001":
      return `${withDecimal(v)} °C`;
    case "20.102": {
      const mode = clamp(Math.round(v), 0, HVAC_MODES.length - 1) + 0;
      return `${mode} · ${HVAC_MODES[mode]}`;
    }
    default:
      return String(Math.round(v * 10) / 10 + 0);
  }
}
