// The weather station: a cup anemometer the learner presses to blow wind, the wind speed with
// a gauge that marks the alarm threshold, and the alarm or the hint line; the form with the
// threshold and the cycle of the alarm telegram. The rotor is turned between face refreshes
// by the board (climate_controls.ts) from the wind model's angle.
import type { Device } from "../../model/device.ts";
import { oneDecimal } from "../../devices/types/climate_shared.ts";
import { weather, windReadout } from "../../devices/types/weather_station.ts";
import { esc } from "../dom.ts";
import { formNote, numberField } from "./param_fields.ts";
import type { DeviceView, ViewContext } from "./view.ts";

// The gauge covers what presses can ask of the anemometer.
const GAUGE_MAX = 40;
export const ROTOR_CENTRE = { x: 45, y: 38 } as const;
export const ANEMOMETER_HINT = "Klikaj rytmicznie lub przytrzymaj, aby rozpędzić wiatr.";

export function rotorTransform(angle: number): string {
  return `rotate(${angle.toFixed(1)} ${ROTOR_CENTRE.x} ${ROTOR_CENTRE.y})`;
}

// Three arms with a hemispherical cup at each end, the open side leading.
function rotorArms(): string {
  const { x, y } = ROTOR_CENTRE;
  const arms: string[] = [];
  for (const angle of [0, 120, 240]) {
    arms.push(
      `<g transform="rotate(${angle} ${x} ${y})">` +
        `<path class="anemometerArm" d="M${x} ${y}h22"></path>` +
        `<path class="anemometerCup" d="M${x + 19} ${y - 0.5}a6.5 6.5 0 0 0 13 0z"></path></g>`,
    );
  }
  return arms.join("");
}

function anemometerSvg(angle: number): string {
  const { x, y } = ROTOR_CENTRE;
  return (
    `<svg class="anemometer" viewBox="0 0 90 92" aria-hidden="true">` +
    `<path class="anemometerMast" d="M${x} ${y}V84"></path>` +
    `<rect class="anemometerHousing" x="${x - 6}" y="${y + 6}" width="12" height="16" rx="3"></rect>` +
    `<path class="anemometerBase" d="M${x - 16} 88h32l-5-5h-22z"></path>` +
    `<g class="windRotor" transform="${rotorTransform(angle)}">${rotorArms()}</g>` +
    `<circle class="anemometerHub" cx="${x}" cy="${y}" r="4.5"></circle>` +
    `</svg>`
  );
}

function weatherFace(device: Device, { T }: ViewContext): string {
  const wind = windReadout(device);
  const threshold = `${T("próg")} ${oneDecimal(wind.threshold)} m/s`;
  // The threshold stays on one line, wherever the line breaks.
  const line =
    esc(`${wind.alarm ? T("ALARM WIATRU") : T("Klikaj rytmicznie: szybciej = silniejszy wiatr")} · `) +
    `<span class="windThreshold">${esc(threshold)}</span>`;
  const fill = Math.min(100, (wind.speed / GAUGE_MAX) * 100);
  const mark = Math.min(100, (wind.threshold / GAUGE_MAX) * 100);
  const hint = T(ANEMOMETER_HINT);
  return (
    `<div class="faceWeather${wind.alarm ? " alarm" : ""}">` +
    `<button type="button" class="anemometerButton" data-anemometer title="${esc(hint)}" aria-label="${esc(hint)}">` +
    `${anemometerSvg(wind.rotorAngle)}</button>` +
    `<div class="windReadout"><div class="windCaption">${esc(T("WIATR"))}</div>` +
    `<div class="windSpeed">${esc(oneDecimal(wind.speed))} <span class="windUnit">m/s</span></div>` +
    `<div class="windGauge" title="${esc(threshold)}"><span class="windGaugeFill" style="width:${fill.toFixed(1)}%"></span>` +
    `<span class="windGaugeMark" style="left:${mark.toFixed(1)}%"></span></div></div>` +
    `<div class="windLine">${line}</div></div>`
  );
}

function weatherForm(device: Device, { T }: ViewContext): string {
  const p = device.params;
  const ranges = weather.paramRanges!;
  const field = (key: string, label: string) => {
    const range = ranges[key]!;
    return numberField(key, label, p[key], { min: range.min, max: range.max, step: range.step ?? 1 }, T);
  };
  return (
    `<div class="paramGrid">${field("windThreshold", "Próg alarmu [m/s]")}${field("cycleSeconds", "Cykl telegramu [s]")}</div>` +
    formNote(
      "Kliknięcia wirnika symulują wiatr: im krótsza przerwa między kliknięciami, tym większa prędkość. " +
        "Stacja wysyła alarm wiatrowy (DPT 1.005) cyklicznie, także stan „brak alarmu”.",
      T,
    )
  );
}

export const weatherView: DeviceView = {
  type: "weather",
  faceHtml: weatherFace,
  paramsHtml: weatherForm,
};
