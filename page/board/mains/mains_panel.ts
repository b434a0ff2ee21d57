// The 230 V panel on the right: what the selection is (a cable's type, a board's size, a
// breaker's data, a terminal block's brand), the colour notes and the teaching diagnostics.
// The same panel carries the breaker editor wherever a breaker is selected.
import { setCableType } from "../../model/cables.ts";
import type { Device } from "../../model/device.ts";
import { boardModules, boardRails, NO_ROOM_ON_RAIL, placeMountedAgain } from "../../model/din_rails.ts";
import { deviceById } from "../../model/installation.ts";
import { mainsDiagnostics, DIAG_ALL_CLEAR } from "../../model/power_flow.ts";
import { allows, REFUSED_IN_STAGE } from "../../model/stage_rules.ts";
import { T } from "../../services/i18n.ts";
import { editor, installation } from "../context.ts";
import { byId, esc } from "../dom.ts";
import { edit, onEdit } from "../edits.ts";
import { registerPanelSection, renderProps } from "../props_panel.ts";
import { requestRender } from "../render.ts";
import { toast } from "../toast.ts";
import { breakerClosed, breakerDesignation, breakerPoles, breakerRating } from "./breaker_view.ts";
import { blockBrand } from "./block_view.ts";
import { cableTypeOptions } from "./cable_tools.ts";
import { cableState } from "./cable_state.ts";
import { BOARD_COLOUR_NOTE, colourNote, LOAD_COLOUR_NOTE } from "./ports_markup.ts";

const CURVES = ["B", "C", "D"];
const RATINGS = [2, 4, 6, 10, 13, 16, 20, 25, 32, 40, 50, 63];
const POLES = ["1P", "1P+N", "2P", "3P", "3P+N", "4P"];
const BOARD_NOTE =
  "Aparaty DIN można przeciągnąć na szyny rozdzielnicy. Zajmowane moduły TE są uwzględniane przy rozmieszczaniu.";

const disabled = () => (allows(editor.step, "editMainsParams") ? "" : " disabled");

function textField(key: string, label: string, value: string): string {
  return (
    `<label class="mainsField"><span>${esc(T(label))}</span>` +
    `<input type="text" data-mains-field="${key}" value="${esc(value)}"${disabled()}></label>`
  );
}

function selectField(key: string, label: string, choices: ReadonlyArray<[string, string]>, value: string): string {
  const options = choices
    .map(([v, text]) => `<option value="${esc(v)}"${v === value ? " selected" : ""}>${esc(text)}</option>`)
    .join("");
  return `<label class="mainsField"><span>${esc(T(label))}</span><select data-mains-field="${key}"${disabled()}>${options}</select></label>`;
}

function numberField(key: string, label: string, value: number, min: number, max: number): string {
  return (
    `<label class="mainsField"><span>${esc(T(label))}</span>` +
    `<input type="number" data-mains-field="${key}" min="${min}" max="${max}" step="1" value="${value}"${disabled()}></label>`
  );
}

const textParam = (device: Device, key: string) => (typeof device.params[key] === "string" ? (device.params[key] as string) : "");

function breakerEditor(breaker: Device): string {
  const closed = breakerClosed(breaker);
  return (
    `<div class="breakerEditor">` +
    `<div class="breakerPreview${closed ? "" : " open"}"><span class="previewRating">${esc(breakerRating(breaker))}</span>` +
    `<span class="previewPoles">${esc(breakerPoles(breaker))}</span></div>` +
    textField("designation", "Oznaczenie aparatu", textParam(breaker, "designation")) +
    textField("brand", "Producent", textParam(breaker, "brand")) +
    selectField("curve", "Charakterystyka", CURVES.map((c) => [c, c]), textParam(breaker, "curve") || "B") +
    selectField(
      "ratedA",
      `${T("Prąd znamionowy")} [A]`,
      RATINGS.map((a) => [String(a), `${a} A`]),
      String(Number(breaker.params.ratedA ?? 16)),
    ) +
    selectField("poles", "Bieguny", POLES.map((p) => [p, p]), breakerPoles(breaker)) +
    `<button type="button" class="breakerState${closed ? " on" : ""}" data-mains-action="breakerState">` +
    `${esc(T(closed ? "I · ZAŁĄCZONE" : "O · WYŁĄCZONE"))}</button></div>`
  );
}

