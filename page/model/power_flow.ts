// What the 230 V installation does while it runs: which devices are powered (one supply walk
// per device, shared by everything one pass draws), which cables carry current to how many
// active loads, the strength of the current drawing, the fault badges of KNX devices and the
// teaching diagnostics. Derived from the model on demand, never stored.
import { catalogueEntry, isBusDevice, needsOwnMains } from "./catalogue.ts";
import type { Device } from "./device.ts";
import type { Installation, PortRef, PowerCable } from "./installation.ts";
import { hasMainsInput, isMainsSourceType, portRole, portsOf } from "./ports.ts";
import { devicePowered, isMainsSource, passesFromInput, type PowerHooks } from "./supply.ts";
import { isDeadBreaker, isDeadCable, marksFingerprint } from "./lesson_marks.ts";

// Mains-fed devices that are marked when their input has no supply (the board, breakers and
// terminal blocks are distribution, not consumers).
export function hasSupplyMark(type: string): boolean {
  return hasMainsInput(type) && catalogueEntry(type)?.distribution !== true;
}

interface Link {
  cable: PowerCable;
  other: PortRef;
}

const portKey = (deviceId: string, port: string) => `${deviceId}:${port}`;

// Port → the cables ending there with their far ends, in cable list order.
function linksByPort(installation: Installation): Map<string, Link[]> {
  const links = new Map<string, Link[]>();
  const add = (at: PortRef, link: Link) => {
    const key = portKey(at.deviceId, at.port);
    let list = links.get(key);
    if (!list) links.set(key, (list = []));
    list.push(link);
  };
  for (const cable of installation.powerCables) {
    if (isDeadCable(installation, cable.id)) continue; // a planted fault: it carries no current
    add(cable.a, { cable, other: cable.b });
    add(cable.b, { cable, other: cable.a });
  }
  return links;
}

// Cable id → number of active loads fed through it. Current takes the way the mains come: from
// each active load's input back, breadth first, over cables whose far end passes its own input
// on (closed breakers, terminal block outputs, switched actuator outputs) to a board's main
// terminals; each cable of the first such path counts. A load with no such path is not
// supplied and draws nothing, however its cables are joined otherwise.
export function flowCounts(installation: Installation, hooks: PowerHooks): Map<string, number> {
  const counts = new Map<string, number>();
  const devices = new Map(installation.devices.map((d) => [d.id, d]));
  const links = linksByPort(installation);
  for (const target of installation.devices) {
    if (!hooks.activeTarget(target)) continue;
    const cameBy = new Map<string, { cable: PowerCable; from: string }>();
    const visited = new Set([target.id]);
    const queue = [target.id];
    let reached: string | null = null;
    for (let head = 0; head < queue.length && reached === null; ++head) {
      const id = queue[head]!;
      for (const { cable, other } of links.get(portKey(id, "IN")) ?? []) {
        const upstream = devices.get(other.deviceId);
        if (!upstream || visited.has(upstream.id)) continue;
        if (isMainsSource(upstream, other.port)) {
          cameBy.set(upstream.id, { cable, from: id });
          reached = upstream.id;
          break;
        }
        if (!passesFromInput(upstream, other.port, hooks) || isDeadBreaker(installation, upstream.id)) continue;
        visited.add(upstream.id);
        cameBy.set(upstream.id, { cable, from: id });
        queue.push(upstream.id);
      }
    }
    for (let at = reached; at !== null && at !== target.id; ) {
      const step = cameBy.get(at)!;
      counts.set(step.cable.id, (counts.get(step.cable.id) ?? 0) + 1);
      at = step.from;
    }
  }
  return counts;
}

// --- One pass over the mains: supply and flow together ---

export interface MainsState {
  powered: ReadonlyMap<string, boolean>;
  counts: ReadonlyMap<string, number>;
  // Loads other than KNX supplies that are powered and working.
  activeReceivers: number;
}

export function mainsState(installation: Installation, hooks: PowerHooks): MainsState {
  const powered = new Map<string, boolean>();
  for (const device of installation.devices) powered.set(device.id, devicePowered(installation, device, hooks));
  let activeReceivers = 0;
  for (const device of installation.devices) {
    if (device.type !== "power" && hooks.activeTarget(device) && powered.get(device.id)) activeReceivers += 1;
  }
  return { powered, counts: flowCounts(installation, hooks), activeReceivers };
}

// Everything the mains state depends on, as one text: equal texts mean equal states, so a
// pass can reuse the previous walk when nothing that feeds it has changed. Besides the cables
// that is, per device, which of its switched outputs are switched through and whether it
// draws current.
export function mainsFingerprint(installation: Installation, hooks: PowerHooks): string {
  // Built by plain concatenation: every telegram of a burst takes one, on a large board.
  let text = "";
  for (const d of installation.devices) {
    text += `${d.id}:${d.type}:`;
    for (const port of switchedPortsOf(d.type)) text += hooks.outputOn(d, port) ? "1" : "0";
    text += hooks.activeTarget(d) ? ":1|" : ":0|";
  }
  for (const c of installation.powerCables) text += `${c.id}=${c.a.deviceId}.${c.a.port}>${c.b.deviceId}.${c.b.port}|`;
  return text + marksFingerprint(installation);
}

