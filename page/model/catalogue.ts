// The catalogue of device types: the type ids the project file stores, with the name (Polish,
// as stored), the icon glyph and the card width in board units.
export interface DeviceTypeInfo {
  readonly name: string;
  readonly icon: string;
  readonly width: number;
  // Equipment of the 230 V layer: named in the interface language, no objects, no address.
  readonly mains?: boolean;
  // false: the type never has an individual address (supply, junction, label).
  readonly individualAddress?: false;
  // false: the type never has communication objects, so never a group address.
  readonly groupObjects?: false;
}

export const TYPES = {
  power: { name: "Zasilacz KNX", icon: "⎓", width: 140, individualAddress: false, groupObjects: false },
  ipInterface: { name: "Interfejs IP KNX", icon: "⇄", width: 190, groupObjects: false },
  switch1: { name: "Przycisk KNX", icon: "▯", width: 182 },
  multiSwitch: { name: "Przycisk wieloklawiszowy", icon: "▦", width: 290 },
  presence: { name: "Czujnik obecności", icon: "◉", width: 200 },
  temperature: { name: "Czujnik temperatury", icon: "🌡", width: 190 },
  weather: { name: "Stacja pogodowa", icon: "☁", width: 220 },
  valueSlider: { name: "Suwak wartości KNX", icon: "↔", width: 235 },
  relay1: { name: "Przekaźnik KNX", icon: "◉", width: 190 },
  relay4: { name: "Moduł KNX 4 × przekaźnik", icon: "▦", width: 190 },
  dimmer: { name: "Ściemniacz KNX", icon: "◐", width: 198 },
  blind: { name: "Moduł żaluzjowy KNX", icon: "▤", width: 198 },
  blind4: { name: "Moduł KNX 4 × żaluzjowy", icon: "▤", width: 280 },
  radiator: { name: "Grzejnik", icon: "♨", width: 205 },
  aircon: { name: "Klimatyzator", icon: "❄", width: 215 },
  infoPanel: { name: "Panel informacyjny", icon: "▣", width: 210 },
  junction: { name: "Kostka przyłączeniowa", icon: "⊞", width: 62, individualAddress: false, groupObjects: false },
  coupler: { name: "Sprzęgło liniowe/obszarowe", icon: "⇄", width: 235, groupObjects: false },
  textLabel: { name: "Etykieta / opis", icon: "T", width: 260, individualAddress: false, groupObjects: false },
  thermostat: { name: "Regulator temperatury", icon: "◫", width: 235 },
  clock: { name: "Zegar KNX", icon: "◷", width: 235 },
  scene: { name: "Scena KNX", icon: "▦", width: 240 },
  logic: { name: "Blok logiczno-arytmetyczny", icon: "ƒ", width: 245 },
  // The board's own width follows its size parameters; this is the width of a new board.
  distributionBoard: { name: "Rozdzielnica", icon: "▥", width: 520, mains: true },
  mcb: { name: "Wyłącznik nadprądowy", icon: "▯", width: 88, mains: true },
  distributionBlock: { name: "Listwa rozdzielcza", icon: "≣", width: 150, mains: true },
  lamp230: { name: "Żarówka / oprawa 230 V", icon: "💡", width: 150, mains: true },
  blindMotor230: { name: "Silnik żaluzji 230 V", icon: "↕", width: 150, mains: true },
  fan230: { name: "Wentylator 230 V", icon: "✣", width: 170, mains: true },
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

export function isMainsType(type: string): boolean {
  return isDeviceType(type) && (TYPES[type] as DeviceTypeInfo).mains === true;
}

// Whether a device of this type can be given an individual address.
export function carriesIndividualAddress(type: string): boolean {
  if (!isDeviceType(type) || isMainsType(type)) return false;
  return (TYPES[type] as DeviceTypeInfo).individualAddress !== false;
}

// Whether a device of this type has communication objects that take group addresses.
export function carriesGroupObjects(type: string): boolean {
  if (!isDeviceType(type) || isMainsType(type)) return false;
  return (TYPES[type] as DeviceTypeInfo).groupObjects !== false;
}
