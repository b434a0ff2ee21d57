// KNX apparatus clipped onto a DIN rail (power supply, IP interface, 4-channel actuators) are
// drawn as module fronts of their rail width: name, the module's state in a few marks, and the
// programming button where the device takes an individual address. The front is no device
// face: a telegram's face refresh would put the full-size face into the module.
import type { Device } from "../../model/device.ts";
import type { Installation } from "../../model/installation.ts";
import { isMovingCaption } from "../../model/supply.ts";
import { esc } from "../dom.ts";
import { moduleStyle } from "./box_sizes.ts";

type Translate = (text: string) => string;

function channels(device: Device): string {
  if (device.type === "relay4") {
    const outputs = Array.isArray(device.outputs) ? device.outputs : [];
    return `<span class="moduleLeds">${[0, 1, 2, 3].map((i) => `<i class="${outputs[i] === true ? "on" : ""}"></i>`).join("")}</span>`;
  }
  const list = Array.isArray(device.channels155) ? device.channels155 : [];
  const bars = [0, 1, 2, 3].map((i) => {
    const channel = (list[i] ?? {}) as { position?: unknown; moving?: unknown };
    const position = Math.min(100, Math.max(0, Number(channel.position) || 0));
    return `<i class="${isMovingCaption(channel.moving) ? "moving" : ""}"><b style="height:${100 - position}%"></b></i>`;
  });
  return `<span class="moduleShades">${bars.join("")}</span>`;
}

// What the module's marks show, as a short text: equal texts draw the same marks.
export function moduleFrontKey(device: Device): string {
  if (device.type === "relay4") return Array.isArray(device.outputs) ? device.outputs.map((o) => (o === true ? 1 : 0)).join("") : "";
  if (device.type !== "blind4" || !Array.isArray(device.channels155)) return "";
  return device.channels155
    .map((c) => {
      const channel = (c ?? {}) as { position?: unknown; moving?: unknown };
      return `${Number(channel.position) || 0}${isMovingCaption(channel.moving) ? "m" : ""}`;
    })
    .join("/");
}

// The module's state marks; redrawn in place while the installation runs.
export function moduleFrontHtml(device: Device): string {
  switch (device.type) {
    case "power":
      return `<span class="moduleBrand">KNX</span><span class="moduleRating">29 V DC</span><span class="led on"></span>`;
    case "ipInterface":
      return `<span class="moduleBrand">IP</span><span class="moduleRating">KNXnet</span>`;
    case "relay4":
      return `<span class="moduleBrand">KNX RELAY 4</span>${channels(device)}`;
    default:
      return `<span class="moduleBrand">BLIND 4</span>${channels(device)}`;
  }
}

// The card of a mounted KNX apparatus; `programming` is the button markup or "".
export function mountedKnxCard(installation: Installation, device: Device, T: Translate, programming: string): string {
  return (
    `<div class="deviceCard dinModule knxModule type-${esc(device.type)}" style="${moduleStyle(installation, device)}">` +
    `<div class="deviceHead moduleGrip" data-grip="head" title="${esc(T(device.name))}">` +
    `<span class="moduleName">${esc(device.type === "power" ? T(device.name) : device.ia || T(device.name))}</span>${programming}</div>` +
    `<div class="moduleFace" data-front="${esc(moduleFrontKey(device))}">${moduleFrontHtml(device)}</div></div>`
  );
}
