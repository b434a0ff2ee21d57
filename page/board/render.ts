// The render cycle: the board is drawn from the model. A change asks for a render
// (`requestRender`, or an edit through edits.ts) and the board is drawn once, in the next
// animation frame of the simulation clock, however many changes came before it; the few places
// that need the new boxes at once draw them with `renderNow`. Boxes are matched to their
// devices by id and a box's markup is built only when what it shows changed, so adding or
// deleting a device inserts or removes that box alone. All markup that is built is built
// first; if any device fails to render, the board stays exactly as it was.
import type { Device } from "../model/device.ts";
import type { Installation } from "../model/installation.ts";
import { getLanguage, T } from "../services/i18n.ts";
import { carryTranslation, translatePolishMarkup } from "../services/localization.ts";
import { viewportMetrics } from "./board_view.ts";
import { forgetAllMeasurements, forgetFaceMeasurements, forgetMeasurements, setBoxElement, settleShift } from "./box_geometry.ts";
import { clock, editor, installation, view } from "./context.ts";
import { boxStateKey, deviceBoxHtml, type BoxContext } from "./device_box.ts";
import { byId, esc } from "./dom.ts";
import { morph, syncAttributes } from "./morph.ts";
import { allows, type StageOperation } from "../model/stage_rules.ts";
import { liveDeviceIds, withSteadyMains } from "./live_now.ts";
import { RenderSchedule } from "./render_schedule.ts";
import { boardNotice } from "./board_notice.ts";

const RENDER_ERROR = "Błąd renderowania urządzenia — zachowano poprzedni widok.";

type Hook = () => void;
const beforeBoxes: Hook[] = [];
const afterBoxes: Hook[] = [];

// Later layers plug into the cycle: `before` runs ahead of the boxes (re-laying mounted
// apparatus, 230 V supply), `after` once the boxes stand (wires, panels, policy, badges).
export function onRender(phase: "before" | "after", hook: Hook): void {
  (phase === "before" ? beforeBoxes : afterBoxes).push(hook);
}

const schedule = new RenderSchedule({ requestFrame: (callback) => clock().requestFrame(callback) }, draw);

// The model changed: the board follows in the next frame.
export function requestRender(): void {
  schedule.request();
}

// Draws the board now, for code that works on the new boxes right away.
export function renderNow(): void {
  schedule.now();
}

// Draws a requested render now (the edit history's snapshot sees what the render settles).
export function flushRender(): void {
  schedule.flush();
}

// A discrete input (a click, a key, a press or release, a drop, a change, a form sent) that
// asked for a render gets it before its event is over, so the next input is aimed at the boxes
// the learner now sees. Installed last, so that it runs after every other handler of the
// event; moves, timers and telegrams wait for the frame.
const DISCRETE_INPUT = [
  "pointerdown", "pointerup", "pointercancel", "click", "dblclick", "change", "input", "keydown", "keyup", "drop", "submit",
];

export function installRenderAfterInput(): void {
  for (const type of DISCRETE_INPUT) window.addEventListener(type, flushRender);
}

// How many times the board was drawn: whoever keeps marks on the boxes sees that they may have
// been rewritten since.
let drawings = 0;

export function drawingCount(): number {
  return drawings;
}

// While the simulation is frozen the board is not drawn; the request waits for the resume.
function draw(): boolean {
  if (clock().paused) return false;
  drawings += 1;
  // User-timing marks let the benchmark (and the browser's profiler) see each render.
  performance.mark("knx-render-start");
  try {
    for (const hook of beforeBoxes) hook();
    withSteadyMains(renderBoxes);
  } finally {
    performance.measure("knx-render", "knx-render-start");
  }
  return true;
}

// The stacking index of a box: z-order number when pressed or added, else 6 (list order
// puts later devices on top). The distribution board always lies lowest and the apparatus on
// its rails use fixed indices, so an ordinary device covers them only once it was pressed.
function stackingIndex(device: Device): number {
  if (device.type === "distributionBoard") return 1;
  if (device.velBoardId) return editor.selected === device.id ? 9 : 7;
  return editor.zOrder.get(device.id) ?? 6;
}

// The viewport's part of the board with a margin of a quarter viewport on every side.
function nearView(): BoxContext["nearView"] {
  const viewport = viewportMetrics();
  const zoom = view.zoom;
  const width = viewport.width / zoom;
  const height = viewport.height / zoom;
  const left = viewport.left / zoom;
  const top = viewport.top / zoom;
  return { left: left - width / 4, top: top - height / 4, right: left + 1.25 * width, bottom: top + 1.25 * height };
}

function boxContext(): Omit<BoxContext, "zIndex" | "installation"> {
  return {
    step: editor.step,
    nearView: nearView(),
    selected: editor.selected,
    multiSelection: new Set(editor.multiSelection),
    liveIds: liveDeviceIds(),
    anyBusWire: installation.connections.length > 0,
    expandAll: editor.expandAll,
    boardWidth: view.extent.width,
    T: polish,
  };
}

