// Keeping a device's communication objects in step with its parameters.
import type { Device, GroupObject } from "../model/device.ts";
import { objectDefs } from "./registry.ts";

export function objectId(deviceId: string, key: string): string {
  return `${deviceId}o${key}`;
}

// Rebuilds `objects` from the type's object definitions. An object keeps its addresses and
// state only when the old list had the same key with the same DPT: an address linked to a
// 1-bit object must not silently end up on an object of another type. Objects no longer
// defined are dropped with their addresses.
export function syncObjects(device: Device): void {
  const old: readonly GroupObject[] = Array.isArray(device.objects) ? device.objects : [];
  device.objects = objectDefs(device).map((def) => {
    const kept = old.find((o) => o.key === def.key && o.dpt === def.dpt);
    return {
      id: objectId(device.id, def.key),
      key: def.key,
      name: def.name,
      dpt: def.dpt,
      direction: def.direction,
      gas: kept && Array.isArray(kept.gas) ? [...kept.gas] : [],
      state: kept && typeof kept.state === "number" ? kept.state : 0,
    };
  });
}
