// The shading actuators: `blind` shows its window with the cover (venetian slats or a roller
// shade), the position, the slat closure, what it is doing and the wind protection badge;
// `blind4` shows four channel cells under a header with the 230 V state. Both faces are
// repainted in place on every travel step (100 ms) and slat frame, so they are a few flat
// elements whose picture comes from custom properties: no per-slat markup, no SVG, and a
// height that never changes with the state (the terminals below the card stay where the
// cables were drawn to).
import type { Device } from "../../model/device.ts";
import type { BlindMotion } from "../../model/blind_motors.ts";
import { devicePowered } from "../../model/supply.ts";
import { POWER_HOOKS } from "../../devices/type_lookups.ts";
import { BLIND4_CHANNELS, blind4ChannelViews, blindView as blindCover, type CoverView } from "../../devices/types/blinds.ts";
import { isOn, textOr } from "../../devices/types/param_values.ts";
import { esc } from "../dom.ts";
import { checkField, formNote, numberField, selectField, textField, type Choice } from "./param_fields.ts";
import { module4Face } from "./module4_face.ts";
import type { DeviceView, ViewContext } from "./view.ts";

type Translate = ViewContext["T"];

const STOPPED_CAPTION = "ŻALUZJA ZATRZYMANA";
const WIND_OK = "OCHRONA WIATROWA OK";
const LOCKED = " — BLOKADA";

// Slat pitch of the face picture in px; a slat shows as a band of pitch × cos(tilt).
const SLAT_PITCH = 7;
// An open slat, edge-on, still shows its thickness.
const SLAT_EDGE = 1.2;

const round = (value: number) => Math.round(value);

// Tilt of the slats in degrees: 0° closed face-on, 89.5° fully open (edge-on).
function slatTilt(closure: number): number {
  return 89.5 * (1 - closure / 100);
}

// A caption the behaviour composed from a wind reason and the lock is translated piece by piece.
function captionText(caption: string, T: Translate): string {
  if (caption.endsWith(LOCKED)) return T(caption.slice(0, -LOCKED.length)) + T(LOCKED);
  return T(caption);
}

// --- `blind` ---

function windowPicture(view: CoverView, roller: boolean): string {
  const cover = (100 - view.position).toFixed(1);
  if (roller) {
    return (
      `<div class="blindWindow roller" style="--cover:${cover}">` +
      `<div class="blindShade"></div><div class="blindBox"></div></div>`
    );
  }
  const band = Math.max(SLAT_EDGE, SLAT_PITCH * Math.cos((slatTilt(view.slats) * Math.PI) / 180));
  return (
    `<div class="blindWindow venetian" style="--cover:${cover};--band:${band.toFixed(2)}px">` +
    `<div class="blindSlats"></div><div class="blindBox"></div></div>`
  );
}

// The slats seen from the side, turned by their tilt.
function tiltGauge(closure: number, T: Translate): string {
  const tilt = slatTilt(closure).toFixed(1);
  return `<span class="blindTilt" style="--tilt:${tilt}deg" title="${esc(T("Lamelki"))}"><i></i><i></i><i></i></span>`;
}

function windBadge(view: CoverView, T: Translate): string {
  return `<div class="blindWind${view.safety ? " alarm" : ""}">${esc(T(view.windReason ?? WIND_OK))}</div>`;
}

function blindFace(device: Device, { T }: ViewContext): string {
  const view = blindCover(device);
  const roller = device.params.mode !== "blind";
  const moving = view.motion !== "stopped";
  // After a mains loss the caption is empty: the blind stands.
  const caption = view.caption === "" ? STOPPED_CAPTION : view.caption;
  const closure = round(view.slats);
  const classes = `faceBlind${roller ? " roller" : " venetian"}${moving ? " moving" : ""}${view.safety ? " safety" : ""}`;
  const slats = roller
    ? ""
    : `<div class="blindReading"><span class="blindLabel">${esc(T("Lamelki"))}</span>` +
      `<span class="blindSlatValue">${tiltGauge(view.slats, T)}${closure}%</span></div>`;
  const note = roller ? T("Roleta bez funkcji lamelek") : `${T("Lamelki: ")}${closure}% ${T("zamknięcia")}`;
  const state = esc(captionText(caption, T));
  return (
    `<div class="${classes}">` +
    `<div class="blindTop">${windowPicture(view, roller)}` +
    `<div class="blindReadout"><div class="blindReading"><span class="blindLabel">${esc(T("Pozycja"))}</span>` +
    `<span class="blindPosition">${round(view.position)}%</span></div>${slats}</div></div>` +
    `<div class="blindCaption" data-caption="${state}">${state}</div>` +
    `<div class="blindNote" data-caption="${esc(note)}">${esc(note)}</div>` +
    (isOn(device.params.windProtection) ? windBadge(view, T) : "") +
    `</div>`
  );
}

