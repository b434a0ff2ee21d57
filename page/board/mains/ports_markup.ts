// The red 230 V port pills of a device box. Inputs go first in the box's terminal row and
// outputs last, with the bus terminal between them; each pill carries data-port with its id.
import { catalogueEntry } from "../../model/catalogue.ts";
import type { Device } from "../../model/device.ts";
import { portsOf, type PortDef } from "../../model/ports.ts";
import { esc } from "../dom.ts";

export type Translate = (text: string) => string;

export const LOAD_COLOUR_NOTE = "Przy odbiorniku: brązowy → L, niebieski → N, żółto-zielony → PE.";
export const BOARD_COLOUR_NOTE =
  "W rozdzielnicy: brązowy → zabezpieczenie, niebieski → wspólne N, żółto-zielony → wspólne PE.";

export function portPill(device: Device, def: PortDef, T: Translate, extraClass = ""): string {
  const label = def.label || "230V";
  return (
    `<span class="mainsPort ${def.role}${extraClass ? ` ${extraClass}` : ""}" data-port="${esc(def.id)}" ` +
    `data-device="${esc(device.id)}" title="${esc(T(def.title))}"><span class="mainsPortLabel">${esc(label)}</span></span>`
  );
}

// The three conductor colours, as dots before a colour note.
export function colourDots(): string {
  return `<span class="wireDots"><i class="brown"></i><i class="blue"></i><i class="greenYellow"></i></span>`;
}

export function colourNote(text: string, T: Translate): string {
  return `<span class="colourNote">${colourDots()}<span>${esc(T(text))}</span></span>`;
}

export interface PortMarkup {
  inputs: string;
  outputs: string;
  note: string; // shown under the terminal row
}

// The pills of a device for its terminal row; empty for types without 230 V ports. The
// colour note belongs to loads and actuators, whose ports take the cable to a consumer; it
// is in the markup in every stage and shows in the cabling stage, where the colours matter
// (so a stage change does not rebuild the box).
export function portsHtml(device: Device, T: Translate, compact = false): PortMarkup {
  const defs = portsOf(device.type);
  const extra = compact ? "small" : "";
  const pills = (role: "in" | "out") =>
    defs
      .filter((def) => def.role === role)
      .map((def) => portPill(device, def, T, extra))
      .join("");
  const note =
    defs.length > 0 && catalogueEntry(device.type)?.loadSide === true
      ? `<span class="portNote">${colourNote(LOAD_COLOUR_NOTE, T)}</span>`
      : "";
  return { inputs: pills("in"), outputs: pills("out"), note };
}
