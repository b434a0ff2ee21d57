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
