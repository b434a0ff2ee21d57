// The dimmer: a lamp whose glow follows the brightness, the brightness counter, what the ramp
// is doing, and the form with the dimming range and the two status objects.
import type { Device } from "../../model/device.ts";
import { dimmerLevel, rampDirection } from "../../devices/types/dimmer_ramp.ts";
import { isOn } from "../../devices/types/param_values.ts";
import { esc } from "../dom.ts";
import { checkField, numberField } from "./param_fields.ts";
import { bulbSvg } from "./relay_view.ts";
import type { DeviceView, ViewContext } from "./view.ts";

// What the ramp is doing; the line stays (empty) while it stands, so the face keeps its height.
function rampText(device: Device): string {
  const direction = rampDirection(device);
  if (direction > 0) return "ROZJAŚNIANIE…";
  if (direction < 0) return "ŚCIEMNIANIE…";
  return "";
}

// Dark at 0; from the first percent on the lamp visibly burns, so a low level reads as "on".
function glowOf(level: number): number {
  return level > 0 ? 0.3 + (0.7 * level) / 100 : 0;
}

function dimmerFace(device: Device, { T }: ViewContext): string {
  const level = Math.round(dimmerLevel(device));
  const ramping = rampText(device);
  const ramp = ramping === "" ? "" : esc(T(ramping));
  const state = esc(`${T("AKTUALNA JASNOŚĆ")} ${level}%`);
  return (
    `<div class="faceDimmer${level > 0 ? " on" : ""}">` +
    `<div class="dimmerPicture">${bulbSvg(glowOf(level))}</div>` +
    `<div class="dimmerReadout" data-caption="${state}"><div class="dimmerCaption">${esc(T("AKTUALNA JASNOŚĆ"))}</div>` +
    `<div class="dimmerLevel">${level}%</div>` +
    `<div class="dimmerBar"><span style="width:${level}%"></span></div>` +
    `<div class="dimmerRamp" data-caption="${ramp}">${ramp || "&nbsp;"}</div></div>` +
    `<div class="dimmerNote">${esc(T("Sterowanie przez obiekty KNX"))}</div></div>`
  );
}

function dimmerForm(device: Device, { T }: ViewContext): string {
  const p = device.params;
  return (
    numberField("min", "Minimum", p.min, { min: 0, max: 100, step: 1 }, T) +
    numberField("max", "Maksimum", p.max, { min: 1, max: 100, step: 1 }, T) +
    numberField("onLevel", "Jasność po załączeniu", p.onLevel, { min: 1, max: 100, step: 1 }, T) +
    checkField("statusSwitch", "Włącz status załączenia — 1 bit", isOn(p.statusSwitch), T) +
    checkField("status", "Włącz status jasności — 8 bitów", isOn(p.status), T)
  );
}

export const dimmerView: DeviceView = {
  type: "dimmer",
  faceHtml: dimmerFace,
  paramsHtml: dimmerForm,
};
