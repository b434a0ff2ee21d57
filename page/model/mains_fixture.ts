// Small installations for the 230 V tests: devices by id and type, cables written as
// "device.PORT" pairs.
import type { Device } from "./device.ts";
import { createInstallation, type Installation } from "./installation.ts";

export type DeviceSpec = Partial<Device> & { id: string; type: string };

export function mainsInstallation(devices: DeviceSpec[], cables: Array<[string, string]> = []): Installation {
  const installation = createInstallation();
  installation.devices = devices.map((d) => ({ name: d.id, ia: "", x: 0, y: 0, program: false, params: {}, objects: [], ...d }));
  installation.powerCables = cables.map(([a, b], i) => {
    const [deviceA, portA] = a.split(".") as [string, string];
    const [deviceB, portB] = b.split(".") as [string, string];
    return {
      id: `pc${i + 1}`,
      a: { deviceId: deviceA, port: portA },
      b: { deviceId: deviceB, port: portB },
      points: [],
      cableType: "3x1.5-LNPE",
      cores: "L,N,PE",
    };
  });
  installation.cableCounter = cables.length;
  return installation;
}

export function device(installation: Installation, id: string): Device {
  const found = installation.devices.find((d) => d.id === id);
  if (!found) throw new Error(`no device ${id}`);
  return found;
}
