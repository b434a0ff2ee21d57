// The text label: a free annotation on the board, without objects, address or bus terminal.
// Its parameters are the text and how it is drawn; every entry is brought into range as it is
// stored, and every reader brings a stored value into range again (files carry anything).
import type { Params, ParamValue } from "../../model/device.ts";
import { parseNumber } from "./param_values.ts";
import type { TypeBehaviour } from "./type_behaviour.ts";

export const MAX_LABEL_CHARS = 500;
export const LABEL_COLOR = "#17333f";

export interface LabelLimit {
  readonly min: number;
  readonly max: number;
  readonly fallback: number;
}

export const LABEL_LIMITS = {
  fontSize: { min: 8, max: 96, fallback: 16 },
  width: { min: 120, max: 1200, fallback: 260 },
  height: { min: 36, max: 700, fallback: 70 },
} as const satisfies Record<string, LabelLimit>;

export type LabelAlign = "left" | "center" | "right";
export type LabelBackground = "card" | "transparent";

export const LABEL_ALIGNS: readonly LabelAlign[] = ["left", "center", "right"];
export const LABEL_BACKGROUNDS: readonly LabelBackground[] = ["card", "transparent"];

export interface LabelLook {
  text: string;
  fontSize: number;
  color: string;
  width: number;
  height: number;
  align: LabelAlign;
  background: LabelBackground;
}

// A whole number within the limit; what is not a number is the default.
export function labelNumber(value: ParamValue | undefined, limit: LabelLimit): number {
  const n = parseNumber(value);
  if (n === undefined) return limit.fallback;
  return Math.min(limit.max, Math.max(limit.min, Math.round(n)));
}

export function labelColor(value: ParamValue | undefined): string {
  return typeof value === "string" && /^#[0-9a-f]{6}$/i.test(value) ? value.toLowerCase() : LABEL_COLOR;
}

function oneOf<T extends string>(value: ParamValue | undefined, choices: readonly T[]): T {
  return (choices as readonly unknown[]).includes(value) ? (value as T) : choices[0]!;
}

function labelText(value: ParamValue | undefined): string {
  if (typeof value !== "string") return "";
  const chars = Array.from(value);
  return chars.length > MAX_LABEL_CHARS ? chars.slice(0, MAX_LABEL_CHARS).join("") : value;
}

export function labelLook(params: Params): LabelLook {
  return {
    text: labelText(params.text),
    fontSize: labelNumber(params.fontSize, LABEL_LIMITS.fontSize),
    color: labelColor(params.color),
    width: labelNumber(params.width, LABEL_LIMITS.width),
    height: labelNumber(params.height, LABEL_LIMITS.height),
    align: oneOf(params.align, LABEL_ALIGNS),
    background: oneOf(params.background, LABEL_BACKGROUNDS),
  };
}

// The size while the resize grip is dragged: the pointer's way in screen pixels is divided by
// `factor`, the board zoom times the label's own scale, so the corner stays under the pointer.
export function resizedLabel(
  start: { width: number; height: number },
  dx: number,
  dy: number,
  factor: number,
): { width: number; height: number } {
  return {
    width: labelNumber(start.width + dx / factor, LABEL_LIMITS.width),
    height: labelNumber(start.height + dy / factor, LABEL_LIMITS.height),
  };
}

// The stored form of one entry, or undefined for a key the label does not have.
function storedEntry(key: string, value: string | boolean): ParamValue | undefined {
  switch (key) {
    case "text":
      return labelText(String(value));
    case "fontSize":
    case "width":
    case "height":
      return labelNumber(typeof value === "string" ? value : undefined, LABEL_LIMITS[key]);
    case "color":
      return labelColor(typeof value === "string" ? value.trim() : undefined);
    case "align":
      return oneOf(value, LABEL_ALIGNS);
    case "background":
      return oneOf(value, LABEL_BACKGROUNDS);
    default:
      return undefined;
  }
}

export const textLabel: TypeBehaviour = {
  type: "textLabel",
  defaults: () => ({ text: "", fontSize: 16, width: 260, align: "left", background: "card" }),
  objectDefs: () => [],
  setParam(_device, key, value) {
    const stored = storedEntry(key, value);
    return stored === undefined ? undefined : { kind: "store", value: stored };
  },
  // A label is drawn anew after each change; there is nothing to announce.
  savedToast: "",
};
