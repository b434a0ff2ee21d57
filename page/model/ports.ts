// The red 230 V ports of a device, as its catalogue entry lists them: id, role (in or out), the
// label on the pill and its tooltip, what an output carries, and the way a cable leaves it.
import { catalogueEntry, type PortDef, type PortRole } from "./catalogue.ts";
import type { Device } from "./device.ts";
import type { Point, PortRef } from "./installation.ts";

export type { PortDef, PortRole };

export function portsOf(type: string): readonly PortDef[] {
  return catalogueEntry(type)?.ports ?? [];
}

export function portDef(type: string, port: string): PortDef | undefined {
  return portsOf(type).find((def) => def.id === port);
}

export function portRole(type: string, port: string): PortRole | undefined {
  return portDef(type, port)?.role;
}

// Whether the type has the 230 V input `IN`.
export function hasMainsInput(type: string): boolean {
  return portRole(type, "IN") === "in";
}

// Whether the type has terminals that carry mains whatever else is cabled (a board's main
// terminals).
export function isMainsSourceType(type: string): boolean {
  return portsOf(type).some((def) => def.feeds === "source");
}

// Output n (1-based) of a 4-channel device, from its `OUTn` port id; null for any other port.
export function outputNumber(port: string): number | null {
  const match = /^OUT([1-4])$/.exec(port);
  return match ? Number(match[1]) : null;
}

export const sameRef = (x: PortRef, y: PortRef) => x.deviceId === y.deviceId && x.port === y.port;

const UP: Point = { x: 0, y: -1 };
const DOWN: Point = { x: 0, y: 1 };

// The direction a cable leaves a port (y downwards), mounted or not; a port the type does not
// have leads up.
export function portDirection(device: Device, port: string): Point {
  return portDef(device.type, port)?.direction === "down" ? DOWN : UP;
}

// The port position moved `length` units along its direction.
export function stub(at: Point, direction: Point, length: number): Point {
  return { x: at.x + direction.x * length, y: at.y + direction.y * length };
}
