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
  // Periodic work every 100 ms, in every stage; work that belongs to the running stages checks
  // `sim.step()` itself.
  tick?(device: Device, sim: Sim): void;
  // Stops the device's running work (ramps, travel, timers): it is deleted, the board is
  // cleared, a project is loaded or the layout stage begins.
  stop?(device: Device, sim: Sim): void;
  // The object a push-button's dimming already drives while the long press lasts: a dimming
  // telegram marked as such only stores its value there.
  readonly rampPreviewKey?: string;
  // The receive objects a push-button's blind function drives at once, as its telegram is
  // sent (the telegram then only stores its value there).
  readonly movePreviewKeys?: RegExp;
  // The type sends its status telegrams itself; the engine's status feedback passes it by.
  readonly ownStatusReports?: true;

  // --- On the 230 V side (the ports are in the catalogue entry) ---
  // Whether a switched output is switched through now. Required exactly when the catalogue
  // gives the type a switched output.
  outputOn?(device: Device, port: string): boolean;
  // Whether the device draws current now, when a path leads it to a board (absent: never).
  // Every type with a 230 V input that is no distribution equipment answers it.
  activeTarget?(device: Device): boolean;

  // --- In the project file ---
  // Repairs what an older or damaged file left on a loaded device: missing parameters,
  // run-time fields of an older form.
  repair?(device: Device): void;
  // Run-time fields kept on the record that never go into a file.
  readonly unsavedFields?: readonly string[];
  // Reduces the run-time parts of the record's copy for a file to what a file keeps.
  savedForm?(saved: Record<string, unknown>): void;
}