// Boxes are built in Polish, the language the page is written in, and translated as they are
// written to the board: a box's markup is the same in every language, so a language switch
// translates the boxes in place and rebuilds none of them.
const polish = (text: string): string => text;

// What each box on the board was last built from.
interface BoxRecord {
  element: HTMLElement;
  html: string;
  // The box's own state and the device record, or "" when the box must be built again.
  key: string;
  device: string;
  // The installation fields the markup read, with their revisions then.
  reads: Map<string, number>;
}

const records = new Map<string, BoxRecord>();

// Forgets what a box was built from, so the next render builds it again: for code that changed
// the box in place in a way its device record does not show (a face redrawn on arrival, a
// key chosen on a multi-key face). Its measurements go too.
export function invalidateBox(id: string): void {
  const record = records.get(id);
  if (!record) return;
  record.key = "";
  record.html = ""; // the element no longer shows this markup: the next render brings it in line
  forgetMeasurements(record.element);
}

// A box whose face was redrawn in place (a telegram arrived, the mains changed): its markup is
// out of date, the measurements around the face are not.
export function faceRedrawn(id: string): void {
  const record = records.get(id);
  if (!record) return;
  record.key = "";
  record.html = "";
  forgetFaceMeasurements(record.element);
}

// A box moved in place to where its device now is (a drag): its markup is out of date, its
// measurements are not.
export function boxMoved(id: string): void {
  const record = records.get(id);
  if (!record) return;
  record.key = "";
  record.html = "";
}

// The record text of a device: a change of any field, run-time state included, changes it.
function deviceText(device: Device): string {
  try {
    return JSON.stringify(device);
  } catch {
    return `\u0000${Math.random()}`; // not comparable: always built again
  }
}

// Revisions of the installation's top-level fields, raised when a field's text changes. A box
// that read a field is built again when the field's revision moved.
const fieldTexts = new Map<string, { text: string; revision: number }>();

function fieldRevisions(deviceTexts: readonly string[]): (field: string) => number {
  const now = new Map<string, number>();
  return (field) => {
    let revision = now.get(field);
    if (revision !== undefined) return revision;
    const value = (installation as unknown as Record<string, unknown>)[field];
    let text: string;
    try {
      text = field === "devices" ? deviceTexts.join("\u0001") : (JSON.stringify(value) ?? String(value));
    } catch {
      text = `\u0000${Math.random()}`;
    }
    const known = fieldTexts.get(field);
    revision = known && known.text === text ? known.revision : (known?.revision ?? 0) + 1;
    fieldTexts.set(field, { text, revision });
    now.set(field, revision);
    return revision;
  };
}

function stillCurrent(record: BoxRecord, key: string, device: string, revision: (field: string) => number): boolean {
  if (record.key !== key || record.device !== device) return false;
  for (const [field, seen] of record.reads) if (revision(field) !== seen) return false;
  return true;
}

// The installation as a box's markup sees it: every top-level field it reads is noted.
function watched(reads: Set<string>): Installation {
  return new Proxy(installation, {
    get(target, field, receiver) {
      if (typeof field === "string") reads.add(field);
      return Reflect.get(target, field, receiver);
    },
  });
}

interface Planned {
  device: Device;
  record: BoxRecord | undefined;
  // Set when the box is built anew: its markup, its key parts and what it read.
  built?: { html: string; key: string; device: string; reads: Set<string> };
}

function renderBoxes(): void {
  const context = boxContext();
  const texts = installation.devices.map(deviceText);
  const revision = fieldRevisions(texts);
  const plan: Planned[] = [];
  try {
    installation.devices.forEach((device, i) => {
      const own: BoxContext = { ...context, zIndex: stackingIndex(device), installation };
      const key = boxStateKey(device, own);
      const record = records.get(device.id);
      if (record && stillCurrent(record, key, texts[i]!, revision)) {
        plan.push({ device, record });
        return;
      }
      const reads = new Set<string>();
      const html = deviceBoxHtml(device, { ...own, installation: watched(reads) });
      plan.push({ device, record, built: { html, key, device: texts[i]!, reads } });
    });
  } catch (error) {
    boardNotice(`${T(RENDER_ERROR)} ${error instanceof Error ? error.message : String(error)}`, 5000);
    return;
  }

  // The stage goes on the page before the boxes are written and measured: its style rules
  // show and hide parts of boxes whose markup did not change, and set afterwards it would
  // send every box through style and layout a second time.
  const layer = byId("deviceLayer");
  const stageChanged = document.body.dataset.currentStage !== editor.step;
  if (stageChanged) {
    document.body.dataset.currentStage = editor.step;
    forgetAllMeasurements();
  }
  writeBoxes(layer, plan, revision);
  if (stageChanged) lockControls(layer);
  byId("emptyHint").hidden = installation.devices.length > 0 || installation.background.kind !== "grid";
  for (const hook of afterBoxes) hook();
}

