// The board's extent and its scaling into the viewport. The board grows with its content and
// never shrinks below the viewport.
import type { BoardSize } from "../model/placement.ts";
import type { Device } from "../model/device.ts";
import { typeInfo } from "../model/catalogue.ts";
import { boxElement, knownBoxSize } from "./box_geometry.ts";
import { installation, view } from "./context.ts";
import { deviceScale } from "./device_box.ts";
import { byId } from "./dom.ts";
import { backgroundSize } from "../model/floor_plans.ts";
import { fitZoom } from "./view_geometry.ts";

// The viewport's size and scroll position, kept from its own events: reading them from the
// element would lay the page out in the middle of a render.
const viewportNow = { width: 0, height: 0, left: 0, top: 0 };
let watching = false;

export function viewportMetrics(): Readonly<typeof viewportNow> {
  if (!watching) {
    watching = true;
    const viewport = byId("boardViewport");
    const measure = () => {
      viewportNow.width = viewport.clientWidth;
      viewportNow.height = viewport.clientHeight;
    };
    const scrolled = () => {
      viewportNow.left = viewport.scrollLeft;
      viewportNow.top = viewport.scrollTop;
    };
    measure();
    scrolled();
    // A viewport that changed its size (window, header, monitor) is filled again at once.
    new ResizeObserver(() => {
      const before = `${viewportNow.width}x${viewportNow.height}`;
      measure();
      if (`${viewportNow.width}x${viewportNow.height}` !== before) resizeBoard();
    }).observe(viewport);
    viewport.addEventListener("scroll", scrolled, { passive: true });
  }
  return viewportNow;
}

// The unscaled extent that holds every box, route point and cable point.
export function boardExtent(): BoardSize {
  const metrics = viewportMetrics();
  const background = backgroundSize(installation.background);
  let width = Math.max(metrics.width || 900, background.width);
  let height = Math.max(metrics.height || 580, background.height);
  const wireSpace = 9 * installation.connections.length;
  for (const device of installation.devices) {
    const box = boxElement(device.id);
    // A box not laid out yet counts with its catalogue width; its measured size follows
    // before the frame is painted (see onBoxesResized).
    const size = box ? knownBoxSize(box) : null;
    const boxWidth = size?.width || typeInfo(device.type).width;
    const boxHeight = size?.height || 300;
    const scale = deviceScale(device);
    width = Math.max(width, device.x + boxWidth * scale + 40);
    height = Math.max(height, device.y + boxHeight * scale + 80 + wireSpace);
  }
  for (const points of Object.values(installation.busRoutes)) {
    for (const point of points) {
      width = Math.max(width, point.x + 40);
      height = Math.max(height, point.y + 40);
    }
  }
  for (const cable of installation.powerCables) {
    for (const point of cable.points) {
      width = Math.max(width, point.x + 60);
      height = Math.max(height, point.y + 60);
    }
  }
  return { width, height };
}

export function resizeBoard(): void {
  applyExtent(boardExtent());
}

// A carried box stays inside the board: reaching past the board's edge it would widen the
// scrolled area through its compositor transform, which sends the whole board through
// painting again on every pointer move. The board grows ahead of it instead, by a quarter of
// the viewport at a time (one layout now and then); the release fits the board again. A board
// fitted into the viewport keeps its scale until the release.
export function keepRoomFor(device: Device, box: HTMLElement): void {
  if (view.fit) return;
  const size = knownBoxSize(box);
  if (!size) return;
  const scale = deviceScale(device);
  const right = device.x + size.width * scale + 40;
  const bottom = device.y + size.height * scale + 80 + 9 * installation.connections.length;
  if (right <= view.extent.width && bottom <= view.extent.height) return;
  const metrics = viewportMetrics();
  const zoom = Math.max(0.05, view.zoom);
  const roomX = right > view.extent.width ? metrics.width / zoom / 4 : 0;
  const roomY = bottom > view.extent.height ? metrics.height / zoom / 4 : 0;
  applyExtent({ width: Math.max(view.extent.width, right + roomX), height: Math.max(view.extent.height, bottom + roomY) });
}

function applyExtent(extent: BoardSize): void {
  const metrics = viewportMetrics();
  if (view.fit && metrics.width > 0 && metrics.height > 0) view.zoom = fitZoom(metrics, extent);
  const zoom = Math.max(0.05, view.zoom);
  view.zoom = zoom;
  extent.width = Math.max(extent.width, metrics.width / zoom);
  extent.height = Math.max(extent.height, metrics.height / zoom);
  view.extent = extent;
  // Unchanged sizes are not written again: the board keeps its layout.
  setStyle(byId("board"), {
    width: `${extent.width}px`,
    height: `${extent.height}px`,
    transform: zoom === 1 ? "" : `scale(${zoom})`,
  });
  setStyle(byId("boardSizer"), {
    width: `${Math.ceil(extent.width * zoom - 1e-7)}px`,
    height: `${Math.ceil(extent.height * zoom - 1e-7)}px`,
  });
  const readout = document.getElementById("zoomReadout");
  const percent = `${Math.round(zoom * 100)}%`;
  if (readout && readout.textContent !== percent) readout.textContent = percent;
}

function setStyle(element: HTMLElement, values: Record<"width" | "height", string> & { transform?: string }): void {
  for (const [name, value] of Object.entries(values) as Array<["width" | "height" | "transform", string]>) {
    if (element.style[name] !== value) element.style[name] = value;
  }
}

// Screen point → board units.
export function toBoard(clientX: number, clientY: number): { x: number; y: number } {
  const rect = byId("board").getBoundingClientRect();
  return { x: (clientX - rect.left) / view.zoom, y: (clientY - rect.top) / view.zoom };
}
