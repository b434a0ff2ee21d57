// The 230 V cables: their types, the cable record and its counter, joining two ports with the
// refusals that keep the installation sensible, and the route each cable is drawn along
// (automatic through the board's corridors, or through the points the user placed).
import { catalogueEntry } from "./catalogue.ts";
import type { Device } from "./device.ts";
import { mountBoard, BOARD_WIDTH, RAIL_PITCH } from "./din_rails.ts";
import { deviceById, type Installation, type Point, type PortRef, type PowerCable } from "./installation.ts";
import { portDef, portDirection, portRole, sameRef, stub } from "./ports.ts";
import { distanceToSegment, roundedBus } from "./wire_geometry.ts";

export interface CableType {
  id: string;
  label: string; // in lists
  short: string; // on the drawing
  cores: string;
}

export const CABLE_TYPES: readonly CableType[] = [
  { id: "2x1.5-LN", label: "2×1,5 (L,N)", short: "2×1,5", cores: "L,N" },
  { id: "3x1.5-LNPE", label: "3×1,5 (L,N,PE)", short: "3×1,5", cores: "L,N,PE" },
  { id: "3x2.5-LNPE", label: "3×2,5 (L,N,PE)", short: "3×2,5", cores: "L,N,PE" },
  { id: "4x1.0-L1L2NPE", label: "4×1,0 (L1,L2,N,PE)", short: "4×1,0", cores: "L1,L2,N,PE" },
  { id: "4x1.5-L1L2NPE", label: "4×1,5 (L1,L2,N,PE)", short: "4×1,5", cores: "L1,L2,N,PE" },
  { id: "5x1.5-L1L2L3NPE", label: "5×1,5 (L1,L2,L3,N,PE)", short: "5×1,5", cores: "L1,L2,L3,N,PE" },
  { id: "5x2.5-L1L2L3NPE", label: "5×2,5 (L1,L2,L3,N,PE)", short: "5×2,5", cores: "L1,L2,L3,N,PE" },
];

export const DEFAULT_CABLE_TYPE = "3x1.5-LNPE";

// The type of a cable; an id not in the table reads as the default type.
export function cableTypeOf(id: unknown): CableType {
  return CABLE_TYPES.find((type) => type.id === id) ?? CABLE_TYPES.find((type) => type.id === DEFAULT_CABLE_TYPE)!;
}

// "3×1,5 · L,N,PE": what the drawing writes at a cable's start.
export function cableText(cable: Pick<PowerCable, "cableType">): string {
  const type = cableTypeOf(cable.cableType);
  return `${type.short} · ${type.cores}`;
}

export function setCableType(cable: PowerCable, typeId: string): void {
  const type = cableTypeOf(typeId);
  cable.cableType = type.id;
  cable.cores = type.cores;
}

export const cableTouches = (cable: PowerCable, deviceId: string) =>
  cable.a.deviceId === deviceId || cable.b.deviceId === deviceId;

export const cableAt = (cable: PowerCable, ref: PortRef) => sameRef(cable.a, ref) || sameRef(cable.b, ref);

// --- Joining two ports ---

export const REFUSE_BLOCK_TERMINAL = "Do każdego zacisku listwy rozdzielczej można podłączyć tylko jeden przewód.";
export const REFUSE_SECOND_INPUT =
  "To wejście zasilania może mieć tylko jeden przewód. Do rozdzielenia zasilania użyj listwy rozdzielczej.";
export const REFUSE_SELF = "Nie łącz elementu z samym sobą";
export const REFUSE_EXISTS = "Ten kabel już istnieje";
export const CABLE_ADDED = "Połączenie zasilające wykonane";

export type AddCableResult = { ok: true; cable: PowerCable } | { ok: false; refusal: string };

function typeAt(installation: Installation, ref: PortRef): string | undefined {
  return deviceById(installation, ref.deviceId)?.type;
}

