// The route of each drawn bus wire, from the measured terminals and the stored route points.
import { deviceById, wireKey, type Installation, type Point } from "../../model/installation.ts";
import { wireRoute, type WireRoute } from "../../model/wire_geometry.ts";
import { installation, view } from "../context.ts";
import type { TerminalSide } from "./bus_state.ts";
import { junctionPort, terminalCentre } from "./terminals.ts";

// The coupler side a wire uses at one of its ends: the recorded side, the secondary side when
// none is recorded; null for devices that are not couplers.
export function wireSide(inst: Installation, a: string, b: string, end: string): TerminalSide {
  if (deviceById(inst, end)?.type !== "coupler") return null;
  const entry = inst.couplerPorts[wireKey(a, b)] as Record<string, unknown> | undefined;
  const side = entry?.[end];
  return side === "P" ? "P" : "S";
}

function endPosition(a: string, b: string, end: string, other: string): Point | null {
  const device = deviceById(installation, end);
  if (!device) return null;
  if (device.type === "junction") {
    const otherDevice = deviceById(installation, other);
    const towards =
      otherDevice?.type === "junction" ? terminalCentre(other) : terminalCentre(other, wireSide(installation, a, b, other));
    return junctionPort(end, towards);
  }
  return terminalCentre(end, wireSide(installation, a, b, end));
}

// The geometry of wire number `index`; null when one of its terminals is not on the board.
export function wireRouteAt(index: number): WireRoute | null {
  const wire = installation.connections[index];
  if (!wire) return null;
  const [a, b] = wire;
  const p = endPosition(a, b, a, b);
  const q = endPosition(a, b, b, a);
  if (!p || !q) return null;
  return wireRoute({
    p,
    q,
    aJunction: deviceById(installation, a)?.type === "junction",
    bJunction: deviceById(installation, b)?.type === "junction",
    stored: installation.busRoutes[wireKey(a, b)],
    storedReversed: a > b,
    listIndex: index,
    boardHeight: view.extent.height,
  });
}

// The points sampled along the wire between two devices (the telegram animation flies here).
export function wirePoints(a: string, b: string): Point[] {
  const index = installation.connections.findIndex(([x, y]) => (x === a && y === b) || (x === b && y === a));
  if (index < 0) return [];
  const route = wireRouteAt(index);
  if (!route) return [];
  const [first] = installation.connections[index]!;
  return first === a ? route.points : [...route.points].reverse();
}
