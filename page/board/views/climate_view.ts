// The radiator and the air conditioner: a picture that works as hard as the received level
// (glowing fins and rising heat, or a running unit with air flow and falling snow) and the
// state caption; the form with the control type. The animation runs in CSS from a few
// custom properties, so a new level costs one face refresh and no frame work.
import type { Device } from "../../model/device.ts";
import { climateAnimation, climateLevel, climateLevelText } from "../../devices/types/climate.ts";
import { esc } from "../dom.ts";
import { formNote, selectField, type Choice } from "./param_fields.ts";
import type { DeviceView, ViewContext } from "./view.ts";

const TEXT_GLYPH = "\uFE0E";

// The quantities of the animation as custom properties of the face.
function animationStyle(level: number): string {
  const a = climateAnimation(level);
  return (
    `--energy:${a.energy.toFixed(3)};--glow:${a.glowOpacity.toFixed(3)};--strong:${a.strongGlowOpacity.toFixed(3)};` +
    `--snow:${a.snow.toFixed(3)};--period:${a.periodSeconds.toFixed(3)}s;--snow-period:${a.snowPeriodSeconds.toFixed(3)}s`
  );
}

function faceClasses(kind: string, level: number): string {
  const a = climateAnimation(level);
  return `faceClimate ${kind}${a.paused ? " paused" : " running"}`;
}

function caption(icon: string, text: string, device: Device, T: ViewContext["T"]): string {
  const name = `${icon}${TEXT_GLYPH} ${T(text)}`;
  const level = T(climateLevelText(device));
  return (
    `<div class="climateCaption" data-caption="${esc(`${name} · ${level}`)}"><span class="climateCaptionName">${esc(name)}</span>` +
    `<span class="climateState">${esc(level)}</span></div>`
  );
}

// Waves rise from the fins one after another; each starts a third of a period later.
function heatWave(x: number, index: number): string {
  return (
    `<g class="heatWave" style="animation-delay:calc(var(--period) * ${(-index / 3).toFixed(3)})">` +
    `<path d="M${x} 30c-5-4 5-8 0-12s5-8 0-12" /></g>`
  );
}

function radiatorSvg(): string {
  const fins: string[] = [];
  for (let i = 0; i < 6; i++) {
    const x = 33 + i * 17;
    fins.push(`<rect class="radiatorFin" x="${x}" y="36" width="13" height="46" rx="4.5"></rect>`);
    fins.push(`<rect class="radiatorFinShine" x="${x + 2.5}" y="40" width="2.2" height="38" rx="1.1"></rect>`);
  }
  return (
    `<svg class="climatePicture" viewBox="0 0 160 92" aria-hidden="true">` +
    `<ellipse class="climateHalo" cx="80" cy="58" rx="64" ry="30"></ellipse>` +
    `<g class="heatWaves">${heatWave(50, 0)}${heatWave(72, 1)}${heatWave(94, 2)}${heatWave(116, 0.5)}</g>` +
    `<rect class="radiatorPipe" x="29" y="40" width="106" height="6" rx="3"></rect>` +
    `<rect class="radiatorPipe" x="29" y="72" width="106" height="6" rx="3"></rect>` +
    fins.join("") +
    // Thermostatic valve on the supply side, and the return pipe on the other.
    `<rect class="radiatorPipe" x="17" y="74" width="14" height="4" rx="1.5"></rect>` +
    `<rect class="radiatorValve" x="14" y="60" width="10" height="14" rx="3"></rect>` +
    `<rect class="radiatorPipe" x="135" y="74" width="10" height="4" rx="1.5"></rect>` +
    `<rect class="radiatorFoot" x="40" y="82" width="6" height="6" rx="1"></rect>` +
    `<rect class="radiatorFoot" x="116" y="82" width="6" height="6" rx="1"></rect>` +
    `</svg>`
  );
}

