// The lesson in the project document: the member `lesson` as `projectData` writes it and as the
// loader reads it. A lesson is checked strictly but on its own: a malformed one is dropped with
// its problem and the installation loads all the same.
//
// Every loader refuses two devices with one individual address, so a planted duplicate cannot
// stand in the file as it stands on the board: the planted device is written without an address
// and the lesson holds the address (`heldAddresses`), which is given back after the load.
import { normaliseIndividualAddress } from "./address_syntax.ts";
import type { Installation } from "./installation.ts";
import { checkLessonData, faultRemains, LESSON_TEXTS, lessonToData, type Lesson, type LessonMessage } from "./lesson.ts";
import { forgetGoneWires } from "./lesson_marks.ts";

export type { LessonMessage } from "./lesson.ts";

export interface ProjectLesson {
  lesson: Lesson | null;
  problems: LessonMessage[]; // why a lesson the file had was dropped
  held: Map<string, string>; // device id → the planted duplicate address
}

// The planted duplicates' checks use no 230 V state.
const NO_POWER = { outputOn: () => false, activeTarget: () => false };

export function savedLesson(installation: Installation, lesson: Lesson): { lesson: Record<string, unknown>; held: Map<string, string> } {
  const held = new Map<string, string>();
  for (const fault of lesson.faults) {
    if (fault.kind !== "duplicateAddress" || !faultRemains(installation, lesson, fault, NO_POWER)) continue;
    const device = installation.devices.find((d) => d.id === fault.device);
    if (device) held.set(device.id, device.ia);
  }
  const data = lessonToData(lesson);
  if (held.size > 0) data.heldAddresses = Object.fromEntries(held);
  return { lesson: data, held };
}

export function readProjectLesson(value: unknown): ProjectLesson {
  if (value === undefined) return { lesson: null, problems: [], held: new Map() };
  const { lesson, problems } = checkLessonData(value);
  const held = new Map<string, string>();
  const raw = (value as Record<string, unknown> | null)?.heldAddresses;
  if (lesson && raw !== undefined) {
    if (typeof raw !== "object" || raw === null || Array.isArray(raw)) {
      return { lesson: null, problems: [{ text: LESSON_TEXTS.marks, values: [] }], held };
    }
    for (const [id, ia] of Object.entries(raw)) {
      const address = normaliseIndividualAddress(ia);
      if (address === null) return { lesson: null, problems: [{ text: LESSON_TEXTS.marks, values: [] }], held };
      held.set(id, address);
    }
  }
  return { lesson, problems, held };
}

// Gives the planted duplicates their addresses back (only to devices the file left without
// one) and forgets marks of wires the file does not have.
export function restoreHeldAddresses(installation: Installation, held: ReadonlyMap<string, string>): void {
  for (const [id, ia] of held) {
    const device = installation.devices.find((d) => d.id === id);
    if (device && device.ia === "") device.ia = ia;
  }
  forgetGoneWires(installation);
}
