// A telegram's flight over the drawn bus, as on a real line: it floods outwards from the
// sender along every wire at once, waits at each coupler for its filter decision ("?" then "✓"
// or "STOP"), and delivers to each device as its leg arrives. All flights share one frame loop
// on the simulation clock, so a frozen simulation holds every dot where it is.
import { busGraph, isValidCoupler, nodeKey, type BusGraph, type BusNode } from "../model/topology.ts";
import { couplerPasses } from "../model/couplers.ts";
import { deviceById, type Point } from "../model/installation.ts";
import type { Flood, FloodRequest } from "../devices/telegram_engine.ts";
import { clock, installation, view } from "./context.ts";
import { boxElement } from "./box_geometry.ts";
import { byId } from "./dom.ts";
import { terminalCentre } from "./bus/terminals.ts";
import { clearTelegrams, labelWidth, paintTelegrams, readLooksWhenIdle, type TelegramDot, type TelegramLabel } from "./telegram_canvas.ts";
import { wirePoints } from "./bus/wire_routes.ts";

const MS_PER_PIXEL = 3;
const LEG_MIN_MS = 240;
const LEG_MAX_MS = 1800;
const COUPLER_ASK_MS = 760;
const COUPLER_ANSWER_MS = 900;
const DOTS = [
  { size: 12, opacity: 1 },
  { size: 11, opacity: 0.86 },
  { size: 10, opacity: 0.72 },
  { size: 9, opacity: 0.58 },
  { size: 8, opacity: 0.44 },
];
const DOT_SPACING = 7;
const LABEL_RISE = 42;

interface Leg {
  points: Point[];
  lengths: number[]; // cumulative length at each point
  total: number;
  started: number;
  duration: number;
  status: boolean; // a status telegram's leg, drawn in its own colour
  text: string;
  labelWidth: number;
  onEnd: () => void;
}

interface Flight {
  request: FloodRequest;
  graph: BusGraph;
  reached: Set<string>;
  decided: Set<string>; // coupler sides that have decided
  pending: number; // legs and coupler decisions in flight
  legs: Set<Leg>;
  markers: Set<HTMLElement>;
}

const flights = new Set<Flight>();
let frameHandle: number | null = null;

// This frame's dots and labels, painted together once every leg has moved.
const frameDots: TelegramDot[] = [];
const frameLabels: TelegramLabel[] = [];
const OPACITIES = DOTS.map((dot) => dot.opacity);

function cumulative(points: readonly Point[]): number[] {
  const lengths = [0];
  for (let i = 1; i < points.length; ++i) {
    lengths.push(lengths[i - 1]! + Math.hypot(points[i]!.x - points[i - 1]!.x, points[i]!.y - points[i - 1]!.y));
  }
  return lengths;
}

function pointAt(leg: Leg, distance: number): Point {
  const d = Math.max(0, Math.min(leg.total, distance));
  let i = 1;
  while (i < leg.lengths.length - 1 && leg.lengths[i]! < d) ++i;
  const a = leg.points[i - 1]!;
  const b = leg.points[i] ?? a;
  const span = leg.lengths[i]! - leg.lengths[i - 1]! || 1;
  const t = (d - leg.lengths[i - 1]!) / span;
  return { x: a.x + (b.x - a.x) * t, y: a.y + (b.y - a.y) * t };
}

// A leg asked for: it starts now, and takes its path along the drawn wire in the next frame,
// where the paths of every leg that started since are read from the board together (one
// layout for a burst of telegrams, not one per telegram).
interface LegRequest {
  flight: Flight;
  route: () => Point[];
  started: number;
  onEnd: () => void;
}

const legRequests: LegRequest[] = [];

function startLeg(flight: Flight, route: () => Point[], onEnd: () => void): void {
  legRequests.push({ flight, route, started: clock().now(), onEnd });
  ensureFrames();
}

// The points along each drawn wire, kept per drawing of it (the path the wire layer wrote):
// a burst of telegrams flies along the same wires again and again, and working the points out
// measures both terminals. Filled while legs begin; the wire numbers by their ends are read
// once per frame that begins legs.
const wireCache = new Map<number, { drawn: string; first: string; points: Point[]; reversed: Point[] | null }>();
let drawnWires: { byEnds: Map<string, number>; paths: Map<number, string> } | null = null;

