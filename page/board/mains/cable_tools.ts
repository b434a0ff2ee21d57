// The cabling stage's tools on the board: joining two red ports (with or without a drawn
// route), selecting and reshaping cables by their route points, deleting a cable, the tool
// bar, and dropping half-made work on Escape and on stage changes.
import { addPowerCable, CABLE_ADDED, CABLE_TYPES, pointsWithPress } from "../../model/cables.ts";
import { boxElement } from "../box_geometry.ts";
import { deviceById, type PortRef } from "../../model/installation.ts";
import { sameRef } from "../../model/ports.ts";
import { allows } from "../../model/stage_rules.ts";
import { T } from "../../services/i18n.ts";
import { toBoard } from "../board_view.ts";
import { snapRoutePoint } from "../../model/wire_geometry.ts";
import { editor, installation } from "../context.ts";
import { isDecisionOpen } from "../dialog.ts";
import { byId, deviceBoxOf, esc, isTextEntry } from "../dom.ts";
import { edit } from "../edits.ts";
import { onDeleteKey } from "../keyboard.ts";
import { onEmptyBoardPress } from "../pointer_tools.ts";
import { renderProps } from "../props_panel.ts";
import { onRender } from "../render.ts";
import { onStageLeave } from "../stages.ts";
import { toast } from "../toast.ts";
import { dragRoutePoint } from "../route_point_drag.ts";
import { redrawWires } from "../wire_layer.ts";
import { cableRouteAt } from "./cable_routes.ts";
import { cableState, dropCableWork, dropConnecting } from "./cable_state.ts";

const SECOND_PORT = "Wybierz drugi czerwony zacisk";
const ROUTE_HINT = "Kliknij czerwony zacisk, następnie dowolne punkty trasy i drugi zacisk. Esc anuluje.";

// The port marked as the start of the cable being drawn (kept, so that every render does not
// search the whole board for it).
let marked: Element | null = null;

function markConnecting(): void {
  marked?.classList.remove("connecting");
  marked = null;
  const start = cableState.pendingStart ?? cableState.drawnRoute?.start;
  if (!start) return;
  marked = boxElement(start.deviceId)?.querySelector(`[data-port="${CSS.escape(start.port)}"]`) ?? null;
  marked?.classList.add("connecting");
}

function refreshCabling(): void {
  markConnecting();
  redrawWires();
}

export function selectCable(index: number): void {
  cableState.selected = index;
  editor.selected = null;
  dropConnecting();
}

// Joins the two ports; a refusal drops the half-made connection and says why.
function connect(start: PortRef, end: PortRef): void {
  const points = cableState.drawnRoute?.points ?? [];
  const result = addPowerCable(installation, start, end, points, cableState.cableType);
  dropConnecting();
  if (!result.ok) {
    toast(result.refusal);
    refreshCabling();
    return;
  }
  selectCable(installation.powerCables.length - 1);
  edit("board");
  toast(CABLE_ADDED);
}

function clickPort(ref: PortRef): void {
  if (cableState.routeMode) {
    const drawn = cableState.drawnRoute;
    if (!drawn) {
      cableState.pendingStart = null;
      cableState.drawnRoute = { start: ref, points: [] };
      toast(ROUTE_HINT);
    } else if (sameRef(drawn.start, ref)) {
      dropConnecting();
    } else {
      connect(drawn.start, ref);
      return;
    }
    refreshCabling();
    return;
  }
  const start = cableState.pendingStart;
  if (!start) {
    cableState.pendingStart = ref;
    toast(SECOND_PORT);
  } else if (sameRef(start, ref)) {
    cableState.pendingStart = null;
  } else {
    connect(start, ref);
    return;
  }
  refreshCabling();
}

function onPortClick(event: MouseEvent): void {
  const pill = (event.target as Element).closest<HTMLElement>("[data-port]");
  if (!pill || editor.step !== "power230") return;
  // While cabling a port is a terminal, not a way to select the box behind it.
  event.stopPropagation();
  const box = deviceBoxOf(pill);
  const device = deviceById(installation, box?.dataset.deviceId);
  if (!device) return;
  clickPort({ deviceId: device.id, port: pill.dataset.port! });
}

// Follows the pointer with one route point of a cable until release.
function dragPoint(cableIndex: number, index: number, startEvent: PointerEvent, startAtOnce: boolean): void {
  cableState.draggingPoint = { cable: cableIndex, index };
  dragRoutePoint(startEvent, {
    point: () => installation.powerCables[cableIndex]?.points[index],
    startAtOnce,
    stillWanted: () => cableState.draggingPoint !== null,
    released: () => {
      cableState.draggingPoint = null;
    },
    clickedWithoutMoving: () => {
      // A click on a handle without moving lets go of the cable.
      cableState.selected = -1;
      redrawWires();
      renderProps();
    },
  });
}

function onWireLayerPress(event: PointerEvent): void {
  if (event.button !== 0) return;
  const target = event.target as Element;
  if (!allows(editor.step, "editMainsRoutes")) return;
  const handle = target.closest<SVGElement>(".cableHandle");
  if (handle && installation.powerCables[cableState.selected]) {
    event.stopPropagation();
    dragPoint(cableState.selected, Number(handle.dataset.handle), event, false);
    return;
  }
  const hit = target.closest<SVGElement>(".cableHit");
  if (!hit) return;
  event.stopPropagation();
  // While a route is being drawn the cables stand still.
  if (cableState.routeMode && editor.step === "power230") return;
  const index = Number(hit.dataset.cable);
  const cable = installation.powerCables[index];
  const route = cableRouteAt(index);
  if (!cable || !route) return;
  selectCable(index);
  const pressed = pointsWithPress(route, cable.points, toBoard(event.clientX, event.clientY));
  cable.points = pressed.points;
  edit("board");
  dragPoint(index, pressed.index, event, true);
}

