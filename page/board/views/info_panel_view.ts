// The information panel: a backlit screen with the title and one row per configured line (icon,
// description, where the last value came from, and the value as text), three decorative keys
// under it; the form with the title, the row count and each row's type, icon and description.
import type { Device } from "../../model/device.ts";
import {
  INFO_LINE_TYPE_IDS,
  INFO_LINE_TYPES,
  MAX_DESCRIPTION_CHARS,
  MAX_PANEL_LINES,
  MAX_TITLE_CHARS,
  PANEL_TITLE,
  PLAIN_ICON,
  infoLineTypeId,
  panelLine,
  panelLineCount,
  panelValueOf,
} from "../../devices/types/info_panel.ts";
import { textOr } from "../../devices/types/param_values.ts";
import { esc } from "../dom.ts";
import { formNote, selectField, type Choice } from "./param_fields.ts";
import type { DeviceView, ViewContext } from "./view.ts";

type Translate = ViewContext["T"];

// The description a row shows: its own, or the row's number.
function rowLabel(device: Device, index: number, T: Translate): string {
  const label = panelLine(device.params, index)?.label;
  return typeof label === "string" && label !== "" ? T(label) : `${T("Wiersz ")}${index + 1}`;
}

function panelRow(device: Device, index: number, T: Translate): string {
  const line = panelLine(device.params, index);
  const icon = textOr(line?.icon, PLAIN_ICON);
  const received = panelValueOf(device, index);
  const origin = received ? `GA ${received.ga} · ${received.source}` : T("OCZEKIWANIE");
  return (
    `<div class="panelRow${received ? " received" : ""}" data-line="${index}">` +
    `<span class="panelIcon">${esc(icon)}</span>` +
    `<span class="panelRowText"><span class="panelLabel">${esc(rowLabel(device, index, T))}</span>` +
    `<span class="panelOrigin">${esc(origin)}</span></span>` +
    `<span class="panelValue">${esc(received ? T(received.text) : "—")}</span></div>`
  );
}

function panelFace(device: Device, { T }: ViewContext): string {
  const title = textOr(device.params.title, PANEL_TITLE);
  const rows = Array.from({ length: panelLineCount(device.params) }, (_, i) => panelRow(device, i, T)).join("");
  return (
    `<div class="facePanel">` +
    `<div class="panelScreen"><div class="panelTitle">${esc(T(title))}</div>` +
    `<div class="panelRows">${rows}</div></div>` +
    `<div class="panelKeys" aria-hidden="true"><span></span><span></span><span></span></div>` +
    `</div>`
  );
}

// --- Form ---

const COUNT_CHOICES: readonly Choice[] = Array.from({ length: MAX_PANEL_LINES }, (_, i) => [String(i + 1), String(i + 1)]);
const TYPE_CHOICES: readonly Choice[] = INFO_LINE_TYPE_IDS.map((id) => [id, INFO_LINE_TYPES[id]!.choice]);

// A text field; `maxLength` only where the browser's count (UTF-16 units) matches the panel's.
function textInput(key: string, label: string, value: string, T: Translate, maxLength?: number): string {
  const limit = maxLength === undefined ? "" : ` maxlength="${maxLength}"`;
  return (
    `<label class="paramField"><span>${esc(T(label))}</span>` +
    `<input type="text" data-param="${esc(key)}" value="${esc(value)}"${limit}></label>`
  );
}

function rowForm(device: Device, index: number, T: Translate): string {
  const line = panelLine(device.params, index);
  const label = typeof line?.label === "string" ? line.label : "";
  return (
    `<fieldset class="paramSection panelRowForm"><legend>${esc(T("Wiersz "))}${index + 1}</legend>` +
    selectField(`lineType${index}`, "Typ informacji", TYPE_CHOICES, infoLineTypeId(line), T) +
    `<div class="panelRowFields">` +
    // Icons are often emoji, which the browser counts as two: the panel limits them itself.
    textInput(`lineIcon${index}`, "Ikona", textOr(line?.icon, PLAIN_ICON), T) +
    textInput(`lineLabel${index}`, "Opis", label, T, MAX_DESCRIPTION_CHARS) +
    `</div></fieldset>`
  );
}

function panelForm(device: Device, { T }: ViewContext): string {
  const p = device.params;
  const count = panelLineCount(p);
  const rows = Array.from({ length: count }, (_, i) => rowForm(device, i, T)).join("");
  return (
    textInput("title", "Nagłówek ekranu", typeof p.title === "string" ? p.title : PANEL_TITLE, T, MAX_TITLE_CHARS) +
    selectField("lineCount", "Liczba wierszy", COUNT_CHOICES, String(count), T) +
    rows +
    formNote("Po zapisaniu ustawień obiekty tych wierszy pojawią się na urządzeniu. Tam przypisz adresy grupowe.", T)
  );
}

export const infoPanelView: DeviceView = {
  type: "infoPanel",
  faceHtml: panelFace,
  paramsHtml: panelForm,
};
