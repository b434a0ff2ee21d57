// The information panel: a small screen that shows, on each of up to six configurable rows, the
// last value received on that row's object, as text by the row's kind of information.
import type { Device, ObjectDef, Params, ParamValue } from "../../model/device.ts";
import { recordOf, storedCount, textOr } from "./param_values.ts";
import type { TypeBehaviour } from "./type_behaviour.ts";

export interface InfoLineType {
  readonly dpt: string;
  readonly choice: string;
  readonly icon: string;
  // The row's text for a received raw value.
  readonly display: (value: number) => string;
}

const onOff = (value: number) => (value !== 0 ? "WŁĄCZONE" : "WYŁĄCZONE");
const percent = (value: number) => `${Math.round(value / 2.55)}%`;

export const INFO_LINE_TYPES: Readonly<Record<string, InfoLineType>> = {
  light: { dpt: "1.001", choice: "Światło / stan 1-bitowy", icon: "💡", display: onOff },
  switch: { dpt: "1.001", choice: "Przełącznik 1-bitowy", icon: "◉", display: onOff },
  blind: { dpt: "5.001", choice: "Pozycja żaluzji", icon: "▤", display: percent },
  value: { dpt: "5.001", choice: "Wartość procentowa", icon: "%", display: percent },
  // A 9.001 value arrives with one or two decimals and is shown as it came.
  temperature: { dpt: "9.001", choice: "Temperatura", icon: "🌡", display: (value) => `${value} °C` },
  direction: { dpt: "1.008", choice: "Kierunek góra / dół", icon: "↕", display: (value) => (value !== 0 ? "DÓŁ" : "GÓRA") },
  alarm: { dpt: "1.005", choice: "Alarm / brak alarmu", icon: "⚠", display: (value) => (value !== 0 ? "ALARM" : "BRAK ALARMU") },
};

export const INFO_LINE_TYPE_IDS = Object.keys(INFO_LINE_TYPES);

export const MAX_PANEL_LINES = 6;
const DEFAULT_PANEL_LINES = 3;
export const PANEL_TITLE = "INFORMACJA KNX";
export const MAX_TITLE_CHARS = 28;
export const MAX_ICON_CHARS = 3;
export const MAX_DESCRIPTION_CHARS = 24;
// The icon of a row whose icon was left empty, and of the rows a larger count brings.
export const PLAIN_ICON = "•";
export const PANEL_SAVED_TOAST = "Konfiguracja panelu zapisana";

// A row of an unknown type shows as a light.
export function infoLineTypeId(line: Params | undefined): string {
  const type = line?.type;
  return typeof type === "string" && Object.prototype.hasOwnProperty.call(INFO_LINE_TYPES, type) ? type : "light";
}

export function infoLineType(line: Params | undefined): InfoLineType {
  return INFO_LINE_TYPES[infoLineTypeId(line)]!;
}

// The text a row shows for a value received on its object.
export function panelDisplayText(line: Params | undefined, value: number): string {
  return infoLineType(line).display(value);
}

// Rows shown: the stored count limited to 1…6; a missing or zero count shows three.
export function panelLineCount(params: Params): number {
  return storedCount(params.lineCount, 1, MAX_PANEL_LINES, DEFAULT_PANEL_LINES);
}

export function panelLine(params: Params, index: number): Params | undefined {
  return Array.isArray(params.lines) ? recordOf(params.lines[index]) : undefined;
}

// The row's description as shown and as its object is named: "Wiersz n" when it has none.
export function panelLineLabel(params: Params, index: number): string {
  return textOr(panelLine(params, index)?.label, `Wiersz ${index + 1}`);
}

// Counted in characters as the learner sees them (an emoji is one).
function limited(text: string, max: number): string {
  const chars = Array.from(text);
  return chars.length > max ? chars.slice(0, max).join("") : text;
}

// ---- values received ----

// What a row received last: its display text, the group address and the sender's address.
export interface PanelValue {
  text: string;
  ga: string;
  source: string;
}

export function panelValueOf(device: Device, index: number): PanelValue | undefined {
  const values = device.panelValues;
  if (typeof values !== "object" || values === null) return undefined;
  const value = (values as Record<string, unknown>)[`line${index}`];
  return isPanelValue(value) ? value : undefined;
}

function isPanelValue(value: unknown): value is PanelValue {
  if (typeof value !== "object" || value === null) return false;
  const v = value as Record<string, unknown>;
  return typeof v.text === "string" && typeof v.ga === "string" && typeof v.source === "string";
}

