// The group address manager in the properties panel: the address form, the ETS export import
// and the tree of main and middle groups. It is drawn in every stage that shows group
// addresses but takes input only in the addressing stage.
import { DPT_IDS, dptName, isDptKey } from "../model/dpt_catalog.ts";
import { ESF_EMPTY, ESF_ERROR_PREFIX, applyEsfImport, parseEsf } from "../model/esf_import.ts";
import {
  addGroupAddress,
  deleteGroupAddress,
  editGroupAddress,
  entryRefusal,
  groupTree,
  renameMainGroup,
  renameMiddleGroup,
  sizeChange,
  sizeChangeQuestion,
  trimEntry,
  type GroupEntry,
  type MainGroupNode,
  type MiddleGroupNode,
  type TreeRecord,
} from "../model/group_addresses.ts";
import { allows } from "../model/stage_rules.ts";
import { T } from "../services/i18n.ts";
import { editor, installation } from "./context.ts";
import { decide } from "./dialog.ts";
import { byId, esc } from "./dom.ts";
import { edit } from "./edits.ts";
import { promptText, installPromptDialog } from "./prompt_dialog.ts";
import { registerPanelSection } from "./props_panel.ts";
import { requestRender } from "./render.ts";
import { toast } from "./toast.ts";

const DEFAULT_DPT = "1.001";

// The record the form was filled from: its place in the list and its address then.
let editing: { index: number; ga: string } | null = null;
// Set when the form is to come back empty on the next redraw (after save, cancel, import).
let clearOnRedraw = false;
// Folded main ("m:1") and middle ("i:1/0") groups; all start unfolded.
const folded = new Set<string>();

function acceptsInput(): boolean {
  return allows(editor.step, "addressing");
}

function field<T extends HTMLElement>(id: string): T | null {
  return document.getElementById(id) as T | null;
}

// What the form held before a redraw. A half-made edit is dropped (the form then comes back
// empty); a half-typed new address survives, so linking an object on a card in between does not
// wipe it.
function takeDraft(): GroupEntry {
  const empty = { ga: "", name: "", dpt: DEFAULT_DPT };
  const wasEditing = editing !== null;
  editing = null;
  if (clearOnRedraw || wasEditing) {
    clearOnRedraw = false;
    return empty;
  }
  const ga = field<HTMLInputElement>("gmAddress");
  const name = field<HTMLInputElement>("gmName");
  const dpt = field<HTMLSelectElement>("gmDpt");
  if (!ga || !name || !dpt) return empty;
  return { ga: ga.value, name: name.value, dpt: isDptKey(dpt.value) ? dpt.value : DEFAULT_DPT };
}

function dptOptions(selected: string): string {
  return DPT_IDS.map(
    (id) => `<option value="${id}"${id === selected ? " selected" : ""}>${esc(T(dptName(id)))}</option>`,
  ).join("");
}

function iconButton(action: string, symbol: string, title: string, data: string, disabled: string): string {
  return (
    `<button type="button" class="gmIconButton" data-gm-action="${action}" ${data} ` +
    `title="${esc(T(title))}" aria-label="${esc(T(title))}"${disabled}>${symbol}</button>`
  );
}

function recordLine({ index, record }: TreeRecord, disabled: string): string {
  const data = `data-index="${index}"`;
  return (
    `<div class="gmLine gmRecordLine" data-index="${index}" title="${esc(T(dptName(record.dpt)))}">` +
    `<span class="gmSymbol gmRecordSymbol"></span><span class="gmAddress">${esc(record.ga)}</span>` +
    `<span class="gmLabel">${esc(record.name)}</span>` +
    iconButton("edit", "✎", "Edytuj", data, disabled) +
    iconButton("delete", "×", "Usuń", data, disabled) +
    `</div>`
  );
}

// A main or middle group line: the fold toggle covers symbol, number and name; in the
// addressing stage a rename button follows.
function groupLine(kind: "main" | "middle", key: string, number: string, name: string, renameData: string, disabled: string): string {
  const open = !folded.has(key);
  const rename = acceptsInput()
    ? iconButton(kind === "main" ? "renameMain" : "renameMiddle", "✎", "Edytuj nazwę grupy", `${renameData} data-name="${esc(name)}"`, "")
    : "";
  return (
    `<div class="gmLine gm${kind === "main" ? "Main" : "Middle"}Line">` +
    `<button type="button" class="gmFold" data-gm-action="fold" data-fold="${esc(key)}" aria-expanded="${open}"${disabled}>` +
    `<span class="gmChevron">▾</span><span class="gmSymbol gm${kind === "main" ? "Main" : "Middle"}Symbol"></span>` +
    `<span class="gmNumber">${esc(number)}</span>` +
    // An unnamed group shows its number as the name; muted, so "1 1" reads as number and name.
    `<span class="gmLabel${name === number.split("/").at(-1) ? " gmUnnamed" : ""}">${esc(name)}</span></button>${rename}</div>`
  );
}

