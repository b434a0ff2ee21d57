// Shading actuators: the one-channel `blind` (roller shutter or venetian blind) and the
// four-channel `blind4`.
import type { ObjectDef, Params } from "../../model/device.ts";
import { isOn } from "./param_values.ts";
import type { ParamRange, TypeBehaviour } from "./type_behaviour.ts";

export const BLIND4_CHANNELS = 4;

// How long the wind watchdog waits for a wind telegram, in whole seconds.
const WIND_MONITOR_RANGE: ParamRange = { min: 1, max: 300, step: 1 };

// Slats exist only on a venetian blind; a roller shutter has none.
function hasSlats(params: Params): boolean {
  return params.mode === "blind";
}

export const blind: TypeBehaviour = {
  type: "blind",
  defaults: () => ({
    mode: "roller",
    travel: 10,
    slat: 2,
    slatSteps: 5,
    reverse: false,
    status: false,
    statusSlats: false,
    windProtection: false,
    windMonitorSeconds: 5,
    windAlarmAction: "up",
    windClearAction: "stay",
  }),
  objectDefs(device) {
    const p = device.params;
    const slats = hasSlats(p);
    const defs: ObjectDef[] = [
      { key: "move", name: "Góra / dół", dpt: "1.008", direction: "receive" },
      { key: "step", name: slats ? "Stop lub krok lamelek" : "Stop", dpt: "1.007", direction: "receive" },
    ];
    if (isOn(p.status)) defs.push({ key: "status", name: "Status pozycji", dpt: "5.001", direction: "send" });
    if (slats && isOn(p.statusSlats)) {
      defs.push({ key: "statusSlats", name: "Status otwarcia lamelek", dpt: "5.001", direction: "send" });
    }
    if (isOn(p.windProtection)) defs.push({ key: "windAlarm", name: "Alarm wiatrowy", dpt: "1.005", direction: "receive" });
    if (isOn(p.positionControl)) {
      defs.push({ key: "positionSet", name: "Zadana pozycja osłony", dpt: "5.001", direction: "receive" });
    }
    if (slats && isOn(p.slatControl)) {
      defs.push({ key: "slatSet", name: "Zadane położenie lamelek", dpt: "5.001", direction: "receive" });
    }
    return defs;
  },
  paramRanges: { windMonitorSeconds: WIND_MONITOR_RANGE },
};

function blind4Defaults(): Params {
  const params: Params = { powerRestore: "stop" };
  for (let i = 1; i <= BLIND4_CHANNELS; i++) {
    params[`label${i}`] = `J${i}`;
    params[`mode${i}`] = "blind";
    params[`windProtection${i}`] = false;
    params[`windMonitorSeconds${i}`] = 5;
    params[`windAlarmAction${i}`] = "up";
    params[`windClearAction${i}`] = "stay";
  }
  return params;
}

function blind4Ranges(): Record<string, ParamRange> {
  const ranges: Record<string, ParamRange> = {};
  for (let i = 1; i <= BLIND4_CHANNELS; i++) ranges[`windMonitorSeconds${i}`] = WIND_MONITOR_RANGE;
  return ranges;
}

export const blind4: TypeBehaviour = {
  type: "blind4",
  defaults: blind4Defaults,
  objectDefs(device) {
    const defs: ObjectDef[] = [];
    for (let i = 1; i <= BLIND4_CHANNELS; i++) {
      defs.push(
        { key: `move${i}`, name: `Kanał ${i} — góra / dół`, dpt: "1.008", direction: "receive" },
        { key: `step${i}`, name: `Kanał ${i} — stop / lamelki`, dpt: "1.007", direction: "receive" },
      );
      if (isOn(device.params[`windProtection${i}`])) {
        defs.push({ key: `windAlarm${i}`, name: `Kanał ${i} — alarm wiatrowy`, dpt: "1.005", direction: "receive" });
      }
    }
    return defs;
  },
  paramRanges: blind4Ranges(),
};
