// Equipment of the 230 V layer. None of it is on the bus: no objects, no individual address.
import type { Params } from "../../model/device.ts";
import type { TypeBehaviour } from "./type_behaviour.ts";

function mainsEquipment(type: string, defaults: () => Params): TypeBehaviour {
  return { type, defaults, objectDefs: () => [] };
}

// A board's size (DIN rails, modules per rail) is clamped wherever it is read.
export const distributionBoard = mainsEquipment("distributionBoard", () => ({ rails: 2, modules: 18 }));

// Placement numbers a new breaker's designation (QF1, QF2, ...).
export const mcb = mainsEquipment("mcb", () => ({
  curve: "B",
  ratedA: 16,
  poles: "1P",
  brand: "",
  designation: "QF",
  closed: true,
}));

export const distributionBlock = mainsEquipment("distributionBlock", () => ({ brand: "WAGO", outputs: 4 }));
export const lamp230 = mainsEquipment("lamp230", () => ({ powerW: 60 }));
// The motor's cover type is mirrored from the actuator that drives it, not set by the learner.
export const blindMotor230 = mainsEquipment("blindMotor230", () => ({ powerW: 180 }));
export const fan230 = mainsEquipment("fan230", () => ({ powerW: 45 }));
