// A new device record with the fields every type carries; placement on the board (position,
// id, selection) is decided by the caller.
import type { Device } from "../model/device.ts";
import { isMainsType } from "./catalogue.ts";
import { syncObjects } from "./objects.ts";
import { defaults } from "./registry.ts";

export const BLIND_STOPPED = "ŻALUZJA ZATRZYMANA";

export function newDeviceRecord(type: string, id: string, name: string, x: number, y: number): Device {
  const device: Device = {
    id,
    type,
    name,
    ia: "",
    x,
    y,
    program: false,
    params: defaults(type),
    objects: [],
    level: 0,
    position: 50,
    slatAngle: 0,
    // The 230 V equipment shows no blind caption of its own.
    moving: isMainsType(type) ? "" : BLIND_STOPPED,
    panelData: {},
  };
  syncObjects(device);
  return device;
}

// The name of a new device: the base name, with " n" when it is the n-th of its type (n ≥ 2),
// n counted from the devices present now. Deleted devices free their number, so two devices
// may end up with the same name.
export function ordinalName(devices: readonly Pick<Device, "type">[], type: string, baseName: string): string {
  const n = 1 + devices.filter((d) => d.type === type).length;
  return n >= 2 ? `${baseName} ${n}` : baseName;
}
