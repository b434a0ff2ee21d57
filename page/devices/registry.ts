// The behaviour of every device type, keyed by type id. One explicit list, so that a type added
// to the catalogue without a behaviour (or the reverse) is caught at start-up.
import type { Device, ObjectDef, Params } from "../model/device.ts";
import { TYPE_IDS } from "../model/catalogue.ts";
import { dimmer, relay1, relay4 } from "./types/actuators.ts";
import { blind, blind4 } from "./types/blinds.ts";
import { aircon, radiator, thermostat, weather } from "./types/climate.ts";
import { infoPanel, logic, textLabel } from "./types/logic_display.ts";
import { blindMotor230, distributionBlock, distributionBoard, fan230, lamp230, mcb } from "./types/mains.ts";
import { multiSwitch, switch1 } from "./types/push_buttons.ts";
import { clock, presence, scene, temperature, valueSlider } from "./types/sensors.ts";
import { coupler, ipInterface, junction, power } from "./types/system.ts";
import type { TypeBehaviour } from "./types/type_behaviour.ts";

const BEHAVIOURS: readonly TypeBehaviour[] = [
  power,
  ipInterface,
  switch1,
  multiSwitch,
  presence,
  temperature,
  weather,
  valueSlider,
  relay1,
  relay4,
  dimmer,
  blind,
  blind4,
  radiator,
  aircon,
  infoPanel,
  junction,
  coupler,
  textLabel,
  thermostat,
  clock,
  scene,
  logic,
  distributionBoard,
  mcb,
  distributionBlock,
  lamp230,
  blindMotor230,
  fan230,
];

const BY_TYPE = new Map<string, TypeBehaviour>(BEHAVIOURS.map((b) => [b.type, b]));

export function behaviourOf(type: string): TypeBehaviour {
  const behaviour = BY_TYPE.get(type);
  if (!behaviour) throw new Error(`no behaviour for device type "${type}"`);
  return behaviour;
}

// Parameters of a new device of the type.
export function defaults(type: string): Params {
  return behaviourOf(type).defaults();
}

// The device's communication objects as its type and parameters define them, in order.
export function objectDefs(device: Device): ObjectDef[] {
  return behaviourOf(device.type).objectDefs(device);
}

// Throws, naming every problem, when the list and the catalogue disagree.
export function assertBehaviourComplete(
  entries: readonly TypeBehaviour[] = BEHAVIOURS,
  catalogue: readonly string[] = TYPE_IDS,
): void {
  const problems: string[] = [];
  const seen = new Set<string>();
  for (const entry of entries) {
    if (seen.has(entry.type)) problems.push(`behaviour for "${entry.type}" listed twice`);
    seen.add(entry.type);
    if (!catalogue.includes(entry.type)) problems.push(`behaviour for "${entry.type}", which is not in the catalogue`);
  }
  for (const type of catalogue) {
    if (!seen.has(type)) problems.push(`no behaviour for device type "${type}"`);
  }
  if (problems.length > 0) throw new Error(`device behaviours incomplete: ${problems.join("; ")}`);
}
