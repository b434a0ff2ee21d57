// Whether a device is live on the KNX bus: on a bus segment with a KNX power supply, fed over
// the wires by a supply that has its 230 V, and (for actuators that switch mains) with its own
// 230 V input fed. Equipment of the 230 V layer and text labels are no bus devices and always
// count as connected. Derived from the model on demand, never stored.
import type { Installation } from "./installation.ts";
import { catalogueEntry, needsOwnMains } from "./catalogue.ts";
import { devicePowered, type PowerHooks } from "./supply.ts";
import { busGraph, isValidCoupler } from "./topology.ts";
import { isDeadWire } from "./lesson_marks.ts";

// What is no bus device (230 V equipment, text labels) is never cut off the bus.
export function countsAsConnected(type: string): boolean {
  return catalogueEntry(type)?.bus === false;
}

// Reachable over wires, device to device (a coupler passes the walk through whatever its
// sides), from a KNX power supply whose 230 V input is supplied.
export function busFedIds(installation: Installation, hooks: PowerHooks): Set<string> {
  const neighbours = new Map<string, string[]>();
  for (const [a, b] of installation.connections) {
    if (isDeadWire(installation, a, b)) continue;
    if (!neighbours.has(a)) neighbours.set(a, []);
    if (!neighbours.has(b)) neighbours.set(b, []);
    neighbours.get(a)!.push(b);
    neighbours.get(b)!.push(a);
  }
  const fed = new Set<string>();
  const queue = installation.devices
    .filter((d) => d.type === "power" && devicePowered(installation, d, hooks))
    .map((d) => d.id);
  for (const id of queue) fed.add(id);
  while (queue.length > 0) {
    const id = queue.shift()!;
    for (const next of neighbours.get(id) ?? []) {
      if (!fed.has(next)) {
        fed.add(next);
        queue.push(next);
      }
    }
  }
  return fed;
}

// Every device that is connected, computed in one pass (the board asks for all of them on
// every render).
export function busLiveIds(installation: Installation, hooks: PowerHooks): Set<string> {
  const live = new Set<string>();
  const fed = busFedIds(installation, hooks);
  const graph = busGraph(installation);
  for (const device of installation.devices) {
    let connected: boolean;
    if (countsAsConnected(device.type)) connected = true;
    else if (device.type === "power") connected = devicePowered(installation, device, hooks);
    else if (device.type === "coupler") connected = fed.has(device.id) && isValidCoupler(installation, device.id, graph);
    else {
      const segment = graph.segmentOf({ deviceId: device.id, side: null });
      connected =
        segment !== undefined &&
        segment.powered &&
        fed.has(device.id) &&
        (!needsOwnMains(device.type) || devicePowered(installation, device, hooks));
    }
    if (connected) live.add(device.id);
  }
  return live;
}

export function isConnected(installation: Installation, id: string, hooks: PowerHooks): boolean {
  if (!installation.devices.some((d) => d.id === id)) return false;
  return busLiveIds(installation, hooks).has(id);
}
