// A new device record with the fields every type carries, its name, and its place in the
// installation (`placeDevice`); the board selects, raises, renders and announces it.
import { BLIND_STOPPED, type Device } from "../model/device.ts";
import { isMainsType, typeInfo } from "../model/catalogue.ts";
import type { Installation } from "../model/installation.ts";
import { clampToBoard, freeSpot, mainsSpot, openSpot, type BoardSize, type PlacedBox } from "../model/placement.ts";
import { syncObjects } from "./objects.ts";
import { defaults } from "./registry.ts";

export function newDeviceRecord(type: string, id: string, name: string, x: number, y: number): Device {
  const device: Device = {
    id,
    type,
    name,
    ia: "",
    x,
    y,
    program: false,
    params: defaults(type),
    objects: [],
    level: 0,
    position: 50,
    slatAngle: 0,
    // The 230 V equipment shows no blind caption of its own.
    moving: isMainsType(type) ? "" : BLIND_STOPPED,
    panelData: {},
  };
  syncObjects(device);
  return device;
}

// The name of a new device: the base name, with " n" when it is the n-th of its type (n ≥ 2),
// n counted from the devices present now. Deleted devices free their number, so two devices
// may end up with the same name.
export function ordinalName(devices: readonly Pick<Device, "type">[], type: string, baseName: string): string {
  const n = 1 + devices.filter((d) => d.type === type).length;
  return n >= 2 ? `${baseName} ${n}` : baseName;
}

// A new box before it is drawn: its catalogue width, and the height of a folded card of its
// group with the terminal row below it.
function newBoxSize(type: string): { width: number; height: number } {
  return { width: typeInfo(type).width || 150, height: isMainsType(type) ? 170 : 250 };
}

export type PlacementResult = { device: Device } | { refusal: string };

export interface PlacementOptions {
  board: BoardSize;
  // The boxes on the board as drawn: a device added without a position goes where it covers
  // none of them. Without them it takes the next place of the fixed grid.
  occupied?: readonly PlacedBox[];
  x?: number;
  y?: number;
  // The name of a 230 V device in the interface language (KNX devices keep the Polish name).
  translate: (text: string) => string;
}

// Creates the device record and appends it to the installation. The caller selects it, raises
// it, renders and announces it.
export function placeDevice(installation: Installation, type: string, options: PlacementOptions): PlacementResult {
  if (type === "ipInterface" && installation.devices.some((d) => d.type === "ipInterface")) {
    return { refusal: "Projekt może zawierać jeden interfejs IP" };
  }
  const mains = isMainsType(type);
  const count = installation.devices.length;
  let spot: { x: number; y: number };
  if (options.x !== undefined && options.y !== undefined) spot = { x: options.x, y: options.y };
  else if (type === "junction") spot = { x: 24, y: 24 };
  else if (options.occupied) spot = openSpot(options.board, options.occupied, newBoxSize(type), mains ? { x: 30, y: 40 } : undefined);
  else spot = mains ? mainsSpot(count) : freeSpot(options.board, count);
  // A dropped junction keeps its place under the pointer, only kept off the board's edge.
  const droppedJunction = type === "junction" && options.x !== undefined && options.y !== undefined;
  const { x, y } = droppedJunction
    ? { x: Math.max(5, spot.x), y: Math.max(5, spot.y) }
    : clampToBoard(type, spot.x, spot.y, options.board);

  const baseName = mains ? options.translate(typeInfo(type).name) : typeInfo(type).name;
  const name = ordinalName(installation.devices, type, baseName);
  const id = `d${installation.deviceCounter + 1}`;
  const device = newDeviceRecord(type, id, name, x, y);
  if (type === "mcb") {
    const n = 1 + installation.devices.filter((d) => d.type === "mcb").length;
    device.params.designation = `QF${n}`;
  }
  installation.deviceCounter += 1;
  installation.devices.push(device);
  return { device };
}
