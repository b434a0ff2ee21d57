// The value slider: the value type's name, the value as it goes on the bus and a slider over the
// type's range; the form chooses the value type. The board moves the label while the slider
// is dragged and sends on release (operator_controls.ts).
import type { Device } from "../../model/device.ts";
import { dptName } from "../../model/dpt_catalog.ts";
import { valueText } from "../../model/dpt_values.ts";
import { SLIDER_DPTS, sliderDptOf, sliderReadout } from "../../devices/types/value_slider.ts";
import { esc } from "../dom.ts";
import { formNote, selectField, type Choice } from "./param_fields.ts";
import type { DeviceView, ViewContext } from "./view.ts";

function sliderFace(device: Device, { T, step }: ViewContext): string {
  const r = sliderReadout(device);
  const { min, max, step: increment } = r.range;
  // The slider works only where faces are operated; elsewhere it shows the value.
  const disabled = step === "run" ? "" : " disabled";
  const caption = T("Wartość suwaka");
  return (
    `<div class="faceSlider">` +
    `<div class="sliderDpt">${esc(T(r.dptName))}</div>` +
    `<div class="sliderValue" data-slider-label>${esc(T(r.label))}</div>` +
    `<input type="range" class="sliderRange" data-slider min="${min}" max="${max}" step="${increment}" value="${r.value}" ` +
    `title="${esc(caption)}" aria-label="${esc(caption)}"${disabled}>` +
    `<div class="sliderScale"><span>${esc(T(valueText(r.dpt, min)))}</span><span>${esc(T(valueText(r.dpt, max)))}</span></div>` +
    `</div>`
  );
}

const DPT_CHOICES: readonly Choice[] = SLIDER_DPTS.map((id): Choice => [id, dptName(id)]);

function sliderForm(device: Device, { T }: ViewContext): string {
  return (
    selectField("sliderDpt", "Typ wartości", DPT_CHOICES, sliderDptOf(device.params), T) +
    formNote(
      "Suwak wysyła wartość po puszczeniu w etapie uruchomienia. " +
        "Drugi obiekt („Status / wartość wejściowa”) odbiera wartość lub status i ustawia na nią suwak bez wysyłania.",
      T,
    )
  );
}

export const valueSliderView: DeviceView = {
  type: "valueSlider",
  faceHtml: sliderFace,
  paramsHtml: sliderForm,
};
