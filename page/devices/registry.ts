// The behaviour of every device type, keyed by type id. One explicit list, so that a type added
// to the catalogue without a behaviour (or the reverse), or whose 230 V hooks do not match its
// catalogue entry, is caught at start-up.
import type { Device, ObjectDef, Params } from "../model/device.ts";
import { catalogueEntry, TYPE_IDS, type DeviceTypeInfo } from "../model/catalogue.ts";
import { dimmer, relay1, relay4 } from "./types/actuators.ts";
import { blind, blind4 } from "./types/blinds.ts";
import { aircon, radiator, thermostat, weather } from "./types/climate.ts";
import { infoPanel } from "./types/info_panel.ts";
import { logic } from "./types/logic.ts";
import { blindMotor230, distributionBlock, distributionBoard, fan230, lamp230, mcb } from "./types/mains.ts";
import { multiSwitch, switch1 } from "./types/push_buttons.ts";
import { clock } from "./types/clock.ts";
import { presence } from "./types/presence.ts";
import { scene } from "./types/scene.ts";
import { temperature } from "./types/temperature.ts";
import { valueSlider } from "./types/value_slider.ts";
import { coupler, ipInterface, junction, power } from "./types/system.ts";
import { textLabel } from "./types/text_label.ts";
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

// Where a type's 230 V hooks and its catalogue entry disagree: a switched output that nothing
// switches (or a switch without one), a consumer that never draws current (or a hook on a
// type that draws nothing), an actuator that switches mains but would work on the bus without
// its own.
export function powerProblems(entry: TypeBehaviour, info: DeviceTypeInfo): string[] {
  const problems: string[] = [];
  const ports = info.ports ?? [];
  const name = `"${entry.type}"`;
  const input = ports.some((def) => def.role === "in");
  const switched = ports.some((def) => def.feeds === "switched");
  const bus = info.bus !== false;
  if (switched && !entry.outputOn) problems.push(`${name} has switched outputs but no outputOn hook`);
  if (!switched && entry.outputOn) problems.push(`${name} has an outputOn hook but no switched output`);
  const consumer = input && info.distribution !== true;
  if (consumer && !entry.activeTarget) problems.push(`${name} has a 230 V input but no activeTarget hook`);
  if (!consumer && entry.activeTarget) problems.push(`${name} has an activeTarget hook but draws no current`);
  if (info.needsOwnMains && (!input || !bus)) problems.push(`${name} needs its own mains but is no bus device with a 230 V input`);
  if (switched && bus && !info.needsOwnMains) problems.push(`${name} switches mains from its input but would work without it`);
  return problems;
}

// Throws, naming every problem, when the list and the catalogue disagree.
export function assertBehaviourComplete(
  entries: readonly TypeBehaviour[] = BEHAVIOURS,
  catalogue: readonly string[] = TYPE_IDS,
  infoOf: (type: string) => DeviceTypeInfo | undefined = catalogueEntry,
): void {
  const problems: string[] = [];
  const seen = new Set<string>();
  for (const entry of entries) {
    if (seen.has(entry.type)) problems.push(`behaviour for "${entry.type}" listed twice`);
    seen.add(entry.type);
    const info = catalogue.includes(entry.type) ? infoOf(entry.type) : undefined;
    if (!info) problems.push(`behaviour for "${entry.type}", which is not in the catalogue`);
    else problems.push(...powerProblems(entry, info));
  }
  for (const type of catalogue) {
    if (!seen.has(type)) problems.push(`no behaviour for device type "${type}"`);
  }
  if (problems.length > 0) throw new Error(`device behaviours incomplete: ${problems.join("; ")}`);
}
