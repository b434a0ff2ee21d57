// Moving things on and off the distribution board: a free DIN apparatus released over a board
// clips onto the rail under the pointer; a mounted apparatus slides along the rails, hops to
// another board or is pulled off; a board carries its apparatus and the route points of the
// wires around it.
import type { Device } from "../../model/device.ts";
import {
  boardHeight,
  boardHit,
  boardModules,
  BOARD_WIDTH,
  dropRoutesAt,
  findSlot,
  isDinMountable,
  layoutAllMounted,
  layoutMountedDevice,
  modulesOf,
  moduleUnit,
  mountBoard,
  mountDevice,
  mountedSize,
  NO_ROOM_ON_RAIL,
  RAIL_LEFT,
  REMOVED_FROM_BOARD,
  unmountDevice,
  type BoardHit,
  type BoardRect,
} from "../../model/din_rails.ts";
import { wireKey, type Point } from "../../model/installation.ts";
import { allows } from "../../model/stage_rules.ts";
import { resizeBoard, toBoard } from "../board_view.ts";
import { boxElement } from "../box_geometry.ts";
import { editor, installation } from "../context.ts";
import { deviceScale } from "../device_box.ts";
import { edit } from "../edits.ts";
import { dragDevice, onHeadDrag, placeBox, type Tool } from "../pointer_tools.ts";
import { invalidateBox, requestRender } from "../render.ts";
import { toast } from "../toast.ts";
import { redrawWires } from "../wire_layer.ts";
import { drawnWidth } from "./box_sizes.ts";

const DRAGGED_ON_RAILS_Z = 60;
// A mounted apparatus starts sliding once the pointer has moved this far (screen pixels), so
// a click on it leaves it where it is.
const RAIL_DRAG_START_PX = 3;

// Puts a box where its device now is; a module also takes the width of its new board.
function placeModule(device: Device): void {
  placeBox(device);
  const box = boxElement(device.id);
  if (!box || !mountBoard(installation, device)) return;
  const { width, height } = mountedSize(installation, device);
  box.style.width = `${drawnWidth(installation, device)}px`;
  const module = box.querySelector<HTMLElement>(".dinModule");
  if (module) {
    module.style.width = `${width}px`;
    module.style.height = `${height}px`;
  }
  // Its size changed in place.
  invalidateBox(device.id);
}

function boardRects(): BoardRect[] {
  return installation.devices
    .filter((d) => d.type === "distributionBoard")
    .map((board) => {
      const scale = deviceScale(board);
      return { board, left: board.x, top: board.y, width: BOARD_WIDTH * scale, height: boardHeight(board) * scale };
    });
}

const pointerAt = (event: PointerEvent): Point => toBoard(event.clientX, event.clientY);

// Releasing a free apparatus over a board.
function mountOnRelease(device: Device, at: Point): boolean {
  const hit = boardHit(boardRects(), at, device);
  if (!hit) return false;
  const slot = findSlot(installation, hit.board, hit.rail, hit.slot, modulesOf(device.type), device.id);
  if (slot < 0) {
    toast(NO_ROOM_ON_RAIL);
    return false;
  }
  mountDevice(device, hit.board, hit.rail, slot);
  dropRoutesAt(installation, device.id);
  layoutMountedDevice(installation, device);
  return true;
}

function startFreeDrag(event: PointerEvent, device: Device, box: HTMLElement): Tool {
  return dragDevice(event, device, box, {
    end(e, moved, cancelled) {
      const mounted = !cancelled && mountOnRelease(device, pointerAt(e));
      // An apparatus whose board is gone becomes free once it is moved.
      if (!mounted && moved && device.velBoardId) unmountDevice(device);
      if (!moved && !mounted) return;
      resizeBoard();
      edit("move", undefined, mounted || editor.step === "layout" ? "render" : "drawn");
    },
  });
}

// The rail and slot a sliding module aims at: the rail under the pointer and the slot under
// the module's left edge, so it moves with the pointer however it was gripped.
function railTarget(device: Device, at: Point, grip: Point): BoardHit | null {
  const hit = boardHit(boardRects(), at, device);
  if (!hit) return null;
  const left = at.x - grip.x - hit.board.x - RAIL_LEFT;
  const slot = Math.min(boardModules(hit.board) - 1, Math.max(0, Math.round(left / moduleUnit(hit.board))));
  return { ...hit, slot };
}

