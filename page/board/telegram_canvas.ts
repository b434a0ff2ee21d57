// The drawing of the telegrams in flight: every leg's trailing dots and its label, painted on
// one canvas over the visible part of the board. A burst of telegrams moves dozens of labels
// and hundreds of dots in every frame; as page elements each of them would be restyled, laid
// out and painted again, and every leg that begins or ends would add or remove one. The
// look (font, padding, colours) stays in the style sheet, read once from hidden samples.
import { view } from "./context.ts";
import { byId } from "./dom.ts";
import { viewportMetrics } from "./board_view.ts";

export interface TelegramDot {
  x: number;
  y: number;
  radius: number;
  rank: number; // place in the trail, 0 at the head
  status: boolean;
}

export interface TelegramLabel {
  x: number; // the label's top left corner on the board
  y: number;
  width: number;
  text: string;
  status: boolean;
}

interface LabelLook {
  font: string;
  paddingLeft: number;
  height: number;
  radius: number;
  colour: string;
  background: string;
}

interface Looks {
  label: LabelLook;
  statusLabel: LabelLook;
  dot: string;
  statusDot: string;
}

let looks: Looks | null = null;

function labelLook(sample: HTMLElement): LabelLook {
  const style = getComputedStyle(sample);
  return {
    font: `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`,
    paddingLeft: Number.parseFloat(style.paddingLeft) || 0,
    height: sample.offsetHeight || 20,
    radius: Number.parseFloat(style.borderTopLeftRadius) || 0,
    colour: style.color,
    background: style.backgroundColor,
  };
}

// The samples are laid out once, hidden: read in the first frame of a burst, they would make
// the browser restyle every face the presses just redrew.
function readLooks(): Looks {
  const layer = byId("overlayLayer");
  const sample = (className: string) => {
    const element = document.createElement("div");
    element.className = className;
    element.textContent = "1/0/1";
    element.style.visibility = "hidden";
    layer.append(element);
    return element;
  };
  const label = sample("telegramLabel");
  const status = sample("telegramLabel status");
  const dot = sample("telegramDot");
  const statusDot = sample("telegramDot status");
  looks = {
    label: labelLook(label),
    statusLabel: labelLook(status),
    dot: getComputedStyle(dot).color,
    statusDot: getComputedStyle(statusDot).color,
  };
  for (const element of [label, status, dot, statusDot]) element.remove();
  return looks;
}

export function readLooksWhenIdle(): void {
  if (typeof window === "undefined" || typeof document === "undefined") return;
  const read = () => {
    if (!looks && document.getElementById("overlayLayer")) readLooks();
  };
  if (typeof window.requestIdleCallback === "function") window.requestIdleCallback(read, { timeout: 2000 });
  else window.setTimeout(read, 0);
}

// A label's width from its text, in the label's font.
const widths = new Map<string, number>();
let measuring: CanvasRenderingContext2D | null = null;

export function labelWidth(text: string, status: boolean): number {
  const key = `${status ? "s" : ""}\u0001${text}`;
  let width = widths.get(key);
  if (width !== undefined) return width;
  const look = (looks ?? readLooks())[status ? "statusLabel" : "label"];
  measuring ??= document.createElement("canvas").getContext("2d");
  if (measuring) {
    measuring.font = look.font;
    width = Math.ceil(measuring.measureText(text).width + 2 * look.paddingLeft);
  } else {
    width = 160;
  }
  if (widths.size > 500) widths.clear();
  widths.set(key, width);
  return width;
}

// The canvas covers the visible part of the board at the screen's pixel density; it is placed
// again (a layout) only when the view scrolls, zooms or changes its size.
let canvas: HTMLCanvasElement | null = null;
let covered: { left: number; top: number; width: number; height: number; density: number } | null = null;
let blank = true;

