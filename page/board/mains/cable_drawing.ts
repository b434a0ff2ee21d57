// Drawing the 230 V cables: per cable an invisible hit line, the red cable (yellow when
// selected), three overlays for the current and, from the cabling stage on, the cable's type
// written at its first port. Then the selected cable's route handles and the route being
// drawn. Runs on every wire redraw, drags included, so it only reads what it must.
import { cableText } from "../../model/cables.ts";
import type { Point } from "../../model/installation.ts";
import { roundedBus } from "../../model/wire_geometry.ts";
import { clock, editor, installation, view } from "../context.ts";
import { byId, esc } from "../dom.ts";
import { cableState } from "./cable_state.ts";
import { cableRouter, portCentre } from "./cable_routes.ts";
import { cableCurrent, overlayStyles } from "./current_style.ts";
import { mainsNow } from "./mains_now.ts";

const SVG_NS = "http://www.w3.org/2000/svg";
const LABEL_FONT_SIZE = 11;
const LABEL_FONT = `600 ${LABEL_FONT_SIZE}px "Segoe UI", system-ui, sans-serif`;

// Cables lie above the bus wires and below the address stage's function wires; their
// handles lie on top of everything in the layer.
function layerGroup(id: string, before: string | null): SVGGElement {
  const existing = document.getElementById(id);
  if (existing) return existing as unknown as SVGGElement;
  const created = document.createElementNS(SVG_NS, "g");
  created.id = id;
  const layer = byId("wireLayer");
  const anchor = before ? document.getElementById(before) : null;
  if (anchor && anchor.parentNode === layer) layer.insertBefore(created, anchor);
  else layer.append(created);
  return created;
}

const fmt = (n: number) => Number(n.toFixed(2));

const textWidths = new Map<string, number>();
let measureContext: CanvasRenderingContext2D | null = null;

// Label widths come from a canvas, which measures without touching the page's layout.
function textWidth(text: string): number {
  let width = textWidths.get(text);
  if (width === undefined) {
    measureContext ??= document.createElement("canvas").getContext("2d");
    if (measureContext) {
      measureContext.font = LABEL_FONT;
      width = measureContext.measureText(text).width;
    } else width = text.length * 6.4;
    textWidths.set(text, width);
  }
  return width;
}

interface LabelBox {
  text: string;
  left: number;
  top: number;
  right: number;
  bottom: number;
}

const overlaps = (a: LabelBox, b: LabelBox) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

// The cable's type at its first port: right of it, or left when the cable first heads left.
// Several cables often start side by side (breakers on a rail, feeders from the main
// terminals): the same text at the same place is written once, and a text that would cover
// another moves up above it.
function label(text: string, knots: readonly Point[], placed: LabelBox[]): string {
  const p = knots[0]!;
  const turn = knots.find((k) => Math.abs(k.x - p.x) > 0.5);
  const left = turn !== undefined && turn.x < p.x;
  const width = textWidth(text);
  const x = left ? p.x - 26 : p.x + 26;
  let y = p.y - 14;
  const boxX = left ? x - width - 5 : x - 5;
  const height = LABEL_FONT_SIZE + 6;
  const boxAt = (cy: number): LabelBox => ({ text, left: boxX, top: cy - height / 2, right: boxX + width + 10, bottom: cy + height / 2 });
  for (let tries = 0; tries < 6; ++tries) {
    const box = boxAt(y);
    const covered = placed.find((other) => overlaps(other, box));
    if (!covered) break;
    if (covered.text === text && Math.abs(covered.left - box.left) < 1 && Math.abs(covered.top - box.top) < 1) return "";
    y = covered.top - height / 2 - 2;
  }
  placed.push(boxAt(y));
  return (
    `<g class="cableLabel"><rect x="${fmt(boxX)}" y="${fmt(y - height / 2)}" width="${fmt(width + 10)}" ` +
    `height="${fmt(height)}" rx="5"/><text x="${fmt(x)}" y="${fmt(y)}" text-anchor="${left ? "end" : "start"}">` +
    `${esc(text)}</text></g>`
  );
}

function handles(): string {
  if (editor.step !== "power230" && editor.step !== "layout") return "";
  const cable = installation.powerCables[cableState.selected];
  if (!cable) return "";
  const radius = 7 / view.zoom;
  return cable.points
    .map((p, i) => `<circle class="cableHandle" data-handle="${i}" cx="${fmt(p.x)}" cy="${fmt(p.y)}" r="${fmt(radius)}"/>`)
    .join("");
}

function routePreview(): string {
  const drawn = cableState.drawnRoute;
  if (!drawn) return "";
  const start = portCentre(drawn.start);
  if (!start) return "";
  return `<path class="cablePreview" d="${roundedBus([start, ...drawn.points]).path}"/>`;
}

export function drawCables(): void {
  const router = cableRouter();
  const writeText = editor.step !== "devices" && editor.step !== "bus";
  const now = clock().now();
  const mains = mainsNow();
  const inspected = cableState.inspected?.kind === "cable" ? cableState.inspected.id : null;
  const parts: string[] = [];
  const labels: string[] = [];
  const placed: LabelBox[] = [];
  installation.powerCables.forEach((cable, index) => {
    const route = router.route(index);
    if (!route) return;
    const d = route.path;
    const classes = `cable${index === cableState.selected ? " selected" : ""}${cable.id === inspected ? " inspected" : ""}`;
    const styles = overlayStyles(cableCurrent(cable.id, mains), now);
    const id = esc(cable.id);
    parts.push(
      `<path class="cableHit" data-cable="${index}" d="${d}"/>` +
        `<path class="${classes}" data-cable-id="${id}" d="${d}"/>` +
        `<path class="cableGlow" data-flow="${id}" d="${d}" style="${styles.glow}"/>` +
        `<path class="cableCurrent${styles.current ? " live" : ""}" data-flow="${id}" d="${d}" style="${styles.current}"/>` +
        `<path class="cableSpark${styles.spark ? " live" : ""}" data-flow="${id}" d="${d}" style="${styles.spark}"/>`,
    );
    if (writeText) labels.push(label(cableText(cable), route.knots, placed));
  });
  write(layerGroup("cableGroup", "functionWireGroup"), parts.join("") + labels.join(""));
  write(layerGroup("cableHandleGroup", null), handles() + routePreview());
}

// A group is written only when its markup changed: a drag far from every cable leaves the
// cables' elements (and their paint) alone.
const written = new WeakMap<Element, string>();

function write(group: Element, html: string): void {
  if (written.get(group) === html) return;
  group.innerHTML = html;
  written.set(group, html);
}
