// Switching and dimming actuators: one- and four-channel relays and the dimmer.
import type { ObjectDef } from "../../model/device.ts";
import { isOn } from "./param_values.ts";
import type { TypeBehaviour } from "./type_behaviour.ts";

export const RELAY4_CHANNELS = 4;

export const relay1: TypeBehaviour = {
  type: "relay1",
  defaults: () => ({ inverted: false, initial: 0, status: false, powerRestore: "previous", relayVisual: "bulb" }),
  objectDefs(device) {
    const defs: ObjectDef[] = [{ key: "command", name: "Załącz / wyłącz", dpt: "1.001", direction: "receive" }];
    if (isOn(device.params.status)) defs.push({ key: "status", name: "Status wyjścia", dpt: "1.001", direction: "send" });
    return defs;
  },
  // The state after start-up is off (0) or on (1).
  paramRanges: { initial: { min: 0, max: 1, step: 1 } },
};

export const relay4: TypeBehaviour = {
  type: "relay4",
  defaults: () => ({ powerRestore: "previous", label1: "K1", label2: "K2", label3: "K3", label4: "K4" }),
  objectDefs() {
    const defs: ObjectDef[] = [];
    for (let i = 1; i <= RELAY4_CHANNELS; i++) {
      defs.push({ key: `ch${i}`, name: `Kanał ${i} — załącz / wyłącz`, dpt: "1.001", direction: "receive" });
    }
    return defs;
  },
};

// Minimum, maximum and switch-on brightness are kept as entered; the ramps limit them when used.
export const dimmer: TypeBehaviour = {
  type: "dimmer",
  defaults: () => ({ min: 10, max: 100, onLevel: 100, statusSwitch: false, status: false }),
  objectDefs(device) {
    const defs: ObjectDef[] = [
      { key: "switch", name: "Załącz / wyłącz", dpt: "1.001", direction: "receive" },
      { key: "relative", name: "Ściemnianie względne", dpt: "3.007", direction: "receive" },
      { key: "absolute", name: "Wartość jasności", dpt: "5.001", direction: "receive" },
    ];
    if (isOn(device.params.statusSwitch)) {
      defs.push({ key: "statusSwitch", name: "Status załączenia", dpt: "1.001", direction: "send" });
    }
    if (isOn(device.params.status)) defs.push({ key: "statusLevel", name: "Status jasności", dpt: "5.001", direction: "send" });
    return defs;
  },
};
