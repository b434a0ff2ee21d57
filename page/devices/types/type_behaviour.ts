// What a behaviour entry may declare beyond the board-independent contract: data that the generic
// parameter handling reads, so that a type adds ranges or silences its toast without code.
import type { DeviceBehaviour } from "../behaviour.ts";

// A numeric parameter's range. `step` rounds the stored value to a multiple of it (1 = integer);
// `whenInvalid` replaces a text that is not a number instead of refusing the entry.
export interface ParamRange {
  readonly min: number;
  readonly max: number;
  readonly step?: number;
  readonly whenInvalid?: number;
}

export interface TypeBehaviour extends DeviceBehaviour {
  // Numeric parameters clamped into their range before they are stored.
  readonly paramRanges?: Readonly<Record<string, ParamRange>>;
  // Toast after a stored change: absent = "Parametr zapisany", "" = the type changes silently.
  readonly savedToast?: string;
}