// Puts the boxes on the board in list order, touching only what changed: a box whose markup
// is unchanged is left alone, a changed box is brought in line in place (see morph.ts), a
// new device's box is inserted and a deleted device's box removed. A stage change mostly
// changes attributes (folding, locks), so even when every box changes, bringing them in line
// costs the browser far less than new boxes would. A board of new boxes only is written in
// one parse.
function writeBoxes(layer: HTMLElement, plan: readonly Planned[], revision: (field: string) => number): void {
  const keep = new Set(plan.map((entry) => entry.device.id));
  for (const [id, record] of records) {
    if (keep.has(id)) continue;
    record.element.remove();
    records.delete(id);
    setBoxElement(id, null);
  }
  const changed = plan.filter((entry) => entry.built && entry.built.html !== entry.record?.html);
  // A box whose content is unchanged and only its frame differs (selected, raised, moved) is
  // brought in line by its frame's attributes alone: no parse of its content, no walk.
  const frameOnly = new Set(changed.filter((entry) => entry.record && sameContent(entry.record.html, entry.built!.html)));
  const rebuilt = changed.length - frameOnly.size;
  const everyBox = plan.length > 0 && rebuilt === plan.length;
  if (everyBox) {
    // Every box is new or changed within (a board drawn for the first time, a project
    // opened): the layer is parsed in place in one write, which spares
    // moving thousands of parsed nodes over from a template.
    layer.innerHTML = plan.map((entry) => entry.built!.html).join("");
    translatePolishMarkup(layer);
    lockControls(layer);
    const boxes = Array.from(layer.children) as HTMLElement[];
    plan.forEach((entry, k) => {
      const built = entry.built!;
      const reads = new Map<string, number>();
      for (const field of built.reads) reads.set(field, revision(field));
      records.set(entry.device.id, { element: boxes[k]!, html: built.html, key: built.key, device: built.device, reads });
      setBoxElement(entry.device.id, boxes[k]!);
    });
    return;
  }
  const fresh = new Map<Planned, HTMLElement>();
  if (changed.length > 0) {
    const template = document.createElement("template");
    template.innerHTML = changed
      .map((entry) => (frameOnly.has(entry) ? `${frameTag(entry.built!.html)}</div>` : entry.built!.html))
      .join("");
    const elements = Array.from(template.content.children) as HTMLElement[];
    for (const element of elements) translatePolishMarkup(element);
    changed.forEach((entry, k) => fresh.set(entry, elements[k]!));
  }
  // Kept nodes take over what the language layer remembers of the fresh ones' Polish.
  const pair = getLanguage() === "pl" ? undefined : carryTranslation;
  // Most boxes changed within: new boxes cost less than walking every node.
  const wholeLayer = rebuilt > plan.length / 2;
  const written: HTMLElement[] = [];
  let cursor = layer.firstElementChild;
  for (const entry of plan) {
    const id = entry.device.id;
    const built = entry.built;
    let element = entry.record?.element;
    const replacement = fresh.get(entry);
    if (replacement) {
      if (element && frameOnly.has(entry)) {
        syncAttributes(element, replacement);
      } else if (element && !wholeLayer) {
        morph(element, replacement, pair);
        lockControls(element);
      } else {
        lockControls(replacement);
        if (element) {
          if (cursor === element) cursor = replacement;
          element.replaceWith(replacement);
        }
        element = replacement;
      }
      forgetMeasurements(element);
      settleShift(element);
      written.push(element);
    }
    if (!element) continue; // cannot happen: a box without a record is always built
    if (built) {
      const reads = new Map<string, number>();
      for (const field of built.reads) reads.set(field, revision(field));
      records.set(id, { element, html: built.html, key: built.key, device: built.device, reads });
    }
    setBoxElement(id, element);
    if (element === cursor) {
      cursor = cursor.nextElementSibling;
    } else {
      layer.insertBefore(element, cursor);
    }
  }
}

// The controls a stage keeps locked are disabled; the others are enabled.
function lockControls(root: ParentNode): void {
  const step = editor.step;
  for (const control of root.querySelectorAll<HTMLButtonElement | HTMLInputElement>("[data-lock]")) {
    const locked = !allows(step, control.dataset.lock as StageOperation);
    if (control.disabled !== locked) control.disabled = locked;
  }
}

// A box's markup opens with its frame tag; attribute values are escaped, so the first ">" ends it.
function frameTag(html: string): string {
  return html.slice(0, html.indexOf(">") + 1);
}

function sameContent(before: string, after: string): boolean {
  const a = before.indexOf(">");
  const b = after.indexOf(">");
  return a > 0 && b > 0 && before.length - a === after.length - b && before.endsWith(after.slice(b));
}

// The empty-board hint, built once.
export function emptyHintHtml(): string {
  return (
    `<div class="emptyTitle">${esc(T("Pusta plansza laboratoryjna"))}</div>` +
    `<div class="emptyText">${esc(T("Przeciągnij tutaj urządzenia z lewej strony"))}</div>`
  );
}