const MODE_CHOICES: readonly Choice[] = [
  ["roller", "Roleta — bez lamelek"],
  ["blind", "Żaluzja — sterowanie lamelkami"],
];

const ALARM_CHOICES: readonly Choice[] = [
  ["up", "Podnieś osłonę"],
  ["down", "Opuść osłonę"],
  ["stop", "Zatrzymaj"],
  ["none", "Bez ruchu"],
];

// The 4-channel actuator names the last alarm reaction differently.
const CHANNEL_ALARM_CHOICES: readonly Choice[] = [...ALARM_CHOICES.slice(0, 3), ["none", "Bez reakcji"]];

const CLEAR_CHOICES: readonly Choice[] = [
  ["stay", "Pozostań / zatrzymaj"],
  ["restore", "Wróć do pozycji sprzed alarmu"],
  ["up", "Podnieś"],
  ["down", "Opuść"],
  ["none", "Bez reakcji"],
];

const WIND_NOTE =
  "Reakcję na alarm wiatrowy i na jego odwołanie ustawisz poniżej. Dopóki alarm trwa, sterowanie ręczne (góra/dół, stop/lamelki) jest zablokowane.";

function choiceOf(value: unknown, choices: readonly Choice[]): string {
  return choices.some(([key]) => key === value) ? String(value) : choices[0]![0];
}

// The wind fields, shared by `blind` and each `blind4` channel (`suffix` "" or the channel).
function windFields(device: Device, suffix: string, alarmChoices: readonly Choice[], note: string, T: Translate): string {
  const p = device.params;
  let html = checkField(`windProtection${suffix}`, "Włącz ochronę przed wiatrem", isOn(p[`windProtection${suffix}`]), T);
  if (!isOn(p[`windProtection${suffix}`])) return html;
  html +=
    (note ? formNote(note, T) : "") +
    numberField(`windMonitorSeconds${suffix}`, "Czas nadzoru telegramu [s]", p[`windMonitorSeconds${suffix}`], { min: 1, max: 300, step: 1 }, T) +
    selectField(`windAlarmAction${suffix}`, "Reakcja na alarm wiatrowy", alarmChoices, choiceOf(p[`windAlarmAction${suffix}`], alarmChoices), T) +
    selectField(`windClearAction${suffix}`, "Reakcja po odwołaniu alarmu", CLEAR_CHOICES, choiceOf(p[`windClearAction${suffix}`], CLEAR_CHOICES), T);
  return html;
}

function blindForm(device: Device, { T }: ViewContext): string {
  const p = device.params;
  const venetian = p.mode === "blind";
  let html =
    selectField("mode", "Typ osłony", MODE_CHOICES, venetian ? "blind" : "roller", T) +
    numberField("travel", "Czas przejazdu [s]", p.travel, { min: 5, max: 300, step: 1 }, T);
  if (venetian) {
    html +=
      numberField("slat", "Czas ruchu lamelek [s]", p.slat, { min: 0.2, max: 5, step: 0.1 }, T) +
      numberField("slatSteps", "Liczba kroków lamelek", p.slatSteps, { min: 2, max: 20, step: 1 }, T);
  }
  html +=
    checkField("reverse", "Odwróć kierunek napędu", isOn(p.reverse), T) +
    checkField("status", "Włącz status pozycji osłony — 8 bitów", isOn(p.status), T);
  if (venetian) html += checkField("statusSlats", "Włącz status położenia lamelek — 8 bitów", isOn(p.statusSlats), T);
  html += checkField("positionControl", "Zadawanie pozycji przez adres grupowy (0–100%)", isOn(p.positionControl), T);
  if (venetian) html += checkField("slatControl", "Zadawanie lamelek przez adres grupowy (0–100%)", isOn(p.slatControl), T);
  html += `<div class="paramSection">${windFields(device, "", ALARM_CHOICES, WIND_NOTE, T)}</div>`;
  return html;
}

