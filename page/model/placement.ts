// Where a new device lands on the board. Pure geometry: the board passes its own size.
import { isMainsType, typeInfo } from "./catalogue.ts";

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

export interface PlacedBox {
  x: number;
  y: number;
  width: number; // as drawn, scale included
  height: number; // as drawn, the terminal row below it included
}

// Room kept around every box: its terminal row hangs below the card, and wires leave it.
const CLEARANCE = 16;
const SCAN_STEP = 10;

function overlaps(a: PlacedBox, b: PlacedBox): boolean {
  return (
    a.x < b.x + b.width + CLEARANCE &&
    b.x < a.x + a.width + CLEARANCE &&
    a.y < b.y + b.height + CLEARANCE &&
    b.y < a.y + a.height + CLEARANCE
  );
}

// The first place, in reading order from (x0, y0), where a box of the given size covers no
// box on the board (cards and their terminal rows, as drawn). Boxes of every size then sit
// side by side instead of on a fixed pitch that lets a tall card hide the terminals of the
// row above. When no place is free across the board's width, the box goes below them all.
export function openSpot(
  board: BoardSize,
  occupied: readonly PlacedBox[],
  size: { width: number; height: number },
  start: { x: number; y: number } = { x: 22, y: 30 },
): { x: number; y: number } {
  const right = Math.max(start.x, board.width - size.width - 8);
  const lowest = occupied.reduce((bottom, box) => Math.max(bottom, box.y + box.height), start.y);
  for (let y = start.y; y <= lowest; y += SCAN_STEP) {
    for (let x = start.x; x <= right; x += SCAN_STEP) {
      const candidate = { x, y, width: size.width, height: size.height };
      const blocker = occupied.find((box) => overlaps(candidate, box));
      if (!blocker) return { x, y };
      // Skip past the box in the way rather than trying every step across it.
      x = Math.max(x, blocker.x + blocker.width + CLEARANCE - SCAN_STEP);
    }
  }
  return { x: start.x, y: lowest + CLEARANCE + 4 };
}
