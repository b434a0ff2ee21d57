// The room temperature controller: a display with the measured temperature and the operating
// mode, the five HVAC mode buttons, the setpoint block with − and +, the two output bars and
// the heating and cooling targets; the form with the setpoints, offsets, bands and output type.
import type { Device } from "../../model/device.ts";
import { oneDecimal } from "../../devices/types/climate_shared.ts";
import { HVAC_MODES, thermostat, thermostatReadout, type HvacMode } from "../../devices/types/thermostat.ts";
import { esc } from "../dom.ts";
import { formNote, numberField, selectField, type Choice } from "./param_fields.ts";
import type { DeviceView, ViewContext } from "./view.ts";

// Text presentation: without the selector some systems draw these as coloured emoji.
const TEXT_GLYPH = "\uFE0E";

// The two pictograms the mode buttons need beyond plain glyphs: someone at home (comfort) and
// someone who has left the house (economy).
const PERSON_AT_HOME =
  `<svg class="hvacPictogram" viewBox="0 0 20 20" aria-hidden="true">` +
  `<path d="M2.5 9.5 10 3l7.5 6.5M4.5 8v9h11V8" fill="none" stroke="currentColor" stroke-width="1.6" stroke-linejoin="round"/>` +
  `<circle cx="10" cy="9.6" r="1.7" fill="currentColor"/>` +
  `<path d="M7.2 17v-2.6a2.8 2.8 0 0 1 5.6 0V17z" fill="currentColor"/></svg>`;

const PERSON_OUTSIDE =
  `<svg class="hvacPictogram" viewBox="0 0 20 20" aria-hidden="true">` +
  `<path d="M1.5 9 6.5 4.5 11.5 9M3 8v8h7V8" fill="none" stroke="currentColor" stroke-width="1.5" stroke-linejoin="round"/>` +
  `<circle cx="15.4" cy="6.3" r="1.6" fill="currentColor"/>` +
  `<path d="M15.3 8.4 14.2 12.5l-1.6 4.3M14.2 12.5l2.1 1.6.6 2.7M15.3 8.9l2.4 1.9M15.1 9l-2 1.4" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linecap="round" stroke-linejoin="round"/></svg>`;

const THERMOMETER =
  `<svg class="thermoIcon" viewBox="0 0 12 20" aria-hidden="true">` +
  `<path d="M4 3.5a2 2 0 0 1 4 0v8.2a3.6 3.6 0 1 1-4 0z" fill="none" stroke="currentColor" stroke-width="1.4"/>` +
  `<circle cx="6" cy="14.6" r="2" fill="currentColor"/><path d="M6 14V7" stroke="currentColor" stroke-width="1.6" stroke-linecap="round"/></svg>`;

function glyph(text: string): string {
  return `<span class="hvacGlyph">${text}${TEXT_GLYPH}</span>`;
}

const MODE_PICTURES: Record<HvacMode, string> = {
  0: glyph("↻"),
  1: PERSON_AT_HOME,
  2: glyph("☾"),
  3: PERSON_OUTSIDE,
  4: glyph("❄"),
};

function celsius(value: number): string {
  return `${oneDecimal(value)} °C`;
}

function signed(value: number): string {
  const text = oneDecimal(value);
  return value < 0 && text !== "0.0" ? text : `+${text.replace("-", "")}`;
}

// Five pictogram buttons, the pressed one highlighted; each names itself in its tooltip, and
// the name of the pressed one stands under the row.
function modeButtons(active: HvacMode, T: ViewContext["T"]): string {
  return HVAC_MODES.map(({ mode, button }) => {
    const label = T(button);
    const on = mode === active;
    return (
      `<button type="button" class="hvacMode${on ? " active" : ""}" data-hvac-mode="${mode}" ` +
      `title="${esc(label)}" aria-label="${esc(label)}" aria-pressed="${on}">${MODE_PICTURES[mode]}</button>`
    );
  }).join("");
}

function outputBar(kind: "heating" | "cooling", icon: string, caption: string, percent: number, text: string, T: ViewContext["T"]): string {
  const fill = Math.min(100, Math.max(0, percent));
  return (
    `<div class="thermoOutput ${kind}${fill > 0 ? " on" : ""}" data-caption="${esc(`${icon}${TEXT_GLYPH} ${T(caption)} ${T(text)}`)}">` +
    `<span class="thermoOutputName">${glyph(icon)} ${esc(T(caption))}</span>` +
    `<span class="thermoOutputBar"><span style="width:${fill}%"></span></span>` +
    `<span class="thermoOutputValue">${esc(T(text))}</span></div>`
  );
}

