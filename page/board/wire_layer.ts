// The wire layer: one vector drawing under the device boxes that holds the bus wires, the
// 230 V cables and their route handles. The bus and 230 V modules register their drawing;
// drags call redrawWires() on every pointer move, so drawers must be cheap. A drag names the
// devices it moved since the last drawing: a drawer may then leave alone whatever does not
// touch them.
import { wireKey } from "../model/installation.ts";
import { installation, view } from "./context.ts";
import { byId } from "./dom.ts";
import { viewportMetrics } from "./board_view.ts";

type Drawer = (moved?: ReadonlySet<string>) => void;
const drawers: Drawer[] = [];

export function onDrawWires(drawer: Drawer): void {
  drawers.push(drawer);
}

export function redrawWires(moved?: ReadonlySet<string>): void {
  for (const draw of drawers) draw(moved);
  if (carried.size > 0) paintCarried();
  paintLitWires();
}

// While one device is carried over the board, the wires that follow it leave the vector
// drawing for a canvas laid over it: a changed path in the drawing sends the whole page
// through painting on every pointer move, a canvas is drawn again on its own. A drawer that
// sees `carrying()` hands such a wire to `carryWire` (its path and the elements that showed
// it, which are hidden meanwhile) instead of writing it; on release everything is put back
// and the drawing takes the wires again.
interface CarriedWire {
  path: Path2D;
  shown: readonly Element[];
  look: StrokeLook;
  bounds: Bounds;
}

