// The distribution board's DIN rails: their geometry, the module widths (TE) of the apparatus
// that clip onto them, finding a free slot, the board under a point, mounting and unmounting,
// and placing every mounted apparatus again after a load or a size change.
import { catalogueEntry } from "./catalogue.ts";
import type { Device } from "./device.ts";
import { deviceById, wireKey, type Installation, type Point } from "./installation.ts";

// Board geometry in board units, relative to the board's top-left corner.
export const BOARD_WIDTH = 520;
export const RAIL_LEFT = 38; // x of slot 0
export const RAIL_INNER_WIDTH = 442; // shared by all module slots of one rail
export const RAIL_TOP = 150; // y of rail 0
export const RAIL_PITCH = 102;
// Below the last rail the board keeps room for the tallest module (116) and its terminals.
const BOARD_BOTTOM_MARGIN = 40;

const RAILS = { min: 1, max: 8, fallback: 2 };
const MODULES = { min: 6, max: 26, fallback: 18 };

// An apparatus whose board no longer exists is drawn as a plain module of this size.
export const ORPHAN_MODULE = { width: 88, height: 78 };
// A DIN apparatus is drawn this tall unless its catalogue entry says otherwise.
const MODULE_HEIGHT = 78;

// The apparatus that clip onto a rail are those whose catalogue entry gives a DIN size.
export function isDinMountable(type: string): boolean {
  return catalogueEntry(type)?.din !== undefined;
}

// Modules (TE) the apparatus occupies; a breaker takes one whatever its poles.
export function modulesOf(type: string): number {
  return catalogueEntry(type)?.din?.modules ?? 1;
}

function clampedInteger(value: unknown, range: { min: number; max: number; fallback: number }): number {
  const n = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN;
  if (!Number.isFinite(n)) return range.fallback;
  return Math.min(range.max, Math.max(range.min, Math.round(n)));
}

export function boardRails(board: Device): number {
  return clampedInteger(board.params.rails, RAILS);
}

export function boardModules(board: Device): number {
  return clampedInteger(board.params.modules, MODULES);
}

export function moduleUnit(board: Device): number {
  return RAIL_INNER_WIDTH / boardModules(board);
}

export function boardHeight(board: Device): number {
  return RAIL_TOP + boardRails(board) * RAIL_PITCH + BOARD_BOTTOM_MARGIN;
}

// The board a device is mounted on, when that board exists.
export function mountBoard(installation: Installation, device: Device): Device | undefined {
  if (!device.velBoardId) return undefined;
  const board = deviceById(installation, device.velBoardId);
  return board?.type === "distributionBoard" ? board : undefined;
}

export function isMounted(device: Device): boolean {
  return typeof device.velBoardId === "string" && device.velBoardId !== "";
}

// Width of an apparatus on the rails of `board` (88 when its board is gone).
export function moduleWidth(type: string, board: Device | undefined): number {
  if (!board) return ORPHAN_MODULE.width;
  return Math.max(24, modulesOf(type) * moduleUnit(board) - 2);
}

export function mountedSize(installation: Installation, device: Device): { width: number; height: number } {
  const board = mountBoard(installation, device);
  if (!board) return { ...ORPHAN_MODULE };
  const din = catalogueEntry(device.type)?.din;
  return { width: Math.max(moduleWidth(device.type, board), din?.minWidth ?? 0), height: din?.height ?? MODULE_HEIGHT };
}

function occupiedRanges(installation: Installation, board: Device, rail: number, ownId: string): Array<[number, number]> {
  const ranges: Array<[number, number]> = [];
  for (const other of installation.devices) {
    if (other.id === ownId || other.velBoardId !== board.id || other.velBoardRail !== rail) continue;
    const slot = Number(other.velBoardSlot);
    if (!Number.isFinite(slot)) continue;
    ranges.push([slot, slot + modulesOf(other.type)]);
  }
  return ranges;
}

export function slotFree(
  installation: Installation,
  board: Device,
  rail: number,
  slot: number,
  modules: number,
  ownId: string,
): boolean {
  if (slot < 0 || slot + modules > boardModules(board)) return false;
  return occupiedRanges(installation, board, rail, ownId).every(([from, to]) => slot + modules <= from || slot >= to);
}

// The free slot nearest to the wanted one on one rail: the wanted slot (clamped), then one to
// the right, one to the left, two to the right, ...; −1 when the rail has no room.
export function findSlot(
  installation: Installation,
  board: Device,
  rail: number,
  wanted: number,
  modules: number,
  ownId: string,
): number {
  const total = boardModules(board);
  const start = Math.min(Math.max(0, total - modules), Math.max(0, Math.round(Number.isFinite(wanted) ? wanted : 0)));
  if (slotFree(installation, board, rail, start, modules, ownId)) return start;
  for (let distance = 1; distance <= total - 1; ++distance) {
    if (slotFree(installation, board, rail, start + distance, modules, ownId)) return start + distance;
    if (slotFree(installation, board, rail, start - distance, modules, ownId)) return start - distance;
  }
  return -1;
}

