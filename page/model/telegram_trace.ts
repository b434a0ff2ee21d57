// Why a group telegram reached whom: the couplers on its way with "passed" or "blocked" and
// the reason, each bus device and what became of the telegram there, the wires it travelled
// and the status telegram that followed. The telegram engine records one as it delivers; the
// monitor shows it and lights its path on the board.
import { lineKey, isValidIndividualAddress } from "./address_syntax.ts";
import { filterModeOf, filterTableOf, normaliseGroupAddress, type CouplerDirection } from "./couplers.ts";
import type { Device } from "./device.ts";
import { wireKey, type Installation } from "./installation.ts";
import { route, type BusNode } from "./topology.ts";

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

// The couplers a path crosses: consecutive nodes that are the two sides of one coupler.
function crossings(installation: Installation, path: readonly BusNode[], ga: string): CouplerStep[] {
  const steps: CouplerStep[] = [];
  for (let i = 1; i < path.length; i++) {
    const from = path[i - 1]!;
    const to = path[i]!;
    if (from.deviceId !== to.deviceId || from.side === null || to.side === null) continue;
    const coupler = installation.devices.find((d) => d.id === to.deviceId);
    if (coupler) steps.push(couplerStep(coupler, from.side === "P" ? "PtoS" : "StoP", ga));
  }
  return steps;
}

function onBus(device: Device): boolean {
  return device.type !== "coupler" && (device.objects.length > 0 || isValidIndividualAddress(device.ia));
}

// The trace of a telegram on `ga` sent by `senderId` now. `live` tells which devices have bus
// power. Devices that neither carry the address nor are reached are left out.
export function traceTelegram(installation: Installation, senderId: string, ga: string, live: (id: string) => boolean): TelegramTrace {
  const trace: TelegramTrace = { senderId, ga, couplers: [], devices: [], wires: [] };
  const couplerSeen = new Set<string>();
  const wires = new Set<string>();
  for (const device of installation.devices) {
    if (device.id === senderId || !onBus(device)) continue;
    const carries = device.objects.some((o) => o.direction === "receive" && o.gas.includes(ga));
    if (!live(device.id)) {
      if (carries) trace.devices.push({ kind: "unpowered", deviceId: device.id, line: lineKey(device.ia) });
      continue;
    }
    // The way any telegram could take; the couplers on it decide for this address.
    const path = route(installation, senderId, device.id);
    if (!path) {
      if (carries) trace.devices.push({ kind: "no-bus", deviceId: device.id });
      continue;
    }
    const steps = crossings(installation, path, ga);
    for (const step of steps) {
      const key = `${step.couplerId}|${step.direction}`;
      if (couplerSeen.has(key)) continue;
      couplerSeen.add(key);
      trace.couplers.push(step);
    }
    const blocked = steps.find((step) => !step.passed);
    if (blocked) {
      if (carries) trace.devices.push({ kind: "blocked", deviceId: device.id, couplerId: blocked.couplerId });
      continue;
    }
    for (let i = 1; i < path.length; i++) {
      if (path[i]!.deviceId !== path[i - 1]!.deviceId) wires.add(wireKey(path[i - 1]!.deviceId, path[i]!.deviceId));
    }
    trace.devices.push(carries ? { kind: "received", deviceId: device.id } : { kind: "no-object", deviceId: device.id });
  }
  trace.wires = [...wires];
  return trace;
}
