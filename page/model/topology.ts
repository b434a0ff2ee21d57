// The KNX topology of the drawn bus: segments of wire joined without a coupler between them,
// the line each segment belongs to (read from the addresses on it), coupler validity, and the
// routes group telegrams take through couplers and their filters.
import type { Device } from "./device.ts";
import { wireKey, type Connection, type Installation } from "./installation.ts";
import { couplerAddress, isValidIndividualAddress, lineKey } from "./address_syntax.ts";
import { couplerPasses } from "./couplers.ts";
import { forgetGoneWires, isDeadWire, marksFingerprint } from "./lesson_marks.ts";

export type CouplerSide = "P" | "S"; // primary (upper) line, secondary (lower) line

// A node of the bus graph: one per device, two per coupler (side only for couplers).
export interface BusNode {
  deviceId: string;
  side: CouplerSide | null;
}

export function nodeKey(node: BusNode): string {
  return node.side ? `${node.deviceId}:${node.side}` : node.deviceId;
}

// A wire list to evaluate, so that a wire not yet made can be tested before it is.
export interface WireSet {
  connections: Connection[];
  couplerPorts: Record<string, unknown>;
}

export interface Segment {
  nodes: BusNode[]; // breadth-first from the segment's first node in device order
  powered: boolean; // holds a KNX power supply (its own 230 V feed is not looked at here)
  labels: string[]; // line keys in the order the walk meets them, each once
}

export interface BusGraph {
  segments: Segment[];
  segmentOf(node: BusNode): Segment | undefined;
  neighbours(node: BusNode): Array<{ node: BusNode; wireIndex: number }>;
}

export interface TopologyIssue {
  labels: string[];
  devices: string[];
}

export const BAD_COUPLER_ADDRESS_LABEL = "niepoprawny adres sprzęgła";

function isSide(value: unknown): value is CouplerSide {
  return value === "P" || value === "S";
}

// The side recorded for one end of a wire, if any.
export function recordedSide(couplerPorts: Record<string, unknown>, a: string, b: string, deviceId: string): CouplerSide | null {
  const entry = couplerPorts[wireKey(a, b)];
  if (!entry || typeof entry !== "object" || Array.isArray(entry)) return null;
  const side = (entry as Record<string, unknown>)[deviceId];
  return isSide(side) ? side : null;
}

// The coupler side a wire uses. Wires from before sides were recorded are drawn to the
// secondary terminal but join the primary line in the bus graph, hence the fallback argument.
export function couplerSideOf(
  installation: Installation,
  wireIndex: number,
  deviceId: string,
  fallback: CouplerSide = "S",
): CouplerSide {
  const wire = installation.connections[wireIndex];
  if (!wire) return fallback;
  return recordedSide(installation.couplerPorts, wire[0], wire[1], deviceId) ?? fallback;
}

// The node a device id stands for when no side is given: a coupler is addressed on its
// secondary side, where its own line is.
function defaultNode(device: Device | undefined, deviceId: string, side: CouplerSide | null = null): BusNode {
  if (device?.type === "coupler") return { deviceId, side: side ?? "S" };
  return { deviceId, side: null };
}

// The line a node stands for: a valid coupler contributes the line on each of its sides,
// an ordinary device the line of its address. Supplies and junctions carry no address.
export function nodeLabel(device: Device, side: CouplerSide | null): string | null {
  if (device.type === "coupler") {
    const address = couplerAddress(device.ia);
    if (!address) return null;
    return side === "P" ? address.primary : address.secondary;
  }
  if (device.type === "power" || device.type === "junction") return null;
  return lineKey(device.ia);
}

// The line labels of a segment, leaving out the nodes of one device (the one whose address
// is being decided).
export function segmentLabels(installation: Installation, segment: Segment, exceptDeviceId?: string): string[] {
  return labelsOf(new Map(installation.devices.map((d) => [d.id, d])), segment, exceptDeviceId);
}

function labelsOf(byId: ReadonlyMap<string, Device>, segment: Segment, exceptDeviceId?: string): string[] {
  const labels: string[] = [];
  for (const node of segment.nodes) {
    if (node.deviceId === exceptDeviceId) continue;
    const device = byId.get(node.deviceId);
    const label = device ? nodeLabel(device, node.side) : null;
    if (label !== null && !labels.includes(label)) labels.push(label);
  }
  return labels;
}

