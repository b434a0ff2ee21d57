// Where the bus terminals sit, in board units, measured from the drawn boxes.
import type { Point } from "../../model/installation.ts";
import { toBoard } from "../board_view.ts";
import { byId } from "../dom.ts";
import type { TerminalSide } from "./bus_state.ts";

function boxOf(deviceId: string): HTMLElement | null {
  return byId("deviceLayer").querySelector<HTMLElement>(`.device[data-device-id="${CSS.escape(deviceId)}"]`);
}

function terminalElement(deviceId: string, side: TerminalSide): HTMLElement | null {
  const box = boxOf(deviceId);
  if (!box) return null;
  if (side) return box.querySelector<HTMLElement>(`[data-terminal="${side}"]`);
  return box.querySelector<HTMLElement>("[data-terminal]");
}

function centreOf(element: HTMLElement): { centre: Point; top: number; bottom: number } | null {
  const rect = element.getBoundingClientRect();
  if (rect.width === 0 && rect.height === 0) return null;
  const centre = toBoard(rect.left + rect.width / 2, rect.top + rect.height / 2);
  return { centre, top: toBoard(rect.left, rect.top).y, bottom: toBoard(rect.left, rect.bottom).y };
}

// The centre of a device's bus terminal (a coupler's given side); null when it is not drawn.
export function terminalCentre(deviceId: string, side: TerminalSide = null): Point | null {
  const element = terminalElement(deviceId, side);
  return element ? (centreOf(element)?.centre ?? null) : null;
}

// A junction's wires end at the top edge of its terminal when the other end lies above the
// terminal's middle, else at its bottom edge.
export function junctionPort(deviceId: string, towards: Point | null): Point | null {
  const element = terminalElement(deviceId, null);
  const measured = element ? centreOf(element) : null;
  if (!measured) return null;
  const above = towards !== null && towards.y < measured.centre.y;
  return { x: measured.centre.x, y: above ? measured.top : measured.bottom };
}

// The drawn size of a terminal in screen pixels (automatic chaining skips invisible ones).
export function terminalScreenSize(deviceId: string): { width: number; height: number } | null {
  const element = terminalElement(deviceId, null);
  if (!element) return null;
  const rect = element.getBoundingClientRect();
  return { width: rect.width, height: rect.height };
}
