// The catalogue of device types: everything static about a type, once, keyed by the type ids
// the project file stores — the name (Polish, as stored), the icon glyph and the card width,
// its 230 V ports, its DIN size, its place in the palette and what it carries on the bus.
// What a type does lives in its behaviour (devices/registry.ts), how it is drawn in its view
// (board/views/registry.ts); both are keyed by the same ids.

export type PortRole = "in" | "out";

// One red 230 V port of a device box.
export interface PortDef {
  readonly id: string;
  readonly role: PortRole;
  readonly label: string; // shown on the pill
  readonly title: string; // tooltip, translated when shown
  // The way a cable leaves the port (y downwards).
  readonly direction: "up" | "down";
  // What an output carries. "source": mains, whatever else is cabled (the board's main
  // terminals); "always": what the device's own input gets (a terminal block); "switched":
  // what the input gets while the behaviour switches the output through (`outputOn`).
  readonly feeds?: "source" | "always" | "switched";
}

// An apparatus that clips onto a DIN rail: the modules (TE) it occupies and its drawn size.
export interface DinSize {
  readonly modules: number;
  readonly minWidth?: number; // drawn at least this wide, whatever the module width
  readonly height: number;
  // The module front of a KNX apparatus: its brand line, a rating, a lit LED, and marks for
  // its outputs ("outputs": one LED per switched output) or blind channels ("shades").
  readonly front?: { readonly brand: string; readonly rating?: string; readonly led?: true; readonly marks?: "outputs" | "shades" };
}

export type PaletteGroupId = "sensors" | "actuators" | "system" | "controllers" | "mains";

// Where the palette offers the type, with the entry's title and subtitle (Polish, translated
// when shown).
export interface PaletteSpot {
  readonly group: PaletteGroupId;
  readonly title: string;
  readonly subtitle: string;
}

export interface DeviceTypeInfo {
  readonly name: string;
  readonly icon: string;
  readonly width: number; // places a new device
  readonly drawnWidth?: number; // a 230 V box drawn wider than it is placed
  // Equipment of the 230 V layer: named in the interface language, no objects, no address.
  readonly mains?: boolean;
  // false: no bus device (no bus terminal, always counts as connected).
  readonly bus?: false;
  // false: the type never has an individual address (supply, junction, label).
  readonly individualAddress?: false;
  // false: the type never has communication objects, so never a group address.
  readonly groupObjects?: false;
  // The 230 V side: ports in the order of the box's terminal row ...
  readonly ports?: readonly PortDef[];
  // ... an actuator that works only while its own input is fed (not bus-live without it) ...
  readonly needsOwnMains?: true;
  // ... an input that takes one cable (a split belongs in a terminal block) ...
  readonly singleCableInput?: true;
  // ... terminals that take one cable each (the terminal block itself) ...
  readonly singleCableTerminals?: true;
  // ... distribution equipment, which passes mains on and has no missing-supply mark ...
  readonly distribution?: true;
  // ... a load or an actuator: the cabling stage shows the consumer's colour note.
  readonly loadSide?: true;
  readonly din?: DinSize;
  readonly palette: PaletteSpot;
}

// --- Port rows ---

const input = (label: string, direction: PortDef["direction"]): PortDef => ({
  id: "IN",
  role: "in",
  label,
  title: "Wejście 230 V",
  direction,
});

const output = (id: string, label: string, title: string, feeds: PortDef["feeds"], direction: PortDef["direction"] = "down"): PortDef => ({
  id,
  role: "out",
  label,
  title,
  direction,
  feeds,
});

function fourOutputs(title: (n: number) => string, feeds: PortDef["feeds"]): PortDef[] {
  return [1, 2, 3, 4].map((n) => output(`OUT${n}`, `Q${n}`, title(n), feeds));
}

const channelTitle = (n: number) => `Wyjście kanału ${n}`;

// A KNX power supply, a heating or cooling device, a plain load: one input, leading up.
const PLAIN_INPUT = [input("230V", "up")];
// The single-channel actuators have both ports under the box.
const SWITCHED_LOAD = [input("230V", "down"), output("OUT", "OUT", "Kabel do odbiornika", "switched")];