// Everything the bus graph and the routes through it are made of: the devices in order with
// their types and addresses, the couplers' filters, the wires and the coupler sides. Equal
// states give equal graphs and routes. Kept as flat lists and compared field by field: every
// telegram of a burst asks, and building one text per question cost more than the answer.
interface BusState {
  devices: string[]; // id, type, address (and a coupler's filters) per device
  wires: string[]; // both ends per wire
  ports: string;
  marks: string; // planted dead wires
}

function busState(installation: Installation): BusState {
  const devices: string[] = [];
  for (const d of installation.devices) devices.push(d.id, d.type, d.ia, d.type === "coupler" ? JSON.stringify(d.params) : "");
  const wires: string[] = [];
  for (const [a, b] of installation.connections) wires.push(a, b);
  return { devices, wires, ports: JSON.stringify(installation.couplerPorts), marks: marksFingerprint(installation) };
}

function sameBusState(installation: Installation, known: BusState): boolean {
  const devices = installation.devices;
  if (known.devices.length !== devices.length * 4) return false;
  for (let i = 0; i < devices.length; ++i) {
    const d = devices[i]!;
    const at = 4 * i;
    if (known.devices[at] !== d.id || known.devices[at + 1] !== d.type || known.devices[at + 2] !== d.ia) return false;
    if (d.type === "coupler" && known.devices[at + 3] !== JSON.stringify(d.params)) return false;
    if (d.type !== "coupler" && known.devices[at + 3] !== "") return false;
  }
  const wires = installation.connections;
  if (known.wires.length !== wires.length * 2) return false;
  for (let i = 0; i < wires.length; ++i) {
    const [a, b] = wires[i]!;
    if (known.wires[2 * i] !== a || known.wires[2 * i + 1] !== b) return false;
  }
  return known.ports === JSON.stringify(installation.couplerPorts) && known.marks === marksFingerprint(installation);
}

interface Derived {
  state: BusState;
  graph: BusGraph;
  byId: Map<string, Device>; // the devices as the state was taken (ids and types are part of it)
  validity: Map<string, boolean>; // coupler id → valid
  routes: Map<string, Map<string, BusNode | null>>; // "from|ga" → breadth-first parents
  trees: Map<string, RouteTree>; // "from|ga" → the walk read as a tree
}

const ROUTE_MEMO_LIMIT = 2000;
// The memo key of a walk that meets no coupler able to pass: every group address takes it.
const ANY_GA = "\u0000any";

// The graph of the installation's own wires, derived once per state of the bus: a burst of
// telegrams, a render and the checklist all ask the same question many times over.
const derived = new WeakMap<Installation, Derived>();

// Work that only reads the installation takes the bus state once for all of it: comparing
// the state looks at every device and wire, and a telegram asks a dozen questions.
let steady: { installation: Installation; memo: Derived } | null = null;

export function withSteadyBus<T>(installation: Installation, work: () => T): T {
  if (steady?.installation === installation) return work();
  const outer = steady;
  steady = { installation, memo: derivedOf(installation) };
  try {
    return work();
  } finally {
    steady = outer;
  }
}

function derivedOf(installation: Installation): Derived {
  if (steady?.installation === installation) return steady.memo;
  let memo = derived.get(installation);
  if (!memo || !sameBusState(installation, memo.state)) {
    forgetGoneWires(installation);
    memo = {
      state: busState(installation),
      graph: buildBusGraph(installation, installation),
      byId: new Map(installation.devices.map((d) => [d.id, d])),
      validity: new Map(),
      routes: new Map(),
      trees: new Map(),
    };
    derived.set(installation, memo);
  }
  return memo;
}

// The graph of the installation's wires, or of another wire list (a wire not yet made).
export function busGraph(installation: Installation, wires: WireSet = installation): BusGraph {
  if (wires === installation) return derivedOf(installation).graph;
  return buildBusGraph(installation, wires);
}

