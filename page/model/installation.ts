// The installation the learner builds: devices, bus cables, group addresses, the 230 V cabling
// and the smaller tables that belong to them. One instance lives for the page's whole life;
// loading a project or starting a new board changes its contents, never the object itself.
import type { Device } from "./device.ts";
import type { Lesson } from "./lesson_types.ts";

// A bus cable between two devices, by their ids.
export type Connection = [string, string];

export interface GroupAddress {
  ga: string; // main/middle/sub
  name: string;
  dpt: string;
  o18?: number; // 1 on records taken from an ETS export
  p18?: string; // the export's project name
  m18?: string; // main group name
  i18?: string; // middle group name
}

export interface Point {
  x: number;
  y: number;
}

export interface PortRef {
  deviceId: string;
  port: string;
}

export interface PowerCable {
  id: string; // "pc" + running number
  a: PortRef;
  b: PortRef;
  points: Point[];
  cableType: string;
  cores: string; // the cores of the type, "L,N,PE"
}

export type Background =
  | { kind: "grid"; scale131?: number }
  | { kind: "preset"; id: string; scale131?: number }
  | { kind: "image"; data: string; width: number; height: number; scale131?: number };

export interface VisualLayout {
  technicalTransparency: number; // 0–100
  graphicalTransparency: number; // 0–100
}

export interface Installation {
  devices: Device[];
  connections: Connection[];
  groups: GroupAddress[];
  powerCables: PowerCable[];
  busRoutes: Record<string, Point[]>; // wire key → drawn route points
  couplerPorts: Record<string, unknown>; // wire key → coupler side used at each end
  junctionSlots: Record<string, unknown>; // wire key → junction slots used
  background: Background;
  visualLayout: VisualLayout;
  deviceCounter: number; // the number behind the last "d" id handed out
  cableCounter: number; // the number behind the last "pc" id handed out
  lesson?: Lesson; // a teacher's lesson carried by the project; absent in ordinary projects
}

// The group addresses of a fresh page.
export function startGroups(): GroupAddress[] {
  return [
    { ga: "1/0/1", name: "Światło sufitowe", dpt: "1.001" },
    { ga: "1/0/2", name: "Kinkiety", dpt: "1.001" },
    { ga: "0/0/1", name: "Centralne wyłączenie", dpt: "1.001" },
  ];
}

export function createInstallation(): Installation {
  return {
    devices: [],
    connections: [],
    groups: startGroups(),
    powerCables: [],
    busRoutes: {},
    couplerPorts: {},
    junctionSlots: {},
    background: { kind: "grid" },
    visualLayout: { technicalTransparency: 0, graphicalTransparency: 0 },
    deviceCounter: 0,
    cableCounter: 0,
  };
}

// The key of a bus wire: both device ids sorted as text and joined by "|".
export function wireKey(a: string, b: string): string {
  return a < b ? `${a}|${b}` : `${b}|${a}`;
}

export function deviceById(installation: Installation, id: string | null | undefined): Device | undefined {
  if (!id) return undefined;
  return installation.devices.find((device) => device.id === id);
}

// Empties the board and keeps the group addresses (a new board starts from the same list).
export function clearBoard(installation: Installation): void {
  installation.devices = [];
  installation.connections = [];
  installation.powerCables = [];
  installation.busRoutes = {};
  installation.couplerPorts = {};
  installation.junctionSlots = {};
  installation.background = { kind: "grid" };
  installation.deviceCounter = 0;
  installation.cableCounter = 0;
}

// Removes a device with every bus cable and 230 V cable that touches it, and the tables kept
// per wire. Apparatus mounted on a removed distribution board stay as free devices.
export function removeDevice(installation: Installation, id: string): Device | undefined {
  const device = deviceById(installation, id);
  if (!device) return undefined;
  installation.devices = installation.devices.filter((d) => d.id !== id);
  const dropped = installation.connections.filter(([a, b]) => a === id || b === id);
  installation.connections = installation.connections.filter(([a, b]) => a !== id && b !== id);
  for (const [a, b] of dropped) {
    const key = wireKey(a, b);
    delete installation.busRoutes[key];
    delete installation.couplerPorts[key];
    delete installation.junctionSlots[key];
  }
  installation.powerCables = installation.powerCables.filter(
    (cable) => cable.a.deviceId !== id && cable.b.deviceId !== id,
  );
  for (const other of installation.devices) {
    if (other.velBoardId === id) {
      delete other.velBoardId;
      delete other.velBoardRail;
      delete other.velBoardSlot;
    }
  }
  return device;
}
