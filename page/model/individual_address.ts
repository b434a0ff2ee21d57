// KNX individual addresses area.line.device: parsing, the normalised stored form, the line an
// address belongs to, the two coupler address forms, and the checks of entered and loaded
// addresses.
import type { Installation } from "./installation.ts";
import { busGraph, segmentLabels, type CouplerSide } from "./topology.ts";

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

export type AddressCheck = { ok: true; ia: string } | { ok: false; message: string };

export const ADDRESS_FORMAT_MESSAGE = "Wpisz adres indywidualny w formacie A.L.U (A/L: 0–15, U: 0–255).";
export const ADDRESS_TAKEN_MESSAGE = "Ten adres indywidualny jest już używany.";
export const COUPLER_FORMAT_MESSAGE = "Sprzęgło liniowe: A.L.0 (L=1–15), sprzęgło obszarowe: A.0.0 (A=1–15).";
export const RESERVED_DEVICE_ZERO_MESSAGE =
  "Końcówka .0 jest zarezerwowana dla sprzęgieł KNX. Zwykłe urządzenie musi mieć numer urządzenia 1–255.";
export const AREA_ZERO_MESSAGE = "W obszarze 0 dozwolona jest wyłącznie linia szkieletowa 0.0.x.";
export const MIXED_SEGMENT_MESSAGE =
  "Na tym odcinku magistrali są już sprzeczne adresy linii — popraw topologię przed nadaniem adresu.";

function terminalMessage(terminal: "Zacisk pierwotny" | "Zacisk wtórny", label: string): string {
  return `${terminal} należy do linii ${label}, więc adres sprzęgła musi odpowiadać tej linii.`;
}

// Whether device deviceId may take the entered address: its form, uniqueness, the coupler
// forms and the line its bus segment already belongs to. The first rule that fails decides.
export function checkEnteredAddress(installation: Installation, deviceId: string, text: string): AddressCheck {
  const ia = normaliseIndividualAddress(text.trim());
  if (ia === null) return { ok: false, message: ADDRESS_FORMAT_MESSAGE };
  if (installation.devices.some((d) => d.id !== deviceId && normaliseIndividualAddress(d.ia) === ia)) {
    return { ok: false, message: ADDRESS_TAKEN_MESSAGE };
  }
  const device = installation.devices.find((d) => d.id === deviceId);
  const graph = busGraph(installation);
  const labelsAt = (side: CouplerSide | null): string[] => {
    const segment = graph.segmentOf({ deviceId, side });
    return segment ? segmentLabels(installation, segment, deviceId) : [];
  };

  if (device?.type === "coupler") {
    const address = couplerAddress(ia);
    if (!address) return { ok: false, message: COUPLER_FORMAT_MESSAGE };
    const primary = labelsAt("P");
    if (primary.some((label) => label !== address.primary)) {
      return { ok: false, message: terminalMessage("Zacisk pierwotny", primary[0]!) };
    }
    const secondary = labelsAt("S");
    if (secondary.some((label) => label !== address.secondary)) {
      return { ok: false, message: terminalMessage("Zacisk wtórny", secondary[0]!) };
    }
    return { ok: true, ia };
  }
  if (device?.type === "power" || device?.type === "junction") return { ok: true, ia };

  const address = parseIndividualAddress(ia)!;
  if (address.device === 0) return { ok: false, message: RESERVED_DEVICE_ZERO_MESSAGE };
  if (address.area === 0 && address.line !== 0) return { ok: false, message: AREA_ZERO_MESSAGE };
  const labels = labelsAt(null);
  if (labels.length >= 2) return { ok: false, message: MIXED_SEGMENT_MESSAGE };
  const line = lineKey(ia)!;
  if (labels.length === 1 && labels[0] !== line) {
    return { ok: false, message: `Urządzenie jest dołączone do linii ${labels[0]}. Adres ${ia} należy do linii ${line}.` };
  }
  return { ok: true, ia };
}

export const LOAD_ADDRESS_MESSAGE = "Nieprawidłowy lub powielony adres indywidualny";
export const ONE_IP_INTERFACE_MESSAGE = "Projekt może zawierać jeden interfejs IP";

// The address check of a project file's device list before it is taken over; the message of
// the refusal, or null. Line rules are left to the topology check after loading.
export function checkLoadedAddresses(devices: ReadonlyArray<{ type?: unknown; ia?: unknown }>): string | null {
  const seen = new Set<string>();
  for (const device of devices) {
    if (device.type === "power" || device.ia === undefined || device.ia === null || device.ia === "") continue;
    if (!isValidIndividualAddress(device.ia)) return LOAD_ADDRESS_MESSAGE;
    const ia = normaliseIndividualAddress(device.ia)!;
    if (seen.has(ia)) return LOAD_ADDRESS_MESSAGE;
    seen.add(ia);
  }
  if (devices.filter((d) => d.type === "ipInterface").length > 1) return ONE_IP_INTERFACE_MESSAGE;
  return null;
}

// Addresses are kept in their normalised form; a loaded file may hold "01.1.010".
export function normaliseDeviceAddresses(installation: Installation): void {
  for (const device of installation.devices) {
    const ia = normaliseIndividualAddress(device.ia);
    if (ia !== null) device.ia = ia;
  }
}