export const TYPES = {
  power: {
    name: "Zasilacz KNX", icon: "⎓", width: 140, individualAddress: false, groupObjects: false,
    ports: PLAIN_INPUT,
    din: { modules: 4, height: 78, front: { brand: "KNX", rating: "29 V DC", led: true } },
    palette: { group: "system", title: "Zasilacz KNX", subtitle: "29 V DC · 640 mA" },
  },
  ipInterface: {
    name: "Interfejs IP KNX", icon: "⇄", width: 190, groupObjects: false,
    din: { modules: 2, height: 78, front: { brand: "IP", rating: "KNXnet" } },
    palette: { group: "system", title: "Interfejs IP KNX", subtitle: "KNXnet/IP · ETS / Visu" },
  },
  switch1: {
    name: "Przycisk KNX", icon: "▯", width: 182,
    palette: { group: "sensors", title: "Przycisk 1-klawiszowy", subtitle: "Funkcja wybierana w parametrach" },
  },
  multiSwitch: {
    name: "Przycisk wieloklawiszowy", icon: "▦", width: 290,
    palette: { group: "sensors", title: "Przycisk wieloklawiszowy", subtitle: "Osobne funkcje każdego klawisza" },
  },
  presence: {
    name: "Czujnik obecności", icon: "◉", width: 200,
    palette: { group: "sensors", title: "Czujnik obecności", subtitle: "Wyjście 1 / 8 / 16 bitów" },
  },
  temperature: {
    name: "Czujnik temperatury", icon: "🌡", width: 190,
    palette: { group: "sensors", title: "Czujnik temperatury", subtitle: "Pomiar i wysyłanie DPT 9.001" },
  },
  weather: {
    name: "Stacja pogodowa", icon: "☁", width: 220,
    palette: { group: "sensors", title: "Stacja pogodowa", subtitle: "Wiatr · cykliczny alarm" },
  },
  valueSlider: {
    name: "Suwak wartości KNX", icon: "↔", width: 235,
    palette: { group: "sensors", title: "Suwak wartości", subtitle: "8 / 16 bitów · wartość użytkownika" },
  },
  relay1: {
    name: "Przekaźnik KNX", icon: "◉", width: 190,
    ports: SWITCHED_LOAD, needsOwnMains: true, loadSide: true,
    palette: { group: "actuators", title: "Przekaźnik 1-kanałowy", subtitle: "Wyjście przełączające" },
  },
  relay4: {
    name: "Moduł KNX 4 × przekaźnik", icon: "▦", width: 190,
    ports: [input("IN", "up"), ...fourOutputs((n) => `Wyjście ${n}`, "switched")],
    needsOwnMains: true, singleCableInput: true, loadSide: true,
    din: { modules: 6, minWidth: 92, height: 96, front: { brand: "KNX RELAY 4", marks: "outputs" } },
    palette: { group: "actuators", title: "Moduł KNX 4 × przekaźnik", subtitle: "4 wyjścia przekaźnikowe 230 V" },
  },
  dimmer: {
    name: "Ściemniacz KNX", icon: "◐", width: 198,
    ports: SWITCHED_LOAD, needsOwnMains: true, loadSide: true,
    palette: { group: "actuators", title: "Ściemniacz 1-kanałowy", subtitle: "1 bit · 4 bity · 8 bitów" },
  },
  blind: {
    name: "Moduł żaluzjowy KNX", icon: "▤", width: 198,
    ports: SWITCHED_LOAD, needsOwnMains: true, loadSide: true,
    palette: { group: "actuators", title: "Moduł żaluzjowy", subtitle: "Góra/dół · krok/stop" },
  },
  blind4: {
    name: "Moduł KNX 4 × żaluzjowy", icon: "▤", width: 280,
    ports: [input("IN", "up"), ...fourOutputs(channelTitle, "switched")],
    needsOwnMains: true, singleCableInput: true, loadSide: true,
    din: { modules: 8, minWidth: 132, height: 116, front: { brand: "BLIND 4", marks: "shades" } },
    palette: { group: "actuators", title: "Moduł KNX 4 × żaluzjowy", subtitle: "4 kanały rolet / żaluzji 230 V" },
  },
  // Heating and cooling work without their 230 V; the input only adds demand to the flow.
  radiator: {
    name: "Grzejnik", icon: "♨", width: 205,
    ports: PLAIN_INPUT, loadSide: true,
    palette: { group: "actuators", title: "Grzejnik", subtitle: "Moc grzania 1 bajt (%)" },
  },
  aircon: {
    name: "Klimatyzator", icon: "❄", width: 215,
    ports: PLAIN_INPUT, loadSide: true,
    palette: { group: "actuators", title: "Klimatyzator", subtitle: "Moc chłodzenia 1 bajt (%)" },
  },
  infoPanel: {
    name: "Panel informacyjny", icon: "▣", width: 210,
    palette: { group: "system", title: "Panel informacyjny", subtitle: "Wyświetlanie telegramów KNX" },
  },
  junction: {
    name: "Kostka przyłączeniowa", icon: "⊞", width: 62, individualAddress: false, groupObjects: false,
    palette: { group: "system", title: "Kostka przyłączeniowa", subtitle: "Rozgałęzienie magistrali KNX" },
  },
  coupler: {
    name: "Sprzęgło liniowe/obszarowe", icon: "⇄", width: 235, groupObjects: false,
    palette: { group: "system", title: "Sprzęgło liniowe/obszarowe", subtitle: "Izolacja linii/obszaru · filtr grup" },
  },
  textLabel: {
    name: "Etykieta / opis", icon: "T", width: 260, bus: false, individualAddress: false, groupObjects: false,
    palette: { group: "system", title: "Etykieta / opis", subtitle: "Dowolny opis na planszy" },
  },
  thermostat: {
    name: "Regulator temperatury", icon: "◫", width: 235,
    palette: { group: "controllers", title: "Regulator temperatury", subtitle: "Grzanie · chłodzenie · DPT 20.102" },
  },
  clock: {
    name: "Zegar KNX", icon: "◷", width: 235,
    palette: { group: "controllers", title: "Zegar KNX", subtitle: "2 kanały · wyzwalanie o czasie" },
  },
  scene: {
    name: "Scena KNX", icon: "▦", width: 240,
    palette: { group: "controllers", title: "Scena KNX", subtitle: "Do 10 kanałów · wyzwalanie 1 bit" },
  },
  logic: {
    name: "Blok logiczno-arytmetyczny", icon: "ƒ", width: 245,
    palette: { group: "controllers", title: "Blok logiczno-arytmetyczny", subtitle: "Logika · obliczenia · 1–10 wejść" },
  },
  // The board's own width follows its size parameters; this is the width of a new board.
  distributionBoard: {
    name: "Rozdzielnica", icon: "▥", width: 520, mains: true, bus: false,
    ports: [output("MAIN", "L+N+PE", "L + N + PE — wspólny kabel", "source")],
    distribution: true,
    palette: { group: "mains", title: "Rozdzielnica", subtitle: "Szyny DIN i zaciski główne L / N / PE" },
  },
  // A breaker's output sits on top of it, its input at the bottom; a 3P breaker takes one
  // module like a 1P one.
  mcb: {
    name: "Wyłącznik nadprądowy", icon: "▯", width: 88, mains: true, bus: false,
    ports: [input("IN", "down"), output("OUT", "OUT", "Wyjście 230 V", "switched", "up")],
    singleCableInput: true, distribution: true,
    din: { modules: 1, height: 78 },
    palette: { group: "mains", title: "Wyłącznik nadprądowy", subtitle: "Zabezpieczenie obwodu fazowego" },
  },
  distributionBlock: {
    name: "Listwa rozdzielcza", icon: "≣", width: 150, drawnWidth: 188, mains: true, bus: false,
    ports: [input("IN", "up"), ...fourOutputs(channelTitle, "always")],
    singleCableTerminals: true, distribution: true,
    din: { modules: 4, minWidth: 120, height: 82 },
    palette: { group: "mains", title: "Listwa rozdzielcza", subtitle: "Listwa zaciskowa / rozdzielcza" },
  },
  lamp230: {
    name: "Żarówka / oprawa 230 V", icon: "💡", width: 150, drawnWidth: 170, mains: true, bus: false,
    ports: PLAIN_INPUT, loadSide: true,
    palette: { group: "mains", title: "Żarówka / oprawa 230 V", subtitle: "Odbiornik 230 V" },
  },
  blindMotor230: {
    name: "Silnik żaluzji 230 V", icon: "↕", width: 150, drawnWidth: 170, mains: true, bus: false,
    ports: PLAIN_INPUT, loadSide: true,
    palette: { group: "mains", title: "Silnik żaluzji 230 V", subtitle: "Napęd 230 V" },
  },
  fan230: {
    name: "Wentylator 230 V", icon: "✣", width: 170, drawnWidth: 178, mains: true, bus: false,
    ports: PLAIN_INPUT, loadSide: true,
    palette: { group: "mains", title: "Wentylator 230 V", subtitle: "Odbiornik 230 V" },
  },
} as const satisfies Record<string, DeviceTypeInfo>;

