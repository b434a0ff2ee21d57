import assert from "node:assert/strict";
import { test } from "node:test";

import { POWER_HOOKS } from "../devices/type_lookups.ts";
import { motionFromCaption } from "./blind_motors.ts";
import type { Device } from "./device.ts";
import { createInstallation, type Installation } from "./installation.ts";
import { devicePowered, portSupplied } from "./supply.ts";

function board(devices: Array<Partial<Device> & { id: string; type: string }>, cables: Array<[string, string]>): Installation {
  const installation = createInstallation();
  installation.devices = devices.map((d) => ({ name: d.id, ia: "", x: 0, y: 0, program: false, params: {}, objects: [], ...d }));
  installation.powerCables = cables.map(([a, b], i) => {
    const [deviceA, portA] = a.split(".") as [string, string];
    const [deviceB, portB] = b.split(".") as [string, string];
    return { id: `pc${i + 1}`, a: { deviceId: deviceA, port: portA }, b: { deviceId: deviceB, port: portB }, points: [], cableType: "3x1.5-LNPE", cores: "L,N,PE" };
  });
  return installation;
}

const fed = (installation: Installation, id: string) =>
  devicePowered(installation, installation.devices.find((d) => d.id === id)!, POWER_HOOKS);

test("mains flows through a closed breaker and stops at an open one", () => {
  const closed = board(
    [{ id: "db", type: "distributionBoard" }, { id: "q1", type: "mcb", params: { closed: true } }, { id: "ps", type: "power" }],
    [["db.MAIN", "q1.IN"], ["q1.OUT", "ps.IN"]],
  );
  assert.equal(fed(closed, "ps"), true);
  assert.equal(fed(closed, "q1"), true);
  closed.devices[1]!.params.closed = false;
  assert.equal(fed(closed, "ps"), false);
  assert.equal(fed(closed, "db"), true);
});

test("a relay output feeds its lamp only while on and fed", () => {
  const installation = board(
    [{ id: "db", type: "distributionBoard" }, { id: "r", type: "relay1", output: false }, { id: "l", type: "lamp230" }],
    [["db.MAIN", "r.IN"], ["r.OUT", "l.IN"]],
  );
  assert.equal(fed(installation, "r"), true);
  assert.equal(fed(installation, "l"), false);
  installation.devices[1]!.output = true;
  assert.equal(fed(installation, "l"), true);
  installation.powerCables.shift();
  assert.equal(fed(installation, "l"), false, "an unfed relay switches nothing");
});

test("terminal blocks, 4-channel outputs and dimmer levels", () => {
  const installation = board(
    [
      { id: "db", type: "distributionBoard" },
      { id: "blk", type: "distributionBlock" },
      { id: "r4", type: "relay4", outputs: [false, true, false, false] },
      { id: "l1", type: "lamp230" },
      { id: "l2", type: "lamp230" },
      { id: "dim", type: "dimmer", level: 0.2 },
      { id: "l3", type: "lamp230" },
    ],
    [["db.MAIN", "blk.IN"], ["blk.OUT1", "r4.IN"], ["r4.OUT1", "l1.IN"], ["r4.OUT2", "l2.IN"], ["blk.OUT2", "dim.IN"], ["dim.OUT", "l3.IN"]],
  );
  assert.deepEqual(["l1", "l2", "l3"].map((id) => fed(installation, id)), [false, true, false]);
  installation.devices[5]!.level = 0.3;
  assert.equal(fed(installation, "l3"), true);
});

test("a loop of cables without a source ends and supplies nothing", () => {
  const installation = board(
    [{ id: "a", type: "distributionBlock" }, { id: "b", type: "distributionBlock" }],
    [["a.OUT1", "b.IN"], ["b.OUT1", "a.IN"]],
  );
  assert.equal(portSupplied(installation, { deviceId: "a", port: "IN" }, POWER_HOOKS), false);
  assert.equal(portSupplied(installation, { deviceId: "b", port: "IN" }, POWER_HOOKS), false);
});

test("a blind output feeds its motor while the blind moves, whatever its caption says", () => {
  const installation = board(
    [
      { id: "db", type: "distributionBoard" },
      { id: "bl", type: "blind", moving: "ŻALUZJA ZATRZYMANA", motion: "down" },
      { id: "m", type: "blindMotor230" },
    ],
    [["db.MAIN", "bl.IN"], ["bl.OUT", "m.IN"]],
  );
  assert.equal(fed(installation, "m"), true);
  installation.devices[1]!.motion = "stopped";
  installation.devices[1]!.moving = "RUCH W DÓŁ";
  assert.equal(fed(installation, "m"), false);
  delete installation.devices[1]!.motion;
  assert.equal(fed(installation, "m"), false, "a blind without a motion stands still");
});

test("the motion an older project's caption stands for", () => {
  const cases: Array<[unknown, string]> = [
    ["RUCH W GÓRĘ", "up"],
    ["RUCH W DÓŁ", "down"],
    ["LAMELKI — OTWIERANIE", "other"],
    ["POWRÓT PO ALARMIE", "other"],
    ["ŻALUZJA ZATRZYMANA", "stopped"],
    ["Roleta stop", "stopped"],
    ["", "stopped"],
    [undefined, "stopped"],
  ];
  for (const [caption, motion] of cases) assert.equal(motionFromCaption(caption), motion, String(caption));
});
