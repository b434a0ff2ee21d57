// The 230 V tools' transient state: the type for new cables, a half-made connection, route
// mode and the route being drawn, the route point being dragged and the selected cable.
// Never saved; leaving the cabling stage drops most of it.
import { DEFAULT_CABLE_TYPE } from "../../model/cables.ts";
import type { Point, PortRef } from "../../model/installation.ts";

export const cableState = {
  cableType: DEFAULT_CABLE_TYPE as string,
  pendingStart: null as PortRef | null,
  routeMode: false,
  drawnRoute: null as { start: PortRef; points: Point[] } | null,
  draggingPoint: null as { cable: number; index: number } | null,
  selected: -1,
  // The path the wire inspector last pointed out (a cable id or a bus wire index).
  inspected: null as { kind: "cable"; id: string } | { kind: "bus"; index: number } | null,
};

export function dropConnecting(): void {
  cableState.pendingStart = null;
  cableState.drawnRoute = null;
}

export function dropCableWork(): void {
  dropConnecting();
  cableState.draggingPoint = null;
  cableState.selected = -1;
}
