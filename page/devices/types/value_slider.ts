// The value slider: the learner sets an engineering value (percent, angle, count, temperature)
// on a slider and it goes on the bus when the slider is let go; a value or status that arrives
// on the second object moves the slider without sending anything.
import type { Device, Params } from "../../model/device.ts";
import { clampEngineeringValue, dptName, dptRange, type DptRange } from "../../model/dpt_catalog.ts";
import { channelValue, channelValueFromRaw } from "../../model/dpt_values.ts";
import type { Sim } from "../sim.ts";
import { canSendNow, objectOf } from "./climate_shared.ts";
import { INVALID_VALUE_TOAST } from "./param_values.ts";
import type { TypeBehaviour } from "./type_behaviour.ts";

// Value types the slider offers; any other stored type reads as the default percentage.
export const SLIDER_DPTS = ["5.001", "5.003", "5.004", "5.010", "7.001", "9.001"] as const;

export const SLIDER_NOT_READY = "Suwak nie ma adresu lub połączenia z magistralą";
export const SLIDER_NO_GROUP = "Przypisz adres grupowy do suwaka";

function isSliderDpt(value: unknown): value is string {
  return (SLIDER_DPTS as readonly unknown[]).includes(value);
}

export function sliderDptOf(params: Params): string {
  return isSliderDpt(params.sliderDpt) ? params.sliderDpt : "5.001";
}

// What the face shows: the type's name, the value with its label, and the slider's scale.
export interface SliderReadout {
  dpt: string;
  dptName: string;
  value: number;
  label: string; // Polish words translated by the caller
  range: DptRange;
}

export function sliderReadout(device: Device): SliderReadout {
  const dpt = sliderDptOf(device.params);
  const { value, label } = channelValue(dpt, device.params.sliderValue);
  return { dpt, dptName: dptName(dpt), value, label, range: dptRange(dpt) };
}

// The slider is being dragged: the value follows at once, nothing is sent. Returns the new
// readout for the face's label.
export function dragSlider(device: Device, entered: unknown): SliderReadout {
  device.params.sliderValue = clampEngineeringValue(sliderDptOf(device.params), entered);
  return sliderReadout(device);
}

// The slider was let go at this value: it is kept and, in the commissioning stage, sent on the
// value object's first address. False when nothing went out.
export function releaseSlider(device: Device, entered: unknown, sim: Sim): boolean {
  dragSlider(device, entered);
  if (sim.step() !== "run") return false;
  if (!canSendNow(device, sim)) {
    sim.toast(SLIDER_NOT_READY);
    return false;
  }
  const object = objectOf(device, "value");
  if (!object || object.gas.length === 0) {
    sim.toast(SLIDER_NO_GROUP);
    return false;
  }
  const { raw, label } = channelValue(sliderDptOf(device.params), device.params.sliderValue);
  object.state = raw;
  sim.sendTelegram(device, object, object.gas[0]!, raw, sim.translate?.(label) ?? label, { skipStatus: true });
  return true;
}

export const valueSlider: TypeBehaviour = {
  type: "valueSlider",
  defaults: () => ({ sliderDpt: "5.001", sliderValue: 50 }),
  objectDefs(device) {
    const dpt = sliderDptOf(device.params);
    return [
      { key: "value", name: "Wartość suwaka", dpt, direction: "send" },
      { key: "statusInput", name: "Status / wartość wejściowa", dpt, direction: "receive" },
    ];
  },
  setParam(device, key, value) {
    const p = device.params;
    if (key === "sliderDpt") {
      if (!isSliderDpt(value)) return { kind: "refuse", toast: INVALID_VALUE_TOAST };
      p.sliderDpt = value;
      p.sliderValue = clampEngineeringValue(value, p.sliderValue);
      return { kind: "done" };
    }
    if (key === "sliderValue") {
      p.sliderValue = clampEngineeringValue(sliderDptOf(p), value);
      return { kind: "done" };
    }
    return undefined;
  },
  // A value or status from the bus sets the slider; the engine redraws the face on arrival.
  applyTelegram(device, object, value) {
    if (object.key !== "statusInput") return;
    device.params.sliderValue = channelValueFromRaw(sliderDptOf(device.params), value);
  },
};
