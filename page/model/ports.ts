// The red 230 V ports of every device type: id, role (in or out), the label on the pill and its
// tooltip, and the way a cable leaves each port.
import type { Device } from "./device.ts";
import type { Point, PortRef } from "./installation.ts";

export type PortRole = "in" | "out";

export interface PortDef {
  id: string;
  role: PortRole;
  label: string; // shown on the pill
  title: string; // tooltip, translated when shown
}

const INPUT: PortDef = { id: "IN", role: "in", label: "IN", title: "Wejście 230 V" };
const PLAIN_INPUT: PortDef = { ...INPUT, label: "230V" };

function fourOutputs(title: (n: number) => string): PortDef[] {
  return [1, 2, 3, 4].map((n) => ({ id: `OUT${n}`, role: "out" as const, label: `Q${n}`, title: title(n) }));
}

const channelOutputs = fourOutputs((n) => `Wyjście kanału ${n}`);

const PORTS: Readonly<Record<string, readonly PortDef[]>> = {
  distributionBoard: [{ id: "MAIN", role: "out", label: "L+N+PE", title: "L + N + PE — wspólny kabel" }],
  mcb: [INPUT, { id: "OUT", role: "out", label: "OUT", title: "Wyjście 230 V" }],
  distributionBlock: [INPUT, ...channelOutputs],
  relay1: [PLAIN_INPUT, { id: "OUT", role: "out", label: "OUT", title: "Kabel do odbiornika" }],
  dimmer: [PLAIN_INPUT, { id: "OUT", role: "out", label: "OUT", title: "Kabel do odbiornika" }],
  blind: [PLAIN_INPUT, { id: "OUT", role: "out", label: "OUT", title: "Kabel do odbiornika" }],
  relay4: [INPUT, ...fourOutputs((n) => `Wyjście ${n}`)],
  blind4: [INPUT, ...channelOutputs],
  power: [PLAIN_INPUT],
  radiator: [PLAIN_INPUT],
  aircon: [PLAIN_INPUT],
  lamp230: [PLAIN_INPUT],
  fan230: [PLAIN_INPUT],
  blindMotor230: [PLAIN_INPUT],
};

export function portsOf(type: string): readonly PortDef[] {
  return PORTS[type] ?? [];
}

export function portDef(type: string, port: string): PortDef | undefined {
  return portsOf(type).find((def) => def.id === port);
}

export function portRole(type: string, port: string): PortRole | undefined {
  return portDef(type, port)?.role;
}

export const sameRef = (x: PortRef, y: PortRef) => x.deviceId === y.deviceId && x.port === y.port;

const UP: Point = { x: 0, y: -1 };
const DOWN: Point = { x: 0, y: 1 };

// The direction a cable leaves a port (y downwards). The board's main terminals and a
// breaker's input lead down, a breaker's output up; the single-channel actuators have both
// ports under the box; otherwise inputs lead up and outputs down, mounted or not.
export function portDirection(device: Device, port: string): Point {
  if (device.type === "distributionBoard") return DOWN;
  if (device.type === "mcb") return port === "OUT" ? UP : DOWN;
  if (device.type === "relay1" || device.type === "dimmer" || device.type === "blind") return DOWN;
  return portRole(device.type, port) === "out" ? DOWN : UP;
}

// The port position moved `length` units along its direction.
export function stub(at: Point, direction: Point, length: number): Point {
  return { x: at.x + direction.x * length, y: at.y + direction.y * length };
}
