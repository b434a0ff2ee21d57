// The geometry of a bus wire: the corner points (knots) it runs through between two terminals,
// the rounded path drawn through them and the points sampled along it, on which the telegram
// animation travels. Pure: the board measures the terminals and passes them in.
import type { Point } from "./installation.ts";

export const LEAD = 34; // a wire leaves a terminal straight down for this far
export const LANE_SPACING = 9; // automatic routes of later wires run lower, one lane each
export const CORNER_RADIUS = 24;
const CURVE_SAMPLES = 12;

export interface WireEnds {
  p: Point; // terminal position of the first end (a)
  q: Point; // terminal position of the second end (b)
  aJunction: boolean;
  bJunction: boolean;
}

export interface WireRouteInput extends WireEnds {
  // The stored route as it is kept: from the end with the smaller id to the larger one.
  stored?: readonly Point[];
  // True when a's id is the larger one, so the stored points run from b to a.
  storedReversed: boolean;
  listIndex: number; // the wire's position in the wire list (its lane)
  boardHeight: number; // unscaled
}

export interface WireRoute {
  knots: Point[];
  path: string; // SVG path data
  points: Point[]; // sampled along the drawn path
  p: Point;
  q: Point;
}

const isBelow = (point: Point, of: Point) => Math.abs(point.x - of.x) <= 0.5 && point.y > of.y;

// The corner points of a wire.
export function wireKnots(input: WireRouteInput): Point[] {
  const { p, q, aJunction, bJunction } = input;
  const stored = input.stored && input.stored.length > 0 ? [...input.stored] : null;
  if (stored && input.storedReversed) stored.reverse();

  if (!stored && (aJunction || bJunction)) {
    // A junction end: the lane runs just below the other end, halfway between two junctions.
    const lane = aJunction && bJunction ? (p.y + q.y) / 2 : aJunction ? q.y + LEAD : p.y + LEAD;
    return [p, { x: p.x, y: lane }, { x: q.x, y: lane }, q];
  }

  let knots: Point[];
  if (stored) {
    knots = [p, ...stored.map((point) => ({ x: point.x, y: point.y })), q];
  } else {
    const lane = Math.min(input.boardHeight - 22, Math.max(p.y, q.y) + LEAD + LANE_SPACING * input.listIndex);
    knots = [p, { x: p.x, y: lane }, { x: q.x, y: lane }, q];
  }
  // Leads: a wire leaves an ordinary terminal straight down before it turns.
  if (!aJunction && !isBelow(knots[1]!, p)) knots.splice(1, 0, { x: p.x, y: p.y + LEAD });
  if (!bJunction && !isBelow(knots[knots.length - 2]!, q)) knots.splice(knots.length - 1, 0, { x: q.x, y: q.y + LEAD });
  return knots;
}

const distance = (a: Point, b: Point) => Math.hypot(b.x - a.x, b.y - a.y);

function towards(from: Point, to: Point, length: number): Point {
  const d = distance(from, to);
  return d === 0 ? { ...from } : { x: from.x + ((to.x - from.x) * length) / d, y: from.y + ((to.y - from.y) * length) / d };
}

const fmt = (value: number) => Number(value.toFixed(2)).toString();

// A polyline through the knots with every inner corner rounded by a quadratic curve.
export function roundedBus(knots: readonly Point[], radius = CORNER_RADIUS): { path: string; points: Point[] } {
  if (knots.length === 0) return { path: "", points: [] };
  const first = knots[0]!;
  const parts = [`M${fmt(first.x)},${fmt(first.y)}`];
  const points: Point[] = [{ ...first }];
  for (let i = 1; i < knots.length - 1; ++i) {
    const a = knots[i - 1]!;
    const b = knots[i]!;
    const c = knots[i + 1]!;
    const ab = distance(a, b);
    const bc = distance(b, c);
    if (ab < 0.001 || bc < 0.001) continue;
    const r = Math.min(radius, ab / 3, bc / 3);
    const start = towards(b, a, r);
    const end = towards(b, c, r);
    parts.push(`L${fmt(start.x)},${fmt(start.y)}`, `Q${fmt(b.x)},${fmt(b.y)} ${fmt(end.x)},${fmt(end.y)}`);
    points.push(start);
    for (let k = 1; k <= CURVE_SAMPLES; ++k) {
      const t = k / CURVE_SAMPLES;
      const u = 1 - t;
      points.push({
        x: u * u * start.x + 2 * u * t * b.x + t * t * end.x,
        y: u * u * start.y + 2 * u * t * b.y + t * t * end.y,
      });
    }
  }
  const last = knots[knots.length - 1]!;
  if (knots.length > 1) {
    parts.push(`L${fmt(last.x)},${fmt(last.y)}`);
    points.push({ ...last });
  }
  return { path: parts.join(" "), points };
}

