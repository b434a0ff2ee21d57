// The board's view controls: zoom ("−", "+", "Dopasuj widok", "100%", the wheel over the
// board) and the project background (grid, a ready floor plan or an uploaded picture).
import {
  BACKGROUND_ERROR,
  FLOOR_PLANS,
  UPLOAD_LIMIT,
  UPLOAD_TYPES,
  floorPlan,
  floorPlanSvg,
  resizedBackground,
  shownBackgroundWidth,
  uploadedBackground,
} from "../model/floor_plans.ts";
import type { Background } from "../model/installation.ts";
import { allows } from "../model/stage_rules.ts";
import { T } from "../services/i18n.ts";
import { resizeBoard, viewportMetrics } from "./board_view.ts";
import { editor, installation, view } from "./context.ts";
import { decide } from "./dialog.ts";
import { byId, esc } from "./dom.ts";
import { edit } from "./edits.ts";
import { onRender, requestRender } from "./render.ts";
import { clampZoom, scrollKeepingPivot, ZOOM_STEP } from "./view_geometry.ts";
import { redrawWires } from "./wire_layer.ts";

// Sets the zoom keeping the board point under the pivot (viewport coordinates, the viewport's
// centre when not given) in place. Fit is switched off.
export function zoomCanvas(value: number, pivotX?: number, pivotY?: number): void {
  const viewport = byId("boardViewport");
  const metrics = viewportMetrics();
  const pivot = { x: pivotX ?? metrics.width / 2, y: pivotY ?? metrics.height / 2 };
  const before = view.zoom;
  const next = clampZoom(value);
  view.fit = false;
  view.zoom = next;
  resizeBoard();
  const scroll = scrollKeepingPivot(currentScroll(viewport), pivot, before, next);
  viewport.scrollLeft = Math.max(0, scroll.left);
  viewport.scrollTop = Math.max(0, scroll.top);
  intended = { left: scroll.left, top: scroll.top, actualLeft: viewport.scrollLeft, actualTop: viewport.scrollTop };
  afterZoom();
}

// The viewport scrolls by whole pixels: a run of wheel steps goes on from the offset the last
// step asked for, so the rounding does not add up and the point stays under the pointer.
let intended: { left: number; top: number; actualLeft: number; actualTop: number } | null = null;

function currentScroll(viewport: HTMLElement): { left: number; top: number } {
  const left = viewport.scrollLeft;
  const top = viewport.scrollTop;
  if (intended && intended.actualLeft === left && intended.actualTop === top) return { left: intended.left, top: intended.top };
  return { left, top };
}

function afterZoom(): void {
  redrawWires();
  // Boxes far from the view skip their layout: which ones are far changed with the zoom.
  requestRender();
}

export function fitView(): void {
  view.fit = true;
  resizeBoard();
  const viewport = byId("boardViewport");
  viewport.scrollLeft = 0;
  viewport.scrollTop = 0;
  afterZoom();
}

function zoomControlsHtml(): string {
  return (
    `<div class="zoomControls" role="group">` +
    `<button type="button" id="zoomFit" title="${esc(T("Dopasuj widok"))}"><span class="zoomFitIcon" aria-hidden="true">⤢</span><span class="zoomFitText">${esc(T("Dopasuj widok"))}</span></button>` +
    `<button type="button" id="zoom100" title="${esc(T("Widok 100%"))}">100%</button>` +
    `<button type="button" id="zoomOut" title="${esc(T("Pomniejsz"))}" aria-label="${esc(T("Pomniejsz"))}">−</button>` +
    `<output id="zoomReadout" title="${esc(T("Skala planszy"))}" aria-label="${esc(T("Skala planszy"))}">100%</output>` +
    `<button type="button" id="zoomIn" title="${esc(T("Powiększ"))}" aria-label="${esc(T("Powiększ"))}">+</button>` +
    `</div>`
  );
}

// Turning the wheel over the board zooms around the pointer; over a field it does what the
// field does. The frozen simulation swallows the wheel before this (stage policy).
function onWheel(event: WheelEvent): void {
  if (event.deltaY === 0 || event.ctrlKey) return;
  const target = event.target as Element;
  if (target.closest("input, select, textarea, .paramsPopover")) return;
  event.preventDefault();
  const rect = byId("boardViewport").getBoundingClientRect();
  const step = event.deltaY < 0 ? ZOOM_STEP : -ZOOM_STEP;
  zoomCanvas(view.zoom + step, event.clientX - rect.left, event.clientY - rect.top);
}

function installZoom(): void {
  byId("toolbar").querySelector(".toolbarFields")!.insertAdjacentHTML("beforeend", zoomControlsHtml());
  byId("zoomFit").addEventListener("click", fitView);
  byId("zoom100").addEventListener("click", () => zoomCanvas(1));
  byId("zoomOut").addEventListener("click", () => zoomCanvas(view.zoom - ZOOM_STEP));
  byId("zoomIn").addEventListener("click", () => zoomCanvas(view.zoom + ZOOM_STEP));
  byId("boardViewport").addEventListener("wheel", onWheel, { passive: false });
}

// --- background -----------------------------------------------------------------------

let shownBackground = "";

