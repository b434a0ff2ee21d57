// The presentation of a wired installation in the layout and run stages: slider 1 fades the
// configuration of the cards away and lets the terminals glide up under the device pictures,
// slider 2 then fades wires and pictures; with both at the top only the pictures remain and
// telegrams arrive at once. The sliders are part of the project and of its edit history.
import type { Device } from "../model/device.ts";
import { T } from "../services/i18n.ts";
import { boardBoxes, forgetMeasurements, measurementStamp } from "./box_geometry.ts";
import { editor, installation, view } from "./context.ts";
import { deviceScale } from "./device_box.ts";
import { byId, esc } from "./dom.ts";
import { edit } from "./edits.ts";
import { onRender } from "./render.ts";
import { onStageChanged } from "./stages.ts";
import { arrangesTerminals, clampPercent, fadesWithConfiguration, presentationIn, terminalRowPlace, type BoxParts } from "./view_geometry.ts";
import { redrawWires } from "./wire_layer.ts";

type SliderKey = "technicalTransparency" | "graphicalTransparency";
const SLIDERS: ReadonlyArray<[SliderKey, string]> = [
  ["technicalTransparency", "Przezroczystość konfiguracji"],
  ["graphicalTransparency", "Przezroczystość grafiki i magistrali"],
];

function dockHtml(): string {
  return SLIDERS.map(
    ([key, label]) =>
      `<label class="presentationSlider"><span>${esc(T(label))}</span>` +
      `<input type="range" id="${key}" data-slider="${key}" min="0" max="100" step="1" value="0">` +
      `<output data-slider-value="${key}">0%</output></label>`,
  ).join("");
}

// Wired devices fade: an unwired one has nothing to show in its place yet.
function linkedIds(): Set<string> {
  const ids = new Set<string>();
  for (const [a, b] of installation.connections) {
    ids.add(a);
    ids.add(b);
  }
  for (const cable of installation.powerCables) {
    ids.add(cable.a.deviceId);
    ids.add(cable.b.deviceId);
  }
  return ids;
}

// Applies the sliders to the board and the dock.
export function updatePresentation(): void {
  const step = editor.step;
  const presentation = presentationIn(step, installation.visualLayout);
  const board = byId("board");
  const presenting = step === "layout" || step === "run";
  board.style.setProperty("--keep", String(1 - presentation.t));
  board.style.setProperty("--gfx", String(1 - presentation.g));
  board.classList.toggle("presenting", presenting);
  board.classList.toggle("configFading", presenting && presentation.t > 0);
  board.classList.toggle("graphicsMode", presentation.graphics);
  board.classList.toggle("bareMode", presentation.bare);

  const dock = byId("presentationDock");
  if (dock.hidden === presenting) dock.hidden = !presenting;
  for (const [key] of SLIDERS) {
    const value = clampPercent(installation.visualLayout[key]);
    const input = byId<HTMLInputElement>(key);
    if (Number(input.value) !== value) input.value = String(value);
    const output = dock.querySelector(`[data-slider-value="${key}"]`)!;
    const text = `${Math.round(value)}%`;
    if (output.textContent !== text) output.textContent = text;
  }
  byId<HTMLInputElement>("graphicalTransparency").disabled = !presentation.slider2Enabled;

  const linked = linkedIds();
  for (const device of installation.devices) {
    const box = boardBoxes().get(device.id);
    if (!box) continue;
    const faded = fadesWithConfiguration(device, linked.has(device.id), step);
    if (box.classList.contains("faded") !== faded) {
      box.classList.toggle("faded", faded);
      forgetMeasurements(box); // its configuration folds or unfolds
    }
  }
}

// Offset of an element from the box's top-left corner in the box's own (unscaled) units.
function offsetWithin(element: HTMLElement, box: HTMLElement): { left: number; top: number } {
  let left = 0;
  let top = 0;
  let node: HTMLElement | null = element;
  while (node && node !== box) {
    left += node.offsetLeft;
    top += node.offsetTop;
    const parent = node.offsetParent as HTMLElement | null;
    if (parent && parent !== box && !box.contains(parent)) break;
    node = parent;
  }
  return { left, top };
}

