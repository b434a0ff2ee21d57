// Push-buttons: the single rocker `switch1` and the multi-key `multiSwitch`. A rocker face shows
// its two sides (the held one pressed in), the status lamp when enabled, the last command and a
// hint of what the sides do; the form sets the function set and its values per rocker.
import type { Device, Params } from "../../model/device.ts";
import { DPT_IDS, dptName, dptRange } from "../../model/dpt_catalog.ts";
import { isOn } from "../../devices/types/param_values.ts";
import { heldSide, lastCommandOf } from "../../devices/types/push_button_press.ts";
import {
  commandDptOf,
  keyCountOf,
  keyParamKey,
  keyRocker,
  MAX_KEYS,
  rockerCount,
  rockerFunction,
  rockerObjectKey,
  rockerOf,
  type RockerFunction,
} from "../../devices/types/push_buttons.ts";
import { esc } from "../dom.ts";
import { checkField, formNote, numberField, selectField, type Choice } from "./param_fields.ts";
import type { DeviceView, ViewContext } from "./view.ts";

type Translate = ViewContext["T"];

const FUNCTION_CHOICES: readonly Choice[] = [
  ["switch", "Przełączanie — krótko: 1 bit"],
  ["dim", "Ściemnianie — krótko: 1 bit, długo: 4 bity"],
  ["blind", "Żaluzja — długo: góra/dół, krótko: krok/stop"],
  ["value", "Wysyłanie wartości DPT"],
];

const HINTS: Record<RockerFunction, string> = {
  switch: "GÓRA: ZAŁĄCZ · DÓŁ: WYŁĄCZ",
  dim: "GÓRA: ZAŁĄCZ / ROZJAŚNIJ · DÓŁ: WYŁĄCZ / ŚCIEMNIJ",
  blind: "GÓRA: PODNIEŚ · DÓŁ: OPUŚ · KRÓTKO: STOP/KROK",
  value: "Wysyłanie wartości DPT",
};

// --- Face ---

function ledLit(device: Device, index: number): boolean {
  const key = rockerObjectKey(device, index, "led");
  const led = device.objects.find((o) => o.key === key);
  return led !== undefined && led.state !== 0;
}

function rockerFace(device: Device, index: number, rocker: Params, T: Translate, number?: number): string {
  const fn = rockerFunction(rocker);
  const held = heldSide(device, index);
  const blind = fn === "blind";
  const upMark = blind ? T("GÓRA") : "I";
  const downMark = blind ? T("DÓŁ") : "O";
  const on = lastCommandOf(device, index) === true;
  const caption = esc(T(on ? "PRZEŁĄCZNIK ZAŁĄCZONY" : "PRZEŁĄCZNIK WYŁĄCZONY"));
  const hint = esc(T(HINTS[fn]));
  const side = (which: "up" | "down", inner: string) =>
    `<button type="button" class="rockerSide ${which}${held === which ? " held" : ""}" data-rocker="${index}" data-side="${which}">${inner}</button>`;
  const lamp = isOn(rocker.led)
    ? `<span class="statusLamp${ledLit(device, index) ? " lit" : ""}" title="${esc(T("Status 1-bitowy diody"))}"></span>`
    : "";
  // The number (multi-key) and the status lamp sit above the rocker, like the LED window of
  // a real key plate.
  const top = number === undefined && !lamp ? "" : `<div class="rockerTop">${number === undefined ? "" : `<span class="rockerNumber">${number}</span>`}${lamp}</div>`;
  return (
    `<div class="rockerUnit fn-${fn}">${top}` +
    `<div class="rocker${held ? ` held-${held}` : ""}">` +
    side("up", `<span class="rockerArrow">▲</span><span class="rockerMark">${esc(upMark)}</span>`) +
    side("down", `<span class="rockerMark">${esc(downMark)}</span><span class="rockerArrow">▼</span>`) +
    `</div>` +
    `<div class="rockerCaption${on ? " on" : ""}" data-caption="${caption}">${caption}</div>` +
    `<div class="rockerHint" data-caption="${hint}">${hint}</div></div>`
  );
}

function switchFace(device: Device, { T }: ViewContext): string {
  return `<div class="facePushButton single">${rockerFace(device, 0, device.params, T)}</div>`;
}

