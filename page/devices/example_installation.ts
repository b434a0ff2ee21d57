// The example installation of "Wczytaj przykład": a KNX power supply and an IP interface, a
// push-button switching a dimmer on 1/0/1, and the 230 V side that feeds them — a distribution
// board whose breakers QF1 and QF2 feed the dimmer (and through it a lamp) and the supply.
// Built here once, for the board and for the tests that start from it.
import { layoutAllMounted, mountDevice } from "../model/din_rails.ts";
import type { Device } from "../model/device.ts";
import type { Installation } from "../model/installation.ts";
import type { BoardSize } from "../model/placement.ts";
import { placeDevice } from "./device_record.ts";

export interface ExampleDevices {
  board: Device;
  qf1: Device;
  qf2: Device;
  power: Device;
  ip: Device;
  dimmer: Device;
  button: Device;
  lamp: Device;
}

export interface ExampleOptions {
  board: BoardSize;
  // Names of 230 V equipment in the interface language.
  translate: (text: string) => string;
  // Each device as it is placed (the board raises it to the top of the stack).
  placed?: (device: Device) => void;
}

// The example is laid out for a board of at least this size; a narrow window would otherwise
// push its devices on top of each other (the board grows to hold them anyway).
export const EXAMPLE_ROOM: BoardSize = { width: 1100, height: 700 };

// Fills an empty installation with the example; the group address list becomes the example's.
export function buildExampleInstallation(installation: Installation, options: ExampleOptions): ExampleDevices {
  installation.groups = [{ ga: "1/0/1", name: "Światło sufitowe", dpt: "1.001" }];
  const room = {
    width: Math.max(options.board.width, EXAMPLE_ROOM.width),
    height: Math.max(options.board.height, EXAMPLE_ROOM.height),
  };
  const place = (type: string, x: number, y: number) => {
    const result = placeDevice(installation, type, { board: room, x, y, translate: options.translate });
    if ("refusal" in result) throw new Error(result.refusal);
    options.placed?.(result.device);
    return result.device;
  };
  const board = place("distributionBoard", 30, 30);
  const qf1 = place("mcb", 120, 180);
  const qf2 = place("mcb", 170, 180);
  const power = place("power", 240, 180);
  const ip = place("ipInterface", 360, 180);
  const dimmer = place("dimmer", 610, 110);
  const button = place("switch1", 820, 100);
  const lamp = place("lamp230", 790, 410);
  // The breakers and the supply clip onto the upper rail, the IP interface onto the lower one.
  mountDevice(qf1, board, 0, 1);
  mountDevice(qf2, board, 0, 3);
  mountDevice(power, board, 0, 5);
  mountDevice(ip, board, 1, 2);
  layoutAllMounted(installation);

  ip.ia = "1.1.250";
  button.ia = "1.1.10";
  dimmer.ia = "1.1.20";
  button.objects.find((o) => o.key === "command")?.gas.push("1/0/1");
  dimmer.objects.find((o) => o.key === "switch")?.gas.push("1/0/1");
  installation.connections.push([power.id, ip.id], [power.id, button.id], [button.id, dimmer.id]);
  const cable = (a: Device, portA: string, b: Device, portB: string, points: Array<[number, number]> = []) => {
    installation.cableCounter += 1;
    installation.powerCables.push({
      id: `pc${installation.cableCounter}`,
      a: { deviceId: a.id, port: portA },
      b: { deviceId: b.id, port: portB },
      points: points.map(([x, y]) => ({ x, y })),
      cableType: "3x1.5-LNPE",
      cores: "L,N,PE",
    });
  };
  cable(board, "MAIN", qf1, "IN");
  cable(qf1, "OUT", dimmer, "IN", [[555, 340], [690, 340]]);
  cable(dimmer, "OUT", lamp, "IN", [[700, 310], [700, 455]]);
  cable(board, "MAIN", qf2, "IN");
  cable(qf2, "OUT", power, "IN");
  return { board, qf1, qf2, power, ip, dimmer, button, lamp };
}
