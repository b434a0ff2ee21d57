// Drawing the bus: every wire as one thick green line (yellow when selected, red and dashed
// while some bus device lacks bus power), the handles of the selected wire's route points,
// the route being drawn, and in the address stage the function wires between linked objects.
import { isBusDevice } from "../../model/catalogue.ts";
import { roundedBus } from "../../model/wire_geometry.ts";
import type { Point } from "../../model/installation.ts";
import { editor, installation, view } from "../context.ts";
import { byId } from "../dom.ts";
import { fedDeviceIds } from "../live_now.ts";
import { busState } from "./bus_state.ts";
import { terminalCentre } from "./terminals.ts";
import { wireRouteAt } from "./wire_routes.ts";
import { carryWire, carrying, releaseCarried } from "../wire_layer.ts";

const SVG_NS = "http://www.w3.org/2000/svg";

function group(id: string): SVGGElement {
  const existing = document.getElementById(id);
  if (existing) return existing as unknown as SVGGElement;
  const created = document.createElementNS(SVG_NS, "g");
  created.id = id;
  byId("wireLayer").append(created);
  return created;
}

const fmt = (n: number) => Number(n.toFixed(2));

// True while a device with a bus terminal is not fed by a powered KNX supply. Worked out once
// per render; drags redraw the wires on every pointer move and reuse it.
let busFault = false;

export function updateBusFault(): void {
  const fed = fedDeviceIds();
  busFault = installation.devices.some((d) => isBusDevice(d.type) && !fed.has(d.id));
}

function functionWires(): string {
  const senders = new Map<string, Point[]>();
  const receivers = new Map<string, Point[]>();
  for (const device of installation.devices) {
    // Only a device with a linked object draws a function wire: the others are not measured.
    if (!device.objects.some((object) => object.gas.length > 0)) continue;
    const at = terminalCentre(device.id);
    if (!at) continue;
    for (const object of device.objects) {
      const table = object.direction === "send" ? senders : receivers;
      for (const ga of object.gas) {
        if (!table.has(ga)) table.set(ga, []);
        table.get(ga)!.push(at);
      }
    }
  }
  const curves: string[] = [];
  for (const [ga, from] of senders) {
    for (const s of from) {
      for (const r of receivers.get(ga) ?? []) {
        const mid = (s.x + r.x) / 2;
        curves.push(
          `<path class="functionWire" d="M${fmt(s.x)},${fmt(s.y - 25)} C${fmt(mid)},${fmt(s.y - 80)} ${fmt(mid)},${fmt(
            r.y - 80,
          )} ${fmt(r.x)},${fmt(r.y - 25)}"/>`,
        );
      }
    }
  }
  return curves.join("");
}

function routePreview(): string {
  const drawn = busState.drawnRoute;
  if (!drawn) return "";
  const start = terminalCentre(drawn.start.deviceId, drawn.start.side);
  if (!start) return "";
  const { path } = roundedBus([start, ...drawn.points]);
  return `<path class="routePreview" d="${path}"/>`;
}

function handles(): string {
  const wire = installation.connections[busState.selectedWire];
  if (!wire) return "";
  const [a, b] = wire;
  const key = a < b ? `${a}|${b}` : `${b}|${a}`;
  const points = installation.busRoutes[key] ?? [];
  // 7 screen pixels, at least 5 board units in the layout stage.
  const radius = editor.step === "layout" ? Math.max(5, 7 / view.zoom) : 7 / view.zoom;
  return points
    .map((p, i) => `<circle class="routeHandle" data-handle="${i}" cx="${fmt(p.x)}" cy="${fmt(p.y)}" r="${fmt(radius)}"/>`)
    .join("");
}

// Writes the group's markup only when it changed.
function write(id: string, html: string): void {
  const target = group(id);
  const last = written.get(id);
  if (last?.element === target && last.html === html) return;
  target.innerHTML = html;
  written.set(id, { element: target, html });
}
const written = new Map<string, { element: Element; html: string }>();

