// The properties panel on the right: its frame per stage and the project progress checklist.
import { countsAsConnected } from "../model/bus_live.ts";
import { liveDeviceIds } from "./live_now.ts";
import { deviceById } from "../model/installation.ts";
import { carriesGroupObjects, carriesIndividualAddress } from "../model/catalogue.ts";
import { T } from "../services/i18n.ts";
import { editor, installation } from "./context.ts";
import { byId, esc } from "./dom.ts";

export interface PanelSection {
  // Markup for the panel's body; the address manager and the 230 V panel register here.
  html(): string;
}

const sections: Record<"groupAddresses" | "mains" | "breaker", PanelSection | null> = {
  groupAddresses: null,
  mains: null,
  breaker: null,
};

export function registerPanelSection(name: keyof typeof sections, section: PanelSection): void {
  sections[name] = section;
}

// Whether the installation passes the single-line topology check; the line and coupler model
// answers this once it exists.
let topologyOk: () => boolean = () => true;
// Whether any telegram has been logged.
let telegramSent: () => boolean = () => false;

export function setChecklistSources(sources: { topologyOk?: () => boolean; telegramSent?: () => boolean }): void {
  if (sources.topologyOk) topologyOk = sources.topologyOk;
  if (sources.telegramSent) telegramSent = sources.telegramSent;
}

interface ChecklistRow {
  text: string;
  state: "done" | "open" | "fault";
}

const INDIVIDUAL_ADDRESS = /^\d+\.\d+\.\d+$/;

export function checklist(): ChecklistRow[] {
  const devices = installation.devices;
  const others = devices.filter((d) => d.type !== "power");
  const hasPower = devices.some((d) => d.type === "power");
  const addressed = devices.filter((d) => carriesIndividualAddress(d.type));
  const linked = devices.filter((d) => carriesGroupObjects(d.type));
  const live = liveDeviceIds();
  const row = (text: string, done: boolean): ChecklistRow => ({ text, state: done ? "done" : "open" });
  const rows = [
    row("Dodano urządzenia", devices.length > 0),
    row("Dodano zasilacz KNX", hasPower),
    row(
      "Połączono magistralę",
      hasPower && others.length > 0 && others.every((d) => countsAsConnected(d.type) || live.has(d.id)),
    ),
    row("Ustawiono parametry", others.length > 0),
    // Only devices that can carry an address or objects count: the distribution board, its
    // breakers and the 230 V loads never get either, and must not keep the lesson open.
    row("Nadano adresy indywidualne", addressed.length > 0 && addressed.every((d) => INDIVIDUAL_ADDRESS.test(d.ia))),
    row(
      "Przypisano adresy grupowe",
      linked.length > 0 && linked.every((d) => d.objects.length > 0 && d.objects.every((o) => o.gas.length > 0)),
    ),
    row("Wysłano telegram testowy", telegramSent()),
  ];
  rows.push(
    topologyOk()
      ? { text: "Topologia jednej linii poprawna", state: "done" }
      : { text: "Błąd topologii — brak sprzęgła", state: "fault" },
  );
  return rows;
}

// What the drawn checklist says about the telegram log, so a telegram redraws it only when
// the row's tick changes.
let telegramRowShown = false;

function checklistHtml(): string {
  telegramRowShown = telegramSent();
  const marks = { done: "✓", open: "○", fault: "!" };
  return (
    `<div class="checklist"><div class="panelCaption">${esc(T("POSTĘP PROJEKTU"))}</div><ul>` +
    checklist()
      .map((r) => `<li class="${r.state}"><span class="mark">${marks[r.state]}</span>${esc(T(r.text))}</li>`)
      .join("") +
    `</ul></div>`
  );
}

// The checklist alone, brought up to date in place (a logged telegram ticks its row at once,
// without redrawing the panel around a half-typed group address).
export function refreshChecklist(): void {
  if (telegramSent() === telegramRowShown) return;
  const current = byId("propsBody").querySelector(".checklist");
  if (current) current.outerHTML = checklistHtml();
}

export function renderProps(): void {
  const step = editor.step;
  const selected = deviceById(installation, editor.selected);
  let title: string;
  let body: string;
  if (selected?.type === "mcb" && (step === "devices" || step === "params" || step === "power230")) {
    title = "Wyłącznik nadprądowy";
    body = sections.breaker?.html() ?? "";
  } else if (step === "power230") {
    title = "Zasilanie 230 V";
    body = sections.mains?.html() ?? "";
  } else if (step === "app") {
    title = "Aplikacja mobilna";
    body = `<p class="panelNote">${esc(T("Skonfiguruj lokalny KNX Bridge na planszy."))}</p>${checklistHtml()}`;
  } else {
    title = "Adresy grupowe";
    body =
      `<p class="panelNote">${esc(T("Adresy i parametry ustawiaj bezpośrednio na urządzeniach."))}</p>` +
      `${sections.groupAddresses?.html() ?? ""}${checklistHtml()}`;
  }
  const titleText = T(title);
  const titleElement = byId("propsTitle");
  if (titleElement.textContent !== titleText) titleElement.textContent = titleText;
  writeBody(byId("propsBody"), body);
}

// The panel is written only when its markup changed or something changed it in place since
// (a fold, an edit started in the form): every render asks for it, and writing it lays the
// page out again. Typed values are part of the markup (the forms keep their drafts).
let shown: { element: HTMLElement; html: string; touched: boolean; changes: MutationObserver } | null = null;

function writeBody(element: HTMLElement, html: string): void {
  if (shown?.element !== element) {
    const watch = { element, html: "", touched: true, changes: new MutationObserver(() => (watch.touched = true)) };
    watch.changes.observe(element, { subtree: true, childList: true, attributes: true, characterData: true });
    shown = watch;
  }
  const touched = shown.touched || shown.changes.takeRecords().length > 0;
  if (!touched && shown.html === html) return;
  element.innerHTML = html;
  shown.html = html;
  // Its own writing is no change in place.
  shown.changes.takeRecords();
  shown.touched = false;
}
