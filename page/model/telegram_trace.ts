// Why a group telegram reached whom: the couplers on its way with "passed" or "blocked" and
// the reason, each bus device and what became of the telegram there, the wires it travelled
// and the status telegram that followed. The telegram engine records one as it delivers; the
// monitor shows it and lights its path on the board.
import { lineKey, isValidIndividualAddress } from "./address_syntax.ts";
import { needsOwnMains } from "./catalogue.ts";
import { filterModeOf, filterTableOf, normaliseGroupAddress, type CouplerDirection } from "./couplers.ts";
import type { Device } from "./device.ts";
import { wireKey, type Installation } from "./installation.ts";
import { hasMainsInput } from "./ports.ts";
import { nodeKey, routeTree, type BusNode, type RouteTree } from "./topology.ts";

export type CouplerReason = "all" | "block" | "in-table" | "not-in-table";

export interface CouplerStep {
  couplerId: string;
  direction: CouplerDirection;
  passed: boolean;
  reason: CouplerReason;
}

export type DeviceOutcome =
  | { kind: "received"; deviceId: string } // a receive object carries the address
  | { kind: "no-object"; deviceId: string } // reached, but no receive object carries it
  | { kind: "no-mains"; deviceId: string } // reached and addressed, but its 230 V input is dead
  | { kind: "blocked"; deviceId: string; couplerId: string } // a coupler on the way blocked it
  | { kind: "unpowered"; deviceId: string; line: string | null } // its line has no bus power
  | { kind: "no-bus"; deviceId: string }; // no bus connection to the sender

export interface TelegramTrace {
  senderId: string;
  ga: string;
  couplers: CouplerStep[];
  devices: DeviceOutcome[];
  wires: string[]; // wire keys of the way to every device reached
  status?: { deviceId: string; ga: string }; // the status telegram that followed
}

export function couplerStep(coupler: Device, direction: CouplerDirection, ga: string): CouplerStep {
  const mode = filterModeOf(coupler, direction);
  if (mode === "all") return { couplerId: coupler.id, direction, passed: true, reason: "all" };
  if (mode === "block") return { couplerId: coupler.id, direction, passed: false, reason: "block" };
  const inTable = filterTableOf(coupler).includes(normaliseGroupAddress(ga) ?? ga);
  return { couplerId: coupler.id, direction, passed: inTable, reason: inTable ? "in-table" : "not-in-table" };
}

function onBus(device: Device): boolean {
  return device.type !== "coupler" && (device.objects.length > 0 || isValidIndividualAddress(device.ia));
}

// What the trace asks of the mains: whether a device's own 230 V input carries mains, and
// whether it hangs on wires that a KNX supply with its 230 V feeds.
export interface TraceMains {
  powered(device: Device): boolean;
  busFed(id: string): boolean;
}

// The trace of a telegram on `ga` sent by `senderId` now. `live` tells which devices are live
// on the bus; `mains`, when given, tells a device whose 230 V side is dead from one the
// telegram never reached: an actuator that switches mains is off the bus without its own
// feed though its line is sound, and a heater on the bus takes the value but cannot heat.
// Devices that neither carry the address nor are reached are left out.
export function traceTelegram(
  installation: Installation,
  senderId: string,
  ga: string,
  live: (id: string) => boolean,
  mains?: TraceMains,
): TelegramTrace {
  return traceFrom(traceSnapshot(installation, senderId, ga, live, mains));
}

// One bus device as the trace needs it, read when the telegram was sent.
interface SnapshotDevice {
  id: string;
  carries: boolean; // a receive object carries the address
  live: boolean;
  line: string | null; // its line, for a carrier that is not live
  deadMains: boolean; // its own 230 V input is dead (asked only of carriers)
  offForMains: boolean; // not live only for want of its own 230 V, if the wires lead there
}

// Everything a trace reads of the board, taken when the telegram is sent: the monitor asks
// for the trace only when its row is looked at, and by then the wires, the supplies, the
// addresses or the filters may have changed. What is cheap to read is read now; the way over
// the wires (the route tree, kept with the bus graph and never changed) is worked out later.
export interface TraceSnapshot {
  senderId: string;
  ga: string;
  tree: RouteTree;
  devices: SnapshotDevice[];
  couplers: Map<string, { PtoS: CouplerStep; StoP: CouplerStep }>;
}