function readDrawnWires(): NonNullable<typeof drawnWires> {
  const byEnds = new Map<string, number>();
  installation.connections.forEach(([a, b], index) => {
    if (!byEnds.has(`${a}|${b}`)) byEnds.set(`${a}|${b}`, index);
    if (!byEnds.has(`${b}|${a}`)) byEnds.set(`${b}|${a}`, index);
  });
  const paths = new Map<number, string>();
  for (const hit of document.getElementById("busWireGroup")?.children ?? []) {
    const index = hit.getAttribute("data-wire");
    const d = hit.getAttribute("d");
    if (index !== null && d) paths.set(Number(index), d);
  }
  return { byEnds, paths };
}

function drawnWirePoints(a: string, b: string): Point[] {
  drawnWires ??= readDrawnWires();
  const index = drawnWires.byEnds.get(`${a}|${b}`);
  const drawn = index === undefined ? undefined : drawnWires.paths.get(index);
  if (index === undefined || drawn === undefined) return wirePoints(a, b);
  const first = installation.connections[index]![0];
  let known = wireCache.get(index);
  if (!known || known.drawn !== drawn || known.first !== first) {
    const points = wirePoints(first, installation.connections[index]![1]);
    if (wireCache.size > 4000) wireCache.clear();
    known = { drawn, first, points, reversed: null };
    wireCache.set(index, known);
  }
  if (first === a) return known.points;
  return (known.reversed ??= [...known.points].reverse());
}

// The points of every drawn wire, worked out ahead one wire per step (entering run, in idle
// time), so that the first burst of telegrams finds them ready. A wire drawn again since is
// simply worked out afresh when a leg needs it.
export function* wirePointWarming(): Generator<void, void, void> {
  const drawn = readDrawnWires();
  for (const [index, d] of drawn.paths) {
    const wire = installation.connections[index];
    if (!wire) continue;
    const known = wireCache.get(index);
    if (known && known.drawn === d && known.first === wire[0]) continue;
    if (wireCache.size > 4000) wireCache.clear();
    wireCache.set(index, { drawn: d, first: wire[0], points: wirePoints(wire[0], wire[1]), reversed: null });
    yield;
  }
}

// The legs asked for since the last frame get their paths, dots and labels. A leg without a
// drawn path ends at once, and what it reaches may ask for further legs.
function beginLegs(): void {
  drawnWires = null;
  for (let round = 0; legRequests.length > 0 && round < 100; ++round) {
    const requests = legRequests.splice(0);
    const routes = requests.map((request) => (flights.has(request.flight) ? request.route() : []));
    requests.forEach((request, i) => {
      if (!flights.has(request.flight)) return;
      const points = routes[i]!;
      if (points.length < 2) request.onEnd();
      else drawnLeg(request, points);
    });
  }
  drawnWires = null;
}

function drawnLeg({ flight, started, onEnd }: LegRequest, points: Point[]): void {
  const lengths = cumulative(points);
  const total = lengths[lengths.length - 1]!;
  const status = flight.request.isStatus === true;
  const leg: Leg = {
    points,
    lengths,
    total,
    started,
    duration: Math.min(LEG_MAX_MS, Math.max(LEG_MIN_MS, total * MS_PER_PIXEL)),
    status,
    text: flight.request.text,
    labelWidth: labelWidth(flight.request.text, status),
    onEnd,
  };
  flight.legs.add(leg);
}

function drawLeg(leg: Leg, progress: number): void {
  const head = leg.total * progress;
  DOTS.forEach(({ size }, rank) => {
    const at = pointAt(leg, head - rank * DOT_SPACING);
    frameDots.push({ x: at.x, y: at.y, radius: size / 2, rank, status: leg.status });
  });
  const at = pointAt(leg, head);
  const width = leg.labelWidth;
  const x = Math.max(4, Math.min(view.extent.width - width - 4, at.x - width / 2));
  const y = Math.max(4, at.y - LABEL_RISE - 10);
  frameLabels.push({ x, y, width, text: leg.text, status: leg.status });
}

function endLeg(flight: Flight, leg: Leg): void {
  flight.legs.delete(leg);
  leg.onEnd();
}

function ensureFrames(): void {
  if (frameHandle !== null) return;
  frameHandle = clock().requestFrame(frame);
}

readLooksWhenIdle();

function frame(): void {
  frameHandle = null;
  beginLegs();
  const now = clock().now();
  let drawn = 0;
  for (const flight of [...flights]) {
    for (const leg of [...flight.legs]) {
      const progress = Math.min(1, (now - leg.started) / leg.duration);
      if (progress >= 1) {
        endLeg(flight, leg);
      } else {
        drawLeg(leg, progress);
        drawn += 1;
      }
    }
  }
  paintTelegrams(frameDots, frameLabels, drawn, OPACITIES);
  frameDots.length = 0;
  frameLabels.length = 0;
  if (legRequests.length > 0 || [...flights].some((flight) => flight.legs.size > 0)) ensureFrames();
}

