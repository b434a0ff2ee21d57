// Where a new device lands and what it is called. Pure: the board passes its own size and the
// translation of names, and shows the result.
import type { Device } from "./device.ts";
import type { Installation } from "./installation.ts";
import { isMainsType, typeInfo } from "../devices/catalogue.ts";
import { newDeviceRecord, ordinalName } from "../devices/device_record.ts";

export interface BoardSize {
  width: number;
  height: number;
}

const GRID_X = 215;
const GRID_Y = 180;

// The next free grid place for a KNX device added without a position.
export function freeSpot(board: BoardSize, deviceCount: number): { x: number; y: number } {
  const columns = Math.max(1, Math.floor((board.width - 40) / GRID_X));
  return {
    x: 22 + (deviceCount % columns) * GRID_X,
    y: 30 + Math.floor(deviceCount / columns) * GRID_Y,
  };
}

// The place of a 230 V device added without a position: four to a row.
export function mainsSpot(deviceCount: number): { x: number; y: number } {
  return { x: 30 + (deviceCount % 4) * 190, y: 40 + Math.floor(deviceCount / 4) * 145 };
}

// Keeps a new box on the board; when the board is too small the lower bound wins.
export function clampToBoard(
  type: string,
  x: number,
  y: number,
  board: BoardSize,
): { x: number; y: number } {
  const width = typeInfo(type).width || 150;
  if (isMainsType(type)) {
    return {
      x: Math.max(8, Math.min(x, Math.max(8, board.width - width - 8))),
      y: Math.max(8, Math.min(y, Math.max(8, board.height - 120))),
    };
  }
  return {
    x: Math.max(8, Math.min(x, board.width - width - 8)),
    y: Math.max(8, Math.min(y, board.height - 150)),
  };
}

export type PlacementResult = { device: Device } | { refusal: string };

export interface PlacementOptions {
  board: BoardSize;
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
