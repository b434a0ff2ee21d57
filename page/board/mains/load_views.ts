// The plain 230 V loads. A lamp burns and a fan turns exactly while powered; a blind motor
// shows the window its driver moves. Their faces are redrawn in place when the supply changes,
// so the power-flow refresh needs no full render.
import type { Device } from "../../model/device.ts";
import { isMoving } from "../../model/blind_motors.ts";
import { esc } from "../dom.ts";
import type { DeviceView, ViewContext } from "../views/view.ts";
import { isPowered } from "./mains_now.ts";
import { portsHtml } from "./ports_markup.ts";

const watts = (device: Device, fallback: number) => {
  const value = Number(device.params.powerW);
  return Number.isFinite(value) ? value : fallback;
};

function card(device: Device, context: ViewContext, icon: string, title: string, sub: string, face: string): string {
  const ports = portsHtml(device, context.T);
  return (
    `<button type="button" class="deviceDelete" hidden>×</button>` +
    `<div class="deviceCard mainsCard"><div class="deviceHead" data-grip="head" title="${esc(device.name)}">` +
    `<span class="deviceIcon">${icon}</span><div class="deviceTitles"><div class="deviceName">${esc(title)}</div>` +
    `<div class="deviceSub">${esc(sub)}</div></div></div>` +
    `<div class="deviceBody"><div class="deviceFace">${face}</div></div></div>` +
    `<div class="terminalRow mainsRow">${ports.inputs}${ports.outputs}${ports.note}</div>`
  );
}

// The state caption; in the layout and run stages it moves to the box's caption note.
function loadCaption(text: string): string {
  return `<div class="loadCaption" data-caption="${esc(text)}">${esc(text)}</div>`;
}

function lampPicture(lit: boolean): string {
  return (
    `<svg class="lampBulb" viewBox="0 0 64 76" aria-hidden="true">` +
    `<circle class="lampHalo" cx="32" cy="28" r="30"/>` +
    `<path class="lampGlass" d="M32 5a21 21 0 0 0-12 38.3c2.6 2 4 4.5 4 7.4V54h16v-3.3c0-2.9 1.4-5.4 4-7.4A21 21 0 0 0 32 5z"/>` +
    `<path class="lampFilament" d="M25 39l3.4-11 3.6 8 3.6-8 3.4 11"/>` +
    `<rect class="lampBase" x="23" y="56" width="18" height="5" rx="2"/>` +
    `<rect class="lampBase" x="24" y="63" width="16" height="5" rx="2"/>` +
    `<path class="lampBase" d="M27 70h10l-2.5 5h-5z"/>` +
    (lit ? `<g class="lampRays"><path d="M4 28h-3M63 28h-3M10 7l-2-2M54 7l2-2M10 49l-2 2M54 49l2 2"/></g>` : "") +
    `</svg>`
  );
}

function lampFace(device: Device, { T }: ViewContext): string {
  const lit = isPowered(device);
  return (
    `<div class="faceLamp${lit ? " lit" : ""}" data-lit="${lit ? 1 : 0}"><div class="loadPicture">${lampPicture(lit)}</div>` +
    loadCaption(T(lit ? "ŚWIATŁO WŁĄCZONE" : "ŚWIATŁO WYŁĄCZONE")) + `</div>`
  );
}

function fanPicture(): string {
  const blade = (angle: number) =>
    `<path class="fanBladeShape" d="M32 32c-4-9-3-20 6-24 7 3 5 15-6 24z" transform="rotate(${angle} 32 32)"/>`;
  return (
    `<svg class="fanPicture" viewBox="0 0 64 64" aria-hidden="true"><circle class="fanCase" cx="32" cy="32" r="29"/>` +
    `<g class="fanBlades">${blade(0)}${blade(120)}${blade(240)}</g><circle class="fanCentre" cx="32" cy="32" r="6"/></svg>`
  );
}

function fanFace(device: Device, { T }: ViewContext): string {
  const running = isPowered(device);
  return (
    `<div class="faceFan${running ? " running" : ""}" data-lit="${running ? 1 : 0}"><div class="loadPicture">${fanPicture()}</div>` +
    loadCaption(T(running ? "WENTYLATOR PRACUJE" : "WENTYLATOR WYŁĄCZONY")) + `</div>`
  );
}

const clampPercent = (value: unknown, fallback: number) => {
  const n = Number(value);
  return Number.isFinite(n) ? Math.min(100, Math.max(0, n)) : fallback;
};

function motorFace(device: Device, { T }: ViewContext): string {
  const roller = device.params.coverType === "roller";
  const position = clampPercent(device.position, 50);
  const covered = 100 - position;
  const moving = isMoving(device);
  const slats = Number.isFinite(Number(device.slatAngle)) ? Math.round(Number(device.slatAngle)) : 0;
  const stopped = roller ? "ROLETA ZATRZYMANA" : "ŻALUZJA ZATRZYMANA";
  const motion = typeof device.moving === "string" && device.moving !== "" ? device.moving : T(stopped);
  const window = roller
    ? `<div class="motorWindow roller"><div class="motorDrum${moving ? " turning" : ""}"></div>` +
      `<div class="motorShade" style="height:${covered}%"></div></div>`
    : `<div class="motorWindow blind"><div class="motorSlats" style="height:${covered}%;--tilt:${Math.min(90, Math.abs(slats))}"></div></div>`;
  const values = roller ? `${Math.round(position)} %` : `${Math.round(position)} % · ${slats}°`;
  return (
    `<div class="faceMotor${moving ? " moving" : ""}" data-motor="${esc(`${roller}|${position}|${slats}|${device.moving ?? ""}`)}">` +
    `${window}<div class="motorValues">${esc(values)}</div>` +
    loadCaption(motion) +
    `<div class="motorNote" data-caption="${esc(T(roller ? "Roleta · napęd 230 V" : "Żaluzja · napęd 230 V"))}">` +
    `${esc(T(roller ? "Roleta · napęd 230 V" : "Żaluzja · napęd 230 V"))}</div></div>`
  );
}

export const lampView: DeviceView = {
  type: "lamp230",
  faceHtml: lampFace,
  paramsHtml: () => "",
  boxHtml: (device, context) => card(device, context, "💡", context.T("Żarówka 230 V"), `${watts(device, 60)} W`, lampFace(device, context)),
};

export const fanView: DeviceView = {
  type: "fan230",
  faceHtml: fanFace,
  paramsHtml: () => "",
  boxHtml: (device, context) => card(device, context, "✣", context.T("Wentylator 230 V"), `${watts(device, 45)} W`, fanFace(device, context)),
};

export const blindMotorView: DeviceView = {
  type: "blindMotor230",
  faceHtml: motorFace,
  paramsHtml: () => "",
  boxHtml: (device, context) =>
    card(device, context, "↕", context.T(device.name), `${watts(device, 180)} W · 230 V`, motorFace(device, context)),
};