function boardEditor(board: Device): string {
  return (
    `<div class="boardEditor">` +
    numberField("rails", "Liczba szyn DIN", boardRails(board), 1, 8) +
    numberField("modules", "Modułów na szynę", boardModules(board), 6, 26) +
    `<p class="panelNote">${esc(T(BOARD_NOTE))}</p></div>`
  );
}

function cableEditor(): string {
  const cable = installation.powerCables[cableState.selected];
  if (!cable) return "";
  return (
    `<label class="mainsField"><span>${esc(T("Typ przewodu 230 VAC"))}</span>` +
    `<select data-mains-field="cableType">${cableTypeOptions(cable.cableType)}</select></label>`
  );
}

// A breaker is named by its designation, as on its front.
const diagnosticName = (device: Device) => (device.type === "mcb" ? breakerDesignation(device) : T(device.name));

function diagnostics(): string {
  const lines = mainsDiagnostics(installation);
  const rows = lines.length
    ? lines
        .map((line) => `<li class="${line.kind}">${esc(`${diagnosticName(line.device)}: ${T(line.message)}`)}</li>`)
        .join("")
    : `<li class="clear">${esc(T(DIAG_ALL_CLEAR))}</li>`;
  return `<div class="mainsDiagnostics"><div class="panelCaption">${esc(T("Diagnostyka dydaktyczna"))}</div><ul>${rows}</ul></div>`;
}

export function mainsPanelHtml(): string {
  const device = deviceById(installation, editor.selected);
  const cable = installation.powerCables[cableState.selected];
  const heading = device ? T(device.name) : cable ? T("Przewód 230 VAC") : T("Zasilanie 230 V");
  let content = "";
  if (device?.type === "mcb") content = breakerEditor(device);
  else if (device?.type === "distributionBoard") content = boardEditor(device);
  else if (device?.type === "distributionBlock") {
    content = textField("brand", "Producent / oznaczenie", blockBrand(device));
  } else if (!device && cable) content = cableEditor();
  return (
    `<div class="mainsPanel"><div class="mainsHeading">${esc(heading)}</div>${content}` +
    `<div class="mainsNotes">${colourNote(LOAD_COLOUR_NOTE, T)}${colourNote(BOARD_COLOUR_NOTE, T)}</div>` +
    `${diagnostics()}</div>`
  );
}

// Puts every apparatus of the board back on its rails after a size change.
function replaceOnBoard(board: Device): void {
  if (placeMountedAgain(installation, board.id).length > 0) toast(NO_ROOM_ON_RAIL);
}

function changeField(control: HTMLInputElement | HTMLSelectElement): void {
  const key = control.dataset.mainsField!;
  if (key === "cableType") {
    const cable = installation.powerCables[cableState.selected];
    if (!cable) return;
    setCableType(cable, control.value);
    cableState.cableType = cable.cableType;
    edit("board");
    return;
  }
  const device = deviceById(installation, editor.selected);
  if (!device || !allows(editor.step, "editMainsParams")) return;
  if (device.type === "distributionBoard" && (key === "rails" || key === "modules")) {
    const value = Number(control.value);
    const [min, max] = key === "rails" ? [1, 8] : [6, 26];
    if (!Number.isFinite(value) || control.value.trim() === "") {
      renderProps();
      return;
    }
    device.params[key] = Math.min(max, Math.max(min, Math.round(value)));
    replaceOnBoard(device);
  } else if (key === "ratedA") {
    device.params.ratedA = Number(control.value);
  } else if (["designation", "brand", "curve", "poles"].includes(key)) {
    device.params[key] = control.value;
  } else return;
  edit("param");
}

export function installMainsPanel(): void {
  registerPanelSection("mains", { html: mainsPanelHtml });
  registerPanelSection("breaker", { html: mainsPanelHtml });
  const body = byId("propsBody");
  body.addEventListener("change", (event) => {
    const control = (event.target as Element).closest<HTMLInputElement | HTMLSelectElement>("[data-mains-field]");
    if (control) changeField(control);
  });
  body.addEventListener("click", (event) => {
    // The state button belongs to the running installation, where this editor is not shown.
    if ((event.target as Element).closest("[data-mains-action='breakerState']")) {
      if (!allows(editor.step, "breakerLever")) toast(REFUSED_IN_STAGE);
    }
  });
  // A parameter change of a mounted apparatus may change what fits on its rail.
  onEdit((kind) => {
    if (kind !== "param") return;
    if (placeMountedAgain(installation).length > 0) {
      toast(NO_ROOM_ON_RAIL);
      requestRender();
    }
  });
}