function boxParts(box: HTMLElement): BoxParts | null {
  const card = box.querySelector<HTMLElement>(":scope > .deviceCard");
  const body = card?.querySelector<HTMLElement>(".deviceBody");
  if (!card || !body) return null;
  const faceElement = body.querySelector<HTMLElement>(":scope > .deviceFace");
  const picture = faceElement && faceElement.offsetWidth > 8 && faceElement.offsetHeight > 8 ? faceElement : body;
  const at = offsetWithin(picture, box);
  return {
    box: { width: box.offsetWidth, height: box.offsetHeight },
    card: { left: card.offsetLeft, width: card.offsetWidth },
    face: { left: at.left, width: picture.offsetWidth, bottom: at.top + picture.offsetHeight },
  };
}

const arranged = new Set<HTMLElement>();

// Where each box's row was placed, and for which box state, slider and zoom: a render that
// changed a few boxes measures those alone.
const placements = new WeakMap<HTMLElement, { stamp: string; style: string }>();

// Places the terminal row of every box for the current slider 1; wires follow.
export function arrangeTerminals(): void {
  const step = editor.step;
  const presentation = presentationIn(step, installation.visualLayout);
  const presenting = step === "layout" || step === "run";
  const f = presentation.t;
  // Box, row, its style, and the slider and pixel size the style was worked out for.
  const plans: Array<[HTMLElement, HTMLElement, string, string]> = [];
  if (presenting && f > 0) {
    // All measurements first, then all writes: the page is laid out once.
    for (const device of installation.devices) {
      if (!arrangesTerminals(device)) continue;
      const box = boardBoxes().get(device.id);
      const row = box?.querySelector<HTMLElement>(":scope > .terminalRow");
      if (!box || !row) continue;
      const pixel = 1 / (view.zoom * deviceScale(device as Device));
      const setting = `${f}|${pixel}`;
      const known = placements.get(box);
      if (known?.stamp === `${measurementStamp(box)}|${setting}` && row.dataset.arranged === known.style) {
        plans.push([box, row, known.style, setting]);
        continue;
      }
      const parts = boxParts(box);
      if (!parts) continue;
      const place = terminalRowPlace(parts, f, true, f >= 0.995, pixel);
      plans.push([box, row, `left:${round(place.centreX)}px;top:${round(place.top)}px;gap:${round(place.gap)}px`, setting]);
    }
  }
  let moved = false;
  const placed = new Set(plans.map(([, row]) => row));
  for (const row of arranged) {
    if (placed.has(row)) continue;
    arranged.delete(row);
    if (!row.isConnected) continue;
    row.style.removeProperty("left");
    row.style.removeProperty("top");
    row.style.removeProperty("gap");
    forgetMeasurements(row.closest<HTMLElement>(".device"));
    moved = true;
  }
  for (const [box, row, style, setting] of plans) {
    arranged.add(row);
    if (row.dataset.arranged !== style || row.style.left === "") {
      row.dataset.arranged = style;
      row.style.cssText = style;
      forgetMeasurements(box);
      moved = true;
    }
    placements.set(box, { stamp: `${measurementStamp(box)}|${setting}`, style });
  }
  if (moved) redrawWires();
}

function round(value: number): number {
  return Math.round(value * 100) / 100;
}

function setSlider(key: SliderKey, value: number): void {
  installation.visualLayout[key] = clampPercent(value);
  updatePresentation();
  arrangeTerminals();
}

export function installPresentation(): void {
  const dock = document.createElement("div");
  dock.id = "presentationDock";
  dock.hidden = true;
  dock.innerHTML = dockHtml();
  byId("boardColumn").append(dock);
  // Moving a slider shows its effect at once; letting go records one step of the history.
  dock.addEventListener("input", (event) => {
    const input = event.target as HTMLInputElement;
    const key = input.dataset.slider as SliderKey | undefined;
    if (key) setSlider(key, Number(input.value));
  });
  dock.addEventListener("change", (event) => {
    const input = event.target as HTMLInputElement;
    const key = input.dataset.slider as SliderKey | undefined;
    if (key) edit("board", () => setSlider(key, Number(input.value)));
  });
  onRender("after", () => {
    updatePresentation();
    arrangeTerminals();
  });
  onStageChanged(() => updatePresentation());
}
