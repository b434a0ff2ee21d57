// The wire inspector of the running installation: a press on the board beside a cable or a
// bus wire points it out and says what it is. The nearest drawn path within 22 screen pixels
// wins, cables before bus wires at equal distance.
import { cableText } from "../../model/cables.ts";
import { isDeadCable, isDeadWire } from "../../model/lesson_marks.ts";
import type { Point } from "../../model/installation.ts";
import { T } from "../../services/i18n.ts";
import { toBoard } from "../board_view.ts";
import { clock, editor, installation } from "../context.ts";
import { esc } from "../dom.ts";
import { screenDistanceTo } from "../path_distance.ts";
import { cableState } from "./cable_state.ts";

const REACH_PX = 22;
const CLOSE_ENOUGH_PX = 3;
const INFO_MS = 4500;

const distanceTo = (path: SVGPathElement, at: Point) => screenDistanceTo(path, at, CLOSE_ENOUGH_PX);

let infoTimer: number | null = null;

function showInfo(event: PointerEvent, title: string, text: string): void {
  let info = document.getElementById("wireInfo");
  if (!info) {
    info = document.createElement("div");
    info.id = "wireInfo";
    document.body.append(info);
  }
  info.innerHTML = `<div class="wireInfoTitle">${esc(title)}</div><div class="wireInfoText">${esc(text)}</div>`;
  info.hidden = false;
  const width = info.offsetWidth;
  const height = info.offsetHeight;
  const left = Math.min(event.clientX + 16, window.innerWidth - width - 8);
  const top = Math.max(8, Math.min(event.clientY - 18 - height, window.innerHeight - height - 8));
  info.style.left = `${Math.max(8, left)}px`;
  info.style.top = `${top}px`;
  clock().clearTimer(infoTimer);
  infoTimer = clock().setTimeout(() => {
    info!.hidden = true;
    infoTimer = null;
  }, INFO_MS);
}

function markInspected(): void {
  for (const element of document.querySelectorAll("#wireLayer .inspected")) element.classList.remove("inspected");
  const target = cableState.inspected;
  if (!target) return;
  const selector =
    target.kind === "cable"
      ? `#cableGroup .cable[data-cable-id="${CSS.escape(target.id)}"]`
      : `#busWireGroup .busWireHit[data-wire="${target.index}"] + .busWire`;
  document.querySelector(selector)?.classList.add("inspected");
}

// A press on the empty board in the running stage (not on a device or control): returns true
// when it pointed at a wire.
export function inspectWires(event: PointerEvent): boolean {
  if (editor.step !== "run") return false;
  const target = event.target as Element;
  if (target.closest(".dialogBackdrop, .paramsPopover, #busMonitor")) return false;
  const at = toBoard(event.clientX, event.clientY);
  let best: { distance: number; pick: NonNullable<typeof cableState.inspected> } | null = null;
  for (const path of document.querySelectorAll<SVGPathElement>("#cableGroup .cableHit")) {
    const cable = installation.powerCables[Number(path.dataset.cable)];
    if (!cable) continue;
    const distance = distanceTo(path, at);
    if (distance <= REACH_PX && (!best || distance < best.distance)) best = { distance, pick: { kind: "cable", id: cable.id } };
  }
  for (const path of document.querySelectorAll<SVGPathElement>("#busWireGroup .busWireHit")) {
    const distance = distanceTo(path, at);
    if (distance <= REACH_PX && (!best || distance < best.distance)) {
      best = { distance, pick: { kind: "bus", index: Number(path.dataset.wire) } };
    }
  }
  cableState.inspected = best?.pick ?? null;
  markInspected();
  if (!best) return false;
  if (best.pick.kind === "cable") {
    const id = best.pick.id;
    const cable = installation.powerCables.find((c) => c.id === id)!;
    // A broken core looks intact on the board; the tester finds it.
    const text = isDeadCable(installation, cable.id) ? T("{1} · brak ciągłości", cableText(cable)) : cableText(cable);
    showInfo(event, T("Przewód zasilający 230 V AC"), text);
  } else {
    const wire = installation.connections[best.pick.index];
    const dead = wire !== undefined && isDeadWire(installation, wire[0], wire[1]);
    showInfo(event, T("Magistrala KNX TP"), dead ? T("KNX TP · brak ciągłości") : "KNX TP");
  }
  return true;
}

// The drawing is rebuilt on every redraw; the highlight is put back afterwards.
export function keepInspectedMark(): void {
  markInspected();
}
