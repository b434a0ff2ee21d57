// The time switch: the simulation's time, and per channel its state and operations with their
// times and values; the form with one section per channel. The time is refreshed every half
// second by the clock check (operator_controls.ts).
import type { Device } from "../../model/device.ts";
import { DPT_IDS, dptName, dptRange } from "../../model/dpt_catalog.ts";
import { CLOCK_CHANNELS, clockChannel, shownClockTime, type ClockChannel, type ClockOperation } from "../../devices/types/clock.ts";
import { isOn } from "../../devices/types/param_values.ts";
import { esc } from "../dom.ts";
import { checkField, formNote, numberField, selectField, type Choice } from "./param_fields.ts";
import type { DeviceView, ViewContext } from "./view.ts";

type Translate = ViewContext["T"];

// Shown until the first check has read the time.
const NO_TIME = "--:--:--";

function operationLine(op: ClockOperation, which: "first" | "second", T: Translate): string {
  return (
    `<div class="clockOperation ${which}"><span class="clockOperationTime">${esc(op.time)}</span>` +
    `<span class="clockOperationValue">${esc(T(op.label))}</span></div>`
  );
}

function channelBlock(channel: ClockChannel, T: Translate): string {
  const state = channel.enabled ? T("AKTYWNY") : T("WYŁ.");
  return (
    `<div class="clockChannel${channel.enabled ? " on" : ""}" data-clock-channel="${channel.channel}">` +
    `<div class="clockChannelHead">${esc(`${T("KANAŁ")} ${channel.channel} · ${state}`)}</div>` +
    operationLine(channel.first, "first", T) +
    (channel.second ? operationLine(channel.second, "second", T) : "") +
    `</div>`
  );
}

function clockFace(device: Device, { T }: ViewContext): string {
  const channels = CLOCK_CHANNELS.map((n) => channelBlock(clockChannel(device.params, n), T)).join("");
  return (
    `<div class="faceClock">` +
    `<div class="clockTime">${esc(shownClockTime(device) ?? NO_TIME)}</div>` +
    `<div class="clockChannels">${channels}</div>` +
    `<div class="clockHint">${esc(T("Godziny i wartości: ⚙ Parametry"))}</div>` +
    `</div>`
  );
}

// A time of day typed as hh:mm in 24-hour form (a time input would follow the system's locale
// and may show AM/PM); anything else is ignored by the clock.
function timeField(key: string, label: string, value: string, T: Translate, disabled: boolean): string {
  return (
    `<label class="paramField"><span>${esc(T(label))}</span>` +
    `<input type="text" class="clockTimeField" data-param="${esc(key)}" value="${esc(value)}" placeholder="hh:mm" ` +
    `maxlength="5" inputmode="numeric" spellcheck="false"${disabled ? " disabled" : ""}></label>`
  );
}

const DPT_CHOICES: readonly Choice[] = DPT_IDS.map((id): Choice => [id, dptName(id)]);

function channelForm(device: Device, n: (typeof CLOCK_CHANNELS)[number], T: Translate): string {
  const p = device.params;
  const channel = clockChannel(p, n);
  const range = dptRange(channel.dpt);
  const second = isOn(p[`clockSecond${n}`]);
  // The second operation's fields show what it would send even while it is off.
  const secondOp = clockChannel({ ...p, [`clockSecond${n}`]: true }, n).second!;
  return (
    `<div class="paramSection clockSection">` +
    `<div class="paramSectionTitle">${esc(`${T("Kanał")} ${n}`)}</div>` +
    checkField(`clockEnabled${n}`, "Kanał aktywny", channel.enabled, T) +
    selectField(`clockDpt${n}`, "Typ obu operacji", DPT_CHOICES, channel.dpt, T) +
    `<div class="paramGrid">` +
    timeField(`clockTime${n}`, "Godzina pierwszej operacji", channel.first.time, T, false) +
    numberField(`clockValue${n}`, "Wartość pierwszej operacji", channel.first.value, range, T) +
    `</div>` +
    checkField(`clockSecond${n}`, "Druga operacja", second, T) +
    `<div class="paramGrid">` +
    timeField(`clockTimeB${n}`, "Godzina drugiej operacji", secondOp.time, T, !second) +
    numberField(`clockValueB${n}`, "Wartość drugiej operacji", secondOp.value, range, T) +
    `</div></div>`
  );
}

function clockForm(device: Device, { T }: ViewContext): string {
  return (
    CLOCK_CHANNELS.map((n) => channelForm(device, n, T)).join("") +
    formNote(
      "Obie operacje kanału wysyłają na jego jeden adres grupowy i w jego typie DPT. " +
        "Telegram zezwolenia 1 włącza kanał, 0 go wyłącza (pole „Kanał aktywny” pokazuje ten sam stan). " +
        "Zegar korzysta z lokalnego czasu komputera; zdarzenia pominięte, gdy zegar nie działał, nie są powtarzane.",
      T,
    )
  );
}

export const clockView: DeviceView = {
  type: "clock",
  faceHtml: clockFace,
  paramsHtml: clockForm,
};