function radiatorFace(device: Device, { T }: ViewContext): string {
  const level = climateLevel(device);
  return (
    `<div class="${faceClasses("radiator", level)}" style="${animationStyle(level)}">` +
    radiatorSvg() +
    caption("♨", "GRZANIE", device, T) +
    `</div>`
  );
}

// A six-armed flake of three strokes.
function snowflake(x: number, delay: number, size: number): string {
  const s = size;
  return (
    `<g class="snowFall" style="animation-delay:calc(var(--snow-period) * ${(-delay).toFixed(3)})">` +
    `<path class="snowflake" d="M${x} ${50 - s}v${2 * s}M${x - 0.87 * s} ${50 - s / 2}l${1.73 * s} ${s}M${x - 0.87 * s} ${50 + s / 2}l${1.73 * s} ${-s}"></path></g>`
  );
}

function airFlow(x: number, index: number): string {
  return `<path class="airFlow" style="animation-delay:calc(var(--period) * ${(-index / 4).toFixed(3)})" d="M${x} 47c-3 10 5 18 0 30"></path>`;
}

function airconSvg(T: ViewContext["T"]): string {
  const stripes: string[] = [];
  for (let x = 24; x <= 140; x += 6) stripes.push(`<path d="M${x} 31.5v6"></path>`);
  const flakes = [
    [30, 0, 3],
    [52, 0.55, 2.4],
    [74, 0.25, 3.2],
    [96, 0.8, 2.4],
    [118, 0.4, 3],
    [140, 0.7, 2.6],
  ] as const;
  return (
    `<svg class="climatePicture" viewBox="0 0 170 96" aria-hidden="true">` +
    `<ellipse class="climateHalo" cx="85" cy="66" rx="70" ry="26"></ellipse>` +
    `<g class="airFlows">${[40, 66, 92, 118, 144].map((x, i) => airFlow(x - 4, i)).join("")}</g>` +
    `<g class="snowFlakes">${flakes.map(([x, delay, size]) => snowflake(x, delay, size)).join("")}</g>` +
    `<rect class="airconBody" x="8" y="4" width="154" height="40" rx="9"></rect>` +
    `<text class="airconLabel" x="18" y="18">${esc(T("KLIMATYZATOR"))}</text>` +
    `<circle class="airconLed" cx="150" cy="14" r="2.6"></circle>` +
    `<rect class="airconSlot" x="18" y="29" width="134" height="11" rx="4"></rect>` +
    `<g class="airconDrum">${stripes.join("")}</g>` +
    `<rect class="airconLouvre" x="20" y="40" width="130" height="4" rx="2"></rect>` +
    `</svg>`
  );
}

function airconFace(device: Device, { T }: ViewContext): string {
  const level = climateLevel(device);
  return (
    `<div class="${faceClasses("aircon", level)}" style="${animationStyle(level)}">` +
    airconSvg(T) +
    caption("❄", "CHŁODZENIE", device, T) +
    `</div>`
  );
}

const CONTROL_TYPES: readonly Choice[] = [
  ["percent", "8 bitów — 0…100%"],
  ["binary", "1 bit — ON/OFF"],
];

function controlForm(note: string) {
  return (device: Device, { T }: ViewContext): string =>
    selectField("controlMode", "Typ sterowania", CONTROL_TYPES, device.params.controlMode === "binary" ? "binary" : "percent", T) +
    formNote(note, T);
}

export const radiatorView: DeviceView = {
  type: "radiator",
  faceHtml: radiatorFace,
  paramsHtml: controlForm(
    "Grzejnik można sterować wartością procentową (DPT 5.001) albo sygnałem załącz/wyłącz (DPT 1.001). Animacja pokazuje aktualną moc grzania.",
  ),
};

export const airconView: DeviceView = {
  type: "aircon",
  faceHtml: airconFace,
  paramsHtml: controlForm(
    "Klimatyzator można sterować wartością procentową (DPT 5.001) albo sygnałem załącz/wyłącz (DPT 1.001). Animacja pokazuje aktualną moc chłodzenia.",
  ),
};
