// The render cycle: the board is rebuilt from the model after every editing operation. All box
// markup is produced first; if any device fails to render, the board stays exactly as it was.
import { busLiveIds } from "../model/bus_live.ts";
import type { Device } from "../model/device.ts";
import { T } from "../services/i18n.ts";
import { clock, editor, installation, view } from "./context.ts";
import { deviceBoxHtml, type BoxContext } from "./device_box.ts";
import { byId, esc } from "./dom.ts";
import { morph } from "./morph.ts";
import { boardNotice } from "./toast.ts";

const RENDER_ERROR = "Błąd renderowania urządzenia — zachowano poprzedni widok.";

type Hook = () => void;
const beforeBoxes: Hook[] = [];
const afterBoxes: Hook[] = [];

// Later layers plug into the cycle: `before` runs ahead of the boxes (re-laying mounted
// apparatus, 230 V supply), `after` once the boxes stand (wires, panels, policy, badges).
export function onRender(phase: "before" | "after", hook: Hook): void {
  (phase === "before" ? beforeBoxes : afterBoxes).push(hook);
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
  const viewport = byId("boardViewport");
  const zoom = view.zoom;
  const width = viewport.clientWidth / zoom;
  const height = viewport.clientHeight / zoom;
  const left = viewport.scrollLeft / zoom;
  const top = viewport.scrollTop / zoom;
  return { left: left - width / 4, top: top - height / 4, right: left + 1.25 * width, bottom: top + 1.25 * height };
}

// Which devices are live on the bus, worked out once per render and shared by everything the
// render draws (boxes, header, checklist).
let liveThisRender: Set<string> | null = null;

export function liveDeviceIds(): Set<string> {
  return liveThisRender ?? busLiveIds(installation);
}

export function boxContext(): Omit<BoxContext, "zIndex"> {
  return {
    step: editor.step,
    nearView: nearView(),
    installation,
    selected: editor.selected,
    multiSelection: new Set(editor.multiSelection),
    liveIds: liveDeviceIds(),
    anyBusWire: installation.connections.length > 0,
    expandAll: editor.expandAll,
    boardWidth: view.extent.width,
    groups: installation.groups,
    T,
  };
}

export function render(): void {
  if (clock().paused) return;
  // User-timing marks let the benchmark (and the browser's profiler) see each render.
  performance.mark("knx-render-start");
  try {
    renderBoard();
  } finally {
    performance.measure("knx-render", "knx-render-start");
  }
}

function renderBoard(): void {
  for (const hook of beforeBoxes) hook();
  liveThisRender = busLiveIds(installation);
  try {
    renderBoxes();
  } finally {
    liveThisRender = null;
  }
}

function renderBoxes(): void {

  const context = boxContext();
  let boxes: BoxMarkup[];
  try {
    boxes = installation.devices.map((device) => ({
      id: device.id,
      html: deviceBoxHtml(device, { ...context, zIndex: stackingIndex(device) }),
    }));
  } catch (error) {
    boardNotice(`${T(RENDER_ERROR)} ${error instanceof Error ? error.message : String(error)}`, 5000);
    return;
  }

  writeBoxes(byId("deviceLayer"), boxes);
  byId("emptyHint").hidden = installation.devices.length > 0 || installation.background.kind !== "grid";
  document.body.dataset.currentStage = editor.step;
  for (const hook of afterBoxes) hook();
}

interface BoxMarkup {
  id: string;
  html: string;
}

// The markup each box on the board was last built from.
const written = new Map<string, string>();

// Forgets what a box was built from, so the next render rebuilds it (for code that changed
// the box in place in a way the model does not show).
export function invalidateBox(id: string): void {
  written.delete(id);
}

// Puts the boxes on the board in list order. A box whose markup is unchanged is left alone;
// a changed box is brought in line in place (see morph.ts), so an edit costs the browser only
// what it changed. A different set or order of devices, or a change of most boxes, rebuilds
// the layer in one parse.
function writeBoxes(layer: HTMLElement, boxes: readonly BoxMarkup[]): void {
  const current = Array.from(layer.children) as HTMLElement[];
  const sameDevices =
    current.length === boxes.length && current.every((element, i) => element.dataset.deviceId === boxes[i]!.id);
  if (!sameDevices) {
    layer.innerHTML = boxes.map((box) => box.html).join("");
    written.clear();
    for (const box of boxes) written.set(box.id, box.html);
    return;
  }
  const changed = boxes.map((box, i) => ({ box, i })).filter(({ box }) => written.get(box.id) !== box.html);
  if (changed.length === 0) return;
  // When most boxes change (a stage change), one parse of the whole layer is cheaper.
  if (changed.length > boxes.length / 2) {
    layer.innerHTML = boxes.map((box) => box.html).join("");
    for (const box of boxes) written.set(box.id, box.html);
    return;
  }
  const template = document.createElement("template");
  template.innerHTML = changed.map(({ box }) => box.html).join("");
  const fresh = Array.from(template.content.children);
  changed.forEach(({ box, i }, k) => {
    morph(current[i]!, fresh[k]!);
    written.set(box.id, box.html);
  });
}

// The empty-board hint, built once.
export function emptyHintHtml(): string {
  return (
    `<div class="emptyTitle">${esc(T("Pusta plansza laboratoryjna"))}</div>` +
    `<div class="emptyText">${esc(T("Przeciągnij tutaj urządzenia z lewej strony"))}</div>`
  );
}
