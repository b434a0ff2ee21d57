// The palette: five collapsible groups of device types to take onto the board.
import { typeInfo, type DeviceType } from "../model/catalogue.ts";
import { allows } from "../model/stage_rules.ts";
import { T } from "../services/i18n.ts";
import { editor } from "./context.ts";
import { byId, esc } from "./dom.ts";

interface PaletteEntry {
  type: DeviceType;
  title: string;
  subtitle: string;
}

interface PaletteGroup {
  id: string;
  title: string;
  mains?: boolean; // built expanded every time
  entries: PaletteEntry[];
}

export const PALETTE: readonly PaletteGroup[] = [
  {
    id: "sensors",
    title: "Sensory",
    entries: [
      { type: "switch1", title: "Przycisk 1-klawiszowy", subtitle: "Funkcja wybierana w parametrach" },
      { type: "multiSwitch", title: "Przycisk wieloklawiszowy", subtitle: "Osobne funkcje każdego klawisza" },
      { type: "presence", title: "Czujnik obecności", subtitle: "Wyjście 1 / 8 / 16 bitów" },
      { type: "temperature", title: "Czujnik temperatury", subtitle: "Pomiar i wysyłanie DPT 9.001" },
      { type: "weather", title: "Stacja pogodowa", subtitle: "Wiatr · cykliczny alarm" },
      { type: "valueSlider", title: "Suwak wartości", subtitle: "8 / 16 bitów · wartość użytkownika" },
    ],
  },
  {
    id: "actuators",
    title: "Elementy wykonawcze",
    entries: [
      { type: "relay1", title: "Przekaźnik 1-kanałowy", subtitle: "Wyjście przełączające" },
      { type: "relay4", title: "Moduł KNX 4 × przekaźnik", subtitle: "4 wyjścia przekaźnikowe 230 V" },
      { type: "dimmer", title: "Ściemniacz 1-kanałowy", subtitle: "1 bit · 4 bity · 8 bitów" },
      { type: "blind", title: "Moduł żaluzjowy", subtitle: "Góra/dół · krok/stop" },
      { type: "blind4", title: "Moduł KNX 4 × żaluzjowy", subtitle: "4 kanały rolet / żaluzji 230 V" },
      { type: "radiator", title: "Grzejnik", subtitle: "Moc grzania 1 bajt (%)" },
      { type: "aircon", title: "Klimatyzator", subtitle: "Moc chłodzenia 1 bajt (%)" },
    ],
  },
  {
    id: "system",
    title: "Elementy systemowe",
    entries: [
      { type: "power", title: "Zasilacz KNX", subtitle: "29 V DC · 640 mA" },
      { type: "ipInterface", title: "Interfejs IP KNX", subtitle: "KNXnet/IP · ETS / Visu" },
      { type: "infoPanel", title: "Panel informacyjny", subtitle: "Wyświetlanie telegramów KNX" },
      { type: "junction", title: "Kostka przyłączeniowa", subtitle: "Rozgałęzienie magistrali KNX" },
      { type: "coupler", title: "Sprzęgło liniowe/obszarowe", subtitle: "Izolacja linii/obszaru · filtr grup" },
      { type: "textLabel", title: "Etykieta / opis", subtitle: "Dowolny opis na planszy" },
    ],
  },
  {
    id: "controllers",
    title: "Regulatory i logika",
    entries: [
      { type: "thermostat", title: "Regulator temperatury", subtitle: "Grzanie · chłodzenie · DPT 20.102" },
      { type: "clock", title: "Zegar KNX", subtitle: "2 kanały · wyzwalanie o czasie" },
      { type: "scene", title: "Scena KNX", subtitle: "Do 10 kanałów · wyzwalanie 1 bit" },
      { type: "logic", title: "Blok logiczno-arytmetyczny", subtitle: "Logika · obliczenia · 1–10 wejść" },
    ],
  },
  {
    id: "mains",
    title: "INSTALACJA 230 V",
    mains: true,
    entries: [
      { type: "distributionBoard", title: "Rozdzielnica", subtitle: "Szyny DIN i zaciski główne L / N / PE" },
      { type: "mcb", title: "Wyłącznik nadprądowy", subtitle: "Zabezpieczenie obwodu fazowego" },
      { type: "distributionBlock", title: "Listwa rozdzielcza", subtitle: "Listwa zaciskowa / rozdzielcza" },
      { type: "lamp230", title: "Żarówka / oprawa 230 V", subtitle: "Odbiornik 230 V" },
      { type: "blindMotor230", title: "Silnik żaluzji 230 V", subtitle: "Napęd 230 V" },
      { type: "fan230", title: "Wentylator 230 V", subtitle: "Odbiornik 230 V" },
    ],
  },
];

// Open state of the four catalogue groups while the page lives.
const openGroups = new Set<string>();

export const PALETTE_DRAG_TYPE = "application/x-knx-device-type";

export function renderPalette(): void {
  const adding = allows(editor.step, "addDevices");
  byId("palette").innerHTML = PALETTE.map((group) => {
    const open = group.mains || openGroups.has(group.id);
    const entries = group.entries
      .map(
        (entry) =>
          `<div class="paletteEntry${adding ? "" : " disabled"}" data-palette-type="${entry.type}" ` +
          `draggable="${adding}" role="button" tabindex="0" aria-disabled="${!adding}">` +
          `<span class="paletteIcon">${esc(typeInfo(entry.type).icon)}</span>` +
          `<span class="paletteTexts"><span class="paletteTitle">${esc(T(entry.title))}</span>` +
          `<span class="paletteSubtitle">${esc(T(entry.subtitle))}</span></span></div>`,
      )
      .join("");
    return (
      `<section class="paletteGroup${open ? " open" : ""}" data-group="${group.id}">` +
      `<button type="button" class="paletteHeader" data-palette-group="${group.id}" aria-expanded="${open}">` +
      `<span class="chevron">▶</span>${esc(T(group.title))}</button>` +
      `<div class="paletteEntries">${entries}</div></section>`
    );
  }).join("");
}

// Keeps the entries' draggable and disabled marks in step with the stage.
export function refreshPaletteState(): void {
  const adding = allows(editor.step, "addDevices");
  for (const entry of byId("palette").querySelectorAll<HTMLElement>(".paletteEntry")) {
    entry.classList.toggle("disabled", !adding);
    entry.draggable = adding;
    entry.setAttribute("aria-disabled", String(!adding));
  }
}

export function toggleGroup(id: string): void {
  const group = PALETTE.find((g) => g.id === id);
  if (!group) return;
  const section = byId("palette").querySelector<HTMLElement>(`.paletteGroup[data-group="${id}"]`);
  const open = !section?.classList.contains("open");
  if (!group.mains) {
    if (open) openGroups.add(id);
    else openGroups.delete(id);
  }
  section?.classList.toggle("open", open);
  section?.querySelector(".paletteHeader")?.setAttribute("aria-expanded", String(open));
}