function multiFace(device: Device, { T }: ViewContext): string {
  const count = rockerCount(device);
  const rockers: string[] = [];
  for (let i = 0; i < count; i++) rockers.push(rockerFace(device, i, rockerOf(device, i)!, T, i + 1));
  // Up to four rockers in a row; more make a second row, like a double-height key plate.
  const columns = Math.min(count, 4);
  return `<div class="facePushButton multi" style="--rockers:${columns}">${rockers.join("")}</div>`;
}

// --- Parameter form ---

// The key value shown in the form: what the key sends when nothing was entered.
function keyValueShown(rocker: Params, key: "commandUp" | "commandDown"): unknown {
  const stored = rocker[key];
  if (stored !== undefined && stored !== null && stored !== "") return stored;
  const dpt = commandDptOf(rocker);
  if (dpt === "9.001") return key === "commandUp" ? 22 : 18;
  return key === "commandUp" ? dptRange(dpt).max : 0;
}

function rockerForm(rocker: Params, paramKey: (param: string) => string, T: Translate): string {
  const fn = rockerFunction(rocker);
  let html = selectField(paramKey("fn"), "Zestaw funkcji", FUNCTION_CHOICES, fn, T);
  if (fn !== "switch") {
    html += numberField(paramKey("longMs"), "Czas długiego naciśnięcia [ms]", rocker.longMs, { min: 300, max: 1500, step: 50 }, T);
  }
  html += checkField(paramKey("led"), "Włącz lampkę statusową i obiekt 1-bitowy", isOn(rocker.led), T);
  if (fn === "value") {
    const dpt = commandDptOf(rocker);
    const range = dptRange(dpt);
    const choices = DPT_IDS.map((id): Choice => [id, dptName(id)]);
    html +=
      selectField(paramKey("commandDpt"), "Typ sterowania DPT", choices, dpt, T) +
      numberField(paramKey("commandUp"), "Wartość górnego klawisza", keyValueShown(rocker, "commandUp"), range, T) +
      numberField(paramKey("commandDown"), "Wartość dolnego klawisza", keyValueShown(rocker, "commandDown"), range, T) +
      formNote("Wartości: procenty dla DPT 5.001, stopnie dla 5.003, °C dla 9.001; pozostałe typy: wartość surowa.", T);
  }
  return html;
}

function sendsHvacMode(rocker: Params): boolean {
  return rockerFunction(rocker) === "value" && commandDptOf(rocker) === "20.102";
}

function hvacLegend(T: Translate): string {
  return (
    `<div class="paramLegend"><strong>${esc(T("DPT 20.102:"))}</strong> ` +
    `0 AUTO, 1 COMFORT, 2 STANDBY, 3 ECONOMY, 4 PROTECTION</div>`
  );
}

function switchForm(device: Device, { T }: ViewContext): string {
  return rockerForm(device.params, (param) => param, T) + (sendsHvacMode(device.params) ? hvacLegend(T) : "");
}

// The key whose parameters the form shows, per device while the page is open (not saved).
const chosenKeys = new Map<string, number>();

export function chooseKey(deviceId: string, index: number): void {
  chosenKeys.set(deviceId, index);
}

// The chosen key, or the last key in use when the count has shrunk below it.
export function chosenKey(device: Device): number {
  const chosen = chosenKeys.get(device.id) ?? 0;
  return Math.min(Math.max(0, chosen), keyCountOf(device.params) - 1);
}

function multiForm(device: Device, { T }: ViewContext): string {
  const count = keyCountOf(device.params);
  const chosen = chosenKey(device);
  const keyChoices = Array.from({ length: count }, (_, i) => {
    const n = String(i + 1);
    return `<option value="${i}"${i === chosen ? " selected" : ""}>${n}</option>`;
  }).join("");
  let anyHvac = false;
  for (let i = 0; i < count; i++) anyHvac ||= sendsHvacMode(keyRocker(device.params, i));
  return (
    numberField("keyCount", "Liczba klawiszy", count, { min: 1, max: MAX_KEYS, step: 1 }, T) +
    `<div class="paramSection">` +
    `<label class="paramField"><span>${esc(T("Parametry klawisza"))}</span>` +
    `<select data-key-choice>${keyChoices}</select></label>` +
    rockerForm(keyRocker(device.params, chosen), (param) => keyParamKey(chosen, param), T) +
    `</div>` +
    (anyHvac ? hvacLegend(T) : "")
  );
}

export const switch1View: DeviceView = {
  type: "switch1",
  faceHtml: switchFace,
  paramsHtml: switchForm,
};

export const multiSwitchView: DeviceView = {
  type: "multiSwitch",
  faceHtml: multiFace,
  paramsHtml: multiForm,
};
