// The board's extent and its scaling into the viewport. The board grows with its content and
// never shrinks below the viewport.
import type { BoardSize } from "../model/placement.ts";
import { typeInfo } from "../model/catalogue.ts";
import { installation, view } from "./context.ts";
import { deviceScale } from "./device_box.ts";
import { byId } from "./dom.ts";

function backgroundSize(): BoardSize {
  const background = installation.background;
  if (background.kind === "image") return { width: background.width, height: background.height };
  return { width: 0, height: 0 };
}

// The unscaled extent that holds every box, route point and cable point.
export function boardExtent(): BoardSize {
  const viewport = byId("boardViewport");
  const background = backgroundSize();
  let width = Math.max(viewport.clientWidth || 900, background.width);
  let height = Math.max(viewport.clientHeight || 580, background.height);
  const boxes = new Map<string, HTMLElement>();
  for (const box of byId("deviceLayer").querySelectorAll<HTMLElement>(".device[data-device-id]")) {
    boxes.set(box.dataset.deviceId!, box);
  }
  const wireSpace = 9 * installation.connections.length;
  for (const device of installation.devices) {
    const box = boxes.get(device.id);
    const boxWidth = box?.offsetWidth || typeInfo(device.type).width;
    const boxHeight = box?.offsetHeight || 300;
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
  const viewport = byId("boardViewport");
  const extent = boardExtent();
  const zoom = Math.max(0.05, view.zoom);
  extent.width = Math.max(extent.width, viewport.clientWidth / zoom);
  extent.height = Math.max(extent.height, viewport.clientHeight / zoom);
  view.extent = extent;
  const board = byId("board");
  board.style.width = `${extent.width}px`;
  board.style.height = `${extent.height}px`;
  board.style.transform = zoom === 1 ? "" : `scale(${zoom})`;
  const sizer = byId("boardSizer");
  sizer.style.width = `${Math.ceil(extent.width * zoom - 1e-7)}px`;
  sizer.style.height = `${Math.ceil(extent.height * zoom - 1e-7)}px`;
}

// Screen point → board units.
export function toBoard(clientX: number, clientY: number): { x: number; y: number } {
  const rect = byId("board").getBoundingClientRect();
  return { x: (clientX - rect.left) / view.zoom, y: (clientY - rect.top) / view.zoom };
}
