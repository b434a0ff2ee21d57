// The board side of the teacher's view: choosing a bus wire, a 230 V cable or a device on the
// board for a planted fault, and marking every planted fault on the board while the view is
// on (the learner's board shows none of them).
import { wireKey } from "../model/installation.ts";
import type { PlantedFault } from "../model/lesson.ts";
import type { Point } from "../model/installation.ts";
import { toBoard } from "./board_view.ts";
import { installation, view } from "./context.ts";
import { byId, deviceBoxOf, esc } from "./dom.ts";
import { T } from "../services/i18n.ts";
import { onDrawWires } from "./wire_layer.ts";
import { screenDistanceTo } from "./path_distance.ts";

const SVG_NS = "http://www.w3.org/2000/svg";
// How far beside a drawn path a press still picks it, in screen pixels.
const REACH_PX = 22;

export type PickKind = "wire" | "cable" | "device";
export type PickTarget = { kind: "wire"; a: string; b: string } | { kind: "cable"; id: string } | { kind: "device"; id: string };

interface Picking {
  kind: PickKind;
  done: (target: PickTarget) => void;
  cancelled: () => void;
}

let picking: Picking | null = null;
let teacherView: () => boolean = () => false;

export function isPicking(): boolean {
  return picking !== null;
}

// The next press on the board chooses a target of the kind; Escape or a press on nothing
// suitable ends the choice without one.
export function startPick(kind: PickKind, done: (target: PickTarget) => void, cancelled: () => void): void {
  picking?.cancelled();
  picking = { kind, done, cancelled };
  document.body.classList.add("lessonPicking");
}

export function cancelPick(): void {
  const current = picking;
  picking = null;
  document.body.classList.remove("lessonPicking");
  current?.cancelled();
}

// The nearest drawn path of the selector within reach, by the number its data attribute holds.
function nearestPath(selector: string, attribute: string, at: Point): number | null {
  let best: { distance: number; index: number } | null = null;
  for (const path of document.querySelectorAll<SVGPathElement>(selector)) {
    const distance = screenDistanceTo(path, at);
    if (distance <= REACH_PX && (!best || distance < best.distance)) best = { distance, index: Number(path.getAttribute(attribute)) };
  }
  return best?.index ?? null;
}

function targetAt(event: PointerEvent, kind: PickKind): PickTarget | null {
  if (kind === "device") {
    const id = deviceBoxOf(event.target)?.dataset.deviceId;
    return id ? { kind: "device", id } : null;
  }
  const at = toBoard(event.clientX, event.clientY);
  if (kind === "wire") {
    const index = nearestPath("#busWireGroup .busWireHit", "data-wire", at);
    const wire = index === null ? undefined : installation.connections[index];
    return wire ? { kind: "wire", a: wire[0], b: wire[1] } : null;
  }
  const index = nearestPath("#cableGroup .cableHit", "data-cable", at);
  const cable = index === null ? undefined : installation.powerCables[index];
  return cable ? { kind: "cable", id: cable.id } : null;
}

// Taken on the window, before any board tool or guard sees the press (a breaker's lever is
// guarded on the document): a choice moves, selects, switches and wires nothing.
function onPress(event: PointerEvent): void {
  if (!picking || event.button !== 0 || !(event.target instanceof Element) || !event.target.closest("#boardViewport")) return;
  event.preventDefault();
  event.stopPropagation();
  const current = picking;
  const target = targetAt(event, current.kind);
  picking = null;
  document.body.classList.remove("lessonPicking");
  // The click that follows the press selects nothing either.
  window.addEventListener("click", (click) => click.stopPropagation(), { capture: true, once: true });
  if (target) current.done(target);
  else current.cancelled();
}

// ---------------------------------------------------------------------------------------------
// Marks of the planted faults

interface Marked {
  wires: Set<string>;
  cables: Set<string>;
  devices: Set<string>;
}

