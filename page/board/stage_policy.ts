// The stage policy on the live document. Listeners on the document in the capturing phase run
// before any control's own handler, so a locked control can be used neither by pointer nor by
// keyboard; the marks (disabled, hidden) are re-applied after every render and stage change.
import { ADD_ONLY_IN_DEVICES, REFUSED_IN_STAGE, allows, type StageOperation } from "../model/stage_rules.ts";
import { clock, editor } from "./context.ts";
import { byId } from "./dom.ts";
import { refreshPaletteState } from "./palette.ts";
import { toast } from "./toast.ts";

// Controls on device boxes that belong to one operation, by their data-action.
const ACTION_OPERATION: Record<string, StageOperation> = {
  toggleParams: "editParams",
  closeParams: "editParams",
  individualAddress: "addressing",
  program: "addressing",
  linkAddress: "addressing",
  addressUp: "addressing",
  addressDown: "addressing",
  addressRemove: "addressing",
};

function swallow(event: Event): void {
  event.stopPropagation();
  event.stopImmediatePropagation();
  if (event.cancelable) event.preventDefault();
}

const FACE_EVENTS = ["click", "dblclick", "pointerdown", "pointerup", "mousedown", "mouseup", "input", "change"];

function guardFaces(event: Event): void {
  const target = event.target;
  if (!(target instanceof Element)) return;
  const face = target.closest(".deviceFace");
  if (!face) return;
  if (!allows(editor.step, "operateFaces")) swallow(event);
}

function guardActions(event: Event): void {
  const target = event.target;
  if (!(target instanceof Element)) return;
  const control = target.closest<HTMLElement>("[data-action]");
  if (control?.closest(".device")) {
    const operation = ACTION_OPERATION[control.dataset.action ?? ""];
    if (operation && !allows(editor.step, operation)) {
      swallow(event);
      if (event.type === "click") toast(REFUSED_IN_STAGE);
      return;
    }
  }
  const param = target.closest<HTMLElement>("[data-param]");
  if (param?.closest(".paramsPopover") && !allows(editor.step, "editParams")) swallow(event);
}

function guardPalette(event: Event): void {
  const target = event.target;
  if (!(target instanceof Element)) return;
  const entry = target.closest(".paletteEntry");
  if (!entry || allows(editor.step, "addDevices")) return;
  swallow(event);
  if (event.type === "click") toast(ADD_ONLY_IN_DEVICES);
}

// While the simulation is frozen, presses on the board and wheel turns do nothing.
function guardFrozenBoard(event: Event): void {
  if (!clock().paused) return;
  const target = event.target;
  if (target instanceof Element && target.closest("#boardViewport")) swallow(event);
}

export function installStagePolicy(): void {
  for (const type of FACE_EVENTS) document.addEventListener(type, guardFaces, true);
  // In the layout stage the picture is arranged: faces ignore key presses too.
  document.addEventListener(
    "keydown",
    (event) => {
      if (editor.step === "layout") guardFaces(event);
    },
    true,
  );
  for (const type of ["click", "change", "input", "pointerdown"]) {
    document.addEventListener(type, guardActions, true);
  }
  for (const type of ["click", "dragstart", "keydown"]) document.addEventListener(type, guardPalette, true);
  for (const type of ["pointerdown", "mousedown", "wheel", "click", "dblclick"]) {
    document.addEventListener(type, guardFrozenBoard, true);
  }
}

// Marks that follow the stage: tool bars, the palette, the scale field, the expand-all box.
export function applyStagePolicy(): void {
  const step = editor.step;
  refreshPaletteState();
  byId("expandAllField").hidden = !allows(step, "expandAll");
  byId("scaleField").hidden = !allows(step, "resizeDevices");
  // The stages' tool bars all stand in the tool strip.
  for (const bar of byId("stageTools").querySelectorAll<HTMLElement>(":scope > [data-tools-stage]")) {
    const hidden = bar.dataset.toolsStage !== step;
    if (bar.hidden !== hidden) bar.hidden = hidden;
  }
}