// --- `blind4` ---

const MOTION_SIGNS: Record<BlindMotion, string> = { up: "▲", down: "▼", other: "≋", stopped: "■" };

function channelLabel(device: Device, n: number): string {
  return textOr(device.params[`label${n}`], `J${n}`);
}

const channelIsRoller = (device: Device, n: number) => device.params[`mode${n}`] === "roller";

function channelCell(device: Device, n: number, view: CoverView, T: Translate): string {
  const roller = channelIsRoller(device, n);
  const moving = view.motion !== "stopped";
  const sign = view.safety ? "⚠" : MOTION_SIGNS[view.motion];
  const text = view.safety && view.windReason ? T(view.windReason) : moving && view.caption ? captionText(view.caption, T) : T("STOP");
  const classes = `blindCell${moving ? " moving" : ""}${view.safety ? " safety" : ""}`;
  return (
    `<div class="${classes}"><span class="blindCellLabel" title="${esc(channelLabel(device, n))}">${esc(channelLabel(device, n))}</span>` +
    `<span class="blindCellType">${esc(T(roller ? "Roleta" : "Żaluzja"))}</span>` +
    `<span class="blindCellWindow${roller ? " roller" : ""}" style="--cover:${(100 - view.position).toFixed(1)}"><b></b></span>` +
    `<span class="blindCellPosition">${round(view.position)}%</span>` +
    // A roller has no slats; its line stays empty so the cells keep one height.
    `<span class="blindCellSlats">${roller ? "&nbsp;" : `∠ ${round(view.slats)}°`}</span>` +
    `<span class="blindCellState"><span class="blindCellSign">${sign}</span><span class="blindCellText">${esc(text)}</span></span></div>`
  );
}

function blind4Face(device: Device, { T, installation }: ViewContext): string {
  const fed = devicePowered(installation, device, POWER_HOOKS);
  const cells = blind4ChannelViews(device)
    .map((view, i) => channelCell(device, i + 1, view, T))
    .join("");
  return module4Face("BLIND 4", fed, "blind4Cells", cells, T);
}

const BLIND4_RESTORE: readonly Choice[] = [
  ["stop", "Zatrzymanie wszystkich kanałów"],
  ["previous", "Powrót do poprzedniej pozycji"],
];

const CHANNEL_MODES: readonly Choice[] = [
  ["blind", "Żaluzja"],
  ["roller", "Roleta"],
];

function blind4Form(device: Device, { T }: ViewContext): string {
  const p = device.params;
  let html = selectField("powerRestore", "Stan po powrocie zasilania 230 V", BLIND4_RESTORE, choiceOf(p.powerRestore, BLIND4_RESTORE), T);
  for (let n = 1; n <= BLIND4_CHANNELS; n++) {
    html +=
      `<div class="paramSection"><div class="blindFormTitle">${esc(T(`Kanał ${n}`))}</div>` +
      `<div class="paramGrid">${textField(`label${n}`, "Etykieta", channelLabel(device, n), T)}` +
      `${selectField(`mode${n}`, "Typ osłony", CHANNEL_MODES, channelIsRoller(device, n) ? "roller" : "blind", T)}</div>` +
      windFields(device, String(n), CHANNEL_ALARM_CHOICES, "", T) +
      `</div>`;
  }
  return html + formNote("Każdy kanał ma osobne obiekty Góra/Dół oraz Stop/Lamelki i osobne wyjście 230 V.", T);
}

export const blindView: DeviceView = {
  type: "blind",
  faceHtml: blindFace,
  paramsHtml: blindForm,
};

export const blind4View: DeviceView = {
  type: "blind4",
  faceHtml: blind4Face,
  paramsHtml: blind4Form,
};
