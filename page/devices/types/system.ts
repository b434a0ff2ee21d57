// System devices without communication objects: bus power supply, IP interface, bus junction
// and the line/area coupler.
import type { TypeBehaviour } from "./type_behaviour.ts";

function withoutObjects(type: string): TypeBehaviour {
  return { type, defaults: () => ({}), objectDefs: () => [] };
}

export const power = withoutObjects("power");
export const ipInterface = withoutObjects("ipInterface");
export const junction = withoutObjects("junction");

// The coupler forwards group telegrams by its filter modes and table; it has no objects itself.
export const coupler: TypeBehaviour = {
  type: "coupler",
  defaults: () => ({ filterGroups: "", filterModePtoS: "filter", filterModeStoP: "filter" }),
  objectDefs: () => [],
};
