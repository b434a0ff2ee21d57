// The example installations of "Wczytaj przykład". The first, the board's default: a KNX power
// supply and an IP interface, a push-button switching a dimmer on 1/0/1, and the 230 V side
// that feeds them — a distribution board whose breakers QF1 and QF2 feed the dimmer (and
// through it a lamp) and the supply. The second shows shading and heating: a push-button
// driving a blind actuator and its 230 V motor, a weather station whose wind alarm protects
// the blind, and a room temperature sensor and controller heating through a radiator.
// Built here once, for the board and for the tests that start from them.
import { layoutAllMounted, mountDevice } from "../model/din_rails.ts";
import type { Device } from "../model/device.ts";
import type { Installation } from "../model/installation.ts";
import type { BoardSize } from "../model/placement.ts";
import { placeDevice } from "./device_record.ts";
import { syncObjects } from "./objects.ts";

export type ExampleId = "lighting" | "shading";

// The chooser's entries, in its order (Polish, translated when shown).
export const EXAMPLES: ReadonlyArray<{ id: ExampleId; title: string; subtitle: string }> = [
  { id: "lighting", title: "Oświetlenie", subtitle: "Przycisk, ściemniacz i lampa 230 V" },
  { id: "shading", title: "Zacienianie i ogrzewanie", subtitle: "Żaluzja z ochroną wiatrową, regulator i grzejnik" },
];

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

// Places devices of an example (or a test's installation) where given, inside the room.
export function placer(installation: Installation, options: ExampleOptions) {
  const room = {
    width: Math.max(options.board.width, EXAMPLE_ROOM.width),
    height: Math.max(options.board.height, EXAMPLE_ROOM.height),
  };
  return (type: string, x: number, y: number): Device => {
    const result = placeDevice(installation, type, { board: room, x, y, translate: options.translate });
    if ("refusal" in result) throw new Error(result.refusal);
    options.placed?.(result.device);
    return result.device;
  };
}

// Lays 230 V cables of the kind every example uses (3 × 1.5 mm², L, N, PE).
export function cabler(installation: Installation) {
  return (a: Device, portA: string, b: Device, portB: string, points: Array<[number, number]> = []): void => {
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
}

function link(device: Device, key: string, ga: string): void {
  const object = device.objects.find((o) => o.key === key);
  if (!object) throw new Error(`${device.type} has no object ${key}`);
  object.gas.push(ga);
}

// Fills an empty installation with the chosen example.
export function buildExample(id: ExampleId, installation: Installation, options: ExampleOptions): void {
  if (id === "shading") buildShadingExample(installation, options);
  else buildExampleInstallation(installation, options);
}

// Fills an empty installation with the first example; the group address list becomes the
// example's.
export function buildExampleInstallation(installation: Installation, options: ExampleOptions): ExampleDevices {
  installation.groups = [{ ga: "1/0/1", name: "Światło sufitowe", dpt: "1.001" }];
  const place = placer(installation, options);
  const board = place("distributionBoard", 30, 30);
  const qf1 = place("mcb", 120, 180);
  const qf2 = place("mcb", 170, 180);
  const power = place("power", 240, 180);
  const ip = place("ipInterface", 360, 180);
  const dimmer = place("dimmer", 610, 110);
  const button = place("switch1", 820, 100);
  // Right of the push-button and below its terminals, where no card covers it in any stage.
  const lamp = place("lamp230", 850, 580);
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
  const cable = cabler(installation);
  cable(board, "MAIN", qf1, "IN");
  cable(qf1, "OUT", dimmer, "IN", [[555, 340], [690, 340]]);
  cable(dimmer, "OUT", lamp, "IN");
  cable(board, "MAIN", qf2, "IN");
  cable(qf2, "OUT", power, "IN");
  return { board, qf1, qf2, power, ip, dimmer, button, lamp };
}

// The second example: shading with wind protection, and heating.
export function buildShadingExample(installation: Installation, options: ExampleOptions): void {
  installation.groups = [
    { ga: "2/0/1", name: "Żaluzja salon — góra / dół", dpt: "1.008" },
    { ga: "2/0/2", name: "Żaluzja salon — stop / lamelki", dpt: "1.007" },
    { ga: "2/0/3", name: "Alarm wiatrowy", dpt: "1.005" },
    { ga: "3/0/1", name: "Temperatura salon", dpt: "9.001" },
    { ga: "3/0/2", name: "Grzanie salon", dpt: "5.001" },
  ];
  const place = placer(installation, options);
  const board = place("distributionBoard", 30, 30);
  const qf1 = place("mcb", 120, 180);
  const qf2 = place("mcb", 170, 180);
  const qf3 = place("mcb", 220, 180);
  const power = place("power", 260, 180);
  const ip = place("ipInterface", 360, 180);
  // Three columns beside the board (push-button, blind actuator, its motor) and a row under
  // it (sensor, controller, weather station, radiator), spaced for the cards of the run stage.
  const button = place("switch1", 600, 30);
  const blind = place("blind", 830, 30);
  const motor = place("blindMotor230", 1060, 60);
  const temperature = place("temperature", 30, 560);
  const thermostat = place("thermostat", 250, 560);
  const weather = place("weather", 600, 560);
  const radiator = place("radiator", 850, 580);
  // Breakers for the supply, the blind and the radiator, then the supply, on the upper rail.
  mountDevice(qf1, board, 0, 1);
  mountDevice(qf2, board, 0, 3);
  mountDevice(qf3, board, 0, 5);
  mountDevice(power, board, 0, 7);
  mountDevice(ip, board, 1, 2);
  layoutAllMounted(installation);

  // A venetian blind with slats, protected against wind.
  blind.params.mode = "blind";
  blind.params.windProtection = true;
  syncObjects(blind);
  button.params.fn = "blind";
  syncObjects(button);

  ip.ia = "1.1.250";
  button.ia = "1.1.10";
  blind.ia = "1.1.20";
  weather.ia = "1.1.30";
  temperature.ia = "1.1.31";
  thermostat.ia = "1.1.40";
  radiator.ia = "1.1.41";
  link(button, "move", "2/0/1");
  link(blind, "move", "2/0/1");
  link(button, "step", "2/0/2");
  link(blind, "step", "2/0/2");
  link(weather, "windAlarm", "2/0/3");
  link(blind, "windAlarm", "2/0/3");
  link(temperature, "temperature", "3/0/1");
  link(thermostat, "temperature", "3/0/1");
  link(thermostat, "heating", "3/0/2");
  link(radiator, "level", "3/0/2");

  installation.connections.push(
    [power.id, ip.id],
    [power.id, button.id],
    [button.id, blind.id],
    [button.id, weather.id],
    [power.id, temperature.id],
    [temperature.id, thermostat.id],
    [thermostat.id, radiator.id],
  );
  const cable = cabler(installation);
  cable(board, "MAIN", qf1, "IN");
  cable(qf1, "OUT", power, "IN");
  cable(board, "MAIN", qf2, "IN");
  cable(qf2, "OUT", blind, "IN");
  cable(blind, "OUT", motor, "IN");
  cable(board, "MAIN", qf3, "IN");
  cable(qf3, "OUT", radiator, "IN");
}
