// The arithmetic of the board's view and of the presentation: zoom, fit, the board point kept
// under a pivot, what the two presentation sliders do in a stage, and where a box's terminal
// row stands. Pure, so the board modules only measure and apply.
import type { VisualLayout } from "../model/installation.ts";
import type { StageId } from "../model/stages.ts";

export interface Size {
  width: number;
  height: number;
}

export const ZOOM_MIN = 0.05;
export const ZOOM_MAX = 3;
export const ZOOM_STEP = 0.05;

// A requested zoom: two decimals, inside 5 % … 300 %.
export function clampZoom(value: number): number {
  if (!Number.isFinite(value)) return 1;
  const rounded = Math.round(value * 100) / 100;
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, rounded));
}

// The zoom that shows the whole extent in the viewport, never above 100 %.
export function fitZoom(viewport: Size, extent: Size): number {
  const zoom = Math.min(1, (viewport.width - 4) / extent.width, (viewport.height - 4) / extent.height);
  return Math.max(ZOOM_MIN, Number.isFinite(zoom) ? zoom : 1);
}

// The scroll offset after a zoom change that keeps the board point under the pivot (viewport
// coordinates) where it was.
export function scrollKeepingPivot(
  scroll: { left: number; top: number },
  pivot: { x: number; y: number },
  before: number,
  after: number,
): { left: number; top: number } {
  const x = (scroll.left + pivot.x) / before;
  const y = (scroll.top + pivot.y) / before;
  return { left: x * after - pivot.x, top: y * after - pivot.y };
}

// The sliders as they act in a stage: both count only while the picture is being arranged or
// the installation runs.
export interface Presentation {
  t: number; // configuration fade, 0…1
  g: number; // graphics and bus fade, 0…1, only once the configuration is gone
  graphics: boolean; // t is 1: wires, faces and terminals follow g
  bare: boolean; // both at 99.5 % or more: no terminals, telegrams arrive at once
  slider2Enabled: boolean;
}

export function presentationIn(step: StageId, layout: VisualLayout): Presentation {
  const shown = step === "layout" || step === "run";
  const t = shown ? clampPercent(layout.technicalTransparency) / 100 : 0;
  const g = shown ? clampPercent(layout.graphicalTransparency) / 100 : 0;
  return {
    t,
    g: t >= 1 ? g : 0,
    graphics: shown && t >= 1,
    bare: shown && t >= 0.995 && g >= 0.995,
    slider2Enabled: shown && clampPercent(layout.technicalTransparency) >= 100,
  };
}

export function clampPercent(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? Math.min(100, Math.max(0, value)) : 0;
}

// Devices that stay as they are at any slider position: the system devices the learner reads
// at a glance, breakers, labels, and the distribution board with its apparatus.
const NEVER_FADED = new Set(["power", "ipInterface", "mcb", "textLabel", "distributionBoard"]);

export function fadesWithConfiguration(
  device: { type: string; velBoardId?: string },
  linked: boolean,
  step: StageId,
): boolean {
  if (step !== "layout" && step !== "run") return false;
  return linked && device.velBoardId === undefined && !NEVER_FADED.has(device.type);
}

// Boxes without a terminal row of their own to arrange.
export function arrangesTerminals(device: { type: string; velBoardId?: string }): boolean {
  return device.velBoardId === undefined && !["junction", "mcb", "distributionBoard", "textLabel"].includes(device.type);
}

// Parts of a box in its own unscaled units, from its top-left corner.
export interface BoxParts {
  box: Size;
  card: { left: number; width: number };
  face: { left: number; width: number; bottom: number };
}

export interface RowPlace {
  centreX: number; // the row's horizontal centre
  top: number; // the row's top edge
  gap: number; // between terminals
}

// The terminal row glides from just below the box (f = 0) to just below the face (f = 1).
// Once the configuration is fully gone (`underPicture`) it sits right under the picture, its
// distances given in screen pixels: `pixel` is the size of one screen pixel in box units.
export function terminalRowPlace(parts: BoxParts, f: number, presenting: boolean, underPicture = false, pixel = 1): RowPlace {
  const faceCentre = parts.face.left + parts.face.width / 2;
  if (underPicture) return { centreX: faceCentre, top: parts.face.bottom + 8 * pixel, gap: 5 * pixel };
  const cardCentre = parts.card.left + parts.card.width / 2;
  const below = parts.box.height + 4;
  return {
    centreX: cardCentre + (faceCentre - cardCentre) * f,
    top: below + (parts.face.bottom + 4 - below) * f,
    gap: presenting ? 12 - 9 * f : 8,
  };
}