export function wireRoute(input: WireRouteInput): WireRoute {
  const knots = wireKnots(input);
  const { path, points } = roundedBus(knots);
  return { knots, path, points, p: input.p, q: input.q };
}

export function polylineLength(points: readonly Point[]): number {
  let length = 0;
  for (let i = 1; i < points.length; ++i) length += distance(points[i - 1]!, points[i]!);
  return length;
}

export function distanceToSegment(point: Point, a: Point, b: Point): number {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const lengthSquared = dx * dx + dy * dy;
  const t = lengthSquared === 0 ? 0 : Math.max(0, Math.min(1, ((point.x - a.x) * dx + (point.y - a.y) * dy) / lengthSquared));
  return Math.hypot(point.x - (a.x + t * dx), point.y - (a.y + t * dy));
}

// The closest point of segment ab to `point`.
export function nearestOnSegment(point: Point, a: Point, b: Point): Point {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const lengthSquared = dx * dx + dy * dy;
  const t = lengthSquared === 0 ? 0 : Math.max(0, Math.min(1, ((point.x - a.x) * dx + (point.y - a.y) * dy) / lengthSquared));
  return { x: a.x + t * dx, y: a.y + t * dy };
}

// The segment (index of its first point) of a polyline nearest to `point`; the first on ties.
export function nearestSegment(points: readonly Point[], point: Point): { index: number; distance: number } {
  let best = { index: 0, distance: Number.POSITIVE_INFINITY };
  for (let i = 0; i + 1 < points.length; ++i) {
    const d = distanceToSegment(point, points[i]!, points[i + 1]!);
    if (d < best.distance) best = { index: i, distance: d };
  }
  return best;
}

// Inserts `point` into the knots on their nearest segment and gives the stored route that
// results: the knots without their two end points, oriented from the smaller id to the larger.
export function insertRoutePoint(knots: readonly Point[], point: Point, reversed: boolean): { route: Point[]; index: number } {
  const { index } = nearestSegment(knots, point);
  const withPoint = [...knots.slice(0, index + 1), { ...point }, ...knots.slice(index + 1)];
  const inner = withPoint.slice(1, -1).map((p) => ({ x: p.x, y: p.y }));
  // The new point's place in the stored route (which runs the other way when reversed).
  const innerIndex = index; // position within the inner knots, a to b
  return reversed
    ? { route: inner.reverse(), index: inner.length - 1 - innerIndex }
    : { route: inner, index: innerIndex };
}

// Cutting a wire's corner points where a junction is put into it: the first half keeps the
// knots up to the nearest segment, the second the knots after it, both ending at the cut. The
// results are the inner knots of each half (first: from the wire's start to the cut; second:
// from the cut to the wire's end); a half left without inner knots gets one point halfway
// between its terminal and the junction.
export function splitKnots(knots: readonly Point[], hit: Point): { first: Point[]; second: Point[]; cut: Point } {
  const { index } = nearestSegment(knots, hit);
  const cut = nearestOnSegment(hit, knots[index]!, knots[index + 1]!);
  const copy = (p: Point) => ({ x: p.x, y: p.y });
  let first = knots.slice(1, index + 1).map(copy);
  let second = knots.slice(index + 1, knots.length - 1).map(copy);
  const start = knots[0]!;
  const end = knots[knots.length - 1]!;
  if (first.length === 0) first = [{ x: (start.x + hit.x) / 2, y: (start.y + hit.y) / 2 }];
  if (second.length === 0) second = [{ x: (end.x + hit.x) / 2, y: (end.y + hit.y) / 2 }];
  return { first, second, cut };
}

// A route point placed by clicking while a route is drawn: on the 10-unit grid, never negative.
export function snapRoutePoint(at: Point): Point {
  return { x: Math.max(0, 10 * Math.round(at.x / 10)), y: Math.max(0, 10 * Math.round(at.y / 10)) };
}