// The switched outputs of each type, in port order.
const switchedPorts = new Map<string, readonly string[]>();

function switchedPortsOf(type: string): readonly string[] {
  let ports = switchedPorts.get(type);
  if (!ports) switchedPorts.set(type, (ports = portsOf(type).filter((def) => def.feeds === "switched").map((def) => def.id)));
  return ports;
}

// --- The current drawing ---

export interface Overlay {
  opacity: number;
  width: number;
  cycleSeconds?: number;
}

export interface CurrentFigures {
  glow: Overlay;
  current: Overlay;
  spark: Overlay;
}

// Stronger for more loads behind a cable, and a little for the installation's other loads.
export function effectiveLoad(count: number, activeReceivers: number): number {
  return count > 0 ? count + Math.max(0, activeReceivers - 1) * 0.22 : 0;
}

export function currentFigures(e: number): CurrentFigures {
  return {
    glow: { opacity: Math.min(0.11, 0.022 + 0.013 * (e - 1)), width: Math.min(10.5, 7.2 + 0.48 * e) },
    current: {
      opacity: Math.min(0.58, 0.2 + 0.058 * (e - 1)),
      width: Math.min(2.15, 1.15 + 0.15 * e),
      cycleSeconds: Math.max(0.95, 1.8 - 0.11 * (e - 1)),
    },
    spark: {
      opacity: Math.min(0.2, 0.035 + 0.024 * (e - 1)),
      width: Math.min(2.0, 1.1 + 0.11 * e),
      cycleSeconds: Math.max(1.3, 2.25 - 0.1 * (e - 1)),
    },
  };
}

// --- Fault badges ---

export const BADGE_SUPPLY_NO_MAINS = "BRAK ZASILANIA ZASILACZA KNX";
export const BADGE_LINE_FAILURE = "AWARIA ZASILANIA LINII KNX";
export const BADGE_NO_230 = "AWARIA KNX · BRAK 230 V";

// The first fault a KNX device shows, or null. The 230 V layer and labels carry none.
export function faultBadge(device: Device, powered: boolean, busFed: boolean): string | null {
  if (!isBusDevice(device.type)) return null;
  if (device.type === "power" && !powered) return BADGE_SUPPLY_NO_MAINS;
  if (!busFed) return BADGE_LINE_FAILURE;
  if (needsOwnMains(device.type) && !powered) return BADGE_NO_230;
  return null;
}

// --- Teaching diagnostics ---

export const DIAG_NO_CABLE = "Brak kabla zasilającego";
export const DIAG_BYPASS = "Droga zasilania omija zabezpieczenie nadprądowe";
export const DIAG_ALL_CLEAR = "Brak ostrzeżeń";
export const DIAG_FROM_INPUT =
  "Kabel zasilający podłączony do wejścia innego urządzenia — wejście nie zasila odbiorników, podłącz kabel do wyjścia";

export interface DiagnosticLine {
  kind: "error" | "warning";
  device: Device;
  message: string;
}

// "(IN ← zasilanie, Q1…Q4 → odbiorniki)": how the device is meant to be cabled, in the labels
// its terminals carry.
function wiringHint(type: string): string {
  const ports = portsOf(type);
  const input = ports.find((def) => def.role === "in")?.label ?? "IN";
  const outputs = ports.filter((def) => def.role === "out").map((def) => def.label);
  const out = outputs.length > 1 ? `${outputs[0]}…${outputs.at(-1)}` : (outputs[0] ?? "OUT");
  return `(${input} ← zasilanie, ${out} → odbiorniki)`;
}

const portLabel = (type: string, port: string) => portsOf(type).find((def) => def.id === port)?.label ?? port;

// A breaker, terminal block or actuator whose output is cabled to the mains.
export function diagFedOnOutput(type: string, port: string): string {
  return `Zasilanie podłączone do wyjścia ${portLabel(type, port)} — odwróć przewody ${wiringHint(type)}`;
}

// A breaker, terminal block or actuator whose unfed input is cabled on to another input.
export function diagInputFeeds(type: string): string {
  return `Wejście ${portLabel(type, "IN")} połączone z wejściem innego urządzenia — odwróć przewody ${wiringHint(type)}`;
}

// Outputs that pass the device's input on (not a board's main terminals).
const hasOutputs = (type: string) => portsOf(type).some((def) => def.feeds === "always" || def.feeds === "switched");