// The wires as pairs of paths (hit line, wire), one pair per drawn wire in list order. Only
// the pairs whose route or look changed are touched: a drag moves a few wires of many, and
// the others keep their elements and their paint.
function writeWires(pairs: ReadonlyArray<{ index: number; path: string; look: string }>): void {
  const target = group("busWireGroup");
  drawnPairs = pairs.map((pair) => pair.index);
  drawnState = drawingState();
  if (target.childElementCount !== pairs.length * 2) {
    target.innerHTML = pairs
      .map(({ index, path, look }) => `<path class="busWireHit" data-wire="${index}" d="${path}"/><path class="${look}" d="${path}"/>`)
      .join("");
    return;
  }
  pairs.forEach((pair, i) => writePair(target, i, pair));
}

function writePair(target: Element, position: number, { index, path, look }: { index: number; path: string; look: string }): void {
  const hit = target.children[2 * position]!;
  const wire = target.children[2 * position + 1]!;
  if (hit.getAttribute("data-wire") !== String(index)) hit.setAttribute("data-wire", String(index));
  if (hit.getAttribute("d") !== path) {
    hit.setAttribute("d", path);
    wire.setAttribute("d", path);
  }
  if (wire.getAttribute("class") !== look) wire.setAttribute("class", look);
}

// The wire numbers of the drawn pairs, in order, and what else every path and look depended
// on, as the last full drawing wrote them.
let drawnPairs: number[] = [];
let drawnState = "";

function drawingState(): string {
  return `${installation.connections.length}|${busState.selectedWire}|${busFault}|${view.extent.height}|${view.zoom}`;
}

function wireLook(index: number): string {
  const selected = index === busState.selectedWire ? " selected" : "";
  return `busWire${selected}${busFault ? " fault" : ""}`;
}

// Only devices moved since the last drawing (a drag): the wires with an end on one of them
// are all that can have changed, the others keep their paths. False when the drawing must be
// made whole (a wire appeared or vanished, the pairs no longer match).
function drawMovedWires(moved: ReadonlySet<string>): boolean {
  const target = group("busWireGroup");
  if (target.childElementCount !== drawnPairs.length * 2 || drawnState !== drawingState()) return false;
  const connections = installation.connections;
  for (let position = 0; position < drawnPairs.length; ++position) {
    const index = drawnPairs[position]!;
    const wire = connections[index];
    if (!wire) return false;
    if (!moved.has(wire[0]) && !moved.has(wire[1])) continue;
    const route = wireRouteAt(index);
    if (!route) return false;
    // A wire that follows a carried device is drawn over the drawing until the release.
    if (carrying()) carryWire(`bus${index}`, route.path, extent(route.knots), [target.children[2 * position]!, target.children[2 * position + 1]!]);
    else writePair(target, position, { index, path: route.path, look: wireLook(index) });
  }
  return true;
}

// The box around a wire's corner points (its rounded corners stay inside).
function extent(points: readonly Point[]): { left: number; top: number; right: number; bottom: number } {
  const xs = points.map((p) => p.x);
  const ys = points.map((p) => p.y);
  return { left: Math.min(...xs), top: Math.min(...ys), right: Math.max(...xs), bottom: Math.max(...ys) };
}

export function drawBusWires(moved?: ReadonlySet<string>): void {
  const layer = byId("wireLayer");
  const width = String(view.extent.width);
  const height = String(view.extent.height);
  if (layer.getAttribute("width") !== width) layer.setAttribute("width", width);
  if (layer.getAttribute("height") !== height) layer.setAttribute("height", height);
  if (!moved || !drawMovedWires(moved)) {
    releaseCarried();
    const pairs: Array<{ index: number; path: string; look: string }> = [];
    installation.connections.forEach((_wire, index) => {
      const route = wireRouteAt(index);
      if (!route) return;
      pairs.push({ index, path: route.path, look: wireLook(index) });
    });
    writeWires(pairs);
  }
  write("busHandleGroup", handles() + routePreview());
  write("functionWireGroup", editor.step === "address" ? functionWires() : "");
}
