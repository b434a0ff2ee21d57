// The behaviour side of a device type: everything about a type that runs without a board.
// The board side (face and parameter form) lives in page/board/views and shares the type id.
import type { Device, GroupObject, ObjectDef, Params } from "../model/device.ts";
import type { Sim, TelegramMeta } from "./sim.ts";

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

  // --- While the installation runs ---
  // A telegram reached one of the device's receive objects (the engine has already stored the
  // value in the object's `state`).
  applyTelegram?(device: Device, object: GroupObject, value: number, meta: TelegramMeta, sim: Sim): void;
  // The value an actuator reports on one of its status objects.
  statusValue?(device: Device, object: GroupObject): number;
  // The value the device answers a read request with from this object (default: `state`).
  readValue?(device: Device, object: GroupObject): number;
  // The device's own 230 V input was lost (false) or came back (true).
  mainsChanged?(device: Device, powered: boolean, sim: Sim): void;
  // Periodic work every 100 ms in the running stages.
  tick?(device: Device, sim: Sim): void;
  // Stops the device's running work (ramps, travel, timers): it is deleted, the board is
  // cleared, a project is loaded or the layout stage begins.
  stop?(device: Device, sim: Sim): void;
}
