// The bus stage's tools on the board: terminal clicks, route mode, editing route points and
// their handles, deleting a wire, the tool bar (automatic chain, manual connection, route
// mode, automatic route, optimisation), and the hooks that keep the drawing up to date.
import { busGraph, topologyIssues } from "../../model/topology.ts";
import { spanningTree, treeLength, type OptimiserEdge, type OptimiserNode } from "../../model/bus_optimiser.ts";
import { deviceById, wireKey, type Connection, type Point } from "../../model/installation.ts";
import { isMainsType } from "../../model/catalogue.ts";
import { upkeepJunctionSlots } from "../../model/junction_slots.ts";
import { allows } from "../../model/stage_rules.ts";
import { insertRoutePoint, polylineLength, snapRoutePoint } from "../../model/wire_geometry.ts";
import { T } from "../../services/i18n.ts";
import { toBoard } from "../board_view.ts";
import { editor, installation } from "../context.ts";
import { decide } from "../dialog.ts";
import { byId, deviceBoxOf, esc } from "../dom.ts";
import { edit } from "../edits.ts";
import { onDeleteKey } from "../keyboard.ts";
import { onDeviceChosen, onEmptyBoardPress } from "../pointer_tools.ts";
import { onRender, requestRender } from "../render.ts";
import { onStageLeave } from "../stages.ts";
import { toast } from "../toast.ts";
import { forgetTopologyWarning } from "../topology_warning.ts";
import { onDrawWires, redrawWires } from "../wire_layer.ts";
import { dragRoutePoint } from "../route_point_drag.ts";
import { busState, dropHalfMadeConnection, type TerminalSide } from "./bus_state.ts";
import { clickTerminal, refreshConnectingMark } from "./connecting.ts";
import { installJunctionTool } from "./junction_tool.ts";
import { terminalCentre, terminalScreenSize } from "./terminals.ts";
import { drawBusWires, updateBusFault } from "./wire_drawing.ts";
import { wireRouteAt } from "./wire_routes.ts";

function selectedWireKey(): string | null {
  const wire = installation.connections[busState.selectedWire];
  return wire ? wireKey(wire[0], wire[1]) : null;
}

// Follows the pointer with one stored route point until release.
function dragWirePoint(key: string, index: number, startEvent: PointerEvent, startAtOnce: boolean): void {
  dragRoutePoint(startEvent, {
    point: () => installation.busRoutes[key]?.[index],
    startAtOnce,
    clickedWithoutMoving: () => {
      // A click on a handle without moving deselects the wire.
      busState.selectedWire = -1;
      redrawWires();
    },
  });
}

function onWireLayerPress(event: PointerEvent): void {
  if (event.button !== 0) return;
  const target = event.target as Element;
  const step = editor.step;
  if (!allows(step, "editBusRoutes")) return;
  const handle = target.closest<SVGElement>(".routeHandle");
  const key = selectedWireKey();
  if (handle && key) {
    event.stopPropagation();
    dragWirePoint(key, Number(handle.dataset.handle), event, false);
    return;
  }
  const hit = target.closest<SVGElement>(".busWireHit");
  if (!hit) return;
  event.stopPropagation();
  const index = Number(hit.dataset.wire);
  const wire = installation.connections[index];
  const route = wireRouteAt(index);
  if (!wire || !route) return;
  // The press point goes into the nearest segment; the wire now keeps its route.
  const at = toBoard(event.clientX, event.clientY);
  const wireKeyText = wireKey(wire[0], wire[1]);
  const inserted = insertRoutePoint(route.knots, at, wire[0] > wire[1]);
  installation.busRoutes[wireKeyText] = inserted.route;
  busState.selectedWire = index;
  editor.selected = null;
  requestRender();
  dragWirePoint(wireKeyText, inserted.index, event, true);
}

// A press on the empty board: in route mode it places the next route point; otherwise it
// deselects the wire (a half-made connection stays armed).
function onEmptyPress(event: PointerEvent): boolean {
  if (editor.step === "bus" && busState.drawnRoute) {
    busState.drawnRoute.points.push(snapRoutePoint(toBoard(event.clientX, event.clientY)));
    redrawWires();
    return true;
  }
  if (editor.step !== "run" && busState.selectedWire >= 0) {
    busState.selectedWire = -1;
    redrawWires();
  }
  return false;
}