function startRailDrag(event: PointerEvent, device: Device, box: HTMLElement): Tool {
  const before = {
    boardId: device.velBoardId!,
    rail: device.velBoardRail,
    slot: device.velBoardSlot,
    x: device.x,
    y: device.y,
  };
  const first = pointerAt(event);
  const grip = { x: first.x - device.x, y: first.y - device.y };
  const modules = modulesOf(device.type);
  let moved = false;
  editor.selected = device.id;
  box.classList.add("selected", "dragging");
  box.style.zIndex = String(DRAGGED_ON_RAILS_Z);
  invalidateBox(device.id);
  box.setPointerCapture(event.pointerId);

  const restore = () => {
    device.velBoardId = before.boardId;
    device.velBoardRail = before.rail;
    device.velBoardSlot = before.slot;
    device.x = before.x;
    device.y = before.y;
  };
  // Mounted at the first free slot from the target, or null when the target rail is full.
  const mountAt = (target: BoardHit): boolean => {
    const slot = findSlot(installation, target.board, target.rail, target.slot, modules, device.id);
    if (slot < 0) return false;
    mountDevice(device, target.board, target.rail, slot);
    layoutMountedDevice(installation, device);
    return true;
  };
  const followFreely = (at: Point) => {
    unmountDevice(device);
    device.x = Math.max(5, at.x - grip.x);
    device.y = Math.max(5, at.y - grip.y);
  };

  return {
    move(e) {
      if (!moved && Math.hypot(e.clientX - event.clientX, e.clientY - event.clientY) < RAIL_DRAG_START_PX) return;
      moved = true;
      const at = pointerAt(e);
      const target = railTarget(device, at, grip);
      // Over a full rail it stays where it was.
      if (target) mountAt(target);
      else followFreely(at);
      placeModule(device);
      redrawWires();
    },
    end(e, cancelled) {
      box.classList.remove("dragging");
      if (cancelled || !moved) {
        restore();
        requestRender();
        return;
      }
      const at = pointerAt(e);
      const target = railTarget(device, at, grip);
      if (target) {
        if (!mountAt(target)) {
          restore();
          toast(NO_ROOM_ON_RAIL);
        }
      } else {
        followFreely(at);
        toast(REMOVED_FROM_BOARD);
      }
      edit("move", () => {
        dropRoutesAt(installation, device.id);
        layoutAllMounted(installation);
      });
      resizeBoard();
    },
  };
}

interface MovingPoint {
  point: Point;
  x: number;
  y: number;
}

// Route points that travel with a board: every point of a wire that stays within the board's
// group, and of the others only the points near the board.
function travellingPoints(board: Device, box: HTMLElement, group: ReadonlySet<string>): MovingPoint[] {
  const margin = 52;
  const width = Math.max(BOARD_WIDTH, box.offsetWidth);
  const height = Math.max(240, box.offsetHeight);
  const near = (p: Point) =>
    p.x >= board.x - margin && p.x <= board.x + width + margin && p.y >= board.y - margin && p.y <= board.y + height + margin;
  const moving: MovingPoint[] = [];
  const take = (points: Point[] | undefined, inner: boolean) => {
    for (const point of points ?? []) if (inner || near(point)) moving.push({ point, x: point.x, y: point.y });
  };
  for (const cable of installation.powerCables) {
    const a = group.has(cable.a.deviceId);
    const b = group.has(cable.b.deviceId);
    if (a || b) take(cable.points, a && b);
  }
  for (const [a, b] of installation.connections) {
    if (group.has(a) || group.has(b)) take(installation.busRoutes[wireKey(a, b)], group.has(a) && group.has(b));
  }
  return moving;
}

function startBoardDrag(event: PointerEvent, board: Device, box: HTMLElement): Tool {
  const apparatus = installation.devices.filter((d) => d.velBoardId === board.id);
  const group = new Set([board.id, ...apparatus.map((d) => d.id)]);
  const points = travellingPoints(board, box, group);
  return dragDevice(event, board, box, {
    follow(shift) {
      for (const device of apparatus) {
        layoutMountedDevice(installation, device);
        placeModule(device);
      }
      for (const moving of points) {
        moving.point.x = moving.x + shift.x;
        moving.point.y = moving.y + shift.y;
      }
    },
    end(_event, moved) {
      if (!moved) return;
      resizeBoard();
      edit("move", undefined, editor.step === "layout" ? "render" : "drawn");
    },
  });
}

export function installRailDrags(): void {
  onHeadDrag((event, device, box) => {
    if (!allows(editor.step, "moveDevices")) return null;
    if (device.type === "distributionBoard") return startBoardDrag(event, device, box);
    if (!isDinMountable(device.type)) return null;
    if (mountBoard(installation, device)) return startRailDrag(event, device, box);
    return startFreeDrag(event, device, box);
  });
}