function middleBranch(node: MiddleGroupNode, disabled: string): string {
  const key = `i:${node.main}/${node.middle}`;
  const data = `data-main="${esc(node.main)}" data-middle="${esc(node.middle)}"`;
  return (
    `<div class="gmBranch${folded.has(key) ? " folded" : ""}" data-branch="${esc(key)}">` +
    groupLine("middle", key, `${node.main}/${node.middle}`, node.name, data, disabled) +
    `<div class="gmChildren">${node.records.map((r) => recordLine(r, disabled)).join("")}</div></div>`
  );
}

function mainBranch(node: MainGroupNode, disabled: string): string {
  const key = `m:${node.main}`;
  return (
    `<div class="gmBranch${folded.has(key) ? " folded" : ""}" data-branch="${esc(key)}">` +
    groupLine("main", key, node.main, node.name, `data-main="${esc(node.main)}"`, disabled) +
    `<div class="gmChildren">${node.middles.map((m) => middleBranch(m, disabled)).join("")}</div></div>`
  );
}

function treeHtml(disabled: string): string {
  if (installation.groups.length === 0) return "";
  const tree = groupTree(installation.groups);
  const title = tree.project === null ? esc(T("Projekt startowy")) : `ETS6 OPC · ${esc(tree.project)}`;
  return (
    `<div class="gmTree" id="gmTree"><div class="gmTreeTitle">${title}</div>` +
    `${tree.mains.map((m) => mainBranch(m, disabled)).join("")}</div>`
  );
}

// The tree keeps its scroll position across the panel's redraws. The position is taken from
// the tree's scroll events: reading it here would lay the page out in the middle of a render.
let treeScroll = 0;
function keepTreeScroll(): void {
  const top = treeScroll;
  if (top > 0) queueMicrotask(() => field("gmTree")?.scrollTo({ top }));
}

function managerHtml(): string {
  const draft = takeDraft();
  keepTreeScroll();
  const locked = !acceptsInput();
  const disabled = locked ? " disabled" : "";
  return (
    `<section class="groupManager${locked ? " locked" : ""}">` +
    `<div class="gmHeading"><span class="panelCaption">${esc(T("ADRESY GRUPOWE"))}</span>` +
    `<button type="button" class="gmImport" id="gmImport" data-gm-action="import"${disabled}>↑ ${esc(T("Wczytaj ETS6 OPC"))}</button></div>` +
    `<form class="gmForm" id="gmForm" autocomplete="off">` +
    `<input type="text" id="gmAddress" class="gmInput gmAddressInput" placeholder="${esc(T("wstaw adres..."))}" value="${esc(draft.ga)}" spellcheck="false"${disabled}>` +
    `<input type="text" id="gmName" class="gmInput" placeholder="${esc(T("wstaw nazwę..."))}" value="${esc(draft.name)}"${disabled}>` +
    `<select id="gmDpt" class="gmInput gmDpt"${disabled}>${dptOptions(draft.dpt)}</select>` +
    `<div class="gmFormButtons"><button type="submit" id="gmSubmit" class="gmPrimary"${disabled}>＋ ${esc(T("Dodaj adres"))}</button>` +
    `<button type="button" id="gmCancelEdit" class="gmSecondary" data-gm-action="cancelEdit" hidden${disabled}>${esc(T("Anuluj edycję"))}</button></div>` +
    `</form>${treeHtml(disabled)}</section>`
  );
}

function readForm(): GroupEntry {
  return trimEntry({
    ga: field<HTMLInputElement>("gmAddress")?.value ?? "",
    name: field<HTMLInputElement>("gmName")?.value ?? "",
    dpt: field<HTMLSelectElement>("gmDpt")?.value ?? DEFAULT_DPT,
  });
}

function resetFormAndRedraw(): void {
  editing = null;
  clearOnRedraw = true;
  requestRender();
}

// The record being edited, found again by its address if the list moved under it.
function editedIndex(): number | null {
  if (!editing) return null;
  if (installation.groups[editing.index]?.ga === editing.ga) return editing.index;
  const index = installation.groups.findIndex((group) => group.ga === editing!.ga);
  return index < 0 ? null : index;
}

function startEdit(index: number): void {
  const record = installation.groups[index];
  const address = field<HTMLInputElement>("gmAddress");
  const name = field<HTMLInputElement>("gmName");
  const dpt = field<HTMLSelectElement>("gmDpt");
  if (!record || !address || !name || !dpt) return;
  editing = { index, ga: record.ga };
  address.value = record.ga;
  name.value = record.name;
  // A type from a loaded project that the catalogue lacks stays selectable, so saving a new
  // name does not silently turn the address into 1.001.
  dpt.querySelector("option[data-foreign]")?.remove();
  if (!isDptKey(record.dpt)) {
    const option = document.createElement("option");
    option.value = record.dpt;
    option.textContent = T(dptName(record.dpt));
    option.dataset.foreign = "";
    dpt.append(option);
  }
  dpt.value = record.dpt;
  byId("gmSubmit").textContent = `✓ ${T("Zapisz zmiany")}`;
  byId("gmCancelEdit").hidden = false;
  for (const line of document.querySelectorAll(".gmRecordLine.editing")) line.classList.remove("editing");
  document.querySelector(`.gmRecordLine[data-index="${index}"]`)?.classList.add("editing");
  address.focus();
}