export function traceSnapshot(
  installation: Installation,
  senderId: string,
  ga: string,
  live: (id: string) => boolean,
  mains?: TraceMains,
  carries: (device: Device) => boolean = (device) => device.objects.some((o) => o.direction === "receive" && o.gas.includes(ga)),
): TraceSnapshot {
  const devices: SnapshotDevice[] = [];
  const couplers = new Map<string, { PtoS: CouplerStep; StoP: CouplerStep }>();
  for (const device of installation.devices) {
    if (device.type === "coupler") {
      couplers.set(device.id, { PtoS: couplerStep(device, "PtoS", ga), StoP: couplerStep(device, "StoP", ga) });
      continue;
    }
    if (device.id === senderId || !onBus(device)) continue;
    const carrier = carries(device);
    const isLive = live(device.id);
    // Asked only where it can matter: a walk over the cables for each device would be wasted.
    const dead = () => mains !== undefined && hasMainsInput(device.type) && !mains.powered(device);
    // Only its own 230 V keeps it off the bus: the line is powered, fed and (the tree tells
    // later) leads there.
    const offForMains = !isLive && needsOwnMains(device.type) && mains?.busFed(device.id) === true && dead();
    devices.push({
      id: device.id,
      carries: carrier,
      live: isLive,
      line: carrier && !isLive ? lineKey(device.ia) : null,
      deadMains: carrier && !offForMains && dead(),
      offForMains,
    });
  }
  return { senderId, ga, tree: routeTree(installation, senderId), devices, couplers };
}

export function traceFrom(snapshot: TraceSnapshot): TelegramTrace {
  const { senderId, ga, tree } = snapshot;
  const trace: TelegramTrace = { senderId, ga, couplers: [], devices: [], wires: [] };
  const couplerSeen = new Set<string>();
  const wires = new Set<string>();
  // The couplers crossed on the way to each node, worked out once per node: every device's
  // way shares its beginning with its neighbours'.
  const crossed = new Map<string, CouplerStep[]>();
  const crossingsTo = (node: BusNode): CouplerStep[] => {
    const key = nodeKey(node);
    let steps = crossed.get(key);
    if (steps) return steps;
    const from = tree.parent(node);
    steps = from ? crossingsTo(from) : [];
    if (from && from.deviceId === node.deviceId && from.side !== null && node.side !== null) {
      const coupler = snapshot.couplers.get(node.deviceId);
      if (coupler) steps = [...steps, from.side === "P" ? coupler.PtoS : coupler.StoP];
    }
    crossed.set(key, steps);
    return steps;
  };
  // The wires on the way to a node, each added once.
  const wired = new Set<string>();
  const addWiresTo = (end: BusNode) => {
    for (let node: BusNode | null = end; node && !wired.has(nodeKey(node)); ) {
      wired.add(nodeKey(node));
      const from = tree.parent(node);
      if (from && from.deviceId !== node.deviceId) wires.add(wireKey(from.deviceId, node.deviceId));
      node = from;
    }
  };
  for (const device of snapshot.devices) {
    const { carries } = device;
    // The way any telegram could take (powered segments only); the couplers on it decide for
    // this address.
    const node = tree.nodeOf(device.id);
    const offForMains = device.offForMains && node !== null;
    if (!device.live && !offForMains) {
      if (carries) trace.devices.push({ kind: "unpowered", deviceId: device.id, line: device.line });
      continue;
    }
    if (!node) {
      if (carries) trace.devices.push({ kind: "no-bus", deviceId: device.id });
      continue;
    }
    const steps = crossingsTo(node);
    for (const step of steps) {
      const key = `${step.couplerId}|${step.direction}`;
      if (couplerSeen.has(key)) continue;
      couplerSeen.add(key);
      trace.couplers.push({ ...step });
    }
    const blocked = steps.find((step) => !step.passed);
    if (blocked) {
      if (carries) trace.devices.push({ kind: "blocked", deviceId: device.id, couplerId: blocked.couplerId });
      continue;
    }
    addWiresTo(node);
    const kind = !carries ? "no-object" : offForMains || device.deadMains ? "no-mains" : "received";
    trace.devices.push({ kind, deviceId: device.id });
  }
  trace.wires = [...wires];
  return trace;
}