// The picture at the board's origin, under the grid; the grid is drawn lighter over it.
export function renderBackground(): void {
  const background = installation.background;
  const key = background.kind === "image" ? `image:${background.width}x${background.height}:${background.data.length}:${background.data.slice(-32)}` : background.kind === "preset" ? `preset:${background.id}` : "grid";
  const layer = byId("backgroundLayer");
  if (key !== shownBackground) {
    shownBackground = key;
    if (background.kind === "preset") {
      const plan = floorPlan(background.id);
      layer.innerHTML = plan ? floorPlanSvg(plan, T) : "";
    } else if (background.kind === "image") {
      layer.innerHTML = `<img class="floorPicture" alt="" draggable="false" src="${esc(background.data)}" width="${background.width}" height="${background.height}">`;
    } else {
      layer.innerHTML = "";
    }
  }
  byId("board").classList.toggle("withBackground", background.kind !== "grid");
  refreshBackgroundControls();
}

function optionsHtml(background: Background): string {
  const chosen = background.kind === "preset" ? background.id : background.kind;
  const option = (value: string, text: string, extra = "") =>
    `<option value="${value}"${value === chosen ? " selected" : ""}${extra}>${esc(T(text))}</option>`;
  return (
    option("grid", "Kratka") +
    FLOOR_PLANS.map((plan) => option(plan.id, plan.name)).join("") +
    (background.kind === "image" ? option("image", "Własny podkład", " disabled") : "")
  );
}

function backgroundToolsHtml(): string {
  return (
    // A narrow strip names the list in one short word.
    `<label class="toolSelect"><span class="toolLong">${esc(T("Tło projektu"))}</span><span class="toolShort">${esc(T("Tło"))}</span>` +
    `<select id="backgroundChoice"></select></label>` +
    `<button type="button" id="uploadBackground">${esc(T("Wczytaj obraz"))}</button>` +
    `<label class="toolNumber"><span>${esc(T("Szerokość podkładu"))}</span>` +
    `<input type="number" id="backgroundWidth" min="100" max="10000" step="100"><em>px</em></label>` +
    `<input type="file" id="backgroundFile" accept="${UPLOAD_TYPES.join(",")}" hidden>`
  );
}

let shownOptions = "";

function refreshBackgroundControls(): void {
  const background = installation.background;
  const locked = !allows(editor.step, "backgroundControls");
  const choice = byId<HTMLSelectElement>("backgroundChoice");
  const options = optionsHtml(background);
  if (options !== shownOptions) {
    shownOptions = options;
    choice.innerHTML = options;
  }
  const width = byId<HTMLInputElement>("backgroundWidth");
  if (document.activeElement !== width) width.value = String(Math.round(shownBackgroundWidth(background)));
  choice.disabled = locked;
  byId<HTMLButtonElement>("uploadBackground").disabled = locked;
  width.disabled = locked || background.kind !== "image";
  byId("backgroundTools").classList.toggle("locked", locked);
}

function setBackground(background: Background): void {
  edit("board", () => {
    installation.background = background;
  });
}

function refuseUpload(): Promise<boolean> {
  return decide({ title: BACKGROUND_ERROR, text: "Wybierz obraz PNG, JPEG lub WebP (maks. 5 MB).", confirm: "Zamknij" });
}

function readAsDataText(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => (typeof reader.result === "string" ? resolve(reader.result) : reject(new Error("unreadable")));
    reader.onerror = () => reject(reader.error ?? new Error("unreadable"));
    reader.readAsDataURL(file);
  });
}

function pictureSize(data: string): Promise<{ width: number; height: number }> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve({ width: image.naturalWidth, height: image.naturalHeight });
    image.onerror = () => reject(new Error("undecodable"));
    image.src = data;
  });
}

// The board keeps its background whatever goes wrong with the file.
export async function uploadBackground(file: File): Promise<void> {
  if (!UPLOAD_TYPES.includes(file.type) || file.size > UPLOAD_LIMIT) {
    await refuseUpload();
    return;
  }
  try {
    const data = await readAsDataText(file);
    const size = await pictureSize(data);
    const checked = uploadedBackground(data, size.width, size.height);
    if ("error" in checked) throw new Error(checked.error);
    setBackground(checked.background);
  } catch {
    await refuseUpload();
  }
}

function installBackgrounds(): void {
  const layer = document.createElement("div");
  layer.id = "backgroundLayer";
  byId("board").prepend(layer);
  const tools = document.createElement("div");
  tools.id = "backgroundTools";
  tools.className = "stageToolbar backgroundTools";
  tools.innerHTML = backgroundToolsHtml();
  byId("stageTools").append(tools);

  byId<HTMLSelectElement>("backgroundChoice").addEventListener("change", (event) => {
    const value = (event.target as HTMLSelectElement).value;
    if (!allows(editor.step, "backgroundControls")) return;
    if (value === "grid") setBackground({ kind: "grid" });
    else if (floorPlan(value)) setBackground({ kind: "preset", id: value });
  });
  const file = byId<HTMLInputElement>("backgroundFile");
  byId("uploadBackground").addEventListener("click", () => {
    if (!allows(editor.step, "backgroundControls")) return;
    file.value = "";
    file.click();
  });
  file.addEventListener("change", () => {
    const chosen = file.files?.[0];
    if (chosen) void uploadBackground(chosen);
  });
  byId<HTMLInputElement>("backgroundWidth").addEventListener("change", (event) => {
    const input = event.target as HTMLInputElement;
    const next = resizedBackground(installation.background, Number(input.value));
    if (next && allows(editor.step, "backgroundControls")) setBackground(next);
    input.value = String(Math.round(shownBackgroundWidth(installation.background)));
  });
  onRender("after", renderBackground);
}

export function installViewControls(): void {
  installZoom();
  installBackgrounds();
}