function onTerminalClick(event: MouseEvent): void {
  const target = event.target as Element;
  const terminal = target.closest<HTMLElement>("[data-terminal]");
  const box = deviceBoxOf(terminal);
  if (!terminal || !box || editor.step !== "bus") return;
  const device = deviceById(installation, box.dataset.deviceId);
  if (!device || device.type === "junction") return; // a junction's terminal counts on release
  const side = terminal.dataset.terminal === "P" || terminal.dataset.terminal === "S" ? (terminal.dataset.terminal as TerminalSide) : null;
  clickTerminal({ deviceId: device.id, side });
}

function deleteSelectedWire(): boolean {
  if (editor.step !== "bus" || busState.selectedWire < 0) return false;
  const wire = installation.connections[busState.selectedWire];
  if (!wire) return false;
  const key = wireKey(wire[0], wire[1]);
  edit("board", () => {
    installation.connections.splice(busState.selectedWire, 1);
    delete installation.busRoutes[key];
    delete installation.couplerPorts[key];
    delete installation.junctionSlots[key];
    busState.selectedWire = -1;
    forgetTopologyWarning();
  });
  toast("Usunięto zaznaczony przewód");
  return true;
}

// Chains every bus device left to right (ties top to bottom) by its terminal.
export function autoConnect(): void {
  if (editor.step !== "bus") {
    toast("Edytuj przewody w kroku Magistrala.");
    return;
  }
  installation.busRoutes = {};
  installation.couplerPorts = {};
  busState.selectedWire = -1;
  const candidates: Array<{ id: string; at: Point }> = [];
  for (const device of installation.devices) {
    if (isMainsType(device.type) || device.type === "junction" || device.type === "coupler") continue;
    const size = terminalScreenSize(device.id);
    const at = terminalCentre(device.id);
    if (!size || !at || size.width < 2 || size.height < 2 || at.x < 8 || at.y < 8) continue;
    candidates.push({ id: device.id, at });
  }
  candidates.sort((a, b) => a.at.x - b.at.x || a.at.y - b.at.y);
  const chain: Connection[] = [];
  for (let i = 1; i < candidates.length; ++i) chain.push([candidates[i - 1]!.id, candidates[i]!.id]);
  installation.connections = chain;
  forgetTopologyWarning();
  edit("board");
  toast("Wszystkie urządzenia KNX połączone");
}

function drawnLength(index: number): number {
  const route = wireRouteAt(index);
  return route ? polylineLength(route.points) : 0;
}

const oneDecimal = (n: number) => n.toFixed(1);

// Rewires every bus segment as the shortest tree of straight wires between its terminals.
export async function optimiseBus(): Promise<void> {
  if (editor.step !== "bus" || installation.connections.length === 0) return;
  if (topologyIssues(installation).length > 0) {
    toast("Popraw adresację i połączenia linii przed optymalizacją");
    return;
  }
  const before = installation.connections.reduce((sum, _wire, i) => sum + drawnLength(i), 0);
  const edges: OptimiserEdge[] = [];
  for (const segment of busGraph(installation).segments) {
    if (segment.nodes.length < 2) continue;
    const nodes: OptimiserNode[] = [];
    for (const node of segment.nodes) {
      const at = terminalCentre(node.deviceId, node.side);
      if (at) nodes.push({ deviceId: node.deviceId, side: node.side, at });
    }
    const tree = spanningTree(nodes);
    if (!tree) {
      toast("Nie można zoptymalizować tego odcinka");
      return;
    }
    edges.push(...tree);
  }
  const after = treeLength(edges);
  if (after > before + 0.01) {
    toast("Obecna trasa jest już krótsza — pozostawiono połączenia");
    return;
  }
  installation.connections = edges.map((edge) => [edge.a.deviceId, edge.b.deviceId] as Connection);
  installation.couplerPorts = {};
  installation.busRoutes = {};
  for (const edge of edges) {
    const key = wireKey(edge.a.deviceId, edge.b.deviceId);
    installation.couplerPorts[key] = { [edge.a.deviceId]: edge.a.side, [edge.b.deviceId]: edge.b.side };
    installation.busRoutes[key] = [{ x: (edge.a.at.x + edge.b.at.x) / 2, y: (edge.a.at.y + edge.b.at.y) / 2 }];
  }
  busState.selectedWire = -1;
  dropHalfMadeConnection();
  edit("board");
  const reduction = before > 0 ? Math.max(0, ((before - after) / before) * 100) : 0;
  busState.optimisationText = `${T("Skrócenie: ")}${oneDecimal(reduction)}%`;
  renderBusToolbar();
  await decide({
    icon: "KNX",
    title: "Optymalizacja magistrali",
    text:
      `${T("Przed: ")}${oneDecimal(before)} ${T("j. rysunku.")} ${T("Po: ")}${oneDecimal(after)} ${T("j. rysunku.")} ` +
      `${T("Skrócenie: ")}${oneDecimal(reduction)}%. ` +
      T("Najkrótsze drzewo połączeń między zaciskami w każdym istniejącym odcinku; proste przewody, bez uwzględniania ścian. Cofnij: Ctrl+Z."),
    confirm: "OK",
  });
}

