// Dragging one route point of a bus wire or a 230 V cable: the point follows the pointer (at
// once when it was just pressed into the route, after 4 screen pixels when its handle was
// pressed) until release; a handle released without moving lets go of the wire instead.
import type { Point } from "../model/installation.ts";
import { resizeBoard, toBoard } from "./board_view.ts";
import { edit } from "./edits.ts";
import { redrawWires } from "./wire_layer.ts";

const HANDLE_START_PX = 4;

export interface RoutePointDrag {
  // The point being moved; undefined once it no longer exists.
  point(): Point | undefined;
  startAtOnce: boolean;
  // A drag the owner ended meanwhile (its cable was deleted) just stops following.
  stillWanted?(): boolean;
  released?(): void;
  clickedWithoutMoving(): void;
}

export function dragRoutePoint(startEvent: PointerEvent, drag: RoutePointDrag): void {
  const origin = { x: startEvent.clientX, y: startEvent.clientY };
  let moving = drag.startAtOnce;
  const wanted = () => drag.stillWanted?.() ?? true;
  const move = (event: PointerEvent) => {
    if (!wanted()) return;
    if (!moving && Math.hypot(event.clientX - origin.x, event.clientY - origin.y) <= HANDLE_START_PX) return;
    moving = true;
    const point = drag.point();
    if (!point) return;
    const at = toBoard(event.clientX, event.clientY);
    point.x = Math.max(0, at.x);
    point.y = Math.max(0, at.y);
    redrawWires();
  };
  const up = (event: PointerEvent) => {
    window.removeEventListener("pointermove", move);
    window.removeEventListener("pointerup", up);
    window.removeEventListener("pointercancel", up);
    const stillWanted = wanted();
    drag.released?.();
    if (!stillWanted) return;
    if (!moving) {
      drag.clickedWithoutMoving();
      return;
    }
    move(event);
    resizeBoard();
    redrawWires();
    edit("board", undefined, "drawn");
  };
  window.addEventListener("pointermove", move);
  window.addEventListener("pointerup", up);
  window.addEventListener("pointercancel", up);
}
