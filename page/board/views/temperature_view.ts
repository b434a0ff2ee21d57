// The temperature sensor: a room sensor's display with the simulated temperature and the
// button that sends one measurement; the form with the temperature and the cyclic sending.
import type { Device } from "../../model/device.ts";
import { oneDecimal } from "../../devices/types/climate_shared.ts";
import { simulatedTemperature, temperature } from "../../devices/types/temperature.ts";
import { esc } from "../dom.ts";
import { checkField, formNote, numberField } from "./param_fields.ts";
import type { DeviceView, ViewContext } from "./view.ts";

export const SEND_MEASUREMENT = "Wyślij pomiar";

function temperatureFace(device: Device, { T }: ViewContext): string {
  const send = T(SEND_MEASUREMENT);
  return (
    `<div class="faceTemperature">` +
    `<div class="temperatureDisplay"><span class="temperatureIcon" aria-hidden="true">🌡</span>` +
    `<span class="temperatureValue">${esc(`${oneDecimal(simulatedTemperature(device))} °C`)}</span></div>` +
    `<button type="button" class="temperatureSend" data-send-measurement>${esc(send)}</button>` +
    `</div>`
  );
}

function temperatureForm(device: Device, { T }: ViewContext): string {
  const p = device.params;
  const ranges = temperature.paramRanges!;
  const cyclic = p.cyclic === true;
  const cycle = ranges.cycleSeconds!;
  const measured = ranges.temperature!;
  return (
    `<div class="paramGrid">` +
    numberField("temperature", "Temperatura symulowana [°C]", p.temperature, { min: measured.min, max: measured.max, step: 0.1 }, T) +
    numberField("cycleSeconds", "Okres wysyłania [s]", p.cycleSeconds ?? 10, { min: cycle.min, max: cycle.max, step: 1 }, T) +
    `</div>` +
    checkField("cyclic", "Cykliczne wysyłanie temperatury", cyclic, T) +
    formNote("W trybie Uruchomienie naciśnij „Wyślij pomiar”.", T) +
    formNote("Wysyłanie działa w etapach Uruchomienie i Wizualizacja. Zajęta magistrala opóźnia wysłanie pomiaru.", T)
  );
}

export const temperatureView: DeviceView = {
  type: "temperature",
  faceHtml: temperatureFace,
  paramsHtml: temperatureForm,
};