// Why a cable between these two ports may not be made, or null. Terminals and inputs that
// take one cable each say so in their type's catalogue entry.
export function cableRefusal(installation: Installation, start: PortRef, end: PortRef): string | null {
  const occupied = (ref: PortRef) => installation.powerCables.some((cable) => cableAt(cable, ref));
  for (const ref of [start, end]) {
    const type = typeAt(installation, ref) ?? "";
    if (catalogueEntry(type)?.singleCableTerminals && portDef(type, ref.port) && occupied(ref)) {
      return REFUSE_BLOCK_TERMINAL;
    }
  }
  for (const ref of [start, end]) {
    const type = typeAt(installation, ref) ?? "";
    if (catalogueEntry(type)?.singleCableInput && portRole(type, ref.port) === "in" && occupied(ref)) {
      return REFUSE_SECOND_INPUT;
    }
  }
  if (start.deviceId === end.deviceId) return REFUSE_SELF;
  const exists = installation.powerCables.some(
    (cable) => (sameRef(cable.a, start) && sameRef(cable.b, end)) || (sameRef(cable.a, end) && sameRef(cable.b, start)),
  );
  if (exists) return REFUSE_EXISTS;
  return null;
}

// Joins two ports. Clicking an input first and an output second still stores the output as
// `a`, the supplying end; every other pair keeps the click order.
export function addPowerCable(
  installation: Installation,
  start: PortRef,
  end: PortRef,
  points: readonly Point[],
  cableType: string,
): AddCableResult {
  const refusal = cableRefusal(installation, start, end);
  if (refusal) return { ok: false, refusal };
  let a = start;
  let b = end;
  let route = points.map((p) => ({ x: p.x, y: p.y }));
  if (portRole(typeAt(installation, start) ?? "", start.port) === "in" && portRole(typeAt(installation, end) ?? "", end.port) === "out") {
    [a, b] = [end, start];
    route = route.reverse();
  }
  const type = cableTypeOf(cableType);
  installation.cableCounter += 1;
  const cable: PowerCable = {
    id: `pc${installation.cableCounter}`,
    a: { deviceId: a.deviceId, port: a.port },
    b: { deviceId: b.deviceId, port: b.port },
    points: route,
    cableType: type.id,
    cores: type.cores,
  };
  installation.powerCables.push(cable);
  return { ok: true, cable };
}

// --- The project file's `installation230` ---

export const INSTALLATION_230_VERSION = 5;
const MAX_POINTS = 100;

function readRef(value: unknown): PortRef | null {
  if (!value || typeof value !== "object") return null;
  const { deviceId, port } = value as Record<string, unknown>;
  if (typeof deviceId !== "string" || typeof port !== "string") return null;
  return { deviceId, port };
}

function readPoints(value: unknown): Point[] {
  if (!Array.isArray(value)) return [];
  const points: Point[] = [];
  for (const entry of value) {
    if (!entry || typeof entry !== "object") continue;
    const x = Number((entry as Record<string, unknown>).x);
    const y = Number((entry as Record<string, unknown>).y);
    if (Number.isFinite(x) && Number.isFinite(y)) points.push({ x, y });
    if (points.length >= MAX_POINTS) break;
  }
  return points;
}

const digitsOf = (id: string) => {
  const digits = id.replace(/\D/g, "");
  return digits ? Number(digits) : 0;
};

// Reads the cables of a project leniently: a bad section yields no cables, bad points are
// dropped, a missing type is the default type and missing cores come from the type.
export function readInstallation230(value: unknown): { cables: PowerCable[]; counter: number } {
  const section = value && typeof value === "object" ? (value as Record<string, unknown>) : {};
  const raw = Array.isArray(section.cables) ? section.cables : [];
  const cables: PowerCable[] = [];
  for (const entry of raw) {
    if (!entry || typeof entry !== "object") continue;
    const record = entry as Record<string, unknown>;
    const a = readRef(record.a);
    const b = readRef(record.b);
    if (!a || !b) continue;
    const cableType = typeof record.cableType === "string" && record.cableType ? record.cableType : DEFAULT_CABLE_TYPE;
    const cores = typeof record.cores === "string" && record.cores ? record.cores : cableTypeOf(cableType).cores;
    cables.push({ id: String(record.id ?? ""), a, b, points: readPoints(record.points), cableType, cores });
  }
  const seq = Number(section.seq);
  let counter = Math.max(0, Number.isFinite(seq) ? Math.floor(seq) : 0);
  for (const cable of cables) counter = Math.max(counter, digitsOf(cable.id));
  return { cables, counter };
}

export function writeInstallation230(installation: Installation): { version: number; cables: PowerCable[]; seq: number } {
  return {
    version: INSTALLATION_230_VERSION,
    cables: installation.powerCables.map((cable) => ({
      ...cable,
      a: { ...cable.a },
      b: { ...cable.b },
      points: cable.points.map((p) => ({ x: p.x, y: p.y })),
    })),
    seq: installation.cableCounter,
  };
}

// --- Routes ---

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

