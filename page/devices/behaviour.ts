// The behaviour side of a device type: everything about a type that runs without a board.
// The board side (face and parameter form) lives in page/board/views and shares the type id.
import type { Device, ObjectDef, Params } from "../model/device.ts";

// What a type-specific parameter handler decided.
export type ParamOutcome =
  // Go on with the generic handling, storing this value (possibly converted or clamped).
  | { kind: "store"; value: Params[string] }
  // The handler finished the change itself (it stored what it needed); `toast` replaces the
  // generic "Parametr zapisany" when given.
  | { kind: "done"; toast?: string }
  // Nothing changes; the toast says why.
  | { kind: "refuse"; toast: string };

export interface DeviceBehaviour {
  readonly type: string;
  // Parameters of a new device of this type (a fresh record on every call).
  defaults(): Params;
  // The communication objects, in order, for the device's current parameters.
  objectDefs(device: Device): ObjectDef[];
  // Type-specific handling of one edited parameter; absent or undefined = generic handling.
  setParam?(device: Device, key: string, value: string | boolean): ParamOutcome | undefined;
}
