// Where things sit on the device boxes, measured once per state of a box. Measurements are kept
// relative to the box's top-left corner, whose board position its style gives, so a box that
// is only moved (a drag) keeps them, and drawing the wires on a pointer move measures nothing
// but the boxes that changed. Whoever changes a box's content or size in place says so
// (`forgetMeasurements`; the render cycle does it for every box it writes).
import { view } from "./context.ts";
import { byId } from "./dom.ts";

export interface BoardRect {
  left: number;
  top: number;
  width: number;
  height: number;
}

interface Measured {
  zoom: number;
  epoch: number;
  found: Map<string, Element | null>;
  rects: Map<Element, BoardRect | null>; // relative to the box's corner, board units
}

// A box's layout size, kept apart from the other measurements: when those are forgotten the
// size stays known, as the last one laid out, until the browser reports a new one.
interface Size {
  width: number;
  height: number;
  epoch: number; // the measurement epoch it was taken in; older means it may be out of date
  fresh: boolean; // taken since the box last changed
}

// The box of each device on the board, kept by the render cycle that writes them.
const boxes = new Map<string, HTMLElement>();

export function boxElement(deviceId: string): HTMLElement | null {
  return boxes.get(deviceId) ?? null;
}

export function boardBoxes(): ReadonlyMap<string, HTMLElement> {
  return boxes;
}

export function setBoxElement(deviceId: string, box: HTMLElement | null): void {
  const before = boxes.get(deviceId);
  if (before === box) return;
  if (before) sizeWatch?.unobserve(before);
  if (box) {
    boxes.set(deviceId, box);
    watchSize(box);
  } else {
    boxes.delete(deviceId);
  }
}

// The browser tells each box's size once it has laid the box out (after layout, before the
// frame is painted): a render writes boxes without laying the page out in the middle of its
// work, and whatever depends on the sizes (the board's extent, the wires) follows in the same
// frame.
let sizeWatch: ResizeObserver | null = null;
const resizedListeners: Array<() => void> = [];

export function onBoxesResized(callback: () => void): void {
  resizedListeners.push(callback);
}

function watchSize(box: HTMLElement): void {
  if (typeof ResizeObserver === "undefined") return;
  sizeWatch ??= new ResizeObserver((entries) => {
    let changed = false;
    for (const { target } of entries) {
      const element = target as HTMLElement;
      if (!element.isConnected) continue;
      const width = element.offsetWidth;
      const height = element.offsetHeight;
      const before = sizes.get(element);
      sizes.set(element, { width, height, epoch, fresh: true });
      if (before?.width === width && before.height === height) continue;
      if (before) {
        measured.get(element)?.rects.clear(); // a box of a new size has its parts elsewhere
        changes.set(element, (changes.get(element) ?? 0) + 1);
      }
      changed = true;
    }
    if (changed) for (const listener of resizedListeners) listener();
  });
  sizeWatch.observe(box);
}

const measured = new WeakMap<HTMLElement, Measured>();
const sizes = new WeakMap<HTMLElement, Size>();
// Raised when every measurement may be off at once (the layout of the page changed).
let epoch = 0;
// Raised per box when its measurements were forgotten or its size changed.
const changes = new WeakMap<HTMLElement, number>();

// Equal stamps of a box: nothing measured in it can have moved in between (the zoom apart).
export function measurementStamp(box: HTMLElement): string {
  return `${epoch}.${changes.get(box) ?? 0}`;
}

export function forgetMeasurements(box: HTMLElement | null | undefined): void {
  if (!box) return;
  changes.set(box, (changes.get(box) ?? 0) + 1);
  measured.delete(box);
  const size = sizes.get(box);
  if (size) size.fresh = false;
}

// A box whose face was redrawn in place: the terminals around the face stay where they were
// unless the box changed its size, which the browser reports (see watchSize). Only what was
// found inside the old face is forgotten, so a burst of telegrams that redraws faces costs no
// layout to draw the flights that follow.
export function forgetFaceMeasurements(box: HTMLElement | null | undefined): void {
  const known = box ? measured.get(box) : undefined;
  if (!known) return;
  for (const [selector, element] of known.found) if (!element?.isConnected) known.found.delete(selector);
  for (const element of known.rects.keys()) if (!element.isConnected) known.rects.delete(element);
}

export function forgetAllMeasurements(): void {
  epoch += 1;
}

function entry(box: HTMLElement): Measured {
  let known = measured.get(box);
  if (!known || known.zoom !== view.zoom || known.epoch !== epoch) {
    known = { zoom: view.zoom, epoch, found: new Map(), rects: new Map() };
    measured.set(box, known);
  }
  return known;
}

// A box being dragged is carried by a compositor transform from the corner its style gives:
// moving it then needs neither layout nor paint. The transform is held by a still animation
// rather than by the style: the browser takes a transform it sees animated as moving anyway,
// so a new value goes straight to the compositor; a transform set in the style would send the
// whole board through painting and layer assignment again on every pointer move. The shift
// counts while the style's corner is still the one it was taken from (a render that wrote the
// box's style settles it).
interface Shift {
  x: number;
  y: number;
  left: string;
  top: string;
  animation: Animation | null;
  transform: string; // the style's transform, where the page cannot animate
}
const shifts = new WeakMap<HTMLElement, Shift>();

