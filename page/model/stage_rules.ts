// Which editing operations each stage allows. The board enforces these before any control's
// own handler runs, so a locked control can be used neither by pointer nor by keyboard.
import { STAGE_IDS, type StageId } from "./stages.ts";

const ALL: readonly StageId[] = STAGE_IDS;
const except = (...stages: StageId[]) => ALL.filter((stage) => !stages.includes(stage));

export const STAGE_RULES = {
  moveDevices: ["devices", "bus", "power230", "params", "address", "layout"],
  addDevices: ["devices"],
  deleteDevices: ALL,
  editParams: ["params"],
  editMainsParams: ["params", "power230"],
  addressing: ["address"],
  busTools: ["bus"],
  mainsTools: ["power230"],
  editBusRoutes: ["bus", "layout"],
  editMainsRoutes: ["power230", "layout"],
  breakerLever: ["run"],
  backgroundControls: except("run", "app"),
  resizeDevices: except("run"),
  operateFaces: ["run"],
  sendTelegrams: ["run"],
  freeze: ["run"],
  expandAll: ["params", "address"],
  multiSelect: except("run"),
  // Pressing a device selects it and brings it to the top.
  pressSelects: ["devices", "bus", "params", "address"],
  // Device boxes fold their configuration away, except where it is being edited.
  compactView: ["devices", "bus", "params", "address"],
} as const satisfies Record<string, readonly StageId[]>;

export type StageOperation = keyof typeof STAGE_RULES;

export function allows(step: StageId, operation: StageOperation): boolean {
  return (STAGE_RULES[operation] as readonly StageId[]).includes(step);
}

export const REFUSED_IN_STAGE = "W tym etapie ta operacja jest niedostępna.";
export const ADD_ONLY_IN_DEVICES = "Urządzenia dodawaj w kroku Urządzenia.";
