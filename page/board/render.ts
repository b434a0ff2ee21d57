// The render cycle: the board is rebuilt from the model after every editing operation. All box
// markup is produced first; if any device fails to render, the board stays exactly as it was.
import { busLiveIds } from "../model/bus_live.ts";
import { T } from "../services/i18n.ts";
import { clock, editor, installation, view } from "./context.ts";
import { deviceBoxHtml, type BoxContext } from "./device_box.ts";
import { byId, esc } from "./dom.ts";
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
// puts later devices on top).
function stackingIndex(id: string): number {
  return editor.zOrder.get(id) ?? 6;
}

export function boxContext(): Omit<BoxContext, "zIndex"> {
  return {
    step: editor.step,
    selected: editor.selected,
    multiSelection: new Set(editor.multiSelection),
    liveIds: busLiveIds(installation),
    anyBusWire: installation.connections.length > 0,
    expandAll: editor.expandAll,
    boardWidth: view.extent.width,
    groups: installation.groups,
    T,
  };
}

export function render(): void {
  if (clock().paused) return;
  for (const hook of beforeBoxes) hook();

  const context = boxContext();
  let markup: string;
  try {
    markup = installation.devices
      .map((device) => deviceBoxHtml(device, { ...context, zIndex: stackingIndex(device.id) }))
      .join("");
  } catch (error) {
    boardNotice(`${T(RENDER_ERROR)} ${error instanceof Error ? error.message : String(error)}`, 5000);
    return;
  }

  byId("deviceLayer").innerHTML = markup;
  byId("emptyHint").hidden = installation.devices.length > 0 || installation.background.kind !== "grid";
  document.body.dataset.stage = editor.step;
  for (const hook of afterBoxes) hook();
}

// The empty-board hint, built once.
export function emptyHintHtml(): string {
  return (
    `<div class="emptyTitle">${esc(T("Pusta plansza laboratoryjna"))}</div>` +
    `<div class="emptyText">${esc(T("Przeciągnij tutaj urządzenia z lewej strony"))}</div>`
  );
}