// What the drawing measures: the centre of each port pill and each box, in board units; null
// when the device is not drawn.
export interface CableGeometry {
  port(ref: PortRef): Point | null;
  box(deviceId: string): Rect | null;
}

export interface CableRoute {
  path: string;
  points: Point[]; // sampled along the drawn path
  knots: Point[]; // corners from a to b, ports included
  p: Point; // a's port
  q: Point; // b's port
  auto: boolean;
  portA: PortRef;
  portB: PortRef;
}

export const CABLE_CORNER_RADIUS = 24;
const BOARD_STUB_OUT = 22;
const BOARD_STUB_IN = 26;
const CORRIDOR_OFFSET = 126;
const CORRIDOR_SPACING = 10;
const EXIT_OFFSET = 26;
const EXIT_SPACING = 13;
const FREE_STUB = 38;
const USER_STUB_BOARD = 20;
const USER_STUB_FAR = 28;

interface End {
  ref: PortRef;
  device: Device;
  at: Point;
  dir: Point;
  group: Device | undefined; // the board the end belongs to
}

// Works out the routes of one drawing pass; lanes along a board are counted once.
export class CableRouter {
  private readonly lanes = new Map<string, string[]>();

  constructor(
    private readonly installation: Installation,
    private readonly geometry: CableGeometry,
  ) {}

  private groupOf(device: Device): Device | undefined {
    return device.type === "distributionBoard" ? device : mountBoard(this.installation, device);
  }

  // Position of this cable among the cables that touch the board or anything mounted on it.
  private laneAt(board: Device, cable: PowerCable): number {
    let list = this.lanes.get(board.id);
    if (!list) {
      const members = new Set([board.id]);
      for (const device of this.installation.devices) if (device.velBoardId === board.id) members.add(device.id);
      list = this.installation.powerCables
        .filter((c) => members.has(c.a.deviceId) || members.has(c.b.deviceId))
        .map((c) => c.id);
      this.lanes.set(board.id, list);
    }
    return Math.max(0, list.indexOf(cable.id));
  }

  private end(ref: PortRef): End | null {
    const device = deviceById(this.installation, ref.deviceId);
    if (!device) return null;
    const at = this.geometry.port(ref);
    if (!at) return null;
    return { ref, device, at, dir: portDirection(device, ref.port), group: this.groupOf(device) };
  }

  route(index: number): CableRoute | null {
    const cable = this.installation.powerCables[index];
    if (!cable) return null;
    const a = this.end(cable.a);
    const b = this.end(cable.b);
    if (!a || !b) return null;
    const auto = cable.points.length === 0;
    const knots = auto ? this.autoKnots(cable, index, a, b) : userKnots(cable, a, b);
    if (!knots) return null;
    // The drawing skips a repeated point; user knots keep theirs, since a press on the cable
    // maps its segment onto the stored points.
    const { path, points } = roundedBus(withoutRepeats(knots), CABLE_CORNER_RADIUS);
    return { path, points, knots, p: a.at, q: b.at, auto, portA: cable.a, portB: cable.b };
  }

  private autoKnots(cable: PowerCable, index: number, a: End, b: End): Point[] | null {
    if (a.group || b.group) return this.boardKnots(cable, a, b);
    return this.freeKnots(index, a, b);
  }

  private boardKnots(cable: PowerCable, a: End, b: End): Point[] {
    // The board end, else the supplying end of an out–in pair, leads.
    const roleA = portRole(a.device.type, a.ref.port);
    const roleB = portRole(b.device.type, b.ref.port);
    let first = a;
    let second = b;
    if (a.device.type !== "distributionBoard" && (b.device.type === "distributionBoard" || (roleA === "in" && roleB === "out"))) {
      first = b;
      second = a;
    }
    const board = (first.group ?? second.group)!;
    const lane = this.laneAt(board, cable);
    const ps = stub(first.at, first.dir, BOARD_STUB_OUT);
    const qs = stub(second.at, second.dir, BOARD_STUB_IN);
    const corridor = board.y + CORRIDOR_OFFSET + CORRIDOR_SPACING * lane;
    const lanes: SideLanes = {
      left: board.x - EXIT_OFFSET - EXIT_SPACING * lane,
      right: board.x + BOARD_WIDTH + EXIT_OFFSET + EXIT_SPACING * lane,
      middle: board.x + BOARD_WIDTH / 2,
    };
    const o = { p: first.at, q: second.at };
    let knots: Point[];
    if (first.group && second.group && first.group.id === second.group.id) {
      knots = sameBoardKnots(first, ps, second, qs, corridor, (id) => this.geometry.box(id));
    } else if (first.group) {
      const exit = sideFor(lanes, o.q.x);
      const lead = corridorLead(first, ps, corridor);
      // A port whose corridor lies behind it goes straight out to the side lane.
      const out = lead.behind ? [o.p, ps, { x: exit, y: ps.y }] : [...lead.knots, { x: exit, y: corridor }];
      knots = [...out, { x: exit, y: qs.y }, qs, o.q];
    } else {
      const exit = sideFor(lanes, o.p.x);
      const outer = Math.min(ps.y, qs.y) - 18 - 9 * lane;
      const lead = corridorLead(second, qs, corridor);
      const into = lead.behind ? [{ x: exit, y: qs.y }, qs, o.q] : [{ x: exit, y: corridor }, ...lead.knots.reverse()];
      knots = [o.p, ps, { x: ps.x, y: outer }, { x: exit, y: outer }, ...into];
    }
    knots = withoutRepeats(knots);
    return first === a ? knots : knots.reverse();
  }

