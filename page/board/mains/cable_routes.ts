// The route of each drawn cable, from the port pills and boxes measured on the board. One
// router serves one drawing pass, so the lanes along a board are counted once per pass.
import { CableRouter, type CableGeometry, type CableRoute, type Rect } from "../../model/cables.ts";
import type { Point, PortRef } from "../../model/installation.ts";
import { installation } from "../context.ts";
import { boxCorner, boxElement, findInBox, rectInBoard } from "../box_geometry.ts";

export function portElement(ref: PortRef): HTMLElement | null {
  const box = boxElement(ref.deviceId);
  return box ? (findInBox(box, `[data-port="${CSS.escape(ref.port)}"]`) as HTMLElement | null) : null;
}

// The centre of a port pill in board units; null when it is not drawn. Measured once per
// state of its box (box_geometry.ts).
export function portCentre(ref: PortRef): Point | null {
  const box = boxElement(ref.deviceId);
  const element = portElement(ref);
  const rect = box && element ? rectInBoard(box, element) : null;
  return rect ? { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 } : null;
}

// A device's drawn card (without terminals hanging below it) in board units.
export function boxRect(deviceId: string): Rect | null {
  const box = boxElement(deviceId);
  if (!box) return null;
  const rect = rectInBoard(box, box);
  if (rect) return rect;
  const corner = boxCorner(box);
  return { left: corner.x, top: corner.y, width: 0, height: 0 };
}

const measured: CableGeometry = { port: portCentre, box: boxRect };

export function cableRouter(): CableRouter {
  return new CableRouter(installation, measured);
}

export function cableRouteAt(index: number): CableRoute | null {
  return cableRouter().route(index);
}
