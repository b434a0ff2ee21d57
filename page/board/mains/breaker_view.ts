// The miniature circuit breaker: free on the board a small card with its rating and lever,
// on a rail a one-module front. Its output sits on the top edge and its input on the bottom
// edge, as on a real breaker fed from below. The lever toggles only while the installation
// runs; an open breaker is drawn greyed.
import type { Device } from "../../model/device.ts";
import { isMounted } from "../../model/din_rails.ts";
import { portsOf } from "../../model/ports.ts";
import { esc } from "../dom.ts";
import type { DeviceView, ViewContext } from "../views/view.ts";
import { moduleStyle } from "./box_sizes.ts";
import { portPill } from "./ports_markup.ts";

const text = (value: unknown, fallback: string) => (typeof value === "string" && value.trim() !== "" ? value : fallback);

export function breakerClosed(device: Device): boolean {
  return device.params.closed !== false;
}

// "B16": the tripping curve and the rated current.
export function breakerRating(device: Device): string {
  return `${text(device.params.curve, "B")}${Number(device.params.ratedA ?? 16)}`;
}

export function breakerPoles(device: Device): string {
  return text(device.params.poles, "1P");
}

export function breakerDesignation(device: Device): string {
  return text(device.params.designation, device.name);
}

function lever(device: Device, { T }: ViewContext): string {
  const closed = breakerClosed(device);
  return (
    `<button type="button" class="breakerLever${closed ? " on" : ""}" data-breaker-lever="${esc(device.id)}" ` +
    `title="${esc(T(closed ? "Wyłącz zabezpieczenie" : "Włącz zabezpieczenie"))}">` +
    `<span class="leverKnob">${closed ? "I" : "O"}</span></button>`
  );
}

function ports(device: Device, context: ViewContext, small: boolean): string {
  const [input, output] = [portsOf("mcb")[0]!, portsOf("mcb")[1]!];
  const extra = small ? "small" : "";
  return (
    `<span class="breakerPort top">${portPill(device, output, context.T, extra)}</span>` +
    `<span class="breakerPort bottom">${portPill(device, input, context.T, extra)}</span>`
  );
}

function freeBox(device: Device, context: ViewContext): string {
  const closed = breakerClosed(device);
  return (
    `<button type="button" class="deviceDelete" hidden>×</button>` +
    `<div class="deviceCard breakerCard${closed ? "" : " open"}">` +
    `<div class="deviceHead" data-grip="head"><span class="deviceIcon">▯</span>` +
    `<div class="deviceTitles"><div class="deviceName">${esc(breakerDesignation(device))}</div>` +
    `<div class="deviceSub">${esc(`${breakerRating(device)} A · ${breakerPoles(device)}`)}</div></div></div>` +
    `<div class="deviceBody breakerBody"><div class="deviceFace breakerFace">` +
    `<div class="breakerRating">${esc(breakerRating(device))}</div>` +
    `<div class="breakerPoles">${esc(`${breakerPoles(device)} · 230 V`)}</div></div>` +
    `${lever(device, context)}</div></div>` +
    ports(device, context, false)
  );
}

function mountedBox(device: Device, context: ViewContext): string {
  const closed = breakerClosed(device);
  return (
    `<div class="deviceCard dinModule breakerModule${closed ? "" : " open"}" style="${moduleStyle(context.installation, device)}">` +
    `<div class="deviceHead moduleGrip" data-grip="head"><span class="moduleName">${esc(breakerDesignation(device))}</span>` +
    `<span class="moduleRating">${esc(`${breakerRating(device)}A`)}</span></div>` +
    `${lever(device, context)}<span class="modulePoles">${esc(breakerPoles(device))}</span></div>` +
    ports(device, context, true)
  );
}

export const breakerView: DeviceView = {
  type: "mcb",
  faceHtml: (device) => `<div class="breakerRating">${esc(breakerRating(device))}</div>`,
  paramsHtml: () => "",
  boxHtml: (device, context) => (isMounted(device) ? mountedBox(device, context) : freeBox(device, context)),
};
