// The data of a lesson, as the installation carries it and the project file stores it (the
// functions that read, check and evaluate it are in lesson.ts). Kept apart so the installation
// can name the type without importing the lesson's logic.
import type { ParamValue } from "./device.ts";

// The hidden half of planted faults (lesson_marks.ts reads them for the walks).
export interface FaultMarks {
  deadWires: string[]; // wire keys of bus wires that carry neither telegrams nor bus power
  deadCables: string[]; // ids of 230 V cables that carry no mains
  deadBreakers: string[]; // ids of breakers whose output stays dead however they are switched
}

// A text for the learner or the teacher: a Polish template with {1}, {2} … and its values.
export interface LessonMessage {
  text: string;
  values: string[];
}

// Which device a check speaks of: one device by id (a lesson on a prepared board), or any
// device of a type (a lesson on an empty board, where the learner places the devices: the
// check holds when at least one device of the type satisfies it).
export type DeviceRef = { id: string } | { type: string };

export type RockerSide = "up" | "down";

// The checks one `allOf` may combine (an `allOf` holds no other `allOf`).
export type SimpleCheck =
  // At least `count` (default 1) devices of the type are on the board.
  | { kind: "deviceExists"; type: string; count?: number }
  // Every KNX bus device on the board (at least one besides the supply) is reached over bus
  // wires from a KNX power supply that has its 230 V.
  | { kind: "busWired" }
  // The device has an individual address on line `line` ("1.1"), or exactly `address`
  // ("1.1.10"). Without `device`: every device that carries an individual address (at least
  // one) is on `line`; `address` needs a device.
  | { kind: "address"; device?: DeviceRef; line?: string; address?: string }
  // The device's object `object` (its key, "command", "switch") carries the group address
  // `ga`, or any group address when `ga` is absent.
  | { kind: "groupAddress"; device: DeviceRef; object: string; ga?: string }
  // The device's parameter `param` equals `value` (compared as JSON).
  | { kind: "parameter"; device: DeviceRef; param: string; value: ParamValue }
  // The 230 V input of the device is cabled to an output of `from` (when given) and that
  // output's device is itself supplied; without `from`, the device's input is supplied now.
  | { kind: "mains"; device: DeviceRef; from?: DeviceRef }
  // In `run`: pressing the push-button's rocker (`rocker`, default 0) on `side` makes the
  // lamp light (`lit` true) or go dark within `withinMs`. The lamp must be in the other state
  // just before the press (the check first presses the other side to get it there).
  | { kind: "run"; button: DeviceRef; rocker?: number; side: RockerSide; lamp: DeviceRef; lit: boolean; withinMs: number };

export type LessonCheck =
  | SimpleCheck
  // Every one of the checks holds (one task that asks for two things, in order).
  | { kind: "allOf"; checks: SimpleCheck[] };

export type LessonCheckKind = LessonCheck["kind"];

export interface LessonTask {
  text: string; // what the learner is asked to do
  hint?: string; // shown on request
  check: LessonCheck;
}

export type PlantedFault =
  // Hidden: a bus wire that is drawn intact but carries neither telegrams nor bus power.
  // Fixed when the wire is deleted (drawing it again gives a wire without the fault).
  | { kind: "deadWire"; a: string; b: string }
  // Hidden: a 230 V cable that carries no mains (a loose core). Fixed when the cable is
  // deleted; a redrawn cable gets a new id and is sound.
  | { kind: "deadCable"; cable: string }
  // Hidden: the device gets no 230 V although its input is cabled (its feeding cable is marked
  // dead). Fixed when the input can get mains again (with every switch closed): the cable
  // deleted and drawn again, or another feed; or the device is gone.
  | { kind: "noMains"; device: string; cable: string }
  // State: a breaker left switched off (tripped). Fixed when it is switched on.
  | { kind: "breakerTripped"; device: string }
  // Hidden: a breaker wired wrong inside: it shows on but its output stays dead. Fixed when
  // the breaker is replaced (the planted one removed from the board).
  | { kind: "breakerMiswired"; device: string }
  // State: the device holds the individual address `ia` that another device holds as well.
  // Fixed when no other device holds the device's address (or the device is gone).
  | { kind: "duplicateAddress"; device: string; ia: string }
  // State: the coupler's filter table lacks the group address, so the coupler in "filter"
  // mode stops its telegrams. Fixed when the table holds it again (or the coupler is gone).
  | { kind: "missingFilter"; coupler: string; ga: string }
  // State: the parameter was set to a wrong value. Fixed when it equals `correct` again (or
  // the device is gone).
  | { kind: "wrongParameter"; device: string; param: string; value: ParamValue; correct: ParamValue };

export type PlantedFaultKind = PlantedFault["kind"];

export interface Lesson {
  title: string;
  intro: string;
  tasks: LessonTask[];
  faults: PlantedFault[]; // as the teacher planted them (counted by `remainingFaults`)
  // The hidden half of the planted faults, honoured by the bus graph and the 230 V walks.
  // Kept by `plantFault`/`removeFault`; the learner's repairs clear entries.
  marks: FaultMarks;
}

export interface TaskResult {
  done: boolean;
  detail?: LessonMessage; // why not (or what was seen), for the learner
}
