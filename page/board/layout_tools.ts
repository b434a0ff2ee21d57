// The layout stage's tool bar: the route of the bus wire or the 230 V cable selected in this
// stage goes back to its automatic course. Route points themselves are edited on the board.
import { wireKey } from "../model/installation.ts";
import { T } from "../services/i18n.ts";
import { busState } from "./bus/bus_state.ts";
import { editor, installation } from "./context.ts";
import { byId, esc } from "./dom.ts";
import { edit } from "./edits.ts";
import { resetSelectedCableRoute } from "./mains/cable_tools.ts";

function resetBusRoute(): void {
  const wire = installation.connections[busState.selectedWire];
  if (!wire) return;
  edit("board", () => {
    delete installation.busRoutes[wireKey(wire[0], wire[1])];
    busState.selectedWire = -1;
  });
}

export function installLayoutTools(): void {
  const bar = document.createElement("div");
  bar.id = "layoutTools";
  bar.className = "stageToolbar";
  bar.dataset.toolsStage = "layout";
  bar.hidden = true;
  // The hint comes last: on a narrow window it is the first to move into the overflow menu.
  bar.innerHTML =
    `<span class="toolLabel">${esc(T("Układanie tras"))}:</span>` +
    `<button type="button" data-layout-tool="bus">KNX · ${esc(T("Trasa automatyczna"))}</button>` +
    `<button type="button" data-layout-tool="mains">230 V · ${esc(T("Trasa automatyczna"))}</button>` +
    `<span class="toolNote">${esc(T("Kliknij przewód, aby dodać punkt trasy. Przeciągaj białe uchwyty."))}</span>`;
  byId("stageTools").prepend(bar);
  bar.addEventListener("click", (event) => {
    const button = (event.target as Element).closest<HTMLElement>("[data-layout-tool]");
    if (!button || editor.step !== "layout") return;
    if (button.dataset.layoutTool === "bus") resetBusRoute();
    else resetSelectedCableRoute(true);
  });
}