function buildBusGraph(installation: Installation, wires: WireSet): BusGraph {
  const byId = new Map(installation.devices.map((d) => [d.id, d]));
  const order: BusNode[] = [];
  for (const device of installation.devices) {
    if (device.type === "coupler") {
      order.push({ deviceId: device.id, side: "P" }, { deviceId: device.id, side: "S" });
    } else {
      order.push({ deviceId: device.id, side: null });
    }
  }
  const adjacency = new Map<string, Array<{ node: BusNode; wireIndex: number }>>();
  for (const node of order) adjacency.set(nodeKey(node), []);
  wires.connections.forEach(([a, b], wireIndex) => {
    const deviceA = byId.get(a);
    const deviceB = byId.get(b);
    if (!deviceA || !deviceB || a === b) return;
    if (isDeadWire(installation, a, b)) return; // drawn, but joins nothing
    const endA = defaultNode(deviceA, a, recordedSide(wires.couplerPorts, a, b, a) ?? "P");
    const endB = defaultNode(deviceB, b, recordedSide(wires.couplerPorts, a, b, b) ?? "P");
    adjacency.get(nodeKey(endA))!.push({ node: endB, wireIndex });
    adjacency.get(nodeKey(endB))!.push({ node: endA, wireIndex });
  });

  const segments: Segment[] = [];
  const segmentByKey = new Map<string, Segment>();
  for (const first of order) {
    if (segmentByKey.has(nodeKey(first))) continue;
    const segment: Segment = { nodes: [], powered: false, labels: [] };
    segmentByKey.set(nodeKey(first), segment);
    const queue = [first];
    for (let i = 0; i < queue.length; i++) {
      const node = queue[i]!;
      segment.nodes.push(node);
      for (const next of adjacency.get(nodeKey(node))!) {
        if (segmentByKey.has(nodeKey(next.node))) continue;
        segmentByKey.set(nodeKey(next.node), segment);
        queue.push(next.node);
      }
    }
    segment.powered = segment.nodes.some((node) => byId.get(node.deviceId)?.type === "power");
    segment.labels = labelsOf(byId, segment);
    segments.push(segment);
  }

  const resolve = (node: BusNode): BusNode => defaultNode(byId.get(node.deviceId), node.deviceId, node.side);
  return {
    segments,
    segmentOf: (node) => segmentByKey.get(nodeKey(resolve(node))),
    neighbours: (node) => adjacency.get(nodeKey(resolve(node))) ?? [],
  };
}

// A coupler forwards only when its address is a coupler address, its sides lie on two
// different powered segments and each of them carries just the line the address names.
export function isValidCoupler(installation: Installation, couplerId: string, graph?: BusGraph): boolean {
  const memo = derivedOf(installation);
  // The installation's own graph knows its couplers once; another graph is asked afresh.
  if (graph !== undefined && graph !== memo.graph) return couplerValidIn(installation, couplerId, graph);
  return validInMemo(installation, memo, couplerId);
}

function validInMemo(installation: Installation, memo: Derived, couplerId: string): boolean {
  let known = memo.validity.get(couplerId);
  if (known === undefined) {
    known = couplerValidIn(installation, couplerId, memo.graph);
    memo.validity.set(couplerId, known);
  }
  return known;
}

function couplerValidIn(installation: Installation, couplerId: string, g: BusGraph): boolean {
  const coupler = installation.devices.find((d) => d.id === couplerId);
  if (!coupler || coupler.type !== "coupler") return false;
  const address = couplerAddress(coupler.ia);
  if (!address) return false;
  const primary = g.segmentOf({ deviceId: couplerId, side: "P" });
  const secondary = g.segmentOf({ deviceId: couplerId, side: "S" });
  if (!primary || !secondary || primary === secondary) return false;
  if (!primary.powered || !secondary.powered) return false;
  if (primary.labels.length > 1 || secondary.labels.length > 1) return false;
  if (primary.labels.length === 1 && primary.labels[0] !== address.primary) return false;
  if (secondary.labels.length === 1 && secondary.labels[0] !== address.secondary) return false;
  return true;
}

// The path of nodes a telegram on ga takes from device a to device b: breadth first, wires in
// list order, through couplers that are valid and let ga pass in that direction. Without ga,
// the path any telegram could take. Unpowered segments are never crossed.
export function route(installation: Installation, a: string, b: string, ga?: string): BusNode[] | null {
  const memo = derivedOf(installation);
  const deviceA = memo.byId.get(a);
  const deviceB = memo.byId.get(b);
  if (!deviceA || !deviceB) return null;
  const start = defaultNode(deviceA, a);
  const end = defaultNode(deviceB, b);
  const endKey = nodeKey(end);
  if (nodeKey(start) === endKey) return [start];
  const parents = walkFrom(installation, start, ga);
  if (!parents.has(endKey)) return null;
  const path: BusNode[] = [];
  for (let back: BusNode | null = end; back; back = parents.get(nodeKey(back)) ?? null) path.push(back);
  return path.reverse();
}