  private freeKnots(index: number, a: End, b: End): Point[] | null {
    const boxA = this.geometry.box(a.device.id);
    const boxB = this.geometry.box(b.device.id);
    if (!boxA || !boxB) return null;
    const p = a.at;
    const q = b.at;
    const ps = stub(p, a.dir, FREE_STUB);
    const qs = stub(q, b.dir, FREE_STUB);
    const margin = 30 + 8 * (index % 4);
    const left = Math.min(boxA.left, boxB.left) - margin;
    const right = Math.max(boxA.left + boxA.width, boxB.left + boxB.width) + margin;
    const top = Math.min(boxA.top, boxB.top) - margin;
    const bottom = Math.max(boxA.top + boxA.height, boxB.top + boxB.height) + margin;
    const side =
      Math.abs(ps.x - left) + Math.abs(qs.x - left) <= Math.abs(ps.x - right) + Math.abs(qs.x - right) ? left : right;
    const upA = a.dir.y < 0;
    const upB = b.dir.y < 0;
    if (a.device.type === "mcb" || b.device.type === "mcb") {
      const y1 = ps.y + (upA ? -24 : 24);
      const y2 = qs.y + (upB ? -24 : 24);
      return [p, ps, { x: ps.x, y: y1 }, { x: side, y: y1 }, { x: side, y: y2 }, { x: qs.x, y: y2 }, qs, q];
    }
    if (upA && upB) return [p, ps, { x: ps.x, y: top }, { x: qs.x, y: top }, qs, q];
    if (!upA && !upB) return [p, ps, { x: ps.x, y: bottom }, { x: qs.x, y: bottom }, qs, q];
    const y1 = ps.y + (upA ? -22 : 22);
    const y2 = qs.y + (upB ? -22 : 22);
    return [p, ps, { x: ps.x, y: y1 }, { x: side, y: y1 }, { x: side, y: y2 }, { x: qs.x, y: y2 }, qs, q];
  }
}

// How a port on a board reaches the board's corridor: straight on along its direction, or,
// when the corridor comes before the end of the stub, without the stub. `behind` when the
// corridor lies behind the port (a breaker's input under the breaker, an output at the bottom
// of a box): running to it would double back over the device itself.
function corridorLead(end: End, stubEnd: Point, corridor: number): { knots: Point[]; behind: boolean } {
  const ahead = (corridor - end.at.y) * end.dir.y;
  if (ahead <= 0) return { knots: [end.at, stubEnd], behind: true };
  if (ahead < Math.abs(stubEnd.y - end.at.y)) return { knots: [end.at, { x: end.at.x, y: corridor }], behind: false };
  return { knots: [end.at, stubEnd, { x: stubEnd.x, y: corridor }], behind: false };
}

// The vertical lanes of one cable beside a board, outside its box.
interface SideLanes {
  left: number;
  right: number;
  middle: number; // ports right of the board's middle take the right lane
}

const sideFor = (lanes: SideLanes, x: number) => (x >= lanes.middle ? lanes.right : lanes.left);

// How far beside its own box a cable passes a port that faces away from where it is going
// (from the port itself when the box is not measured).
const BESIDE_BOX = 6;
const BESIDE_FALLBACK = 18;

