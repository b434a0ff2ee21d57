// The device record: one entry of the installation's device list per element on the board,
// KNX devices and 230 V equipment alike, with its communication objects.

// A parameter value as the project file stores it: plain values and a few nested lists.
export type ParamValue = string | number | boolean | null | ParamValue[] | { [key: string]: ParamValue };
export type Params = Record<string, ParamValue>;

export type ObjectDirection = "send" | "receive";

// A communication object (KNX group object).
export interface GroupObject {
  id: string; // device id + "o" + key: "d3ocommand"
  key: string; // unique within the device
  name: string; // label shown on the device (Polish, translated when shown)
  dpt: string; // datapoint type id, a key of the datapoint catalogue
  direction: ObjectDirection;
  gas: string[]; // linked group addresses in user order; a send object uses the first
  state: number; // last value written or received
}

// What an object is, before addresses and state: computed from the type and its parameters.
export interface ObjectDef {
  key: string;
  name: string;
  dpt: string;
  direction: ObjectDirection;
}

export interface Device {
  id: string; // "d" + running number
  type: string; // a type id of the catalogue
  name: string;
  ia: string; // individual address area.line.device, or ""
  x: number; // top-left corner in board units
  y: number;
  program: boolean; // programming mode LED
  params: Params;
  objects: GroupObject[];
  level?: number; // dimmer brightness 0–100
  position?: number; // blind position 0–100, 100 = fully up
  slatAngle?: number; // blind slat closure 0–100
  moving?: string; // blind movement caption
  panelData?: unknown;
  scale?: number; // card scale 0.15–3, absent = 1
  velBoardId?: string; // DIN mounting on a distribution board
  velBoardRail?: number;
  velBoardSlot?: number;
  paramsOpen?: boolean; // parameter popover open (never saved)
  // Run-time fields that the behaviour of a type adds (relay output, timers, ...).
  [runtime: string]: unknown;
}

// The caption of a blind at rest, the state every loaded or new blind starts in.
export const BLIND_STOPPED = "ŻALUZJA ZATRZYMANA";
