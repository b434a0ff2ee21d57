// Small installations for topology tests, written compactly:
//   bus("pw:power b:switch1@1.1.10 c:coupler@1.1.0", ["pw-b", "b-c.P"], { c: { filterModePtoS: "all" } })
// Devices are id:type[@address]; a wire is a-b, a coupler end written with its side (c.P, c.S)
// or bare for a wire without a recorded side.
import type { Device, Params } from "../../page/model/device.ts";
import { createInstallation, wireKey, type Installation } from "../../page/model/installation.ts";

export function bus(devices: string, wires: readonly string[] = [], params: Record<string, Params> = {}): Installation {
  const installation = createInstallation();
  installation.devices = devices
    .trim()
    .split(/\s+/)
    .map((token): Device => {
      const [id, rest] = token.split(":") as [string, string];
      const [type, ia = ""] = rest.split("@") as [string, string?];
      return { id, type, name: id, ia, x: 0, y: 0, program: false, params: { ...params[id] }, objects: [] };
    });
  for (const wire of wires) {
    const [endA, endB] = wire.split("-") as [string, string];
    const [a, sideA = null] = endA.split(".") as [string, string?];
    const [b, sideB = null] = endB.split(".") as [string, string?];
    installation.connections.push([a, b]);
    if (sideA || sideB) installation.couplerPorts[wireKey(a, b)] = { [a]: sideA, [b]: sideB };
  }
  return installation;
}

export function device(installation: Installation, id: string): Device {
  const found = installation.devices.find((d) => d.id === id);
  if (!found) throw new Error(`no device ${id}`);
  return found;
}
