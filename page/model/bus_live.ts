// Whether a device is live on the KNX bus: on a bus segment with a KNX power supply, fed over
// the wires by a supply that has its 230 V, and (for actuators that switch mains) with its own
// 230 V input fed. Equipment of the 230 V layer and text labels are no bus devices and always
// count as connected. Derived from the model on demand, never stored.
import type { Installation } from "./installation.ts";
import { isMainsType } from "./catalogue.ts";
import { devicePowered } from "./supply.ts";
import { busGraph, isValidCoupler } from "./topology.ts";

// Actuators that need their own 230 V to work on the bus.
const NEEDS_MAINS = new Set(["relay1", "relay4", "dimmer", "blind", "blind4"]);

export function countsAsConnected(type: string): boolean {
  return isMainsType(type) || type === "textLabel";
}

// Reachable over wires, device to device (a coupler passes the walk through whatever its
// sides), from a KNX power supply whose 230 V input is supplied.
export function busFedIds(installation: Installation): Set<string> {
  const neighbours = new Map<string, string[]>();
  for (const [a, b] of installation.connections) {
    if (!neighbours.has(a)) neighbours.set(a, []);
    if (!neighbours.has(b)) neighbours.set(b, []);
    neighbours.get(a)!.push(b);
    neighbours.get(b)!.push(a);
  }
  const fed = new Set<string>();
  const queue = installation.devices
    .filter((d) => d.type === "power" && devicePowered(installation, d))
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
export function busLiveIds(installation: Installation): Set<string> {
  const live = new Set<string>();
  const fed = busFedIds(installation);
  const graph = busGraph(installation);
  for (const device of installation.devices) {
    let connected: boolean;
    if (countsAsConnected(device.type)) connected = true;
    else if (device.type === "power") connected = devicePowered(installation, device);
    else if (device.type === "coupler") connected = fed.has(device.id) && isValidCoupler(installation, device.id, graph);
    else {
      const segment = graph.segmentOf({ deviceId: device.id, side: null });
      connected =
        segment !== undefined &&
        segment.powered &&
        fed.has(device.id) &&
        (!NEEDS_MAINS.has(device.type) || devicePowered(installation, device));
    }
    if (connected) live.add(device.id);
  }
  return live;
}

export function isConnected(installation: Installation, id: string): boolean {
  if (!installation.devices.some((d) => d.id === id)) return false;
  return busLiveIds(installation).has(id);
}