function settle(flight: Flight): void {
  flight.pending -= 1;
  if (flight.pending === 0) {
    flights.delete(flight);
    flight.request.done();
  }
}

function couplerMarker(couplerId: string): HTMLElement | null {
  const device = deviceById(installation, couplerId);
  const box = boxElement(couplerId);
  if (!device || !box) return null;
  const marker = document.createElement("div");
  marker.className = "couplerMarker asking";
  marker.textContent = "?";
  marker.style.left = `${device.x + box.offsetWidth / 2}px`;
  marker.style.top = `${device.y + box.offsetHeight * 0.47}px`;
  byId("overlayLayer").append(marker);
  return marker;
}

// Delivers at a node and sends the flood on from it.
function reach(flight: Flight, node: BusNode): void {
  flight.request.arrive(node.deviceId);
  for (const { node: next } of flight.graph.neighbours(node)) {
    const key = nodeKey(next);
    if (flight.reached.has(key) || !flight.graph.segmentOf(next)?.powered) continue;
    flight.reached.add(key);
    flight.pending += 1;
    startLeg(flight, () => drawnWirePoints(node.deviceId, next.deviceId), () => {
      reach(flight, next);
      settle(flight);
    });
  }
  if (node.side) crossCoupler(flight, node);
}

// A coupler side reached: the other side decides once whether this group address passes.
function crossCoupler(flight: Flight, node: BusNode): void {
  const other: BusNode = { deviceId: node.deviceId, side: node.side === "P" ? "S" : "P" };
  const otherKey = nodeKey(other);
  if (flight.reached.has(otherKey) || flight.decided.has(nodeKey(node))) return;
  if (!isValidCoupler(installation, node.deviceId, flight.graph) || !flight.graph.segmentOf(other)?.powered) return;
  flight.decided.add(nodeKey(node));
  flight.pending += 1;
  const marker = couplerMarker(node.deviceId);
  if (marker) flight.markers.add(marker);
  const coupler = deviceById(installation, node.deviceId)!;
  const passes = couplerPasses(coupler, node.side === "P" ? "PtoS" : "StoP", flight.request.ga);
  clock().setTimeout(() => {
    if (!flights.has(flight)) return;
    if (marker) {
      marker.classList.remove("asking");
      marker.classList.add(passes ? "pass" : "stop");
      marker.textContent = passes ? "✓" : "STOP";
    }
    clock().setTimeout(() => {
      marker?.remove();
      if (marker) flight.markers.delete(marker);
      if (!flights.has(flight)) return;
      if (passes && !flight.reached.has(otherKey)) {
        flight.reached.add(otherKey);
        flight.pending += 1;
        const across = () => {
          const from = terminalCentre(node.deviceId, node.side);
          const to = terminalCentre(other.deviceId, other.side);
          return from && to ? [from, to] : [];
        };
        startLeg(flight, across, () => {
          reach(flight, other);
          settle(flight);
        });
      }
      settle(flight);
    }, COUPLER_ANSWER_MS);
  }, COUPLER_ASK_MS);
}

export const boardFlood: Flood = {
  start(request) {
    const graph = busGraph(installation);
    const sender = deviceById(installation, request.senderId);
    const start: BusNode = { deviceId: request.senderId, side: sender?.type === "coupler" ? "S" : null };
    const hasWires = installation.connections.some(([a, b]) => a === request.senderId || b === request.senderId);
    if (!sender || !hasWires) {
      // Not on the drawn bus: everything arrives at once.
      for (const device of installation.devices) request.arrive(device.id);
      request.done();
      return;
    }
    const flight: Flight = { request, graph, reached: new Set([nodeKey(start)]), decided: new Set(), pending: 1, legs: new Set(), markers: new Set() };
    flights.add(flight);
    reach(flight, start);
    settle(flight);
  },
};

// A new board or project: every drawing goes at once (the engine writes the rows).
export function clearFlights(): void {
  for (const flight of flights) for (const marker of flight.markers) marker.remove();
  flights.clear();
  legRequests.length = 0;
  frameDots.length = 0;
  frameLabels.length = 0;
  clearTelegrams();
}


// True while a telegram flies over the drawn bus (the host link waits before playing the next).
export function flightsInProgress(): boolean {
  return flights.size > 0;
}