function markedBy(faults: readonly PlantedFault[]): Marked {
  const marked: Marked = { wires: new Set(), cables: new Set(), devices: new Set() };
  for (const fault of faults) {
    switch (fault.kind) {
      case "deadWire":
        marked.wires.add(wireKey(fault.a, fault.b));
        break;
      case "deadCable":
        marked.cables.add(fault.cable);
        break;
      case "noMains":
        marked.cables.add(fault.cable);
        marked.devices.add(fault.device);
        break;
      case "missingFilter":
        marked.devices.add(fault.coupler);
        break;
      default:
        marked.devices.add(fault.device);
    }
  }
  return marked;
}

function markGroup(): SVGGElement {
  const existing = document.getElementById("lessonFaultWires");
  if (existing) {
    // Kept last, over the wires the other drawings add.
    if (existing.nextSibling) byId("wireLayer").append(existing);
    return existing as unknown as SVGGElement;
  }
  const group = document.createElementNS(SVG_NS, "g");
  group.id = "lessonFaultWires";
  byId("wireLayer").append(group);
  return group;
}

let drawnWires = "";
let drawnDevices = "";

// The paths of the marked wires and cables are copied from their drawing; the marked devices
// get a frame in the overlay, where it stands over their boxes.
export function redrawLessonMarks(): void {
  const faults = teacherView() ? (installation.lesson?.faults ?? []) : [];
  const marked = markedBy(faults);
  const paths: string[] = [];
  installation.connections.forEach(([a, b], index) => {
    if (!marked.wires.has(wireKey(a, b))) return;
    const d = document.querySelector(`#busWireGroup .busWireHit[data-wire="${index}"]`)?.getAttribute("d");
    if (d) paths.push(`<path class="lessonFaultWire" data-fault-wire="${wireKey(a, b)}" d="${d}"/>`);
  });
  installation.powerCables.forEach((cable, index) => {
    if (!marked.cables.has(cable.id)) return;
    const d = document.querySelector(`#cableGroup .cableHit[data-cable="${index}"]`)?.getAttribute("d");
    if (d) paths.push(`<path class="lessonFaultWire" data-fault-cable="${cable.id}" d="${d}"/>`);
  });
  const wiresHtml = paths.join("");
  const group = markGroup();
  if (wiresHtml !== drawnWires || group.innerHTML !== wiresHtml) {
    group.innerHTML = wiresHtml;
    drawnWires = wiresHtml;
  }

  const overlay = byId("overlayLayer");
  const frames: string[] = [];
  if (marked.devices.size > 0) {
    const board = byId("board").getBoundingClientRect();
    for (const id of marked.devices) {
      const box = document.querySelector<HTMLElement>(`#deviceLayer .device[data-device-id="${CSS.escape(id)}"]`);
      if (!box) continue;
      const rect = box.getBoundingClientRect();
      const left = (rect.left - board.left) / view.zoom;
      const top = (rect.top - board.top) / view.zoom;
      frames.push(
        `<div class="lessonFaultDevice" translate="no" data-fault-device="${id}" style="left:${left.toFixed(1)}px;top:${top.toFixed(1)}px;` +
          `width:${(rect.width / view.zoom).toFixed(1)}px;height:${(rect.height / view.zoom).toFixed(1)}px"><span>${esc(T("USTERKA"))}</span></div>`,
      );
    }
  }
  const devicesHtml = frames.join("");
  if (devicesHtml === drawnDevices) return;
  drawnDevices = devicesHtml;
  for (const frame of overlay.querySelectorAll(".lessonFaultDevice")) frame.remove();
  overlay.insertAdjacentHTML("beforeend", devicesHtml);
}

export function installLessonMarks(isTeacherView: () => boolean): void {
  teacherView = isTeacherView;
  window.addEventListener("pointerdown", onPress, true);
  document.addEventListener("keydown", (event) => {
    if (event.key === "Escape" && picking) cancelPick();
  });
  onDrawWires(() => {
    if (teacherView() || drawnWires !== "" || drawnDevices !== "") redrawLessonMarks();
  });
}
