// The datapoint types the page knows: the size that decides which group addresses may be linked
// to which objects, and the name shown in selectors and dialogs. Entries are in the order in
// which every full-catalogue selector offers them.
export interface DptInfo {
  readonly bits: number; // size of the value on the bus
  readonly name: string;
}

export const DPT_CATALOG = {
  "1.001": { bits: 1, name: "Przełączanie Wł./Wył." },
  "1.002": { bits: 1, name: "Wartość logiczna prawda/fałsz" },
  "1.003": { bits: 1, name: "Zezwolenie / blokada" },
  "1.007": { bits: 1, name: "Krok / stop" },
  "1.008": { bits: 1, name: "Góra / dół" },
  "1.009": { bits: 1, name: "Otwarcie / zamknięcie" },
  "3.007": { bits: 4, name: "Ściemnianie względne" },
  "5.001": { bits: 8, name: "Wartość procentowa" },
  "5.003": { bits: 8, name: "Kąt 0–360°" },
  "5.004": { bits: 8, name: "Procent 0–255" },
  "9.001": { bits: 16, name: "Temperatura °C" },
  "5.010": { bits: 8, name: "Liczba bez znaku" },
  "7.001": { bits: 16, name: "Liczba bez znaku" },
  "1.005": { bits: 1, name: "Alarm / brak alarmu" },
  "20.102": { bits: 8, name: "Tryb pracy HVAC (1 bajt)" },
} as const satisfies Record<string, DptInfo>;

export type DptId = keyof typeof DPT_CATALOG;

// Catalogue ids in catalogue order (the keys are not integer-like, so insertion order holds).
export const DPT_IDS = Object.keys(DPT_CATALOG) as DptId[];

export function isDptKey(id: unknown): id is DptId {
  return typeof id === "string" && Object.prototype.hasOwnProperty.call(DPT_CATALOG, id);
}

// The size of a catalogue type in bits; null for an id the catalogue does not know.
export function dptBits(id: string): number | null {
  return isDptKey(id) ? DPT_CATALOG[id].bits : null;
}

const SIZE_TEXTS: Readonly<Record<number, string>> = { 1: "1 bit", 4: "4 bity", 8: "8 bitów", 16: "2 bajty" };

function mainNumber(id: string): string {
  const dot = id.indexOf(".");
  return dot < 0 ? id : id.slice(0, dot);
}

// The size as shown (Polish, translated at display): "1 bit", "4 bity", "8 bitów", "2 bajty";
// an id the catalogue does not know shows its main number ("14.068" → "14").
export function dptSize(id: string): string {
  const bits = dptBits(id);
  if (bits === null) return mainNumber(id);
  return SIZE_TEXTS[bits] ?? `${bits} bit`;
}

export function dptName(id: string): string {
  if (isDptKey(id)) return `${dptSize(id)} — ${DPT_CATALOG[id].name} (DPT ${id})`;
  return `DPT ${id}`;
}

// Whether an object and a group address of these types may be linked: catalogue types by their
// size in bits; a type the catalogue does not know only meets types of its own main number, so
// addresses of foreign types never meet objects of another kind.
export function sameDptSize(a: string, b: string): boolean {
  const bitsA = dptBits(a);
  const bitsB = dptBits(b);
  if (bitsA !== null && bitsB !== null) return bitsA === bitsB;
  return bitsA === null && bitsB === null && mainNumber(a) === mainNumber(b);
}

// Range of the engineering value a user enters for a datapoint type (slider, clock and scene
// channels, push-button values).
export interface DptRange {
  readonly min: number;
  readonly max: number;
  readonly step: number;
}

const DPT_RANGES: Readonly<Record<string, DptRange>> = {
  "3.007": { min: 0, max: 15, step: 1 },
  "5.001": { min: 0, max: 100, step: 1 },
  "5.003": { min: 0, max: 360, step: 1 },
  "5.004": { min: 0, max: 255, step: 1 },
  "5.010": { min: 0, max: 255, step: 1 },
  "7.001": { min: 0, max: 65535, step: 1 },
  "9.001": { min: -30, max: 80, step: 0.1 },
  "20.102": { min: 0, max: 4, step: 1 },
};

// Every 1-bit type and every type without an entry of its own is entered as 0 or 1.
const BINARY_RANGE: DptRange = { min: 0, max: 1, step: 1 };

export function dptRange(id: string): DptRange {
  return Object.prototype.hasOwnProperty.call(DPT_RANGES, id) ? DPT_RANGES[id] : BINARY_RANGE;
}

// An engineering value as the slider, clock and scene channels keep it: anything that is not a
// number becomes the lower end, then clamped and rounded to the type's step.
export function clampEngineeringValue(id: string, value: unknown): number {
  const range = dptRange(id);
  const n = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN;
  if (!Number.isFinite(n)) return range.min;
  const clamped = Math.min(range.max, Math.max(range.min, n));
  return roundToStep(clamped, range.step);
}

// Rounds to a multiple of step, keeping only the decimals the step itself has, so that 0.1 steps
// give 21.5 and not 21.500000000000004.
export function roundToStep(value: number, step: number): number {
  if (!(step > 0)) return value;
  const decimals = (String(step).split(".")[1] ?? "").length;
  const rounded = Math.round(value / step) * step;
  return decimals === 0 ? Math.round(rounded) : Number(rounded.toFixed(decimals));
}