// Cabling against the terminals' roles. Mains leave the boards' main terminals and run from
// outputs into inputs and, through breakers, blocks and actuators, on out of their outputs;
// breaker states and switched outputs do not count here. An output met on this way is fed
// the wrong way round; an input cabled only to the input of a fed device gets nothing,
// since inputs pass nothing on.
function miswiring(installation: Installation): Map<string, string> {
  const devices = new Map(installation.devices.map((d) => [d.id, d]));
  const links = linksByPort(installation);
  const fedInputs = new Set<string>();
  const fedOnOutput = new Map<string, string>();
  const queue: PortRef[] = installation.devices.flatMap((d) =>
    portsOf(d.type).filter((def) => def.feeds === "source").map((def) => ({ deviceId: d.id, port: def.id })),
  );
  for (let head = 0; head < queue.length; ++head) {
    const from = queue[head]!;
    for (const { other } of links.get(portKey(from.deviceId, from.port)) ?? []) {
      const device = devices.get(other.deviceId);
      if (!device) continue;
      const role = portRole(device.type, other.port);
      if (role === "in" && !fedInputs.has(device.id)) {
        fedInputs.add(device.id);
        for (const def of portsOf(device.type)) if (def.role === "out") queue.push({ deviceId: device.id, port: def.id });
      } else if (role === "out" && !isMainsSource(device, other.port) && !fedOnOutput.has(device.id)) {
        fedOnOutput.set(device.id, other.port);
      }
    }
  }

  const messages = new Map<string, string>();
  for (const device of installation.devices) {
    const fedAt = fedOnOutput.get(device.id);
    if (fedAt !== undefined) {
      messages.set(device.id, diagFedOnOutput(device.type, fedAt));
      continue;
    }
    if (!hasMainsInput(device.type) || fedInputs.has(device.id)) continue;
    const inputsJoined = (links.get(portKey(device.id, "IN")) ?? []).filter(({ other }) => {
      const far = devices.get(other.deviceId);
      return far !== undefined && far.id !== device.id && portRole(far.type, other.port) === "in";
    });
    if (inputsJoined.some(({ other }) => fedInputs.has(other.deviceId))) messages.set(device.id, DIAG_FROM_INPUT);
    else if (inputsJoined.length > 0 && hasOutputs(device.type)) messages.set(device.id, diagInputFeeds(device.type));
  }
  return messages;
}

// Consumers that no cable path joins to a board have no supply; one reached only past every
// breaker is unprotected (both by topology alone: breaker states and port roles do not
// count). Apart from that, cabling against the terminals' roles is named at the device that
// is cabled wrongly, whatever it is.
export function mainsDiagnostics(installation: Installation): DiagnosticLine[] {
  const neighbours = new Map<string, string[]>();
  const add = (from: string, to: string) => {
    let list = neighbours.get(from);
    if (!list) neighbours.set(from, (list = []));
    list.push(to);
  };
  for (const cable of installation.powerCables) {
    add(cable.a.deviceId, cable.b.deviceId);
    add(cable.b.deviceId, cable.a.deviceId);
  }
  const types = new Map(installation.devices.map((d) => [d.id, d.type]));
  const boards = installation.devices.filter((d) => isMainsSourceType(d.type)).map((d) => d.id);

  const reach = new Set(boards);
  const queue = [...boards];
  for (let head = 0; head < queue.length; ++head) {
    for (const next of neighbours.get(queue[head]!) ?? []) {
      if (!reach.has(next) && types.has(next)) {
        reach.add(next);
        queue.push(next);
      }
    }
  }

  const protectedIds = new Set<string>();
  const seen = new Set(boards.map((id) => `${id}|0`));
  const states = boards.map((id) => ({ id, passed: false }));
  for (let head = 0; head < states.length; ++head) {
    const { id, passed } = states[head]!;
    if (passed || types.get(id) === "mcb") protectedIds.add(id);
    for (const next of neighbours.get(id) ?? []) {
      if (!types.has(next)) continue;
      const flag = passed || types.get(id) === "mcb" || types.get(next) === "mcb";
      const key = `${next}|${flag ? 1 : 0}`;
      if (seen.has(key)) continue;
      seen.add(key);
      states.push({ id: next, passed: flag });
    }
  }

  const wrong = miswiring(installation);
  const lines: DiagnosticLine[] = [];
  for (const device of installation.devices) {
    const miswired = wrong.get(device.id);
    if (miswired) lines.push({ kind: "error", device, message: miswired });
    else if (!hasSupplyMark(device.type)) continue;
    else if (!reach.has(device.id)) lines.push({ kind: "error", device, message: DIAG_NO_CABLE });
    else if (!protectedIds.has(device.id) && device.type !== "power") {
      lines.push({ kind: "warning", device, message: DIAG_BYPASS });
    }
  }
  return lines;
}