function renderBusToolbar(): void {
  const bar = byId("busTools");
  bar.innerHTML =
    `<button type="button" data-bus-tool="auto">⚡ ${esc(T("Połącz automatycznie"))}</button>` +
    `<button type="button" data-bus-tool="manual" class="${busState.manual ? "on" : ""}">⌁ ${esc(T("Łączenie ręczne"))}</button>` +
    `<button type="button" data-bus-tool="route" class="${busState.routeMode ? "on" : ""}">${esc(T("Prowadź magistralę"))}</button>` +
    `<button type="button" data-bus-tool="autoRoute">${esc(T("Trasa automatyczna"))}</button>` +
    `<button type="button" data-bus-tool="optimise">${esc(T("Optymalizacja magistrali"))}</button>` +
    `<span class="toolNote">${esc(busState.optimisationText)}</span>`;
}

function onToolbarClick(event: MouseEvent): void {
  const button = (event.target as Element).closest<HTMLElement>("[data-bus-tool]");
  if (!button || editor.step !== "bus") return;
  switch (button.dataset.busTool) {
    case "auto":
      autoConnect();
      break;
    case "manual":
      dropHalfMadeConnection();
      busState.routeMode = false;
      busState.manual = !busState.manual;
      toast(busState.manual ? "Kliknij dwa zaciski" : "Łączenie ręczne wyłączone");
      break;
    case "route":
      dropHalfMadeConnection();
      busState.routeMode = !busState.routeMode;
      if (busState.routeMode) {
        busState.manual = false;
        toast("Kliknij zacisk, punkty trasy i drugi zacisk. Esc anuluje.");
      }
      break;
    case "autoRoute": {
      const key = selectedWireKey();
      if (key) {
        delete installation.busRoutes[key];
        edit("board");
      }
      break;
    }
    case "optimise":
      void optimiseBus();
      return;
  }
  renderBusToolbar();
  redrawWires();
  refreshConnectingMark();
}

export function installBusTools(): void {
  const toolbar = document.createElement("div");
  toolbar.id = "busTools";
  toolbar.className = "stageToolbar";
  toolbar.dataset.toolsStage = "bus";
  byId("stageTools").append(toolbar);
  renderBusToolbar();
  toolbar.addEventListener("click", onToolbarClick);

  byId("wireLayer").addEventListener("pointerdown", onWireLayerPress);
  byId("deviceLayer").addEventListener("click", onTerminalClick);
  onEmptyBoardPress(onEmptyPress);
  onDeleteKey(() => deleteSelectedWire());
  onDeviceChosen(() => {
    if (busState.selectedWire < 0) return;
    busState.selectedWire = -1;
    redrawWires();
  });
  document.addEventListener("keydown", (event) => {
    if (event.key === "Escape" && editor.step === "bus" && (busState.connectStart || busState.drawnRoute)) {
      dropHalfMadeConnection();
      refreshConnectingMark();
      redrawWires();
    }
  });
  onStageLeave((next) => {
    dropHalfMadeConnection();
    if (next !== "bus") busState.routeMode = false;
    if (next === "layout" || next === "run") busState.selectedWire = -1;
  });
  onRender("before", () => {
    upkeepJunctionSlots(installation);
    updateBusFault();
    if (busState.selectedWire >= installation.connections.length) busState.selectedWire = -1;
  });
  onRender("after", () => {
    refreshConnectingMark();
    renderBusToolbar();
  });
  onDrawWires(drawBusWires);
  installJunctionTool();
}
