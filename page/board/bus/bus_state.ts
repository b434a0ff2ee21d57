// The bus tools' transient state: the selected wire, a half-made connection, route mode and
// the route being drawn. Never saved; stage changes drop most of it.
import type { Point } from "../../model/installation.ts";

export type TerminalSide = "P" | "S" | null;

export interface TerminalRef {
  deviceId: string;
  side: TerminalSide; // which side of a coupler; null for every other device
}

export const busState = {
  selectedWire: -1,
  connectStart: null as TerminalRef | null,
  routeMode: false,
  drawnRoute: null as { start: TerminalRef; points: Point[] } | null,
  manual: false,
  optimisationText: "",
};

export function dropHalfMadeConnection(): void {
  busState.connectStart = null;
  busState.drawnRoute = null;
}
