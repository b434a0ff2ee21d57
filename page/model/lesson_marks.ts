// The hidden half of planted faults: marks that the bus graph and the 230 V walks honour while
// the board draws everything as intact. A mark lives on the installation's lesson, so it is
// saved, undone and copied with it; without a lesson (every ordinary project) nothing here
// changes any answer.
import { wireKey, type Installation } from "./installation.ts";
import type { FaultMarks } from "./lesson_types.ts";

export type { FaultMarks } from "./lesson_types.ts";

export function emptyMarks(): FaultMarks {
  return { deadWires: [], deadCables: [], deadBreakers: [] };
}

const marksOf = (installation: Installation): FaultMarks | undefined => installation.lesson?.marks;

export function hasDeadWires(installation: Installation): boolean {
  return (marksOf(installation)?.deadWires.length ?? 0) > 0;
}

// Whether a bus wire carries nothing. A mark whose wire is gone is forgotten the first time the
// bus is looked at after the wire went: deleting the wire and drawing it again is the repair,
// and the redrawn wire must come without the fault.
export function isDeadWire(installation: Installation, a: string, b: string): boolean {
  const marks = marksOf(installation);
  if (!marks || marks.deadWires.length === 0) return false;
  return marks.deadWires.includes(wireKey(a, b));
}

export function forgetGoneWires(installation: Installation): void {
  const marks = marksOf(installation);
  if (!marks || marks.deadWires.length === 0) return;
  const live = new Set(installation.connections.map(([a, b]) => wireKey(a, b)));
  const kept = marks.deadWires.filter((key) => live.has(key));
  if (kept.length !== marks.deadWires.length) marks.deadWires = kept;
}

// A cable id is never handed out twice, so a redrawn cable is never dead.
export function isDeadCable(installation: Installation, cableId: string): boolean {
  const marks = marksOf(installation);
  return marks !== undefined && marks.deadCables.length > 0 && marks.deadCables.includes(cableId);
}

export function isDeadBreaker(installation: Installation, deviceId: string): boolean {
  const marks = marksOf(installation);
  return marks !== undefined && marks.deadBreakers.length > 0 && marks.deadBreakers.includes(deviceId);
}

// A text that changes whenever a mark does, for memos of derived bus state.
export function marksFingerprint(installation: Installation): string {
  const marks = marksOf(installation);
  if (!marks) return "";
  return `${marks.deadWires.join(",")};${marks.deadCables.join(",")};${marks.deadBreakers.join(",")}`;
}
