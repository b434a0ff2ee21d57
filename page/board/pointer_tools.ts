// Pointer work on the board: pressing and selecting devices, single and group drags, the
// rubber band and the resize grip. Each gesture is a small tool that lives from a press to its
// release (or cancel); at most one runs at a time.
import { deviceById } from "../model/installation.ts";
import { raise } from "../model/editor.ts";
import { REFUSED_IN_STAGE, allows } from "../model/stage_rules.ts";
import type { Device } from "../model/device.ts";
import { clock, editor, installation, view } from "./context.ts";
import { deviceScale } from "./device_box.ts";
import { boardBoxes, boxElement, shiftBox, unshiftBox } from "./box_geometry.ts";
import { byId, deviceBoxOf, isControl } from "./dom.ts";
import { edit } from "./edits.ts";
import { renderProps } from "./props_panel.ts";
import { boxMoved, drawingCount, invalidateBox, requestRender } from "./render.ts";
import { keepRoomFor, resizeBoard, toBoard } from "./board_view.ts";
import { syncScaleField } from "./scale_field.ts";
import { toast } from "./toast.ts";
import { redrawWires, startCarrying, stopCarrying } from "./wire_layer.ts";

export interface Tool {
  move(event: PointerEvent): void;
  end(event: PointerEvent, cancelled: boolean): void;
}

let active: Tool | null = null;
let ignoreClicksUntil = 0;

type BoardPressHook = (event: PointerEvent) => boolean;
const emptyBoardPressHooks: BoardPressHook[] = [];
type DragEndHook = (device: Device, moved: boolean, cancelled: boolean) => void;
const dragEndHooks: DragEndHook[] = [];
type HeadDragProvider = (event: PointerEvent, device: Device, box: HTMLElement) => Tool | null;
const headDragProviders: HeadDragProvider[] = [];
const deviceChosenHooks: Array<(device: Device) => void> = [];
type GripDragProvider = (event: PointerEvent, device: Device, box: HTMLElement) => Tool | null;
const gripDragProviders: GripDragProvider[] = [];

// A press on the empty board goes to these first (placing a route point, deselecting a wire);
// a hook that returns true takes the press.
export function onEmptyBoardPress(hook: BoardPressHook): void {
  emptyBoardPressHooks.push(hook);
}
// After a single device drag (a junction dropped on a wire is split into it).
export function onDeviceDragEnd(hook: DragEndHook): void {
  dragEndHooks.push(hook);
}
// A press on a device makes it what the learner chose last: tools with a selection of their
// own (a bus wire, a 230 V cable) drop it, so the Delete key never removes something else.
export function onDeviceChosen(hook: (device: Device) => void): void {
  deviceChosenHooks.push(hook);
}
// Devices that move their own way (apparatus on DIN rails, a distribution board carrying its
// apparatus) get the head press first; a provider that returns a tool takes the drag.
export function onHeadDrag(provider: HeadDragProvider): void {
  headDragProviders.push(provider);
}
// Devices whose resize grip sizes them their own way (a text label's width and height) get the
// grip press first; a provider that returns a tool takes the drag instead of the scaling.
export function onGripDrag(provider: GripDragProvider): void {
  gripDragProviders.push(provider);
}

// Selection and multi-selection marks, updated in place (a press must not rebuild the box
// that is being pressed).
// The marks each box was last given, by box element: a press in a running installation (a
// row of push-buttons) then touches no box whose marks stay, and reads nothing from the page.
const givenMarks = new WeakMap<HTMLElement, string>();

// What the marks were last brought in line with: the selection, the raised order and the
// drawing of the boxes.
let markedFor = "";

function refreshMarks(): void {
  let highest = 0;
  for (const z of editor.zOrder.values()) highest = Math.max(highest, z);
  const state = `${editor.selected}|${editor.multiSelection.join(",")}|${editor.zOrder.size}:${highest}|${drawingCount()}|${boardBoxes().size}`;
  if (state === markedFor) return;
  markedFor = state;
  const members = new Set(editor.multiSelection);
  for (const [id, box] of boardBoxes()) {
    const selected = id === editor.selected;
    const multi = members.has(id) && !selected;
    const z = editor.zOrder.get(id);
    // With the classes and index they left: a render that rewrote them is seen.
    const wanted = `${+selected}${+multi}${z ?? ""}`;
    if (givenMarks.get(box) === `${wanted}|${box.className}|${box.style.zIndex}`) continue;
    const fixed = box.dataset.type === "distributionBoard" || box.dataset.mounted !== undefined;
    const zIndex = z !== undefined && !fixed ? String(z) : box.style.zIndex;
    if (box.classList.contains("selected") !== selected || box.classList.contains("multiSelected") !== multi || box.style.zIndex !== zIndex) {
      box.classList.toggle("selected", selected);
      box.classList.toggle("multiSelected", multi);
      box.style.zIndex = zIndex;
      // The box no longer matches the markup it was built from.
      invalidateBox(id);
    }
    givenMarks.set(box, `${wanted}|${box.className}|${box.style.zIndex}`);
  }
  syncScaleField();
}

