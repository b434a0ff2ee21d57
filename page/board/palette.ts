// The palette: five collapsible groups of device types to take onto the board. Which group
// offers a type, and the entry's title and subtitle, are in the type's catalogue entry; the
// entries of a group come in catalogue order.
import { TYPE_IDS, TYPES, typeInfo, type DeviceType, type PaletteGroupId } from "../model/catalogue.ts";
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
  id: PaletteGroupId;
  title: string;
  mains?: boolean; // built expanded every time
  entries: PaletteEntry[];
}

const GROUPS: ReadonlyArray<Omit<PaletteGroup, "entries">> = [
  { id: "sensors", title: "Sensory" },
  { id: "actuators", title: "Elementy wykonawcze" },
  { id: "system", title: "Elementy systemowe" },
  { id: "controllers", title: "Regulatory i logika" },
  { id: "mains", title: "INSTALACJA 230 V", mains: true },
];

export const PALETTE: readonly PaletteGroup[] = GROUPS.map((group) => ({
  ...group,
  entries: TYPE_IDS.filter((type) => TYPES[type].palette.group === group.id).map((type) => ({
    type,
    title: TYPES[type].palette.title,
    subtitle: TYPES[type].palette.subtitle,
  })),
}));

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
