// KNX apparatus clipped onto a DIN rail (power supply, IP interface, 4-channel actuators) are
// drawn as module fronts of their rail width: name, the front the catalogue gives the type
// (brand, rating, LED) with marks of its outputs or blind channels, and the programming button
// where the device takes an individual address. The front is no device face: a telegram's
// face refresh would put the full-size face into the module.
import { isMoving } from "../../model/blind_motors.ts";
import { carriesIndividualAddress, catalogueEntry, type DinSize } from "../../model/catalogue.ts";
import type { Device } from "../../model/device.ts";
import type { Installation } from "../../model/installation.ts";
import { portsOf } from "../../model/ports.ts";
import { POWER_HOOKS } from "../../devices/type_lookups.ts";
import { esc } from "../dom.ts";
import { moduleStyle } from "./box_sizes.ts";

type Translate = (text: string) => string;

const frontOf = (type: string): DinSize["front"] => catalogueEntry(type)?.din?.front;

// One LED per switched output, lit while it is switched through.
function outputStates(device: Device): boolean[] {
  return portsOf(device.type)
    .filter((def) => def.feeds === "switched")
    .map((def) => POWER_HOOKS.outputOn(device, def.id));
}

interface Shade {
  position: number;
  moving: boolean;
}

// The four channels of a blind actuator: how far each is down, and whether it moves.
function shades(device: Device): Shade[] {
  const list = Array.isArray(device.channels155) ? device.channels155 : [];
  return [0, 1, 2, 3].map((i) => {
    const channel = (list[i] ?? {}) as { position?: unknown };
    return { position: Number(channel.position) || 0, moving: isMoving(list[i]) };
  });
}

function marksHtml(device: Device, marks: "outputs" | "shades" | undefined): string {
  if (marks === "outputs") {
    return `<span class="moduleLeds">${outputStates(device).map((on) => `<i class="${on ? "on" : ""}"></i>`).join("")}</span>`;
  }
  if (marks !== "shades") return "";
  const bars = shades(device).map(({ position, moving }) => {
    const down = Math.min(100, Math.max(0, position));
    return `<i class="${moving ? "moving" : ""}"><b style="height:${100 - down}%"></b></i>`;
  });
  return `<span class="moduleShades">${bars.join("")}</span>`;
}

// Whether the module's front shows marks that change while the installation runs.
export function hasModuleMarks(type: string): boolean {
  return frontOf(type)?.marks !== undefined;
}

// What the module's marks show, as a short text: equal texts draw the same marks.
export function moduleFrontKey(device: Device): string {
  const marks = frontOf(device.type)?.marks;
  if (marks === "outputs") return outputStates(device).map((on) => (on ? 1 : 0)).join("");
  if (marks !== "shades" || !Array.isArray(device.channels155)) return "";
  return shades(device)
    .slice(0, device.channels155.length)
    .map(({ position, moving }) => `${position}${moving ? "m" : ""}`)
    .join("/");
}

// The module's front: brand, rating and LED, then its marks; redrawn in place while the
// installation runs.
export function moduleFrontHtml(device: Device): string {
  const front = frontOf(device.type);
  return (
    `<span class="moduleBrand">${esc(front?.brand ?? device.type)}</span>` +
    (front?.rating ? `<span class="moduleRating">${esc(front.rating)}</span>` : "") +
    (front?.led ? `<span class="led on"></span>` : "") +
    marksHtml(device, front?.marks)
  );
}

// The card of a mounted KNX apparatus; `programming` is the button markup or "".
export function mountedKnxCard(installation: Installation, device: Device, T: Translate, programming: string): string {
  const title = carriesIndividualAddress(device.type) ? device.ia || T(device.name) : T(device.name);
  return (
    `<div class="deviceCard dinModule knxModule type-${esc(device.type)}" style="${moduleStyle(installation, device)}">` +
    `<div class="deviceHead moduleGrip" data-grip="head" title="${esc(T(device.name))}">` +
    `<span class="moduleName">${esc(title)}</span>${programming}</div>` +
    `<div class="moduleFace" data-front="${esc(moduleFrontKey(device))}">${moduleFrontHtml(device)}</div></div>`
  );
}
