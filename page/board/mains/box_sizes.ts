// Drawn widths of the 230 V boxes and of apparatus on the rails. The catalogue width places a
// new device; the drawn width is what the box occupies on the board.
import type { Device } from "../../model/device.ts";
import { isDinMountable, isMounted, mountedSize } from "../../model/din_rails.ts";
import type { Installation } from "../../model/installation.ts";
import { typeInfo } from "../../model/catalogue.ts";

export function isMountedApparatus(device: Device): boolean {
  return isMounted(device) && isDinMountable(device.type);
}

export function drawnWidth(installation: Installation, device: Device): number {
  if (isMountedApparatus(device)) return mountedSize(installation, device).width;
  const info = typeInfo(device.type);
  return info.drawnWidth ?? info.width;
}

const fmt = (n: number) => Number(n.toFixed(2));

// Width and height of a mounted module as a style fragment.
export function moduleStyle(installation: Installation, device: Device): string {
  const { width, height } = mountedSize(installation, device);
  return `width:${fmt(width)}px;height:${fmt(height)}px`;
}
