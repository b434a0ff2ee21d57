// The switching actuators: `relay1` shows its load (a lamp that lights, or a fan whose rotor
// turns) and `relay4` its four channel cells under a header with the 230 V state.
import type { Device } from "../../model/device.ts";
import { devicePowered } from "../../model/supply.ts";
import { POWER_HOOKS } from "../../devices/type_lookups.ts";
import { RELAY4_CHANNELS, relay4Outputs, relayOutput } from "../../devices/types/actuators.ts";
import { isOn, textOr } from "../../devices/types/param_values.ts";
import { esc } from "../dom.ts";
import { checkField, formNote, selectField, textField, type Choice } from "./param_fields.ts";
import { module4Face } from "./module4_face.ts";
import type { DeviceView, ViewContext } from "./view.ts";

// The bulb of a relay's or dimmer's face; `glow` 0–1 is how bright it burns.
export function bulbSvg(glow: number): string {
  const g = Math.min(1, Math.max(0, glow));
  return (
    `<svg class="bulb" viewBox="0 0 48 60" aria-hidden="true" style="--glow:${g.toFixed(2)}">` +
    `<circle class="bulbHalo" cx="24" cy="22" r="22"></circle>` +
    `<path class="bulbGlass" d="M24 4a16 16 0 0 0-9 29.2c2 1.5 3 3.4 3 5.6V42h12v-3.2c0-2.2 1-4.1 3-5.6A16 16 0 0 0 24 4z"></path>` +
    `<path class="bulbFilament" d="M19 30l2.5-8 2.5 6 2.5-6 2.5 8"></path>` +
    `<rect class="bulbBase" x="17" y="43" width="14" height="4" rx="1.5"></rect>` +
    `<rect class="bulbBase" x="18" y="48.5" width="12" height="4" rx="1.5"></rect>` +
    `<path class="bulbBase" d="M20 54h8l-2 4h-4z"></path></svg>`
  );
}

function fanSvg(): string {
  const blade = (angle: number) =>
    `<path class="fanBlade" d="M30 30c-3-8-2-18 6-22 6 3 4 14-6 22z" transform="rotate(${angle} 30 30)"></path>`;
  return (
    `<svg class="fan" viewBox="0 0 60 60" aria-hidden="true">` +
    `<circle class="fanRing" cx="30" cy="30" r="27"></circle>` +
    `<g class="fanRotor">${blade(0)}${blade(120)}${blade(240)}</g>` +
    `<circle class="fanHub" cx="30" cy="30" r="5"></circle></svg>`
  );
}

function relay1Face(device: Device, { T }: ViewContext): string {
  const on = relayOutput(device);
  // The fan tells its state by its rotor alone: turning or standing.
  if (device.params.relayVisual === "fan") {
    return `<div class="faceRelay fanVisual${on ? " on" : ""}"><div class="relayPicture">${fanSvg()}</div></div>`;
  }
  const caption = esc(T(on ? "ŚWIATŁO WŁĄCZONE" : "ŚWIATŁO WYŁĄCZONE"));
  return (
    `<div class="faceRelay bulbVisual${on ? " on" : ""}"><div class="relayPicture">${bulbSvg(on ? 1 : 0)}</div>` +
    `<div class="relayCaption" data-caption="${caption}">${caption}</div></div>`
  );
}

const RELAY1_RESTORE: readonly Choice[] = [
  ["previous", "Poprzedni stan"],
  ["off", "Wyłączony"],
  ["on", "Załączony"],
];

function relay1Form(device: Device, { T }: ViewContext): string {
  const p = device.params;
  return (
    selectField("inverted", "Charakterystyka", [["false", "Normalna"], ["true", "Odwrócona"]], String(isOn(p.inverted)), T) +
    selectField("initial", "Stan po uruchomieniu", [["0", "Wyłączony"], ["1", "Załączony"]], p.initial === 1 ? "1" : "0", T) +
    selectField("powerRestore", "Po powrocie zasilania 230 V", RELAY1_RESTORE, textOr(p.powerRestore, "previous"), T) +
    checkField("status", "Włącz obiekt statusu wyjścia", isOn(p.status), T) +
    selectField("relayVisual", "Wskaźnik przekaźnika", [["bulb", "Żarówka"], ["fan", "Wentylator"]], textOr(p.relayVisual, "bulb"), T)
  );
}

function channelLabel(device: Device, channel: number): string {
  return textOr(device.params[`label${channel}`], `K${channel}`);
}

function relay4Face(device: Device, { T, installation }: ViewContext): string {
  const outputs = relay4Outputs(device);
  const fed = devicePowered(installation, device, POWER_HOOKS);
  const cells = outputs
    .map(
      (on, i) =>
        `<div class="relayCell${on ? " on" : ""}"><span class="relayCellLabel">${esc(channelLabel(device, i + 1))}</span>` +
        `<span class="relayCellLed"></span><span class="relayCellState">${on ? "ON" : "OFF"}</span></div>`,
    )
    .join("");
  return module4Face("KNX RELAY 4", fed, "relay4Cells", cells, T);
}

const RELAY4_RESTORE: readonly Choice[] = [
  ["previous", "Powrót do poprzedniego stanu"],
  ["off", "Wszystkie kanały wyłączone"],
  ["on", "Wszystkie kanały załączone"],
];

function relay4Form(device: Device, { T }: ViewContext): string {
  const labels: string[] = [];
  for (let i = 1; i <= RELAY4_CHANNELS; i++) labels.push(textField(`label${i}`, `Kanał ${i}`, channelLabel(device, i), T));
  return (
    selectField("powerRestore", "Stan po powrocie zasilania 230 V", RELAY4_RESTORE, textOr(device.params.powerRestore, "previous"), T) +
    `<div class="paramGrid">${labels.join("")}</div>` +
    formNote("Każdy kanał ma własny obiekt 1-bitowy i własne wyjście 230 V.", T)
  );
}

export const relay1View: DeviceView = {
  type: "relay1",
  faceHtml: relay1Face,
  paramsHtml: relay1Form,
};

export const relay4View: DeviceView = {
  type: "relay4",
  faceHtml: relay4Face,
  paramsHtml: relay4Form,
};