// ---- configuration ----

// The form's row controls carry the row number in their key: "lineType2", "lineIcon0"...
const ROW_KEY = /^line(Type|Icon|Label)(\d)$/;

function lineList(params: Params): ParamValue[] {
  if (!Array.isArray(params.lines)) params.lines = [];
  return params.lines as ParamValue[];
}

function editableLine(params: Params, index: number): Params {
  const lines = lineList(params);
  while (lines.length <= index) lines.push({ type: "light", label: `Informacja ${lines.length + 1}`, icon: PLAIN_ICON });
  let line = recordOf(lines[index]);
  if (!line) {
    line = { type: "light", label: "", icon: PLAIN_ICON };
    lines[index] = line;
  }
  return line;
}

function setLineCount(params: Params, value: string | boolean): void {
  const count = storedCount(typeof value === "string" ? value : undefined, 1, MAX_PANEL_LINES, panelLineCount(params));
  params.lineCount = count;
  // The rows that a larger count brings are ordinary light rows until the learner names them;
  // rows beyond a smaller count stay stored for when the count grows again.
  const lines = lineList(params);
  while (lines.length < count) lines.push({ type: "light", label: `Informacja ${lines.length + 1}`, icon: PLAIN_ICON });
}

function setLineField(params: Params, field: string, index: number, value: string): void {
  const line = editableLine(params, index);
  const entered = value.trim();
  if (field === "Type") {
    const type = Object.prototype.hasOwnProperty.call(INFO_LINE_TYPES, entered) ? entered : "light";
    line.type = type;
    line.icon = INFO_LINE_TYPES[type]!.icon;
  } else if (field === "Icon") {
    line.icon = entered === "" ? PLAIN_ICON : limited(entered, MAX_ICON_CHARS);
  } else {
    line.label = entered === "" ? `Wiersz ${index + 1}` : limited(entered, MAX_DESCRIPTION_CHARS);
  }
}

export const infoPanel: TypeBehaviour = {
  type: "infoPanel",
  defaults: () => ({
    title: PANEL_TITLE,
    lineCount: DEFAULT_PANEL_LINES,
    lines: [
      { type: "light", label: "Światło salon", icon: "💡" },
      { type: "blind", label: "Pozycja żaluzji", icon: "▤" },
      { type: "temperature", label: "Temperatura", icon: "🌡" },
    ],
  }),
  objectDefs(device) {
    const defs: ObjectDef[] = [];
    for (let i = 0; i < panelLineCount(device.params); i++) {
      defs.push({
        key: `line${i}`,
        name: panelLineLabel(device.params, i),
        dpt: infoLineType(panelLine(device.params, i)).dpt,
        direction: "receive",
      });
    }
    return defs;
  },
  // The title is an ordinary parameter; the row configuration is the panel's own and is applied
  // here completely, with its own notice.
  setParam(device, key, value) {
    if (key === "title") return { kind: "store", value: limited(String(value), MAX_TITLE_CHARS) };
    if (key === "lineCount") {
      setLineCount(device.params, value);
      return { kind: "done", toast: PANEL_SAVED_TOAST };
    }
    const row = ROW_KEY.exec(key);
    if (!row) return undefined;
    const index = Number(row[2]);
    if (index >= MAX_PANEL_LINES) return { kind: "refuse", toast: "" };
    setLineField(device.params, row[1]!, index, String(value));
    return { kind: "done", toast: PANEL_SAVED_TOAST };
  },
  applyTelegram(device, object, value, meta) {
    const index = /^line(\d+)$/.exec(object.key);
    if (!index) return;
    const line = panelLine(device.params, Number(index[1]));
    if (typeof device.panelValues !== "object" || device.panelValues === null) device.panelValues = {};
    (device.panelValues as Record<string, PanelValue>)[object.key] = {
      text: panelDisplayText(line, value),
      ga: meta.ga,
      source: meta.source || "—",
    };
  },
  // A file may carry anything in `panelValues`: what is not a received row value is dropped.
  repair(device) {
    const values = device.panelValues;
    if (values === undefined) return;
    const kept: Record<string, PanelValue> = {};
    if (typeof values === "object" && values !== null && !Array.isArray(values)) {
      for (const [key, value] of Object.entries(values)) if (/^line\d+$/.test(key) && isPanelValue(value)) kept[key] = { ...value };
    }
    device.panelValues = kept;
  },
};
