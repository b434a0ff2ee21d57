// The line/area coupler: a face that tells which lines it joins and how it filters, its two
// bus terminals (primary above, secondary below in KNX terms), and its filter settings.
import type { Device } from "../../model/device.ts";
import { couplerAddress } from "../../model/individual_address.ts";
import { filterModeOf, filterTableOf, type CouplerDirection, type FilterMode } from "../../model/couplers.ts";
import { esc } from "../dom.ts";
import type { DeviceView, ViewContext } from "./view.ts";

const MODE_WORDS: Record<FilterMode, string> = { all: "WSZYSTKO", block: "BLOKADA", filter: "FILTR" };

const MODE_CHOICES: ReadonlyArray<[FilterMode, string]> = [
  ["filter", "Działaj zgodnie z tablicą filtracji"],
  ["all", "Przepuszczaj wszystko"],
  ["block", "Blokuj wszystko"],
];

function faceHtml(device: Device, { T }: ViewContext): string {
  const address = couplerAddress(device.ia);
  const kind = address?.kind === "area" ? "SPRZĘGŁO OBSZAROWE" : "SPRZĘGŁO LINIOWE";
  const lines = address
    ? `<span class="couplerLine">${esc(address.primary)}</span> ⇄ <span class="couplerLine">${esc(address.secondary)}</span>`
    : esc(T("Ustaw adres A.L.0 / A.0.0"));
  const entries = filterTableOf(device).length;
  const modes =
    `${T("P→W ")}${T(MODE_WORDS[filterModeOf(device, "PtoS")])}` +
    ` · ${T("W→P ")}${T(MODE_WORDS[filterModeOf(device, "StoP")])}` +
    ` · ${entries}${T(" grup")}`;
  return (
    `<div class="faceCoupler${address ? "" : " unset"}">` +
    `<div class="couplerKind">${esc(T(kind))}</div>` +
    `<div class="couplerLines">${lines}</div>` +
    `<div class="couplerModes">${esc(modes)}</div></div>`
  );
}

function modeSelect(device: Device, direction: CouplerDirection, label: string, T: ViewContext["T"]): string {
  const key = direction === "PtoS" ? "filterModePtoS" : "filterModeStoP";
  const current = filterModeOf(device, direction);
  const options = MODE_CHOICES.map(
    ([mode, text]) => `<option value="${mode}"${mode === current ? " selected" : ""}>${esc(T(text))}</option>`,
  ).join("");
  return (
    `<label class="couplerParam"><span>${esc(T(label))}</span>` +
    `<select data-param="${key}">${options}</select></label>`
  );
}

function filterTableHtml(device: Device, { T, installation }: ViewContext): string {
  const entries = filterTableOf(device);
  const choices = installation.groups
    .filter((group) => !entries.includes(group.ga))
    .map((group) => `<option value="${esc(group.ga)}">${esc(group.ga)} · ${esc(group.name)}</option>`)
    .join("");
  const rows = entries
    .map(
      (ga) =>
        `<li class="couplerFilterRow"><span class="couplerFilterGa">${esc(ga)}</span>` +
        `<button type="button" data-action="couplerRemoveGroup" data-ga="${esc(ga)}" title="${esc(
          T("Usuń adres z tablicy filtracji"),
        )}">${esc(T("Usuń"))}</button></li>`,
    )
    .join("");
  return (
    `<div class="couplerFilter">` +
    `<div class="couplerNote">${esc(
      T("Tablica jest używana tylko w kierunku ustawionym na „Działaj zgodnie z tablicą filtracji”."),
    )}</div>` +
    `<label class="couplerParam"><span>${esc(T("Dodaj grupę z projektu"))}</span>` +
    `<select data-action="couplerAddGroup"><option value="">${esc(T("— wybierz adres grupowy —"))}</option>${choices}</select></label>` +
    `<ul class="couplerFilterList">${rows}</ul></div>`
  );
}

function paramsHtml(device: Device, context: ViewContext): string {
  const { T } = context;
  const usesTable = filterModeOf(device, "PtoS") === "filter" || filterModeOf(device, "StoP") === "filter";
  return (
    `<div class="couplerParams">` +
    modeSelect(device, "PtoS", "Pierwotna → wtórna", T) +
    modeSelect(device, "StoP", "Wtórna → pierwotna", T) +
    (usesTable ? filterTableHtml(device, context) : "") +
    `<div class="couplerNote">${esc(
      T(
        "Tryb przekazywania ustawia się niezależnie w obu kierunkach. Sprzęgło liniowe ma adres A.L.0, sprzęgło obszarowe A.0.0; zacisk pierwotny i wtórny muszą należeć do linii wynikających z adresu.",
      ),
    )}</div></div>`
  );
}

// The primary side connects upwards (backbone or main line), the secondary side to the line
// the coupler feeds; each side is its own terminal so each wire records which one it uses.
function terminalsHtml(_device: Device, { T }: ViewContext): string {
  return (
    `<span class="couplerTerminal primary"><span class="couplerTerminalLabel">${esc(T("PIERWOTNA"))}</span>` +
    `<span class="busTerminal" data-terminal="P" title="${esc(T("Linia pierwotna"))}"></span></span>` +
    `<span class="couplerTerminal secondary">` +
    `<span class="busTerminal" data-terminal="S" title="${esc(T("Linia wtórna"))}"></span>` +
    `<span class="couplerTerminalLabel">${esc(T("WTÓRNA"))}</span></span>`
  );
}

export const couplerView: DeviceView = { type: "coupler", faceHtml, paramsHtml, terminalsHtml };