// Puts a box where its device now is, without a render.
export function placeBox(device: Device): void {
  const box = boxElement(device.id);
  if (box) {
    box.style.left = `${device.x}px`;
    box.style.top = `${device.y}px`;
    // Moved in place: the next render must not take the old markup for the current box (an
    // undo puts the device back where the markup says it was).
    boxMoved(device.id);
  }
}

// What every drag that carries a device over the board shares (the single drag, a free DIN
// apparatus, a distribution board with its apparatus): the pointer is captured and the box
// marked while it lasts; it starts once the pointer has moved a board unit (and `thresholdPx`
// screen pixels); each move puts the device at its start plus the pointer's way in board
// units, never above or left of the floor, lets `follow` move what goes with it, and redraws
// the wires. `end` gets whether it moved and where the device started.
export interface DeviceDrag {
  thresholdPx?: number;
  follow?(shift: { x: number; y: number }): void;
  end(event: PointerEvent, moved: boolean, cancelled: boolean, start: { x: number; y: number }): void;
}

export function dragDevice(event: PointerEvent, device: Device, box: HTMLElement, drag: DeviceDrag): Tool {
  const start = { x: device.x, y: device.y, px: event.clientX, py: event.clientY };
  const floor = editor.step === "layout" ? 4 : 5;
  const threshold = drag.thresholdPx ?? 0;
  let moved = false;
  box.setPointerCapture(event.pointerId);
  box.classList.add("dragging");
  // The box alone travels by a compositor transform while it is dragged; its corner is
  // written once, on release. Only its own wires are drawn again on a move (or every wire,
  // when something follows it).
  const movedIds: ReadonlySet<string> = new Set([device.id]);
  // Its own wires are drawn on a canvas over the wire drawing meanwhile (see wire_layer.ts).
  if (!drag.follow) startCarrying();
  return {
    move(e) {
      const dx = (e.clientX - start.px) / view.zoom;
      const dy = (e.clientY - start.py) / view.zoom;
      if (!moved && Math.abs(dx) < 1 && Math.abs(dy) < 1) return;
      if (!moved && Math.hypot(e.clientX - start.px, e.clientY - start.py) <= threshold) return;
      moved = true;
      const began = performance.now();
      device.x = Math.max(floor, start.x + dx);
      device.y = Math.max(floor, start.y + dy);
      const carried = boxElement(device.id);
      if (carried) {
        // The render that followed the press brought the box in line with its markup, which
        // knows nothing of the drag.
        if (!carried.classList.contains("dragging")) carried.classList.add("dragging");
        shiftBox(carried, device.x, device.y, deviceScale(device));
        keepRoomFor(device, carried);
      }
      drag.follow?.({ x: device.x - start.x, y: device.y - start.y });
      redrawWires(drag.follow ? undefined : movedIds);
      performance.measure("knx-drag-move", { start: began, end: performance.now() });
    },
    end(e, cancelled) {
      box.classList.remove("dragging");
      const carried = boxElement(device.id);
      carried?.classList.remove("dragging");
      if (carried) unshiftBox(carried, deviceScale(device));
      if (moved) placeBox(device);
      if (!drag.follow) {
        stopCarrying();
        // The wires go back into the drawing where the device now stands.
        if (moved) redrawWires(movedIds);
      }
      drag.end(e, moved, cancelled, start);
    },
  };
}

// Presses that belong to the box's own controls, its terminal, popover or grip.
function isOwnControl(target: Element): boolean {
  return isControl(target) || target.closest(".busTerminal, [data-terminal], .paramsPopover, .resizeGrip") !== null;
}

function startSingleDrag(event: PointerEvent, device: Device, box: HTMLElement): Tool {
  return dragDevice(event, device, box, {
    // A junction starts moving only after 4 screen pixels, so a click on it stays a click.
    thresholdPx: device.type === "junction" && editor.step !== "layout" ? 4 : 0,
    end(_event, moved, cancelled, start) {
      for (const hook of dragEndHooks) hook(device, moved, cancelled);
      if (!moved) return;
      // A junction whose drag the system cancelled goes back where it was.
      if (cancelled && device.type === "junction") {
        device.x = start.x;
        device.y = start.y;
        placeBox(device);
        redrawWires();
        return;
      }
      ignoreClicksUntil = clock().now() + 250;
      resizeBoard();
      // The box and its wires already stand where they belong; the layout stage draws anew.
      edit("move", undefined, editor.step === "layout" ? "render" : "drawn");
    },
  });
}

