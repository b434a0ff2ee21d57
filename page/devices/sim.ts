// What a device behaviour may do while the installation runs: send on its objects, schedule on
// the simulation clock, ask whether a device is live on the bus or fed with 230 V, and have its
// face redrawn. The board provides the one implementation; tests provide their own.
import type { Device, GroupObject } from "../model/device.ts";
import type { Installation } from "../model/installation.ts";
import type { StageId } from "../model/stages.ts";
import type { SimulationClock } from "./sim_clock.ts";

export interface TelegramOptions {
  response?: boolean; // the telegram answers a read request
  fromBridge?: boolean; // it came from a KNX tool through the host link
  forwarded?: boolean; // it was already handed to the host link
  skipStatus?: boolean; // no status telegram follows
  onDone?: () => void; // runs after delivery
  // A push-button's dimming: the dimmer already ramps, its `relative` object only stores.
  previewRamp?: boolean;
  // Object ids (device id + "o" + key) that already reacted and only store the value.
  previewObjects?: ReadonlySet<string>;
  // The source address shown and sent for a telegram from a KNX tool.
  sourceIa?: string;
  // The logic blocks whose results led to this telegram, one entry per result: a block met
  // again on its own chain is part of a telegram loop, however slowly the loop turns.
  chain?: readonly string[];
}

export interface TelegramMeta {
  ga: string;
  source: string; // the sender's individual address, "—" without one
  label: string;
  chain?: readonly string[]; // see TelegramOptions.chain
}

export interface Sim {
  readonly installation: Installation;
  readonly clock: SimulationClock;
  step(): StageId;
  isConnected(deviceId: string): boolean;
  devicePowered(device: Device): boolean;
  // Starts one group telegram (nothing happens outside the run stage).
  sendTelegram(sender: Device, object: GroupObject, ga: string, value: number, label?: string, options?: TelegramOptions): void;
  // The entry point of push-buttons and sensors: refuses (toast, false) when the device is not
  // live on the bus or has no individual address; else sends on the object's first address.
  transmit(device: Device, object: GroupObject, value: number, label?: string, options?: TelegramOptions): boolean;
  // The object with that key when it has an address; else a toast and undefined.
  objectReady(device: Device, key: string): GroupObject | undefined;
  toast(text: string): void;
  // Redraws the device's face in place (the board is not rebuilt, animations keep running).
  refreshFace(device: Device): void;
  render(): void;
  // Which running period this is: the number of times the running stages (`run`, `app`) were
  // entered from another stage. Work kept for one running period only (a weather station's
  // sending schedule) starts afresh when it changes. Absent: the page's whole life is one period.
  runPeriod?(): number;
  // A Polish text in the current interface language, for labels that go out with a telegram
  // and are shown as they are (the monitor does not translate values). Absent: Polish.
  translate?(text: string): string;
}