// A press on the empty board: in route mode it places the next route point on the 10-unit
// grid; otherwise it lets go of the selected cable.
function onEmptyPress(event: PointerEvent): boolean {
  if (editor.step === "power230" && cableState.drawnRoute) {
    cableState.drawnRoute.points.push(snapRoutePoint(toBoard(event.clientX, event.clientY)));
    redrawWires();
    return true;
  }
  if ((editor.step === "power230" || editor.step === "layout") && cableState.selected >= 0) {
    cableState.selected = -1;
    redrawWires();
    renderProps();
  }
  return false;
}

export function deleteSelectedCable(): boolean {
  if (editor.step !== "power230" || !installation.powerCables[cableState.selected]) return false;
  installation.powerCables.splice(cableState.selected, 1);
  cableState.selected = -1;
  edit("board");
  return true;
}

// Back to the automatic route; the layout stage's tool bar also lets go of the cable.
export function resetSelectedCableRoute(deselect: boolean): void {
  const cable = installation.powerCables[cableState.selected];
  if (!cable) return;
  cable.points = [];
  if (deselect) cableState.selected = -1;
  edit("board");
}

function typeOptions(current: string): string {
  return CABLE_TYPES.map(
    (type) => `<option value="${esc(type.id)}"${type.id === current ? " selected" : ""}>${esc(T(type.label))}</option>`,
  ).join("");
}

export { typeOptions as cableTypeOptions };

function renderToolbar(): void {
  const bar = byId("mainsTools");
  bar.innerHTML =
    `<button type="button" data-mains-tool="route" class="${cableState.routeMode ? "on" : ""}">⌁ ${esc(T("Prowadź przewód 230 V"))}</button>` +
    `<label class="toolSelect"><span>${esc(T("Typ przewodu"))}</span>` +
    `<select data-mains-tool="type">${typeOptions(cableState.cableType)}</select></label>` +
    `<button type="button" data-mains-tool="autoRoute">↯ ${esc(T("Trasa automatyczna"))}</button>` +
    `<button type="button" data-mains-tool="delete">⌫ ${esc(T("Usuń kabel"))}</button>` +
    `<button type="button" data-mains-tool="cancel" class="cancelTool">×</button>` +
    `<span class="toolNote mainsHint"><i></i>${esc(T("1 czerwona linia = wybrany kabel 230 VAC"))}</span>`;
}

function onToolbarClick(event: MouseEvent): void {
  const button = (event.target as Element).closest<HTMLElement>("button[data-mains-tool]");
  if (!button || !allows(editor.step, "mainsTools")) return;
  switch (button.dataset.mainsTool) {
    case "route":
      dropConnecting();
      cableState.routeMode = !cableState.routeMode;
      break;
    case "autoRoute":
      resetSelectedCableRoute(false);
      break;
    case "delete":
      deleteSelectedCable();
      break;
    case "cancel":
      dropCableWork();
      renderProps();
      break;
  }
  renderToolbar();
  refreshCabling();
}

function onToolbarChange(event: Event): void {
  const select = event.target as HTMLSelectElement;
  if (select.dataset.mainsTool === "type") cableState.cableType = select.value;
}

function onKeyDown(event: KeyboardEvent): void {
  if (event.key === "Escape") {
    if (cableState.pendingStart || cableState.drawnRoute || cableState.draggingPoint || cableState.selected >= 0) {
      dropCableWork();
      renderProps();
      refreshCabling();
    }
    return;
  }
  // Backspace deletes a cable too; Delete comes through the board's own key handling.
  if (event.key === "Backspace" && !isTextEntry(event.target) && !isDecisionOpen() && deleteSelectedCable()) {
    event.preventDefault();
  }
}

export function installCableTools(): void {
  const toolbar = document.createElement("div");
  toolbar.id = "mainsTools";
  toolbar.className = "stageToolbar";
  toolbar.dataset.toolsStage = "power230";
  byId("stageTools").append(toolbar);
  renderToolbar();
  toolbar.addEventListener("click", onToolbarClick);
  toolbar.addEventListener("change", onToolbarChange);

  byId("wireLayer").addEventListener("pointerdown", onWireLayerPress);
  const layer = byId("deviceLayer");
  layer.addEventListener("click", onPortClick);
  // Pressing a device lets go of the selected cable, so the panel and Delete mean the device.
  layer.addEventListener("pointerdown", (event) => {
    if (cableState.selected >= 0 && deviceBoxOf(event.target) && !(event.target as Element).closest("[data-port]")) {
      cableState.selected = -1;
    }
  });
  onEmptyBoardPress(onEmptyPress);
  onDeleteKey(() => deleteSelectedCable());
  document.addEventListener("keydown", onKeyDown);
  onStageLeave((next) => {
    dropCableWork();
    if (next !== "power230") cableState.routeMode = false;
  });
  onRender("after", () => {
    markConnecting();
    renderToolbar();
  });
}
