// The device behaviours as the model needs them, handed in by whoever calls the model: the
// project document's lookups (defaults, object rebuilding, load repairs, what stays out of a
// file) and the 230 V hooks of the supply, the power flow and the bus liveness.
import { isDeviceType } from "../model/catalogue.ts";
import type { Device } from "../model/device.ts";
import type { TypeLookups } from "../model/project_document.ts";
import type { PowerHooks } from "../model/supply.ts";
import { syncObjects } from "./objects.ts";
import { behaviourOf, defaults } from "./registry.ts";
import type { TypeBehaviour } from "./types/type_behaviour.ts";

export const TYPE_LOOKUPS: TypeLookups = {
  defaults,
  syncObjects,
  repair: (device) => behaviourOf(device.type).repair?.(device),
  unsavedFields: (type) => behaviourOf(type).unsavedFields ?? [],
  savedForm: (type, saved) => behaviourOf(type).savedForm?.(saved),
};

// A device of no known type (never on a board: the loader refuses it) switches nothing and
// draws nothing.
const behaviourAt = (device: Device): TypeBehaviour | undefined =>
  isDeviceType(device.type) ? behaviourOf(device.type) : undefined;

export const POWER_HOOKS: PowerHooks = {
  outputOn: (device, port) => behaviourAt(device)?.outputOn?.(device, port) ?? false,
  activeTarget: (device) => behaviourAt(device)?.activeTarget?.(device) ?? false,
};