function startGroupDrag(event: PointerEvent, memberIds: readonly string[], box: HTMLElement): Tool {
  const members = memberIds.map((id) => deviceById(installation, id)).filter((d): d is Device => !!d);
  const starts = members.map((d) => ({ device: d, x: d.x, y: d.y }));
  const memberSet = new Set(members.map((d) => d.id));
  // Route points of wires with both ends in the group move with it.
  const routes = installation.connections
    .filter(([a, b]) => memberSet.has(a) && memberSet.has(b))
    .map(([a, b]) => installation.busRoutes[a < b ? `${a}|${b}` : `${b}|${a}`])
    .filter((points) => points && points.length > 0)
    .map((points) => ({ points: points!, starts: points!.map((p) => ({ ...p })) }));
  const minX = Math.min(...starts.map((s) => s.x));
  const minY = Math.min(...starts.map((s) => s.y));
  const origin = { px: event.clientX, py: event.clientY };
  let moved = false;
  box.setPointerCapture(event.pointerId);
  return {
    move(e) {
      const dx = Math.max((e.clientX - origin.px) / view.zoom, 5 - minX);
      const dy = Math.max((e.clientY - origin.py) / view.zoom, 5 - minY);
      if (!moved && Math.abs(dx) <= 1 && Math.abs(dy) <= 1) return;
      moved = true;
      for (const s of starts) {
        s.device.x = s.x + dx;
        s.device.y = s.y + dy;
        placeBox(s.device);
      }
      for (const route of routes) {
        route.points.forEach((point, i) => {
          point.x = route.starts[i]!.x + dx;
          point.y = route.starts[i]!.y + dy;
        });
      }
      redrawWires();
    },
    end() {
      if (!moved) return;
      ignoreClicksUntil = clock().now() + 250;
      resizeBoard();
      edit("move");
    },
  };
}

// Shift + press on the empty board: the set grows by every box the band crosses.
function startRubberBand(event: PointerEvent): Tool {
  const board = byId("board");
  const start = toBoard(event.clientX, event.clientY);
  const initial = [...editor.multiSelection];
  const band = document.createElement("div");
  band.className = "rubberBand";
  byId("overlayLayer").append(band);
  board.setPointerCapture(event.pointerId);
  const sizes = new Map<string, { w: number; h: number }>();
  for (const box of byId("deviceLayer").querySelectorAll<HTMLElement>(".device[data-device-id]")) {
    sizes.set(box.dataset.deviceId!, { w: box.offsetWidth, h: box.offsetHeight });
  }
  return {
    move(e) {
      const now = toBoard(e.clientX, e.clientY);
      const left = Math.min(start.x, now.x);
      const top = Math.min(start.y, now.y);
      const right = Math.max(start.x, now.x);
      const bottom = Math.max(start.y, now.y);
      Object.assign(band.style, {
        left: `${left}px`,
        top: `${top}px`,
        width: `${right - left}px`,
        height: `${bottom - top}px`,
      });
      const members = [...initial];
      for (const device of installation.devices) {
        const size = sizes.get(device.id);
        if (!size) continue;
        const scale = deviceScale(device);
        const x2 = device.x + size.w * scale;
        const y2 = device.y + size.h * scale;
        const crosses = device.x < right && x2 > left && device.y < bottom && y2 > top;
        if (crosses && !members.includes(device.id)) members.push(device.id);
      }
      editor.multiSelection = members;
      editor.selected = members.at(-1) ?? null;
      refreshMarks();
    },
    end() {
      band.remove();
      ignoreClicksUntil = clock().now() + 150;
      renderProps();
      edit("selection", undefined, "drawn");
    },
  };
}

function startResize(event: PointerEvent, device: Device, box: HTMLElement): Tool {
  const startScale = deviceScale(device);
  const w = box.offsetWidth;
  const h = box.offsetHeight;
  const origin = { px: event.clientX, py: event.clientY };
  const grip = box.querySelector<HTMLElement>(".resizeGrip");
  box.setPointerCapture(event.pointerId);
  return {
    move(e) {
      const dx = e.clientX - origin.px;
      const dy = e.clientY - origin.py;
      const scale = Math.min(3, Math.max(0.15, startScale + (dx * w + dy * h) / (view.zoom * (w * w + h * h))));
      device.scale = scale;
      box.style.transform = scale === 1 ? "" : `scale(${scale})`;
      box.style.setProperty("--device-scale", String(scale));
      // Scaled in place: its terminals sit elsewhere now.
      invalidateBox(device.id);
      if (grip) grip.style.transform = `scale(${1 / scale})`;
      syncScaleField();
      resizeBoard();
      redrawWires();
    },
    end() {
      ignoreClicksUntil = clock().now() + 150;
      edit("scale");
    },
  };
}

