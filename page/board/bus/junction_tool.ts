// Putting a bus junction into a wire: a junction dropped on a wire offers to cut the wire and
// join both ends in the junction; a junction clicked without moving in the bus stage counts as
// a click on its terminal.
import type { Device } from "../../model/device.ts";
import { deviceById, wireKey, type Connection, type Point } from "../../model/installation.ts";
import { JUNCTION_CAPACITY, upkeepJunctionSlots, wiresAtJunction } from "../../model/junction_slots.ts";
import { nearestSegment, splitKnots } from "../../model/wire_geometry.ts";
import { editor, installation, view } from "../context.ts";
import { decide } from "../dialog.ts";
import { edit } from "../edits.ts";
import { onDeviceDragEnd } from "../pointer_tools.ts";
import { requestRender } from "../render.ts";
import { toast } from "../toast.ts";
import { runTopologyCheck } from "../topology_warning.ts";
import { clickTerminal } from "./connecting.ts";
import { junctionPort } from "./terminals.ts";
import { wireRouteAt } from "./wire_routes.ts";

const HIT_PX = 28;

interface WireHit {
  wire: Connection;
  index: number;
  point: Point; // the junction port that touched the wire
  distance: number;
}

function findWireUnder(junction: Device): WireHit | null {
  const ports = [junctionPort(junction.id, { x: 0, y: -1e9 }), junctionPort(junction.id, { x: 0, y: 1e9 })].filter(
    (p): p is Point => p !== null,
  );
  const own = installation.connections.filter(([a, b]) => a === junction.id || b === junction.id);
  const neighbours = new Set(own.flat());
  let best: WireHit | null = null;
  installation.connections.forEach((wire, index) => {
    const [a, b] = wire;
    if (a === junction.id || b === junction.id || neighbours.has(a) || neighbours.has(b)) return;
    const route = wireRouteAt(index);
    if (!route) return;
    for (const port of ports) {
      const { distance } = nearestSegment(route.points, port);
      if (distance * view.zoom <= HIT_PX && (!best || distance < best.distance)) {
        best = { wire, index, point: port, distance };
      }
    }
  });
  return best;
}

function orientedFrom(start: string, end: string, points: Point[]): Point[] {
  // Stored routes run from the smaller id to the larger one.
  return start < end ? points : [...points].reverse();
}

async function offerSplit(junction: Device): Promise<void> {
  const hit = findWireUnder(junction);
  if (!hit) return;
  if (JUNCTION_CAPACITY - wiresAtJunction(installation, junction.id) < 2) {
    toast("Do rozcięcia przewodu potrzebne są 2 wolne miejsca w kostce.");
    return;
  }
  const yes = await decide({
    title: "Kostka przyłączeniowa",
    text: "Kostka znajduje się na przewodzie KNX. Czy rozciąć ten przewód i połączyć oba jego końce w kostce?",
    confirm: "Tak — roztnij i połącz",
    cancel: "Nie",
  });
  if (!yes) {
    requestRender();
    return;
  }
  const index = installation.connections.indexOf(hit.wire);
  if (index < 0 || !deviceById(installation, junction.id)) return;
  const [a, b] = hit.wire;
  const j = junction.id;
  if (installation.connections.some(([x, y]) => (x === j && (y === a || y === b)) || (y === j && (x === a || x === b)))) {
    toast("Kostka jest już połączona z jednym z końców tego przewodu.");
    return;
  }
  const route = wireRouteAt(index);
  if (!route) return;
  const split = splitKnots(route.knots, hit.point);

  // The junction's centre goes onto the wire.
  const box = document.querySelector<HTMLElement>(`.device[data-device-id="${CSS.escape(j)}"]`);
  const width = box?.offsetWidth ?? 62;
  const height = box?.offsetHeight ?? 50;
  junction.x = Math.max(5, split.cut.x - width / 2);
  junction.y = Math.max(5, split.cut.y - height / 2);

  const oldKey = wireKey(a, b);
  const sides = (installation.couplerPorts[oldKey] ?? {}) as Record<string, unknown>;
  const slots = (installation.junctionSlots[oldKey] ?? {}) as Record<string, string>;
  delete installation.busRoutes[oldKey];
  delete installation.couplerPorts[oldKey];
  delete installation.junctionSlots[oldKey];
  installation.connections.splice(index, 1, [a, j], [j, b]);
  const first = wireKey(a, j);
  const second = wireKey(j, b);
  installation.couplerPorts[first] = { [a]: sides[a] ?? null, [j]: null };
  installation.couplerPorts[second] = { [j]: null, [b]: sides[b] ?? null };
  // An end that is itself a junction keeps its slot.
  if (slots[a]) installation.junctionSlots[first] = { [a]: slots[a] };
  if (slots[b]) installation.junctionSlots[second] = { [b]: slots[b] };
  installation.busRoutes[first] = orientedFrom(a, j, split.first);
  installation.busRoutes[second] = orientedFrom(j, b, split.second);
  upkeepJunctionSlots(installation);
  edit("board");
  runTopologyCheck();
  toast("Przewód KNX został przecięty i połączony przez kostkę.");
}

export function installJunctionTool(): void {
  onDeviceDragEnd((device, moved, cancelled) => {
    if (device.type !== "junction" || cancelled) return;
    const step = editor.step;
    if (!moved) {
      if (step === "bus") clickTerminal({ deviceId: device.id, side: null });
      return;
    }
    if (step === "devices" || step === "bus") void offerSplit(device);
  });
}