export function clampRail(board: Device, rail: unknown): number {
  const n = Number(rail);
  return Math.min(boardRails(board) - 1, Math.max(0, Number.isFinite(n) ? Math.round(n) : 0));
}

// Recomputes the position of a mounted apparatus from its board, rail and slot.
export function layoutMountedDevice(installation: Installation, device: Device): void {
  const board = mountBoard(installation, device);
  if (!board || !isDinMountable(device.type)) return;
  const rail = clampRail(board, device.velBoardRail);
  const maxSlot = Math.max(0, boardModules(board) - modulesOf(device.type));
  const stored = Number(device.velBoardSlot);
  const slot = Math.min(maxSlot, Math.max(0, Number.isFinite(stored) ? Math.round(stored) : 0));
  device.x = board.x + RAIL_LEFT + slot * moduleUnit(board);
  device.y = board.y + RAIL_TOP + rail * RAIL_PITCH;
}

export function layoutAllMounted(installation: Installation): void {
  for (const device of installation.devices) {
    if (isMounted(device)) layoutMountedDevice(installation, device);
  }
}

// The rail and module slot under a point given relative to the board's top-left corner.
export function railSlotAt(board: Device, local: Point): { rail: number; slot: number } {
  const rail = Math.min(boardRails(board) - 1, Math.max(0, Math.floor((local.y - RAIL_TOP) / RAIL_PITCH)));
  const slot = Math.min(boardModules(board) - 1, Math.max(0, Math.floor((local.x - RAIL_LEFT) / moduleUnit(board))));
  return { rail, slot };
}

export interface BoardRect {
  board: Device;
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface BoardHit {
  board: Device;
  rail: number;
  slot: number;
}

// The first board (in page order) whose drawn box holds the point (board units), with the
// rail and slot under it. Only DIN apparatus ever look for a board.
export function boardHit(rects: readonly BoardRect[], point: Point, device: Device): BoardHit | null {
  if (!isDinMountable(device.type)) return null;
  for (const rect of rects) {
    if (rect.board.id === device.id) continue;
    const inside =
      point.x >= rect.left && point.x <= rect.left + rect.width && point.y >= rect.top && point.y <= rect.top + rect.height;
    if (!inside) continue;
    return { board: rect.board, ...railSlotAt(rect.board, { x: point.x - rect.board.x, y: point.y - rect.board.y }) };
  }
  return null;
}

export function mountDevice(device: Device, board: Device, rail: number, slot: number): void {
  device.velBoardId = board.id;
  device.velBoardRail = rail;
  device.velBoardSlot = slot;
}

export function unmountDevice(device: Device): void {
  delete device.velBoardId;
  delete device.velBoardRail;
  delete device.velBoardSlot;
}

// A device that was mounted, moved on a rail or unmounted starts over with automatic routes:
// its 230 V cables lose their points and its bus wires their stored routes.
export function dropRoutesAt(installation: Installation, deviceId: string): void {
  for (const cable of installation.powerCables) {
    if (cable.a.deviceId === deviceId || cable.b.deviceId === deviceId) cable.points = [];
  }
  for (const [a, b] of installation.connections) {
    if (a === deviceId || b === deviceId) delete installation.busRoutes[wireKey(a, b)];
  }
}

// Places every mounted apparatus again, in device list order, each from its stored slot on
// its (clamped) rail; one that finds no room is unmounted. Apparatus whose board is gone keep
// their mounting and position. Returns the unmounted devices.
export function placeMountedAgain(installation: Installation, onlyBoardId?: string): Device[] {
  const unmounted: Device[] = [];
  for (const device of installation.devices) {
    if (!isMounted(device) || (onlyBoardId !== undefined && device.velBoardId !== onlyBoardId)) continue;
    // Only DIN apparatus clip onto a rail; a mounting on anything else comes from a bad file.
    if (!isDinMountable(device.type)) {
      unmountDevice(device);
      continue;
    }
    const board = mountBoard(installation, device);
    if (!board) continue;
    const rail = clampRail(board, device.velBoardRail);
    const slot = findSlot(installation, board, rail, Number(device.velBoardSlot), modulesOf(device.type), device.id);
    if (slot < 0) {
      unmountDevice(device);
      unmounted.push(device);
      continue;
    }
    device.velBoardRail = rail;
    device.velBoardSlot = slot;
  }
  layoutAllMounted(installation);
  return unmounted;
}

// The check after a project is loaded. A project saved by another installation version drew
// its boards differently: cable points and the bus routes of mounted apparatus are dropped.
export function checkPlacementOnLoad(installation: Installation, otherVersion: boolean): Device[] {
  if (otherVersion) {
    for (const cable of installation.powerCables) cable.points = [];
    for (const device of installation.devices) {
      if (!isMounted(device)) continue;
      for (const [a, b] of installation.connections) {
        if (a === device.id || b === device.id) delete installation.busRoutes[wireKey(a, b)];
      }
    }
  }
  return placeMountedAgain(installation);
}

export const NO_ROOM_ON_RAIL = "Brak miejsca na tej szynie DIN";
export const REMOVED_FROM_BOARD = "Wyjęto aparat z rozdzielnicy";