// The walk from one device to every other, as a tree: where each device sits on the bus
// (null when the walk does not reach it) and the node each node was reached from. Following
// `parent` from a device's node back to the start gives the path `route` gives. A telegram's
// trace asks for the way to every device of the board.
export interface RouteTree {
  nodeOf(deviceId: string): BusNode | null;
  parent(node: BusNode): BusNode | null;
}

const NO_TREE: RouteTree = { nodeOf: () => null, parent: () => null };

export function routeTree(installation: Installation, a: string, ga?: string): RouteTree {
  const memo = derivedOf(installation);
  const deviceA = memo.byId.get(a);
  if (!deviceA) return NO_TREE;
  const treeKey = `${a}|${ga ?? ""}`;
  const known = memo.trees.get(treeKey);
  if (known) return known;
  const parents = walkFrom(installation, defaultNode(deviceA, a), ga);
  const byId = memo.byId;
  const tree: RouteTree = {
    nodeOf(deviceId) {
      const device = byId.get(deviceId);
      if (!device) return null;
      const node = defaultNode(device, deviceId);
      return parents.has(nodeKey(node)) ? node : null;
    },
    parent: (node) => parents.get(nodeKey(node)) ?? null,
  };
  if (memo.trees.size >= ROUTE_MEMO_LIMIT) memo.trees.clear();
  memo.trees.set(treeKey, tree);
  return tree;
}

// The breadth-first walk from one node for one group address, kept with the graph: every
// node it reaches with the node it was reached from (null for the start). The first arrival
// decides, as in a walk that stops at its goal, so a path read from here is the same. A walk
// that meets no valid coupler is the same for every group address and is kept once for all.
function walkFrom(installation: Installation, start: BusNode, ga: string | undefined): Map<string, BusNode | null> {
  const memo = derivedOf(installation);
  const startKey = nodeKey(start);
  const memoKey = `${startKey}|${ga ?? ""}`;
  const known = memo.routes.get(memoKey) ?? memo.routes.get(`${startKey}|${ANY_GA}`);
  if (known) return known;
  const byId = memo.byId;
  const graph = memo.graph;
  const parent = new Map<string, BusNode | null>([[startKey, null]]);
  const queue: BusNode[] = [start];
  let metCoupler = false;
  for (let i = 0; i < queue.length; i++) {
    const node = queue[i]!;
    if (!graph.segmentOf(node)?.powered) continue;
    const steps = graph.neighbours(node).map((n) => n.node);
    if (node.side !== null && validInMemo(installation, memo, node.deviceId)) {
      metCoupler = true;
      const direction = node.side === "P" ? "PtoS" : "StoP";
      if (couplerPasses(byId.get(node.deviceId)!, direction, ga)) {
        steps.push({ deviceId: node.deviceId, side: node.side === "P" ? "S" : "P" });
      }
    }
    for (const next of steps) {
      const key = nodeKey(next);
      if (parent.has(key)) continue;
      parent.set(key, node);
      queue.push(next);
    }
  }
  if (memo.routes.size >= ROUTE_MEMO_LIMIT) memo.routes.clear();
  memo.routes.set(metCoupler ? memoKey : `${startKey}|${ANY_GA}`, parent);
  return parent;
}

export function reachable(installation: Installation, a: string, b: string, ga?: string): boolean {
  const memo = derivedOf(installation);
  const deviceA = memo.byId.get(a);
  const deviceB = memo.byId.get(b);
  if (!deviceA || !deviceB) return false;
  const start = defaultNode(deviceA, a);
  const endKey = nodeKey(defaultNode(deviceB, b));
  return nodeKey(start) === endKey || walkFrom(installation, start, ga).has(endKey);
}

export function sameBus(installation: Installation, a: string, b: string): boolean {
  return route(installation, a, b) !== null;
}

// Couplers crossed on a path: consecutive nodes that are the two sides of one coupler.
export function couplersCrossed(path: readonly BusNode[]): number {
  let crossed = 0;
  for (let i = 1; i < path.length; i++) {
    if (path[i]!.deviceId === path[i - 1]!.deviceId && path[i]!.side !== null) crossed++;
  }
  return crossed;
}

// The routing counter a telegram carries to the gateway: 6, less one per coupler passed on
// the way from the sender to the IP interface.
export function hopCount(installation: Installation, senderId: string, ipInterfaceId: string, ga: string): number {
  const path = route(installation, senderId, ipInterfaceId, ga);
  return path ? 6 - couplersCrossed(path) : 6;
}