const SHIFT_HOLD_MS = 1e9; // far longer than any drag

// Shows the box with its corner at (x, y) board units, its style's corner left as it is.
export function shiftBox(box: HTMLElement, x: number, y: number, scale: number): void {
  const left = box.style.left;
  const top = box.style.top;
  const dx = x - (Number.parseFloat(left) || 0);
  const dy = y - (Number.parseFloat(top) || 0);
  const transform = `translate(${dx}px, ${dy}px)${scale === 1 ? "" : ` scale(${scale})`}`;
  const known = shifts.get(box);
  const keyframes = [{ transform }, { transform }];
  let animation = known?.animation ?? null;
  if (animation && animation.playState !== "idle" && animation.effect instanceof KeyframeEffect) {
    animation.effect.setKeyframes(keyframes);
  } else if (typeof box.animate === "function") {
    animation = box.animate(keyframes, { duration: SHIFT_HOLD_MS, fill: "forwards" });
  } else {
    animation = null;
    box.style.transform = transform;
  }
  shifts.set(box, { x: dx, y: dy, left, top, animation, transform: box.style.transform });
}

// The box stands at its style's corner again, with only its scale.
export function unshiftBox(box: HTMLElement, scale: number): void {
  const known = shifts.get(box);
  if (!known) return;
  shifts.delete(box);
  if (known.animation) drop(known.animation);
  else box.style.transform = scale === 1 ? "" : `scale(${scale})`;
}

// An animation the frozen simulation held is played again on resume: one without its effect
// shows nothing then.
function drop(animation: Animation): void {
  animation.effect = null;
  animation.cancel();
}

// The render wrote the box's style: the corner it gives is where the device stands, and a
// shift taken from the old corner would carry the box away from it.
export function settleShift(box: HTMLElement): void {
  const known = shifts.get(box);
  if (!known || holds(box, known)) return;
  shifts.delete(box);
  if (known.animation) drop(known.animation);
}

function holds(box: HTMLElement, shift: Shift): boolean {
  return box.style.left === shift.left && box.style.top === shift.top && (shift.animation !== null || box.style.transform === shift.transform);
}

// The box's corner in board units, as its style (and a drag's shift) places it.
export function boxCorner(box: HTMLElement): { x: number; y: number } {
  const x = Number.parseFloat(box.style.left) || 0;
  const y = Number.parseFloat(box.style.top) || 0;
  const shift = shifts.get(box);
  if (shift && holds(box, shift)) return { x: x + shift.x, y: y + shift.y };
  return { x, y };
}

// The first element in the box that matches; looked up once per state of the box.
export function findInBox(box: HTMLElement, selector: string): Element | null {
  const known = entry(box);
  let element = known.found.get(selector);
  if (element === undefined) {
    element = box.querySelector(selector);
    known.found.set(selector, element);
  }
  return element;
}

// An element of the box (or the box itself) in board units; null while it is not drawn.
export function rectInBoard(box: HTMLElement, element: Element): BoardRect | null {
  const known = entry(box);
  let relative = known.rects.get(element);
  const corner = boxCorner(box);
  if (relative === undefined) {
    const rect = element.getBoundingClientRect();
    if (rect.width === 0 && rect.height === 0) {
      relative = null;
    } else {
      const board = byId("board").getBoundingClientRect();
      const zoom = view.zoom;
      relative = {
        left: (rect.left - board.left) / zoom - corner.x,
        top: (rect.top - board.top) / zoom - corner.y,
        width: rect.width / zoom,
        height: rect.height / zoom,
      };
    }
    known.rects.set(element, relative);
  }
  if (!relative) return null;
  return { left: corner.x + relative.left, top: corner.y + relative.top, width: relative.width, height: relative.height };
}

// The box's size as last laid out, without laying the page out now (null before its first
// layout). A box changed since is reported again by the browser when its size moved.
export function knownBoxSize(box: HTMLElement): { width: number; height: number } | null {
  return sizes.get(box) ?? null;
}

// The box's unscaled layout size (offsetWidth and offsetHeight), as it is now.
export function boxSize(box: HTMLElement): { width: number; height: number } {
  let size = sizes.get(box);
  if (!size || !size.fresh || size.epoch !== epoch) {
    size = { width: box.offsetWidth, height: box.offsetHeight, epoch, fresh: true };
    sizes.set(box, size);
  }
  return size;
}

// A far card laid out for the first time (scrolled into view) takes its real size.
export function installBoxGeometry(): void {
  byId("deviceLayer").addEventListener(
    "contentvisibilityautostatechange",
    (event) => forgetMeasurements((event.target as Element).closest<HTMLElement>(".device")),
    true,
  );
  window.addEventListener("resize", () => forgetAllMeasurements());
  // Texts laid out again in a font that arrived late.
  document.fonts?.addEventListener?.("loadingdone", () => forgetAllMeasurements());
}
