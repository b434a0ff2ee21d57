// Small pieces the climate and weather devices share: the running stages their periodic work
// is limited to, and the conditions under which a device may put a telegram on the bus itself.
import type { Device, GroupObject } from "../../model/device.ts";
import type { StageId } from "../../model/stages.ts";
import type { Sim } from "../sim.ts";

// Commissioning and visualisation: the schedules run in both; the telegram engine drops what
// is sent in the visualisation stage, while the schedules' bookkeeping goes on.
export function isRunningStage(step: StageId): boolean {
  return step === "run" || step === "app";
}

export function objectOf(device: Device, key: string): GroupObject | undefined {
  return device.objects.find((o) => o.key === key);
}

// A periodic sender goes out only with an individual address and while live on the bus;
// otherwise its telegram waits or is dropped, without the engine's "no power" toast.
export function canSendNow(device: Device, sim: Sim): boolean {
  return device.ia !== "" && sim.isConnected(device.id);
}

export function clamp(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value));
}

// An 8-bit percentage object (5.001) carries 0–255 for 0–100 %.
export const PERCENT_SCALE = 2.55;

// One decimal for texts, rounding halves away from zero even where the binary value falls just
// short (21.55 is 21.549999… in floating point).
export function oneDecimal(value: number): string {
  const tenths = Math.round(Math.abs(value) * 10 + 1e-9) * Math.sign(value);
  return (tenths / 10 + 0).toFixed(1);
}