// The lead of a port that faces away from the corridor: out along the stub, a step sideways
// past its own box (towards `towardsX`) and from there to the corridor, so it does not come
// straight back over the port.
function besideLead(end: End, stubEnd: Point, corridor: number, towardsX: number, box: Rect | null): Point[] {
  const left = towardsX < end.at.x;
  let x = end.at.x + (left ? -BESIDE_FALLBACK : BESIDE_FALLBACK);
  if (box) x = left ? box.left - BESIDE_BOX : box.left + box.width + BESIDE_BOX;
  return [end.at, stubEnd, { x, y: stubEnd.y }, { x, y: corridor }];
}

// Both ends on one board: through the corridor when both ports face it. Otherwise two ports
// leading up meet above both, two ports facing each other meet between their stubs, two
// ports leading down from under one rail meet under it; any other port that faces away from
// the corridor reaches it beside its own box.
function sameBoardKnots(
  first: End,
  ps: Point,
  second: End,
  qs: Point,
  corridor: number,
  boxOf: (deviceId: string) => Rect | null,
): Point[] {
  const through = (y: number) => [...corridorLead(first, ps, y).knots, ...corridorLead(second, qs, y).knots.reverse()];
  const lead1 = corridorLead(first, ps, corridor);
  const lead2 = corridorLead(second, qs, corridor);
  if (!lead1.behind && !lead2.behind) return through(corridor);
  const up1 = first.dir.y < 0;
  const up2 = second.dir.y < 0;
  if (up1 && up2) return through(Math.min(corridor, ps.y, qs.y));
  if (up1 !== up2 && (first.at.y - second.at.y) * first.dir.y < 0) {
    const [upper, lower] = up1 ? [qs.y, ps.y] : [ps.y, qs.y];
    return through(upper <= lower ? Math.min(lower, Math.max(upper, corridor)) : (first.at.y + second.at.y) / 2);
  }
  if (!up1 && !up2 && lead1.behind && lead2.behind && Math.abs(ps.y - qs.y) < RAIL_PITCH / 2) {
    return through(Math.max(ps.y, qs.y));
  }
  const leg1 = lead1.behind ? besideLead(first, ps, corridor, second.at.x, boxOf(first.device.id)) : lead1.knots;
  const leg2 = lead2.behind ? besideLead(second, qs, corridor, first.at.x, boxOf(second.device.id)) : lead2.knots;
  return [...leg1, ...leg2.reverse()];
}

// A corner point twice in a row leaves a leg of no length, and the rounding cannot turn there.
function withoutRepeats(knots: readonly Point[]): Point[] {
  const kept: Point[] = [];
  for (const knot of knots) {
    const last = kept.at(-1);
    if (!last || Math.hypot(knot.x - last.x, knot.y - last.y) >= 0.001) kept.push(knot);
  }
  return kept;
}

// Through the user's points: a short lead at the board's main terminals, a longer one at the
// far end of a board cable, the longest between two ordinary devices.
function userKnots(cable: PowerCable, a: End, b: End): Point[] {
  const aBoard = a.device.type === "distributionBoard";
  const bBoard = b.device.type === "distributionBoard";
  const lengthA = aBoard ? USER_STUB_BOARD : bBoard ? USER_STUB_FAR : FREE_STUB;
  const lengthB = bBoard ? USER_STUB_BOARD : aBoard ? USER_STUB_FAR : FREE_STUB;
  return [
    a.at,
    stub(a.at, a.dir, lengthA),
    ...cable.points.map((p) => ({ x: p.x, y: p.y })),
    stub(b.at, b.dir, lengthB),
    b.at,
  ];
}

// The user points a press on a drawn cable gives: the cable's own points (or, for an
// automatic cable, its corners without the two ports) with the pressed point inserted into
// the nearest drawn segment. Returns the points and the new point's index.
export function pointsWithPress(route: CableRoute, userPoints: readonly Point[], at: Point): { points: Point[]; index: number } {
  const knots = route.knots;
  let best = 0;
  let bestDistance = Number.POSITIVE_INFINITY;
  for (let i = 0; i + 1 < knots.length; ++i) {
    const d = distanceToSegment(at, knots[i]!, knots[i + 1]!);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  const base = route.auto ? knots.slice(1, -1) : [...userPoints];
  // User knots are [p, stub, points…, stub, q]: segment i lies before user point i − 1.
  const index = route.auto ? Math.min(best, base.length) : Math.min(Math.max(best - 1, 0), base.length);
  const points = base.map((p) => ({ x: p.x, y: p.y }));
  points.splice(index, 0, { x: at.x, y: at.y });
  return { points, index };
}
