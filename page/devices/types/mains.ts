// Equipment of the 230 V layer. None of it is on the bus: no objects, no individual address.
import { isMoving, motionFromCaption } from "../../model/blind_motors.ts";
import type { Params } from "../../model/device.ts";
import type { TypeBehaviour } from "./type_behaviour.ts";

function mainsEquipment(type: string, defaults: () => Params, more: Partial<TypeBehaviour> = {}): TypeBehaviour {
  return { type, defaults, objectDefs: () => [], ...more };
}

// A board's size (DIN rails, modules per rail) is clamped wherever it is read.
export const distributionBoard = mainsEquipment("distributionBoard", () => ({ rails: 2, modules: 18 }));

// Placement numbers a new breaker's designation (QF1, QF2, ...). Its output passes the input
// on while the breaker is closed.
export const mcb = mainsEquipment(
  "mcb",
  () => ({
    curve: "B",
    ratedA: 16,
    poles: "1P",
    brand: "",
    designation: "QF",
    closed: true,
  }),
  {
    outputOn: (device, port) => port === "OUT" && device.params.closed !== false,
    repair(device) {
      if (device.params.closed === undefined) device.params.closed = true;
    },
  },
);

// The block's outputs always carry what its input gets.
export const distributionBlock = mainsEquipment("distributionBlock", () => ({ brand: "WAGO", outputs: 4 }));

// A lamp burns and a fan turns whenever they are fed.
const alwaysDraws = { activeTarget: () => true };
export const lamp230 = mainsEquipment("lamp230", () => ({ powerW: 60 }), alwaysDraws);
// The motor's cover type is mirrored from the actuator that drives it, not set by the learner;
// it draws current while it moves.
export const blindMotor230 = mainsEquipment("blindMotor230", () => ({ powerW: 180 }), {
  activeTarget: isMoving,
  repair(device) {
    device.motion = motionFromCaption(device.moving);
  },
  unsavedFields: ["motion"],
});
export const fan230 = mainsEquipment("fan230", () => ({ powerW: 45 }), alwaysDraws);
