// The mains state of the board as it stands now. Everything a render, a drag or the 180 ms
// refresh draws asks here; the supply walks run again only when something they depend on
// (breakers, outputs, levels, motions, cables, the device list) has changed.
import type { Device } from "../../model/device.ts";
import { mainsState, type MainsState } from "../../model/power_flow.ts";
import { POWER_HOOKS } from "../../devices/type_lookups.ts";
import { installation } from "../context.ts";
import { mainsFingerprintNow } from "../live_now.ts";

let memo: { fingerprint: string; state: MainsState } | null = null;

export function mainsNow(): MainsState {
  const fingerprint = mainsFingerprintNow();
  if (memo?.fingerprint !== fingerprint) memo = { fingerprint, state: mainsState(installation, POWER_HOOKS) };
  return memo.state;
}

export function isPowered(device: Device): boolean {
  return mainsNow().powered.get(device.id) === true;
}