export function topologyIssues(installation: Installation): TopologyIssue[] {
  const byId = new Map(installation.devices.map((d) => [d.id, d]));
  const issues: TopologyIssue[] = [];
  for (const segment of busGraph(installation).segments) {
    if (segment.labels.length < 2) continue;
    const names: string[] = [];
    const seen = new Set<string>();
    for (const node of segment.nodes) {
      if (seen.has(node.deviceId)) continue;
      seen.add(node.deviceId);
      names.push(byId.get(node.deviceId)?.name ?? node.deviceId);
    }
    issues.push({ labels: [...segment.labels], devices: names });
  }
  for (const device of installation.devices) {
    if (device.type !== "coupler" || !device.ia || couplerAddress(device.ia)) continue;
    issues.push({ labels: [BAD_COUPLER_ADDRESS_LABEL], devices: [`${device.name} (${device.ia})`] });
  }
  return issues;
}

// Gives a side to every coupler wire that has none (projects from before sides were kept).
// A far segment goes to the side whose line its addresses name; otherwise the coupler's first
// undecided segment goes to the primary side and every later one to the secondary side.
export function completeCouplerSides(installation: Installation): void {
  const byId = new Map(installation.devices.map((d) => [d.id, d]));
  // Segments as seen from a coupler: devices joined by wires without passing any coupler.
  const component = new Map<string, string>();
  const neighbours = new Map<string, string[]>();
  for (const [a, b] of installation.connections) {
    if (!byId.has(a) || !byId.has(b)) continue;
    neighbours.set(a, [...(neighbours.get(a) ?? []), b]);
    neighbours.set(b, [...(neighbours.get(b) ?? []), a]);
  }
  const componentOf = (id: string): string => {
    const known = component.get(id);
    if (known !== undefined) return known;
    component.set(id, id);
    if (byId.get(id)?.type === "coupler") return id;
    const queue = [id];
    for (let i = 0; i < queue.length; i++) {
      for (const next of neighbours.get(queue[i]!) ?? []) {
        if (component.has(next) || byId.get(next)?.type === "coupler") continue;
        component.set(next, id);
        queue.push(next);
      }
    }
    return id;
  };
  const linesOf = new Map<string, Set<string>>();
  const linesOfComponent = (root: string): Set<string> => {
    let lines = linesOf.get(root);
    if (!lines) {
      lines = new Set();
      for (const [id, owner] of component) {
        const device = byId.get(id);
        if (owner !== root || !device || device.type === "coupler") continue;
        const label = nodeLabel(device, null);
        if (label) lines.add(label);
      }
      linesOf.set(root, lines);
    }
    return lines;
  };

  for (const coupler of installation.devices) {
    if (coupler.type !== "coupler") continue;
    const address = couplerAddress(coupler.ia);
    const sideOfSegment = new Map<string, CouplerSide>();
    let undecided = 0;
    for (const [a, b] of installation.connections) {
      if (a !== coupler.id && b !== coupler.id) continue;
      const far = a === coupler.id ? b : a;
      if (!byId.has(far) || far === coupler.id) continue;
      const segment = componentOf(far);
      const recorded = recordedSide(installation.couplerPorts, a, b, coupler.id);
      let side = sideOfSegment.get(segment);
      if (side === undefined) {
        if (recorded) side = recorded;
        else {
          const lines = linesOfComponent(segment);
          if (address && lines.has(address.secondary)) side = "S";
          else if (address && lines.has(address.primary)) side = "P";
          else side = undecided++ === 0 ? "P" : "S";
        }
        sideOfSegment.set(segment, side);
      }
      if (recorded) continue;
      const key = wireKey(a, b);
      const entry = installation.couplerPorts[key];
      const table: Record<string, CouplerSide | null> =
        entry && typeof entry === "object" && !Array.isArray(entry) ? { ...(entry as Record<string, CouplerSide | null>) } : {};
      table[coupler.id] = side;
      if (!(far in table)) table[far] = null; // a far coupler gets its side when its own wires are done
      installation.couplerPorts[key] = table;
    }
  }
}

// The IP interface through which real KNX tools reach the bus: the first one with a valid
// address that is bus-live, and, when a source device is given, on the source's bus.
export function connectedIpInterface(
  installation: Installation,
  isConnected: (id: string) => boolean,
  source?: string,
): Device | undefined {
  const ip = installation.devices.find(
    (d) => d.type === "ipInterface" && isValidIndividualAddress(d.ia) && isConnected(d.id),
  );
  if (!ip) return undefined;
  if (source !== undefined && !sameBus(installation, source, ip.id)) return undefined;
  return ip;
}
