// System devices without communication objects: bus power supply, IP interface, bus junction
// and the line/area coupler.
import { typeInfo } from "../../model/catalogue.ts";
import type { TypeBehaviour } from "./type_behaviour.ts";

function withoutObjects(type: string): TypeBehaviour {
  return { type, defaults: () => ({}), objectDefs: () => [] };
}

// The KNX power supply draws current whenever its 230 V reaches it. It has its catalogue name,
// no individual address and no programming state, whatever a file says.
export const power: TypeBehaviour = {
  ...withoutObjects("power"),
  activeTarget: () => true,
  repair(device) {
    device.name = typeInfo("power").name;
    device.ia = "";
    device.program = false;
  },
};
export const ipInterface = withoutObjects("ipInterface");
export const junction = withoutObjects("junction");

const FILTER_MODES = ["all", "block", "filter"];

// The coupler forwards group telegrams by its filter modes and table; it has no objects itself.
export const coupler: TypeBehaviour = {
  type: "coupler",
  defaults: () => ({ filterGroups: "", filterModePtoS: "filter", filterModeStoP: "filter" }),
  objectDefs: () => [],
  repair(device) {
    const p = device.params;
    for (const key of ["filterModePtoS", "filterModeStoP"]) {
      const mode = p[key];
      p[key] = typeof mode === "string" && FILTER_MODES.includes(mode) ? mode : "filter";
    }
  },
};