function placedCanvas(): HTMLCanvasElement {
  if (!canvas || !canvas.isConnected) {
    canvas = document.createElement("canvas");
    canvas.id = "telegramLayer";
    canvas.setAttribute("aria-hidden", "true");
    byId("overlayLayer").append(canvas);
    covered = null;
  }
  const metrics = viewportMetrics();
  const zoom = view.zoom || 1;
  const density = (window.devicePixelRatio || 1) * zoom;
  // Within the board's extent, so that the canvas never widens the scrolled area.
  const left = Math.max(0, metrics.left / zoom);
  const top = Math.max(0, metrics.top / zoom);
  const want = {
    left,
    top,
    width: Math.max(1, Math.min(view.extent.width, (metrics.left + metrics.width) / zoom) - left),
    height: Math.max(1, Math.min(view.extent.height, (metrics.top + metrics.height) / zoom) - top),
    density,
  };
  if (
    !covered ||
    covered.left !== want.left ||
    covered.top !== want.top ||
    covered.width !== want.width ||
    covered.height !== want.height ||
    covered.density !== want.density
  ) {
    covered = want;
    Object.assign(canvas.style, { left: `${want.left}px`, top: `${want.top}px`, width: `${want.width}px`, height: `${want.height}px` });
    canvas.width = Math.ceil(want.width * density);
    canvas.height = Math.ceil(want.height * density);
  }
  return canvas;
}

// The canvas is drawn in main memory (what `willReadFrequently` asks for, though nothing is
// read back): for this many small shapes per frame it measured cheaper than the default.
function context2d(target: HTMLCanvasElement): CanvasRenderingContext2D | null {
  return target.getContext("2d", { willReadFrequently: true });
}

// Everything drawn is wiped at once.
function wipe(target: HTMLCanvasElement): void {
  context2d(target)?.clearRect(0, 0, target.width, target.height);
  blank = true;
}

// The canvas is put in place, blank, when the run stage opens (in idle time): its first
// appearance re-sorts the page's compositor layers, too long a pause for the first frame of a
// burst. It stays, transparent, until the stage is left.
export function prepareTelegramCanvas(): void {
  const target = placedCanvas();
  target.hidden = false;
  // One label drawn and wiped: the context, its font and the compositor's copy are ready.
  paintTelegrams([{ x: covered!.left, y: covered!.top, radius: 4, rank: 0, status: false }], [{ x: covered!.left, y: covered!.top, width: 40, text: "1/0/1", status: false }], 0, [1]);
  paintTelegrams([], [], 0, []);
}

export function hideTelegramCanvas(): void {
  if (!canvas) return;
  wipe(canvas);
  canvas.hidden = true;
}

// Paints one frame; `legCount` legs are in flight (for whoever watches: tests, benchmarks).
export function paintTelegrams(dots: readonly TelegramDot[], labels: readonly TelegramLabel[], legCount: number, opacities: readonly number[]): void {
  if (dots.length === 0 && labels.length === 0) {
    if (canvas && !blank) wipe(canvas);
    if (canvas) canvas.dataset.legs = String(legCount);
    return;
  }
  const target = placedCanvas();
  target.hidden = false;
  blank = false;
  target.dataset.legs = String(legCount);
  const context = context2d(target);
  if (!context || !covered) return;
  const look = looks ?? readLooks();
  const { density, left, top } = covered;
  context.setTransform(1, 0, 0, 1, 0, 0);
  context.clearRect(0, 0, target.width, target.height);
  context.setTransform(density, 0, 0, density, -left * density, -top * density);
  // The dots, one fill per place in the trail and colour, the trail's tail first.
  for (let rank = opacities.length - 1; rank >= 0; --rank) {
    for (const status of [false, true]) {
      context.beginPath();
      let any = false;
      for (const dot of dots) {
        if (dot.rank !== rank || dot.status !== status) continue;
        context.moveTo(dot.x + dot.radius, dot.y);
        context.arc(dot.x, dot.y, dot.radius, 0, 2 * Math.PI);
        any = true;
      }
      if (!any) continue;
      context.globalAlpha = opacities[rank]!;
      context.fillStyle = status ? look.statusDot : look.dot;
      context.fill();
    }
  }
  context.globalAlpha = 1;
  context.textBaseline = "middle";
  for (const label of labels) {
    const style = label.status ? look.statusLabel : look.label;
    context.fillStyle = style.background;
    context.beginPath();
    context.roundRect(label.x, label.y, label.width, style.height, style.radius);
    context.fill();
    context.font = style.font;
    context.fillStyle = style.colour;
    context.fillText(label.text, label.x + style.paddingLeft, label.y + style.height / 2);
  }
}

// Everything in flight is gone at once (a new board or project).
export function clearTelegrams(): void {
  paintTelegrams([], [], 0, []);
}