// A part of the board, in board units.
export interface Bounds {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

interface StrokeLook {
  colour: string;
  width: number;
  cap: CanvasLineCap;
  join: CanvasLineJoin;
  dash: number[];
  alpha: number;
}

let carryingNow = false;
const carried = new Map<string, CarriedWire>();
let canvas: HTMLCanvasElement | null = null;
// The part of the board the canvas covers, and the pixels per board unit it was drawn at.
let covered: (Bounds & { density: number }) | null = null;

export function carrying(): boolean {
  return carryingNow;
}

export function startCarrying(): void {
  carryingNow = true;
}

// The drag is over: the hidden wires show again (their drawer writes them in the same task).
export function stopCarrying(): void {
  carryingNow = false;
  releaseCarried();
}

// Puts every carried wire back into the drawing, as it was when it was taken.
export function releaseCarried(): void {
  if (carried.size === 0) return;
  for (const wire of carried.values()) for (const element of wire.shown) element.removeAttribute("visibility");
  carried.clear();
  if (canvas) {
    canvas.getContext("2d")?.clearRect(0, 0, canvas.width, canvas.height);
    canvas.hidden = true;
  }
}

// The wire `key` now runs along `path` (board units) within `bounds`; `shown` are the elements
// that draw it in the vector drawing, the last of them the visible stroke whose look the
// canvas copies.
export function carryWire(key: string, path: string, bounds: Bounds, shown: readonly Element[]): void {
  const known = carried.get(key);
  if (known) {
    known.path = new Path2D(path);
    known.bounds = bounds;
    return;
  }
  const stroke = shown.at(-1);
  if (!stroke) return;
  const look = strokeLook(getComputedStyle(stroke));
  for (const element of shown) element.setAttribute("visibility", "hidden");
  carried.set(key, { path: new Path2D(path), shown, look, bounds });
}

function strokeLook(style: CSSStyleDeclaration): StrokeLook {
  const dash = style.strokeDasharray && style.strokeDasharray !== "none" ? style.strokeDasharray.split(/[\s,]+/).map((part) => Number.parseFloat(part) || 0) : [];
  return {
    colour: style.stroke,
    width: Number.parseFloat(style.strokeWidth) || 1,
    cap: (style.strokeLinecap as CanvasLineCap) || "butt",
    join: (style.strokeLinejoin as CanvasLineJoin) || "miter",
    dash,
    alpha: (Number.parseFloat(style.opacity) || 1) * (Number.parseFloat(style.strokeOpacity) || 1),
  };
}

// The canvas covers what the carried wires need of the visible part of the board, at the
// screen's pixel density, right over the vector drawing and under every box. Its bitmap goes
// to the compositor whole on every change, so it is kept small; it is placed again (a layout)
// only when the wires leave it, and then with room to spare.
function placeCanvas(): HTMLCanvasElement | null {
  const metrics = viewportMetrics();
  const zoom = view.zoom;
  const density = (window.devicePixelRatio || 1) * zoom;
  const margin = 12; // half the widest stroke, and some
  const visible: Bounds = {
    left: metrics.left / zoom,
    top: metrics.top / zoom,
    right: (metrics.left + Math.max(1, metrics.width)) / zoom,
    bottom: (metrics.top + Math.max(1, metrics.height)) / zoom,
  };
  const needed: Bounds = { left: Infinity, top: Infinity, right: -Infinity, bottom: -Infinity };
  for (const { bounds } of carried.values()) {
    needed.left = Math.min(needed.left, bounds.left - margin);
    needed.top = Math.min(needed.top, bounds.top - margin);
    needed.right = Math.max(needed.right, bounds.right + margin);
    needed.bottom = Math.max(needed.bottom, bounds.bottom + margin);
  }
  const want = intersect(needed, visible);
  if (!want) return null;
  if (!canvas || !canvas.isConnected) {
    canvas = document.createElement("canvas");
    canvas.id = "carriedWires";
    canvas.setAttribute("aria-hidden", "true");
    canvas.style.position = "absolute";
    canvas.style.pointerEvents = "none";
    byId("wireLayer").after(canvas);
    covered = null;
  }
  const inside = covered && covered.density === density && contains(covered, want);
  if (!inside) {
    const room = Math.min(visible.right - visible.left, visible.bottom - visible.top) / 4;
    const area = intersect({ left: want.left - room, top: want.top - room, right: want.right + room, bottom: want.bottom + room }, visible)!;
    covered = { ...area, density };
    const width = area.right - area.left;
    const height = area.bottom - area.top;
    Object.assign(canvas.style, { left: `${area.left}px`, top: `${area.top}px`, width: `${width}px`, height: `${height}px` });
    canvas.width = Math.ceil(width * density);
    canvas.height = Math.ceil(height * density);
  }
  canvas.hidden = false;
  return canvas;
}

function intersect(a: Bounds, b: Bounds): Bounds | null {
  const left = Math.max(a.left, b.left);
  const top = Math.max(a.top, b.top);
  const right = Math.min(a.right, b.right);
  const bottom = Math.min(a.bottom, b.bottom);
  return right > left && bottom > top ? { left, top, right, bottom } : null;
}

function contains(outer: Bounds, inner: Bounds): boolean {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right && outer.bottom >= inner.bottom;
}

function paintCarried(): void {
  const target = placeCanvas();
  if (!target) {
    // Every carried wire is out of sight.
    if (canvas) canvas.getContext("2d")?.clearRect(0, 0, canvas.width, canvas.height);
    return;
  }
  const context = target.getContext("2d");
  if (!context || !covered) return;
  const { density, left, top } = covered;
  context.setTransform(1, 0, 0, 1, 0, 0);
  context.clearRect(0, 0, target.width, target.height);
  context.setTransform(density, 0, 0, density, -left * density, -top * density);
  for (const { path, look } of carried.values()) {
    context.strokeStyle = look.colour;
    context.lineWidth = look.width;
    context.lineCap = look.cap;
    context.lineJoin = look.join;
    context.setLineDash(look.dash);
    context.globalAlpha = look.alpha;
    context.stroke(path);
  }
}

// The bus wires a telegram chosen in the monitor travelled (keys as `wireKey` gives them),
// drawn as a glow under those wires. The glow copies the drawn wires' paths, so it follows
// every redraw; with nothing lit it costs nothing.
let lit: ReadonlySet<string> = new Set();
let litHtml = "";

export function lightWires(keys: Iterable<string>): void {
  lit = new Set(keys);
  paintLitWires();
}

function paintLitWires(): void {
  if (lit.size === 0 && litHtml === "") return;
  const wires = document.getElementById("busWireGroup");
  let html = "";
  if (wires && lit.size > 0) {
    for (const hit of wires.querySelectorAll<SVGPathElement>(".busWireHit")) {
      const wire = installation.connections[Number(hit.dataset.wire)];
      if (wire && lit.has(wireKey(wire[0], wire[1]))) html += `<path class="litWire" data-wire="${hit.dataset.wire}" d="${hit.getAttribute("d") ?? ""}"/>`;
    }
  }
  let glow: Element | null = document.getElementById("litWireGroup");
  if (html === litHtml && (glow !== null || html === "")) return;
  if (!glow && wires) {
    glow = document.createElementNS("http://www.w3.org/2000/svg", "g");
    glow.id = "litWireGroup";
  }
  // Under the wires, so each keeps its own colour (green, red while the bus fails).
  if (glow && wires && glow.nextSibling !== wires) wires.before(glow);
  if (glow) glow.innerHTML = html;
  litHtml = html;
}