async function submitForm(): Promise<void> {
  const entry = readForm();
  const index = editedIndex();
  if (editing && index === null) {
    // The edited record is gone; nothing to save it into.
    resetFormAndRedraw();
    return;
  }
  const refusal = entryRefusal(installation.groups, entry, index);
  if (refusal) {
    toast(refusal);
    return;
  }
  if (index !== null) {
    const target = editing;
    const change = sizeChange(installation.groups[index]!.dpt, entry.dpt);
    if (change) {
      const yes = await decide({
        icon: "DPT",
        title: "Zmiana wielkości adresu grupowego",
        text: sizeChangeQuestion(change),
        confirm: "Tak, zmień",
        cancel: "Anuluj",
      });
      // On cancel the form stays as it is, still editing. A redraw while asking ended the edit.
      if (!yes || editing !== target || editedIndex() !== index) return;
    }
    editGroupAddress(installation, index, entry);
    toast("Zmieniono adres grupowy");
  } else {
    addGroupAddress(installation, entry);
    toast("Dodano adres grupowy");
  }
  resetFormAndRedraw();
  edit("address");
}

function deleteRecord(index: number): void {
  if (!deleteGroupAddress(installation, index)) return;
  edit("address");
}

function toggleFold(control: HTMLElement): void {
  const key = control.dataset.fold ?? "";
  const open = folded.has(key);
  if (open) folded.delete(key);
  else folded.add(key);
  control.setAttribute("aria-expanded", String(open));
  control.closest(".gmBranch")?.classList.toggle("folded", !open);
}

async function renameGroup(control: HTMLElement): Promise<void> {
  const { main, middle, name } = control.dataset;
  if (main === undefined) return;
  const entered = await promptText({ title: "Edytuj nazwę grupy", value: name ?? "" });
  if (entered === null || !acceptsInput()) return;
  const renamed =
    middle === undefined
      ? renameMainGroup(installation.groups, main, entered)
      : renameMiddleGroup(installation.groups, main, middle, entered);
  if (!renamed) return;
  edit("address");
}

async function importFile(input: HTMLInputElement): Promise<void> {
  const file = input.files?.[0];
  try {
    if (!file || !acceptsInput()) return;
    const imported = parseEsf(new Uint8Array(await file.arrayBuffer()), file.name);
    if (!applyEsfImport(installation, imported)) {
      toast(`${T(ESF_ERROR_PREFIX)}${T(ESF_EMPTY)}`);
      return;
    }
    edit("address");
    clearOnRedraw = true;
    requestRender();
    toast(T("Wczytano ETS6 OPC: {1} adresów grupowych", imported.records.length));
  } catch (error) {
    toast(`${T(ESF_ERROR_PREFIX)}${error instanceof Error ? error.message : String(error)}`);
  } finally {
    // Cleared every time, so the same file can be chosen again.
    input.value = "";
  }
}

function swallow(event: Event): void {
  event.stopPropagation();
  event.stopImmediatePropagation();
  if (event.cancelable) event.preventDefault();
}

// Outside the addressing stage the manager is only to be read: its controls are disabled, and
// this guard, ahead of every handler, swallows whatever still reaches it.
function guardManager(event: Event): void {
  if (acceptsInput()) return;
  if (event.target instanceof Element && event.target.closest(".groupManager")) swallow(event);
}

const GUARDED_EVENTS = [
  "pointerdown", "pointerup", "mousedown", "mouseup", "click", "dblclick",
  "input", "change", "submit", "keydown",
];

export function installGroupManager(): void {
  registerPanelSection("groupAddresses", { html: managerHtml });
  installPromptDialog();
  document.addEventListener(
    "scroll",
    (event) => {
      if (event.target instanceof HTMLElement && event.target.id === "gmTree") treeScroll = event.target.scrollTop;
    },
    { capture: true, passive: true },
  );
  for (const type of GUARDED_EVENTS) document.addEventListener(type, guardManager, true);

  const fileInput = document.createElement("input");
  fileInput.type = "file";
  fileInput.accept = ".esf";
  fileInput.id = "esfFile";
  fileInput.hidden = true;
  byId("propsPanel").append(fileInput);
  fileInput.addEventListener("change", () => void importFile(fileInput));

  const body = byId("propsBody");
  body.addEventListener("submit", (event) => {
    if (!(event.target instanceof HTMLFormElement) || event.target.id !== "gmForm") return;
    event.preventDefault();
    if (acceptsInput()) void submitForm();
  });
  body.addEventListener("click", (event) => {
    const control = (event.target as Element).closest<HTMLElement>("[data-gm-action]");
    if (!control || !acceptsInput()) return;
    const index = Number(control.dataset.index);
    switch (control.dataset.gmAction) {
      case "import":
        fileInput.click();
        break;
      case "cancelEdit":
        resetFormAndRedraw();
        break;
      case "edit":
        startEdit(index);
        break;
      case "delete":
        deleteRecord(index);
        break;
      case "fold":
        toggleFold(control);
        break;
      case "renameMain":
      case "renameMiddle":
        void renameGroup(control);
        break;
    }
  });
}