export type DeviceType = keyof typeof TYPES;

export const TYPE_IDS = Object.keys(TYPES) as DeviceType[];

export function isDeviceType(value: unknown): value is DeviceType {
  return typeof value === "string" && Object.prototype.hasOwnProperty.call(TYPES, value);
}

export function typeInfo(type: string): DeviceTypeInfo {
  if (!isDeviceType(type)) throw new Error(`unknown device type "${type}"`);
  return TYPES[type];
}

// The entry of a type, or undefined for a text that is no type id (a damaged file).
export function catalogueEntry(type: string): DeviceTypeInfo | undefined {
  return isDeviceType(type) ? TYPES[type] : undefined;
}

export function isMainsType(type: string): boolean {
  return catalogueEntry(type)?.mains === true;
}

// Whether a device of this type is on the KNX bus (has a bus terminal, can be cut off).
export function isBusDevice(type: string): boolean {
  const entry = catalogueEntry(type);
  return entry !== undefined && entry.bus !== false;
}

// Whether the type works on the bus only while its own 230 V input is fed.
export function needsOwnMains(type: string): boolean {
  return catalogueEntry(type)?.needsOwnMains === true;
}

// Whether a device of this type can be given an individual address.
export function carriesIndividualAddress(type: string): boolean {
  const entry = catalogueEntry(type);
  if (!entry || entry.mains) return false;
  return entry.individualAddress !== false;
}

// Whether a device of this type has communication objects that take group addresses.
export function carriesGroupObjects(type: string): boolean {
  const entry = catalogueEntry(type);
  if (!entry || entry.mains) return false;
  return entry.groupObjects !== false;
}