function onPointerDown(event: PointerEvent): void {
  if (event.button !== 0 || active) return;
  const target = event.target as Element;
  const box = deviceBoxOf(target);
  const step = editor.step;

  if (!box) {
    if (target.closest("#boardViewport") && !isControl(target)) {
      if (emptyBoardPressHooks.some((hook) => hook(event))) return;
      if (event.shiftKey && allows(step, "multiSelect")) {
        active = startRubberBand(event);
        return;
      }
      editor.selected = null;
      refreshMarks();
    }
    return;
  }

  const device = deviceById(installation, box.dataset.deviceId);
  if (!device) return;
  for (const hook of deviceChosenHooks) hook(device);
  const onHead = target.closest(".deviceHead") !== null && !isControl(target);
  // A junction is gripped by its whole body, and moves only where the bus is laid out.
  const junction = device.type === "junction";
  const wholeBodyGrip = junction && (step === "devices" || step === "bus" || step === "layout");
  if (junction && !wholeBodyGrip && allows(step, "moveDevices")) {
    if (allows(step, "pressSelects")) {
      editor.selected = device.id;
      raise(editor, device.id);
    }
    refreshMarks();
    return;
  }

  if (target.closest(".resizeGrip")) {
    if (allows(step, "resizeDevices")) {
      editor.selected = device.id;
      refreshMarks();
      let tool: Tool | null = null;
      for (const provider of gripDragProviders) tool ??= provider(event, device, box);
      active = tool ?? startResize(event, device, box);
    }
    return;
  }

  if ((event.ctrlKey || event.metaKey || event.shiftKey) && allows(step, "multiSelect") && !isOwnControl(target)) {
    const members = editor.multiSelection;
    const member = members.includes(device.id);
    if (event.ctrlKey || event.metaKey) {
      editor.multiSelection = member ? members.filter((id) => id !== device.id) : [...members, device.id];
    } else if (!member) {
      editor.multiSelection = [...members, device.id];
    }
    const now = editor.multiSelection;
    editor.selected = now.includes(device.id) ? device.id : (now.at(-1) ?? null);
    refreshMarks();
    renderProps();
    if (now.length > 1 && (onHead || wholeBodyGrip) && allows(step, "moveDevices")) {
      active = startGroupDrag(event, now, box);
    }
    return;
  }

  if (allows(step, "pressSelects")) {
    editor.selected = device.id;
    raise(editor, device.id);
  }
  if (onHead || wholeBodyGrip) {
    if (!allows(step, "moveDevices")) {
      if (onHead) toast(REFUSED_IN_STAGE);
      refreshMarks();
      return;
    }
    if (editor.multiSelection.length > 1 && editor.multiSelection.includes(device.id)) {
      editor.selected = device.id;
      refreshMarks();
      active = startGroupDrag(event, editor.multiSelection, box);
      return;
    }
    editor.multiSelection = [];
    refreshMarks();
    for (const provider of headDragProviders) {
      const tool = provider(event, device, box);
      if (tool) {
        active = tool;
        return;
      }
    }
    // In the layout stage apparatus on the rails keep their own rail drag.
    if (step === "layout" && device.velBoardId) return;
    active = startSingleDrag(event, device, box);
    return;
  }
  if (!isOwnControl(target)) editor.multiSelection = [];
  refreshMarks();
}

function onClick(event: MouseEvent): void {
  if (clock().now() < ignoreClicksUntil) return;
  const target = event.target as Element;
  if (!target.closest("#boardViewport")) return;
  const box = deviceBoxOf(target);
  if (box) {
    if (isOwnControl(target) || event.ctrlKey || event.metaKey || event.shiftKey) return;
    editor.selected = box.dataset.deviceId ?? null;
    requestRender();
    return;
  }
  if (isControl(target) || event.ctrlKey || event.metaKey || event.shiftKey) return;
  editor.multiSelection = [];
  editor.selected = null;
  requestRender();
}

function finish(event: PointerEvent, cancelled: boolean): void {
  if (!active) return;
  const tool = active;
  active = null;
  tool.end(event, cancelled);
}

export function installPointerTools(): void {
  const viewport = byId("boardViewport");
  viewport.addEventListener("pointerdown", onPointerDown);
  viewport.addEventListener("pointermove", (event) => active?.move(event));
  viewport.addEventListener("pointerup", (event) => finish(event, false));
  viewport.addEventListener("pointercancel", (event) => finish(event, true));
  viewport.addEventListener("click", onClick);
  // A frozen simulation holds every drag where it is.
  clock().onPauseChange((paused) => {
    if (!paused || !active) return;
    active = null;
    // The held device's wires go back into the drawing, where it now stands.
    stopCarrying();
    redrawWires();
  });
}
