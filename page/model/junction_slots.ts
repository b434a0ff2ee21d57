// Which of a junction's eight slots each wire uses. Kept per wire key; every render drops the
// slots of vanished wires and gives each wire at a junction a valid slot of its own.
import { wireKey, type Installation } from "./installation.ts";

export const JUNCTION_SLOTS = ["J1", "J2", "J3", "J4", "J5", "J6", "J7", "J8"] as const;
export const JUNCTION_CAPACITY = JUNCTION_SLOTS.length;

type SlotTable = Record<string, string>; // junction id → slot

function tableOf(installation: Installation, key: string): SlotTable | undefined {
  const entry = installation.junctionSlots[key];
  return entry && typeof entry === "object" && !Array.isArray(entry) ? (entry as SlotTable) : undefined;
}

export function wiresAtJunction(installation: Installation, junctionId: string): number {
  return installation.connections.filter(([a, b]) => a === junctionId || b === junctionId).length;
}

export function slotOf(installation: Installation, a: string, b: string, junctionId: string): string | undefined {
  return tableOf(installation, wireKey(a, b))?.[junctionId];
}

export function upkeepJunctionSlots(installation: Installation): void {
  const keys = new Set(installation.connections.map(([a, b]) => wireKey(a, b)));
  for (const key of Object.keys(installation.junctionSlots)) {
    if (!keys.has(key)) delete installation.junctionSlots[key];
  }
  const junctions = installation.devices.filter((d) => d.type === "junction").map((d) => d.id);
  for (const junction of junctions) {
    const taken = new Set<string>();
    for (const [a, b] of installation.connections) {
      if (a !== junction && b !== junction) continue;
      const key = wireKey(a, b);
      const table = { ...(tableOf(installation, key) ?? {}) };
      const current = table[junction];
      if (current && (JUNCTION_SLOTS as readonly string[]).includes(current) && !taken.has(current)) {
        taken.add(current);
      } else {
        const free = JUNCTION_SLOTS.find((slot) => !taken.has(slot));
        if (free) {
          table[junction] = free;
          taken.add(free);
        } else {
          delete table[junction];
        }
      }
      installation.junctionSlots[key] = table;
    }
  }
}
