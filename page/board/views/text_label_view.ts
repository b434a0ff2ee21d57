// The text label: a box of its own size that shows nothing but its text, on a card or on the
// board itself, with a small grip tab to move it and a ⚙ button for its parameters. The board
// adds the resize grip and the popover.
import type { Device } from "../../model/device.ts";
import { allows } from "../../model/stage_rules.ts";
import { LABEL_LIMITS, MAX_LABEL_CHARS, labelLook } from "../../devices/types/text_label.ts";
import { esc } from "../dom.ts";
import { numberField, selectField, type Choice } from "./param_fields.ts";
import type { DeviceView, ViewContext } from "./view.ts";

// An empty label says what it is for while the installation is being built; the running
// installation shows it empty.
function placeholder(step: ViewContext["step"], T: ViewContext["T"]): string {
  if (step === "run" || step === "app") return "";
  return (
    `<span class="labelPlaceholder"><strong>${esc(T("Opis instalacji"))}</strong>` +
    `<span>${esc(T("Kliknij PARAMETRY, aby zmienić treść opisu."))}</span></span>`
  );
}

function labelBox(device: Device, { step, T }: ViewContext): string {
  const look = labelLook(device.params);
  const params = allows(step, "editParams") ? "" : " disabled";
  const text =
    look.text === ""
      ? placeholder(step, T)
      : `<div class="labelText" style="font-size:${look.fontSize}px;color:${look.color};text-align:${look.align}">${esc(look.text)}</div>`;
  return (
    `<button type="button" class="deviceDelete" hidden>×</button>` +
    `<div class="deviceHead labelHead" data-grip="head" title="${esc(T(device.name))}">` +
    `<span class="labelGripDots" aria-hidden="true">⠿</span>` +
    `<button type="button" class="labelParams" data-action="toggleParams" title="${esc(T("PARAMETRY"))}"${params}>⚙</button></div>` +
    `<div class="deviceCard labelCard ${look.background}" style="height:${look.height}px">${text}</div>`
  );
}

const ALIGN_CHOICES: readonly Choice[] = [
  ["left", "Do lewej"],
  ["center", "Wyśrodkowane"],
  ["right", "Do prawej"],
];

const BACKGROUND_CHOICES: readonly Choice[] = [
  ["card", "Karta"],
  ["transparent", "Przezroczyste"],
];

function labelForm(device: Device, { T }: ViewContext): string {
  const look = labelLook(device.params);
  const { fontSize, width, height } = LABEL_LIMITS;
  return (
    `<label class="paramField"><span>${esc(T("Treść etykiety"))}</span>` +
    `<textarea data-param="text" rows="5" maxlength="${MAX_LABEL_CHARS}">${esc(look.text)}</textarea></label>` +
    `<div class="paramGrid">` +
    numberField("fontSize", "Rozmiar tekstu [px]", look.fontSize, { min: fontSize.min, max: fontSize.max, step: 1 }, T) +
    `<label class="paramField"><span>${esc(T("Kolor napisu"))}</span>` +
    `<input type="color" data-param="color" value="${esc(look.color)}"></label>` +
    numberField("width", "Szerokość [px]", look.width, { min: width.min, max: width.max, step: 10 }, T) +
    numberField("height", "Wysokość [px]", look.height, { min: height.min, max: height.max, step: 10 }, T) +
    `</div>` +
    selectField("align", "Wyrównanie", ALIGN_CHOICES, look.align, T) +
    selectField("background", "Tło", BACKGROUND_CHOICES, look.background, T)
  );
}

export const textLabelView: DeviceView = {
  type: "textLabel",
  faceHtml: () => "",
  paramsHtml: labelForm,
  boxHtml: labelBox,
  boxWidth: (device) => labelLook(device.params).width,
  popoverRoom: 380,
};
