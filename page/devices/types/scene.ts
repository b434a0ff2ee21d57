// The scene module: up to ten channels, each a DPT and a value, all sent at once when the scene
// runs (a click on its button or a 1-bit telegram 1). Channels are used one after another: a
// channel opens once the one before it has a DPT, and clearing one clears all after it.
import type { Device, ObjectDef, Params, ParamValue } from "../../model/device.ts";
import { clampEngineeringValue, isDptKey } from "../../model/dpt_catalog.ts";
import { channelValue } from "../../model/dpt_values.ts";
import type { ParamOutcome } from "../behaviour.ts";
import type { Sim } from "../sim.ts";
import { canSendNow, objectOf } from "./climate_shared.ts";
import { INVALID_VALUE_TOAST, recordOf } from "./param_values.ts";
import type { TypeBehaviour } from "./type_behaviour.ts";

export const SCENE_CHANNELS = 10;

export const SCENE_NOT_READY = "Scena nie ma adresu lub połączenia z magistralą";
export const SCENE_NOTHING_SENT = "Skonfiguruj kanały sceny i przypisz adresy grupowe";

export interface SceneChannel {
  dpt: string; // "" = channel not used
  value: number; // engineering value of the channel's DPT
}

// Form keys of a scene channel n (1-based): its DPT choice and its value.
export const sceneDptKey = (n: number): string => `sceneDpt${n}`;
export const sceneValueKey = (n: number): string => `sceneValue${n}`;

// Always ten channel records, completed from whatever the stored list holds.
export function sceneChannelsOf(params: Params): SceneChannel[] {
  const stored = Array.isArray(params.sceneChannels) ? params.sceneChannels : [];
  const channels: SceneChannel[] = [];
  for (let i = 0; i < SCENE_CHANNELS; i++) {
    const fields = recordOf(stored[i]) ?? {};
    channels.push({
      dpt: typeof fields.dpt === "string" ? fields.dpt : "",
      value: typeof fields.value === "number" && Number.isFinite(fields.value) ? fields.value : 0,
    });
  }
  return channels;
}

// Channels are used one after another: the count ends at the first channel without a DPT.
export function configuredSceneChannels(params: Params): number {
  const channels = sceneChannelsOf(params);
  const firstFree = channels.findIndex((channel) => !isDptKey(channel.dpt));
  return firstFree < 0 ? SCENE_CHANNELS : firstFree;
}

// Channel n (1-based) can be edited when it is the first or the one before it has a DPT.
export function sceneChannelOpen(params: Params, n: number): boolean {
  if (n === 1) return true;
  return n >= 2 && n <= SCENE_CHANNELS && isDptKey(sceneChannelsOf(params)[n - 2]!.dpt);
}

function storeSceneChannels(params: Params, channels: SceneChannel[]): void {
  params.sceneChannels = channels.map((c) => ({ dpt: c.dpt, value: c.value })) as ParamValue[];
}

// Runs the scene: every configured channel whose object has an address sends its value, all
// started at once in channel order. Only in the commissioning stage. False when nothing went
// out (with the toast saying why).
export function runScene(device: Device, sim: Sim): boolean {
  if (sim.step() !== "run") return false;
  if (!canSendNow(device, sim)) {
    sim.toast(SCENE_NOT_READY);
    return false;
  }
  const channels = sceneChannelsOf(device.params);
  let sent = 0;
  for (let n = 1; n <= configuredSceneChannels(device.params); n++) {
    const object = objectOf(device, `scene${n}`);
    if (!object || object.gas.length === 0) continue;
    const { raw, label } = channelValue(channels[n - 1]!.dpt, channels[n - 1]!.value);
    object.state = raw;
    sim.sendTelegram(device, object, object.gas[0]!, raw, sim.translate?.(label) ?? label, { skipStatus: true });
    sent += 1;
  }
  if (sent === 0) sim.toast(SCENE_NOTHING_SENT);
  return sent > 0;
}

export const scene: TypeBehaviour = {
  type: "scene",
  defaults: () => ({
    sceneChannels: Array.from({ length: SCENE_CHANNELS }, () => ({ dpt: "", value: 0 })),
  }),
  objectDefs(device) {
    const defs: ObjectDef[] = [{ key: "trigger", name: "Wyzwolenie sceny", dpt: "1.001", direction: "receive" }];
    const channels = sceneChannelsOf(device.params);
    const count = configuredSceneChannels(device.params);
    for (let n = 1; n <= count; n++) {
      defs.push({ key: `scene${n}`, name: `Kanał sceny ${n}`, dpt: channels[n - 1]!.dpt, direction: "send" });
    }
    return defs;
  },
  setParam(device, key, value): ParamOutcome | undefined {
    const match = /^scene(Dpt|Value)([0-9]+)$/.exec(key);
    if (!match) return undefined;
    const n = Number(match[2]);
    if (n < 1 || n > SCENE_CHANNELS) return undefined;
    if (!sceneChannelOpen(device.params, n)) return { kind: "refuse", toast: "" };
    const channels = sceneChannelsOf(device.params);
    const channel = channels[n - 1]!;
    if (match[1] === "Dpt") {
      if (value === "") {
        channel.dpt = "";
        for (let i = n; i < SCENE_CHANNELS; i++) channels[i] = { dpt: "", value: 0 };
      } else if (isDptKey(value)) {
        channel.dpt = value;
      } else {
        return { kind: "refuse", toast: INVALID_VALUE_TOAST };
      }
      channel.value = clampEngineeringValue(channel.dpt, channel.value);
    } else {
      channel.value = clampEngineeringValue(channel.dpt, value);
    }
    storeSceneChannels(device.params, channels);
    return { kind: "done" };
  },
  // A trigger 1 runs the scene right after the delivery that brought it; 0 does nothing.
  applyTelegram(device, object, value, _meta, sim) {
    if (object.key !== "trigger" || value === 0) return;
    sim.clock.setTimeout(() => {
      if (sim.installation.devices.includes(device)) runScene(device, sim);
    }, 0);
  },
  // Always exactly the ten channel records, whatever a file held.
  repair(device) {
    const p = device.params;
    const stored = Array.isArray(p.sceneChannels) ? p.sceneChannels.slice(0, SCENE_CHANNELS) : [];
    while (stored.length < SCENE_CHANNELS) stored.push({ dpt: "", value: 0 });
    p.sceneChannels = stored.map((entry) => recordOf(entry) ?? { dpt: "", value: 0 });
  },
};
