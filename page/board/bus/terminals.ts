// Where the bus terminals sit, in board units, measured from the drawn boxes (once per state
// of a box: a moved box keeps its measurements, see box_geometry.ts).
import type { Point } from "../../model/installation.ts";
import { boxElement, findInBox, rectInBoard } from "../box_geometry.ts";
import type { TerminalSide } from "./bus_state.ts";

interface Terminal {
  box: HTMLElement;
  element: HTMLElement;
}

function terminalElement(deviceId: string, side: TerminalSide): Terminal | null {
  const box = boxElement(deviceId);
  if (!box) return null;
  const element = findInBox(box, side ? `[data-terminal="${side}"]` : "[data-terminal]") as HTMLElement | null;
  return element ? { box, element } : null;
}

function centreOf(terminal: Terminal): { centre: Point; top: number; bottom: number } | null {
  const rect = rectInBoard(terminal.box, terminal.element);
  if (!rect) return null;
  const centre = { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
  return { centre, top: rect.top, bottom: rect.top + rect.height };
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
  const element = terminalElement(deviceId, null)?.element;
  if (!element) return null;
  const rect = element.getBoundingClientRect();
  return { width: rect.width, height: rect.height };
}
