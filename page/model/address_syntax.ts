// The text of KNX individual addresses area.line.device: parsing, the normalised stored form,
// the line an address belongs to, the 16-bit wire value and the two coupler address forms.
// Pure syntax, so the bus topology and the address checks can both build on it.
export interface IndividualAddress {
  area: number; // 0–15
  line: number; // 0–15
  device: number; // 0–255
}

export type CouplerKind = "line" | "area";

export interface CouplerAddress {
  kind: CouplerKind;
  primary: string; // line key of the primary (upper) line
  secondary: string; // line key of the secondary (lower) line
}

const IA_PATTERN = /^(\d+)\.(\d+)\.(\d+)$/;

export function parseIndividualAddress(text: unknown): IndividualAddress | null {
  if (typeof text !== "string") return null;
  const match = IA_PATTERN.exec(text);
  if (!match) return null;
  const area = Number(match[1]);
  const line = Number(match[2]);
  const device = Number(match[3]);
  if (area > 15 || line > 15 || device > 255) return null;
  return { area, line, device };
}

export function formatIndividualAddress(address: IndividualAddress): string {
  return `${address.area}.${address.line}.${address.device}`;
}

// The stored form: numbers without leading zeros ("01.1.010" → "1.1.10"); null when malformed.
export function normaliseIndividualAddress(text: unknown): string | null {
  const address = parseIndividualAddress(text);
  return address ? formatIndividualAddress(address) : null;
}

export function isWellFormedIndividualAddress(text: unknown): boolean {
  return parseIndividualAddress(text) !== null;
}

// 0.0.0 is well formed but belongs to no device.
export function isValidIndividualAddress(text: unknown): boolean {
  const address = parseIndividualAddress(text);
  return address !== null && (address.area !== 0 || address.line !== 0 || address.device !== 0);
}

// The line an address belongs to, "area.line".
export function lineKey(text: unknown): string | null {
  const address = parseIndividualAddress(text);
  return address ? `${address.area}.${address.line}` : null;
}

// The 16-bit form used in KNX frames.
export function individualAddressValue(text: unknown): number | null {
  const address = parseIndividualAddress(text);
  return address ? address.area * 4096 + address.line * 256 + address.device : null;
}

// A line coupler is A.L.0 (L 1–15) between backbone A.0 and line A.L; an area coupler is A.0.0
// between the area backbone 0.0 and the main line A.0. Area 0 has no couplers.
export function couplerAddress(text: unknown): CouplerAddress | null {
  const address = parseIndividualAddress(text);
  if (!address || address.device !== 0 || address.area < 1) return null;
  if (address.line === 0) return { kind: "area", primary: "0.0", secondary: `${address.area}.0` };
  return { kind: "line", primary: `${address.area}.0`, secondary: `${address.area}.${address.line}` };
}
