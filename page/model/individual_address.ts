// The checks of entered and loaded individual addresses against the installation's lines and
// couplers. The address text itself is address_syntax.ts, re-exported here for callers.
import { couplerAddress, isValidIndividualAddress, lineKey, normaliseIndividualAddress, parseIndividualAddress } from "./address_syntax.ts";
import type { Installation } from "./installation.ts";
import { busGraph, segmentLabels, type CouplerSide } from "./topology.ts";

export * from "./address_syntax.ts";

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
