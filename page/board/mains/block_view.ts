// The distribution terminal block: one input split onto four outputs, each terminal taking
// one cable. Free it is a card; on a rail a four-module block.
import type { Device } from "../../model/device.ts";
import { isMounted } from "../../model/din_rails.ts";
import { esc } from "../dom.ts";
import type { DeviceView, ViewContext } from "../views/view.ts";
import { moduleStyle } from "./box_sizes.ts";
import { portsHtml } from "./ports_markup.ts";

export function blockBrand(device: Device): string {
  const brand = device.params.brand;
  return typeof brand === "string" && brand.trim() !== "" ? brand : "WAGO";
}

function branches(): string {
  return `<div class="blockBranches">${[1, 2, 3, 4].map((n) => `<i title="Q${n}"></i>`).join("")}</div>`;
}

function faceHtml(device: Device): string {
  return (
    `<div class="faceBlock"><div class="blockBrand">${esc(blockBrand(device))}</div>` +
    `<div class="blockRating">230 V · 1 → 4</div>${branches()}</div>`
  );
}

function terminalRow(device: Device, context: ViewContext, compact: boolean): string {
  const ports = portsHtml(device, context.T, compact);
  return `<div class="terminalRow mainsRow">${ports.inputs}${ports.outputs}${ports.note}</div>`;
}

function boxHtml(device: Device, context: ViewContext): string {
  const { T } = context;
  if (isMounted(device)) {
    return (
      `<div class="deviceCard dinModule blockModule" style="${moduleStyle(context.installation, device)}">` +
      `<div class="deviceHead moduleGrip" data-grip="head"><span class="moduleName">${esc(blockBrand(device))}</span>` +
      `<span class="moduleRating">1 → 4</span></div>${branches()}</div>` +
      terminalRow(device, context, true)
    );
  }
  return (
    `<button type="button" class="deviceDelete" hidden>×</button>` +
    `<div class="deviceCard mainsCard"><div class="deviceHead" data-grip="head"><span class="deviceIcon">≣</span>` +
    `<div class="deviceTitles"><div class="deviceName">${esc(T(device.name))}</div>` +
    `<div class="deviceSub">${esc(`${blockBrand(device)} · 1 → 4`)}</div></div></div>` +
    `<div class="deviceBody"><div class="deviceFace">${faceHtml(device)}</div></div></div>` +
    terminalRow(device, context, false)
  );
}

export const blockView: DeviceView = { type: "distributionBlock", faceHtml, paramsHtml: () => "", boxHtml };
