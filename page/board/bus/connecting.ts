// Making bus wires by clicking two terminals (in the bus stage), with or without a drawn
// route, and the refusals that keep one bus segment on one line.
import { busGraph } from "../../model/topology.ts";
import { boxElement } from "../box_geometry.ts";
import { deviceById, wireKey, type Connection } from "../../model/installation.ts";
import { JUNCTION_CAPACITY, upkeepJunctionSlots, wiresAtJunction } from "../../model/junction_slots.ts";
import { editor, installation } from "../context.ts";
import { edit } from "../edits.ts";
import { toast } from "../toast.ts";
import { runTopologyCheck } from "../topology_warning.ts";
import { busState, dropHalfMadeConnection, type TerminalRef } from "./bus_state.ts";
import { redrawWires } from "../wire_layer.ts";

export const JUNCTION_FULL = "Kostka ma już podłączone 8 przewodów KNX.";

function junctionFull(id: string): boolean {
  return deviceById(installation, id)?.type === "junction" && wiresAtJunction(installation, id) >= JUNCTION_CAPACITY;
}

// The line labels of the segment that the new wire would make, when they are two or more.
function mixedLines(start: TerminalRef, end: TerminalRef): string[] | null {
  const connections: Connection[] = [...installation.connections, [start.deviceId, end.deviceId]];
  const couplerPorts = {
    ...installation.couplerPorts,
    [wireKey(start.deviceId, end.deviceId)]: { [start.deviceId]: start.side, [end.deviceId]: end.side },
  };
  const graph = busGraph(installation, { connections, couplerPorts });
  const segment = graph.segmentOf({ deviceId: start.deviceId, side: start.side });
  return segment && segment.labels.length >= 2 ? segment.labels : null;
}

// A click on a bus terminal in the bus stage.
export function clickTerminal(terminal: TerminalRef): void {
  const start = busState.connectStart;
  if (!start) {
    if (junctionFull(terminal.deviceId)) {
      toast(JUNCTION_FULL);
      return;
    }
    busState.connectStart = terminal;
    busState.drawnRoute = busState.routeMode ? { start: terminal, points: [] } : null;
    markConnecting();
    redrawWires();
    return;
  }
  if (start.deviceId === terminal.deviceId) return;
  if (!deviceById(installation, start.deviceId)) {
    dropHalfMadeConnection();
    return;
  }
  const a = start.deviceId;
  const b = terminal.deviceId;
  if (installation.connections.some(([x, y]) => (x === a && y === b) || (x === b && y === a))) {
    toast("Te urządzenia są już połączone.");
    return;
  }
  if (junctionFull(a) || junctionFull(b)) {
    toast(JUNCTION_FULL);
    return;
  }
  const lines = mixedLines(start, terminal);
  if (lines) {
    toast(
      `Nie można połączyć tych zacisków: odcinek połączyłby linie ${lines.join(" i ")}. ` +
        "Użyj właściwego sprzęgła i adresacji KNX.",
    );
    return;
  }

  const key = wireKey(a, b);
  installation.connections.push([a, b]);
  installation.couplerPorts[key] = { [a]: start.side, [b]: terminal.side };
  upkeepJunctionSlots(installation);
  const drawn = busState.drawnRoute;
  if (drawn && drawn.points.length > 0) {
    // Stored routes run from the smaller id to the larger one.
    installation.busRoutes[key] = b < a ? [...drawn.points].reverse() : [...drawn.points];
  } else {
    delete installation.busRoutes[key];
  }
  dropHalfMadeConnection();
  busState.selectedWire = installation.connections.length - 1;
  editor.selected = null;
  edit("board");
  runTopologyCheck();
}

// The terminal marked as the start of the connection being made (kept, so that every render
// does not search the whole board for it).
let marked: Element | null = null;

function markConnecting(): void {
  marked?.classList.remove("connecting");
  marked = null;
  const start = busState.connectStart;
  if (!start) return;
  marked = boxElement(start.deviceId)?.querySelector(start.side ? `[data-terminal="${start.side}"]` : "[data-terminal]") ?? null;
  marked?.classList.add("connecting");
}

// After every render the half-made connection's terminal is marked again.
export function refreshConnectingMark(): void {
  markConnecting();
}
