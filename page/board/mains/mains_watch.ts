// Actuators that switch mains follow their own 230 V input: when it is lost they remember
// their outputs and go dark, when it returns they apply their power-restore setting. Each
// pass compares the input with what it was at the previous pass; the flag lives on the
// device record so it survives saving and undo.
import type { Device } from "../../model/device.ts";
import type { Installation } from "../../model/installation.ts";
import { needsOwnMains } from "../../model/catalogue.ts";
import type { DeviceBehaviour } from "../../devices/behaviour.ts";
import type { Sim } from "../../devices/sim.ts";
import { behaviourOf } from "../../devices/registry.ts";

export const POWERED_FLAG = "mainsWasPowered";

// A device never seen before counts as having had mains, so one that starts without supply
// goes dark at once instead of showing outputs it cannot drive.
function wasPowered(device: Device): boolean {
  return device[POWERED_FLAG] !== false;
}

// Calls each changed actuator's mains hook. Switching one actuator off can take the supply
// from another behind it, so the comparison repeats until nothing changes. Returns true when
// any hook ran.
// `supply` gives the supply as it stands; it is asked again after every hook, since a hook
// changes outputs.
export function followMains(
  installation: Installation,
  supply: () => (device: Device) => boolean,
  sim: Sim,
  behaviours: (type: string) => DeviceBehaviour = behaviourOf,
): boolean {
  let any = false;
  let poweredNow = supply();
  // Each round settles at least one device for good; more rounds than devices mean a cycle.
  for (let round = 0; round <= installation.devices.length; ++round) {
    let changed = false;
    for (const device of installation.devices) {
      if (!needsOwnMains(device.type)) continue;
      const powered = poweredNow(device);
      if (powered === wasPowered(device)) {
        device[POWERED_FLAG] = powered;
        continue;
      }
      device[POWERED_FLAG] = powered;
      behaviours(device.type).mainsChanged?.(device, powered, sim);
      poweredNow = supply();
      changed = true;
      any = true;
    }
    if (!changed) break;
  }
  return any;
}