function thermostatFace(device: Device, { T }: ViewContext): string {
  const r = thermostatReadout(device);
  const measured = r.measured === null ? "— °C" : celsius(r.measured);
  const targets = `H ${celsius(r.heatingTarget)} · C ${celsius(r.coolingTarget)}`;
  return (
    `<div class="faceThermostat mode-${r.mode}">` +
    `<div class="thermoDisplay">` +
    `<div class="thermoCaption">${THERMOMETER}<span>${esc(T("TEMPERATURA ZMIERZONA"))}</span></div>` +
    `<div class="thermoMeasured${r.measured === null ? " none" : ""}">${esc(measured)}</div>` +
    `<div class="thermoModeName">${esc(T(r.modeName))}</div></div>` +
    `<div class="hvacModes" role="group">${modeButtons(r.mode, T)}</div>` +
    `<div class="hvacModeLabel">${esc(T(HVAC_MODES[r.mode]!.button))}</div>` +
    `<div class="thermoSetpoint">` +
    `<button type="button" class="setpointStep" data-setpoint-step="-1" title="${esc(T("Zmniejsz nastawę"))}" aria-label="${esc(T("Zmniejsz nastawę"))}">−</button>` +
    `<div class="setpointReadout"><div class="setpointCaption">${esc(T("NASTAWA TRYBU"))}</div>` +
    `<div class="setpointValue">${esc(celsius(r.modeSetpoint))}</div></div>` +
    `<button type="button" class="setpointStep" data-setpoint-step="1" title="${esc(T("Zwiększ nastawę"))}" aria-label="${esc(T("Zwiększ nastawę"))}">+</button>` +
    `<div class="setpointShift">${esc(`${T(r.modeName)} · ${T("korekta")} ${signed(r.shift)} K`)}</div></div>` +
    `<div class="thermoOutputs">` +
    outputBar("heating", "♨", "GRZANIE", r.heating, r.heatingText, T) +
    outputBar("cooling", "❄", "CHŁODZENIE", r.cooling, r.coolingText, T) +
    `</div>` +
    `<div class="thermoTargets" data-caption="${esc(targets)}">${esc(targets)}</div>` +
    `</div>`
  );
}

// Labels in the order of the form; the limits are the ones the controller clamps to.
const NUMBER_FIELDS: readonly (readonly [key: string, label: string])[] = [
  ["comfortSetpoint", "Komfort [°C]"],
  ["setpointStep", "Krok +/- [K]"],
  ["deadband", "Martwa strefa [K]"],
  ["proportionalBand", "Pasmo P [K]"],
  ["standbyOffset", "Offset Standby [K]"],
  ["economyOffset", "Offset Economy [K]"],
  ["protectionHeat", "Ochrona grzanie [°C]"],
  ["protectionCool", "Ochrona chłodzenie [°C]"],
];

const OUTPUT_TYPES: readonly Choice[] = [
  ["percent", "8 bitów — sterowanie procentowe"],
  ["binary", "1 bit — ON/OFF"],
];

function thermostatForm(device: Device, { T }: ViewContext): string {
  const p = device.params;
  const fields = NUMBER_FIELDS.map(([key, label]) => {
    const range = thermostat.paramRanges![key]!;
    return numberField(key, label, p[key], { min: range.min, max: range.max, step: range.step ?? 0.1 }, T);
  }).join("");
  return (
    `<div class="paramGrid">${fields}</div>` +
    selectField("outputMode", "Typ wyjść regulatora", OUTPUT_TYPES, p.outputMode === "binary" ? "binary" : "percent", T) +
    formNote(
      "Obiekty: temperatura zmierzona 9.001, tryb pracy HVAC 20.102, nastawa 9.001. " +
        "Przyciski − / + zmieniają nastawę aktywnego trybu i wysyłają ją, gdy obiekt „Nastawa temperatury — +/- / status” ma adres grupowy.",
      T,
    )
  );
}

export const thermostatView: DeviceView = {
  type: "thermostat",
  faceHtml: thermostatFace,
  paramsHtml: thermostatForm,
};
