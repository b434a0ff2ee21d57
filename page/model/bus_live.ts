// Whether a device is live on the KNX bus: on a bus segment that a KNX power supply feeds.
// Equipment of the 230 V layer and text labels have no bus terminal and always count.
import type { Installation } from "./installation.ts";
import { isMainsType } from "../devices/catalogue.ts";

export function countsAsConnected(type: string): boolean {
  return isMainsType(type) || type === "textLabel";
}

// The ids of every device reached over bus wires from a KNX power supply.
export function busLiveIds(installation: Installation): Set<string> {
  const neighbours = new Map<string, string[]>();
  for (const [a, b] of installation.connections) {
    if (!neighbours.has(a)) neighbours.set(a, []);
    if (!neighbours.has(b)) neighbours.set(b, []);
    neighbours.get(a)!.push(b);
    neighbours.get(b)!.push(a);
  }
  const live = new Set<string>();
  const queue = installation.devices.filter((d) => d.type === "power").map((d) => d.id);
  for (const id of queue) live.add(id);
  while (queue.length > 0) {
    const id = queue.shift()!;
    for (const next of neighbours.get(id) ?? []) {
      if (!live.has(next)) {
        live.add(next);
        queue.push(next);
      }
    }
  }
  return live;
}

export function isConnected(installation: Installation, id: string): boolean {
  const device = installation.devices.find((d) => d.id === id);
  if (!device) return false;
  if (countsAsConnected(device.type)) return true;
  return busLiveIds(installation).has(id);
}
