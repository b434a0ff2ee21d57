// The route of each drawn cable, from the port pills and boxes measured on the board. One
// router serves one drawing pass, so the lanes along a board are counted once per pass.
import { CableRouter, type CableGeometry, type CableRoute, type Rect } from "../../model/cables.ts";
import type { Point, PortRef } from "../../model/installation.ts";
import { toBoard } from "../board_view.ts";
import { installation, view } from "../context.ts";
import { byId } from "../dom.ts";

function boxElement(deviceId: string): HTMLElement | null {
  return byId("deviceLayer").querySelector<HTMLElement>(`.device[data-device-id="${CSS.escape(deviceId)}"]`);
}

export function portElement(ref: PortRef): HTMLElement | null {
  return boxElement(ref.deviceId)?.querySelector<HTMLElement>(`[data-port="${CSS.escape(ref.port)}"]`) ?? null;
}

// The centre of a port pill in board units; null when it is not drawn.
export function portCentre(ref: PortRef): Point | null {
  const element = portElement(ref);
  if (!element) return null;
  const rect = element.getBoundingClientRect();
  if (rect.width === 0 && rect.height === 0) return null;
  return toBoard(rect.left + rect.width / 2, rect.top + rect.height / 2);
}

// A device's drawn card (without terminals hanging below it) in board units.
export function boxRect(deviceId: string): Rect | null {
  const box = boxElement(deviceId);
  if (!box) return null;
  const rect = box.getBoundingClientRect();
  const board = byId("board").getBoundingClientRect();
  return {
    left: (rect.left - board.left) / view.zoom,
    top: (rect.top - board.top) / view.zoom,
    width: rect.width / view.zoom,
    height: rect.height / view.zoom,
  };
}

const measured: CableGeometry = { port: portCentre, box: boxRect };

export function cableRouter(): CableRouter {
  return new CableRouter(installation, measured);
}

export function cableRouteAt(index: number): CableRoute | null {
  return cableRouter().route(index);
}
