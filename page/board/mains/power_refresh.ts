// Shows what the mains do, without rebuilding the board: the current on the cables, which
// boxes current flows through, which consumers lack supply, the fault badges of KNX devices,
// loads lighting up or stopping, blind motors following their drivers, and the header's
// "230 V AC" badge. Refreshed every 180 ms, after every render and after every telegram.
import { mirrorBlindMotors } from "../../model/blind_motors.ts";
import type { Device } from "../../model/device.ts";
import { faultBadge, hasSupplyMark, type MainsState } from "../../model/power_flow.ts";
import { T } from "../../services/i18n.ts";
import { clock, editor, installation } from "../context.ts";
import { esc, setText } from "../dom.ts";
import { boardBoxes } from "../box_geometry.ts";
import { fedDeviceIds } from "../live_now.ts";
import { morphContent } from "../morph.ts";
import { faceRedrawn } from "../render.ts";
import { viewOf } from "../views/registry.ts";
import { refreshCaptionNote } from "../caption_note.ts";
import { animating, cableCurrent, overlayStyles } from "./current_style.ts";
import { mainsNow } from "./mains_now.ts";
import { hasModuleMarks, moduleFrontHtml, moduleFrontKey } from "./mounted_module.ts";

export const REFRESH_MS = 180;
export const MOTOR_REPAINT_MS = 100;

// The boxes on the board by device id, as the render cycle keeps them.
function boxes(): ReadonlyMap<string, HTMLElement> {
  return boardBoxes();
}

function setStyle(element: Element, style: string): void {
  if ((element.getAttribute("style") ?? "") !== style) element.setAttribute("style", style);
}

function refreshCables(state: MainsState): Set<string> {
  const overlays = new Map<string, Element[]>();
  for (const element of document.querySelectorAll("#cableGroup [data-flow]")) {
    const id = (element as SVGElement).dataset.flow!;
    let list = overlays.get(id);
    if (!list) overlays.set(id, (list = []));
    list.push(element);
  }
  const now = clock().now();
  const carrying = new Set<string>();
  for (const cable of installation.powerCables) {
    const figures = cableCurrent(cable.id, state);
    if (figures) {
      carrying.add(cable.a.deviceId);
      carrying.add(cable.b.deviceId);
    }
    const list = overlays.get(cable.id);
    if (!list) continue;
    // A cable that turns live starts its dash cycle where the clock stands.
    const styles = overlayStyles(figures, now);
    for (const element of list) {
      const kind = element.classList.contains("cableGlow") ? "glow" : element.classList.contains("cableCurrent") ? "current" : "spark";
      const wasLive = element.classList.contains("live");
      if (wasLive !== (figures !== null) || !figures) setStyle(element, styles[kind]);
      element.classList.toggle("live", figures !== null);
    }
  }
  return carrying;
}

// Lamps and fans follow their supply at once; their faces are redrawn in place.
function refreshLoad(device: Device, box: HTMLElement, powered: boolean): void {
  if (device.type !== "lamp230" && device.type !== "fan230") return;
  const face = box.querySelector<HTMLElement>(".deviceFace");
  const shown = face?.querySelector<HTMLElement>("[data-lit]")?.dataset.lit === "1";
  if (!face || shown === powered) return;
  const html = viewOf(device.type).faceHtml(device, { step: editor.step, T, installation });
  morphContent(face, html);
  refreshCaptionNote(box, html);
  faceRedrawn(device.id);
}

// Channel marks of a 4-channel actuator on a rail follow its outputs and travels.
function refreshModuleFront(device: Device, box: HTMLElement): void {
  if (!hasModuleMarks(device.type)) return;
  const front = box.querySelector<HTMLElement>(":scope > .knxModule > .moduleFace");
  if (!front) return;
  const key = moduleFrontKey(device);
  if (front.dataset.front === key) return;
  morphContent(front, moduleFrontHtml(device));
  front.dataset.front = key;
  faceRedrawn(device.id);
}

function refreshHeader(): void {
  const badge = document.getElementById("mainsBadge");
  const text = document.getElementById("mainsBadgeText");
  if (!badge || !text) return;
  const counts = [...mainsNow().counts.values()];
  const largest = counts.length ? Math.max(...counts) : 0;
  const live = animating() && largest > 0;
  badge.classList.toggle("live", live);
  setText(
    text,
    live ? `${largest}${T(" odb. · ")}${T("Prąd płynie")}` : `${installation.powerCables.length}${T(" × ")}${T("Kabel 230 V")}`,
  );
}

// The supply marks each box wears, with the class list they left: most refreshes change none
// of them, and a render that rewrote the box's classes takes them off.
const marks = new WeakMap<HTMLElement, string>();

function markSupply(box: HTMLElement, current: boolean, powered: boolean, unfed: boolean): void {
  const key = `${+current}${+powered}${+unfed}`;
  if (marks.get(box) === `${key} ${box.className}`) return;
  box.classList.toggle("currentLive", current);
  box.classList.toggle("mainsOn", powered);
  box.classList.toggle("noMains", unfed);
  marks.set(box, `${key} ${box.className}`);
}

// The 180 ms refresh: reads the model only.
export function refreshPowerFlow(): void {
  const state = mainsNow();
  const carrying = refreshCables(state);
  const devices = new Map(installation.devices.map((d) => [d.id, d]));
  for (const [id, box] of boxes()) {
    const device = devices.get(id);
    if (!device) continue;
    const powered = state.powered.get(id) === true;
    markSupply(box, carrying.has(id), powered, hasSupplyMark(device.type) && !powered);
    refreshLoad(device, box, powered);
    refreshModuleFront(device, box);
  }
  refreshHeader();
}

// Badges sit in the box, so a box rebuilt by a render loses its badge and gets it back here.
const badges = new WeakMap<HTMLElement, { text: string; badge: HTMLElement | null }>();

export function refreshBadges(): void {
  const fed = fedDeviceIds();
  const powered = mainsNow().powered;
  const devices = new Map(installation.devices.map((d) => [d.id, d]));
  for (const [id, box] of boxes()) {
    const device = devices.get(id);
    const message = device ? faultBadge(device, powered.get(id) === true, fed.has(id)) : null;
    const text = message ? `⚠ ${T(message)}` : "";
    const known = badges.get(box);
    // A morph of the box may have taken the badge out (it is not part of the box's markup).
    if (known && known.text === text && (known.badge === null || known.badge.parentElement === box)) continue;
    let badge = box.querySelector<HTMLElement>(":scope > .faultBadge");
    if (!message) {
      badge?.remove();
      badges.set(box, { text, badge: null });
      continue;
    }
    if (!badge) {
      badge = document.createElement("div");
      badge.className = "faultBadge";
      box.append(badge);
    }
    if (badge.textContent !== text) badge.innerHTML = esc(text);
    badges.set(box, { text, badge });
  }
}

// Blind motors copy their drivers; a motor whose picture changed is redrawn in place.
export function repaintBlindMotors(): void {
  const changed = mirrorBlindMotors(installation);
  if (changed.length === 0) return;
  const map = boxes();
  for (const motor of changed) {
    const box = map.get(motor.id);
    const face = box?.querySelector<HTMLElement>(".deviceFace");
    if (!box || !face) continue;
    const html = viewOf(motor.type).faceHtml(motor, { step: editor.step, T, installation });
    morphContent(face, html);
    refreshCaptionNote(box, html);
    faceRedrawn(motor.id);
  }
}
