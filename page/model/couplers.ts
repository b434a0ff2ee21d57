// The coupler's forwarding settings: its two filter modes, its filter table of group
// addresses, and the names and face texts that follow from its address.
import type { Device } from "./device.ts";
import type { Installation } from "./installation.ts";
import { couplerAddress } from "./address_syntax.ts";

export type FilterMode = "filter" | "all" | "block";
export type CouplerDirection = "PtoS" | "StoP";

export const FILTER_MODES: readonly FilterMode[] = ["filter", "all", "block"];

// Anything else found in a file behaves as the table-driven default.
export function filterModeOf(coupler: Device, direction: CouplerDirection): FilterMode {
  const value = coupler.params?.[direction === "PtoS" ? "filterModePtoS" : "filterModeStoP"];
  return value === "all" || value === "block" ? value : "filter";
}

const GA_PATTERN = /^(\d+)\/(\d+)\/(\d+)$/;

// A three-level group address main/middle/sub in its stored form, or null when malformed.
export function normaliseGroupAddress(text: string): string | null {
  const match = GA_PATTERN.exec(text);
  if (!match) return null;
  const main = Number(match[1]);
  const middle = Number(match[2]);
  const sub = Number(match[3]);
  if (main > 31 || middle > 7 || sub > 255) return null;
  return `${main}/${middle}/${sub}`;
}

// The filter table as entered or stored: entries may be separated by white space, commas or
// semicolons. A single bad entry makes the whole table empty, so a damaged table blocks in
// "filter" mode rather than letting an unintended subset pass.
export function parseFilterTable(text: unknown): string[] {
  if (typeof text !== "string") return [];
  const entries: string[] = [];
  for (const piece of text.split(/[\s,;]+/)) {
    if (piece === "") continue;
    const ga = normaliseGroupAddress(piece);
    if (ga === null) return [];
    if (!entries.includes(ga)) entries.push(ga);
  }
  return entries;
}

export function filterTableOf(coupler: Device): string[] {
  return parseFilterTable(coupler.params?.filterGroups);
}

export function formatFilterTable(entries: readonly string[]): string {
  return entries.join("\n");
}

// Whether a telegram on ga may cross the coupler in the given direction; without a group
// address the question is whether any telegram could.
export function couplerPasses(coupler: Device, direction: CouplerDirection, ga?: string): boolean {
  if (ga === undefined) return true;
  const mode = filterModeOf(coupler, direction);
  if (mode === "all") return true;
  if (mode === "block") return false;
  const wanted = normaliseGroupAddress(ga) ?? ga;
  return filterTableOf(coupler).includes(wanted);
}

export const COUPLER_NAME_AREA = "Sprzęgło obszarowe";
export const COUPLER_NAME_LINE = "Sprzęgło liniowe";
export const COUPLER_NAME_UNSET = "Sprzęgło liniowe/obszarowe";

export function couplerBaseName(ia: unknown): string {
  const address = couplerAddress(ia);
  if (!address) return COUPLER_NAME_UNSET;
  return address.kind === "area" ? COUPLER_NAME_AREA : COUPLER_NAME_LINE;
}

// The name follows the address kind and the coupler's place among the couplers ("… 2", "… 3").
export function couplerName(installation: Installation, coupler: Device): string {
  const couplers = installation.devices.filter((d) => d.type === "coupler");
  const n = couplers.indexOf(coupler) + 1;
  const base = couplerBaseName(coupler.ia);
  return n > 1 ? `${base} ${n}` : base;
}

export function renameCoupler(installation: Installation, couplerId: string): void {
  const coupler = installation.devices.find((d) => d.id === couplerId && d.type === "coupler");
  if (coupler) coupler.name = couplerName(installation, coupler);
}

export function renameCouplers(installation: Installation): void {
  for (const device of installation.devices) {
    if (device.type === "coupler") device.name = couplerName(installation, device);
  }
}
