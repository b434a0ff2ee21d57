// The 230 V tools' transient state: the type for new cables, a half-made connection, route
// mode and the route being drawn, the route point being dragged and the selected cable.
// Never saved; leaving the cabling stage drops most of it.
import { DEFAULT_CABLE_TYPE } from "../../model/cables.ts";
import type { Point, PortRef, PowerCable } from "../../model/installation.ts";
import { installation } from "../context.ts";

// The selected cable is kept by identity: removing a device removes its cables and shifts the
// others in the list, and the selection must stay on the same cable.
let selectedCable: PowerCable | null = null;

export const cableState = {
  cableType: DEFAULT_CABLE_TYPE as string,
  pendingStart: null as PortRef | null,
  routeMode: false,
  drawnRoute: null as { start: PortRef; points: Point[] } | null,
  draggingPoint: null as { cable: number; index: number } | null,
  // Index of the selected cable in the cable list, −1 for none.
  get selected(): number {
    return selectedCable ? installation.powerCables.indexOf(selectedCable) : -1;
  },
  set selected(index: number) {
    selectedCable = installation.powerCables[index] ?? null;
  },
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
