// Editing a coupler's filter table from its parameter form: adding a group address of the
// project and removing an entry. The table is stored as addresses joined by line breaks.
import { filterTableOf, formatFilterTable } from "../model/couplers.ts";
import type { Device } from "../model/device.ts";
import { deviceById } from "../model/installation.ts";
import { allows } from "../model/stage_rules.ts";
import { editor, installation } from "./context.ts";
import { byId, deviceBoxOf } from "./dom.ts";
import { edit } from "./edits.ts";

function couplerOf(target: EventTarget | null): Device | undefined {
  const device = deviceById(installation, deviceBoxOf(target)?.dataset.deviceId);
  return device?.type === "coupler" && allows(editor.step, "editParams") ? device : undefined;
}

function storeTable(coupler: Device, entries: readonly string[]): void {
  edit("param", () => {
    coupler.params.filterGroups = formatFilterTable(entries);
  });
}

export function addFilterGroup(coupler: Device, ga: string): void {
  const entries = filterTableOf(coupler);
  if (!installation.groups.some((group) => group.ga === ga) || entries.includes(ga)) return;
  storeTable(coupler, [...entries, ga]);
}

export function removeFilterGroup(coupler: Device, ga: string): void {
  const entries = filterTableOf(coupler);
  if (!entries.includes(ga)) return;
  storeTable(coupler, entries.filter((entry) => entry !== ga));
}

export function installCouplerActions(): void {
  const layer = byId("deviceLayer");
  layer.addEventListener("change", (event) => {
    const select = event.target;
    if (!(select instanceof HTMLSelectElement) || select.dataset.action !== "couplerAddGroup" || !select.value) return;
    const coupler = couplerOf(select);
    if (coupler) addFilterGroup(coupler, select.value);
  });
  layer.addEventListener("click", (event) => {
    const button = (event.target as Element).closest<HTMLElement>('button[data-action="couplerRemoveGroup"]');
    const coupler = button ? couplerOf(button) : undefined;
    if (coupler && button?.dataset.ga) removeFilterGroup(coupler, button.dataset.ga);
  });
}
