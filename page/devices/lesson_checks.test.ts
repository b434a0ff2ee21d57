import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { busLiveIds } from "../model/bus_live.ts";
import type { Device } from "../model/device.ts";
import { createInstallation, removeDevice, type Installation } from "../model/installation.ts";
import { evaluateCheck, type LessonCheck } from "../model/lesson.ts";
import { buildExampleInstallation, type ExampleDevices } from "./example_installation.ts";
import { copyInstallation, LESSON_LOOKUPS } from "./lesson_run_check.ts";

const OPTIONS = { board: { width: 1200, height: 800 }, translate: (t: string) => t };

function lighting(): { installation: Installation; d: ExampleDevices } {
  const installation = createInstallation();
  const d = buildExampleInstallation(installation, OPTIONS);
  return { installation, d };
}

const dropWire = (installation: Installation, a: Device, b: Device) => {
  installation.connections = installation.connections.filter(([x, y]) => !((x === a.id && y === b.id) || (x === b.id && y === a.id)));
};

type Case = [name: string, change: (i: Installation, d: ExampleDevices) => void, check: (d: ExampleDevices) => LessonCheck, done: boolean];
const none = () => {};

// The lighting example as it is, and with one thing broken or changed, against each kind of check.
const CASES: Case[] = [
  ["a dimmer exists", none, () => ({ kind: "deviceExists", type: "dimmer" }), true],
  ["two dimmers exist", none, () => ({ kind: "deviceExists", type: "dimmer", count: 2 }), false],
  ["a relay exists", none, () => ({ kind: "deviceExists", type: "relay1" }), false],

  ["the bus is wired", none, () => ({ kind: "busWired" }), true],
  ["the bus is wired, one wire missing", (i, d) => dropWire(i, d.button, d.dimmer), () => ({ kind: "busWired" }), false],
  ["the bus is wired, supply without 230 V", (_i, d) => void (d.qf2.params.closed = false), () => ({ kind: "busWired" }), false],
  ["the bus is wired, only a supply", (i, d) => { for (const x of [d.ip, d.button, d.dimmer]) removeDevice(i, x.id); }, () => ({ kind: "busWired" }), false],

  ["button on line 1.1", none, (d) => ({ kind: "address", device: { id: d.button.id }, line: "1.1" }), true],
  ["button on line 1.2", none, (d) => ({ kind: "address", device: { id: d.button.id }, line: "1.2" }), false],
  ["button is 1.1.10", none, (d) => ({ kind: "address", device: { id: d.button.id }, address: "1.1.10" }), true],
  ["button is 1.1.11", none, (d) => ({ kind: "address", device: { id: d.button.id }, address: "1.1.11" }), false],
  ["some dimmer on 1.1", none, () => ({ kind: "address", device: { type: "dimmer" }, line: "1.1" }), true],
  ["every device on 1.1", none, () => ({ kind: "address", line: "1.1" }), true],
  ["every device on 1.1, dimmer on 1.2", (_i, d) => void (d.dimmer.ia = "1.2.5"), () => ({ kind: "address", line: "1.1" }), false],
  ["every device on 1.1, dimmer without address", (_i, d) => void (d.dimmer.ia = ""), () => ({ kind: "address", line: "1.1" }), false],

  ["button command on 1/0/1", none, (d) => ({ kind: "groupAddress", device: { id: d.button.id }, object: "command", ga: "1/0/1" }), true],
  ["button command on 1/0/2", none, (d) => ({ kind: "groupAddress", device: { id: d.button.id }, object: "command", ga: "1/0/2" }), false],
  ["dimmer switch on any address", none, () => ({ kind: "groupAddress", device: { type: "dimmer" }, object: "switch" }), true],
  ["dimmer relative on any address", none, () => ({ kind: "groupAddress", device: { type: "dimmer" }, object: "relative" }), false],

  ["dimmer onLevel 100", none, (d) => ({ kind: "parameter", device: { id: d.dimmer.id }, param: "onLevel", value: 100 }), true],
  ["dimmer onLevel 50", none, (d) => ({ kind: "parameter", device: { id: d.dimmer.id }, param: "onLevel", value: 50 }), false],

  ["lamp fed from the dimmer", none, (d) => ({ kind: "mains", device: { id: d.lamp.id }, from: { id: d.dimmer.id } }), true],
  ["lamp fed from the dimmer, dimmer's breaker off", (_i, d) => void (d.qf1.params.closed = false), (d) => ({ kind: "mains", device: { id: d.lamp.id }, from: { type: "dimmer" } }), false],
  ["lamp fed from the IP interface", none, (d) => ({ kind: "mains", device: { id: d.lamp.id }, from: { id: d.ip.id } }), false],
  ["dimmer supplied", none, (d) => ({ kind: "mains", device: { id: d.dimmer.id } }), true],
  ["lamp supplied while the dimmer is off", none, (d) => ({ kind: "mains", device: { id: d.lamp.id } }), false],

  ["up lights the lamp", none, (d) => runCheck(d, "up", true), true],
  ["down darkens the lamp", none, (d) => runCheck(d, "down", false), true],
  ["down lights the lamp", none, (d) => runCheck(d, "down", true), false],
  ["up lights the lamp, button unlinked", (_i, d) => void (d.button.objects[0]!.gas = []), (d) => runCheck(d, "up", true), false],
  ["up lights the lamp, dimmer off the bus", (i, d) => dropWire(i, d.button, d.dimmer), (d) => runCheck(d, "up", true), false],
  ["up lights the lamp, lamp cabled to the board", (i, d) => {
    const cable = i.powerCables.find((c) => c.b.deviceId === d.lamp.id)!;
    cable.a = { deviceId: d.board.id, port: "MAIN" };
  }, (d) => runCheck(d, "up", true), false],

  ["all of two that hold", none, () => ({ kind: "allOf", checks: [{ kind: "busWired" }, { kind: "deviceExists", type: "lamp230" }] }), true],
  ["all of two, one fails", none, () => ({ kind: "allOf", checks: [{ kind: "busWired" }, { kind: "deviceExists", type: "fan230" }] }), false],
];

function runCheck(d: ExampleDevices, side: "up" | "down", lit: boolean): LessonCheck {
  return { kind: "run", button: { id: d.button.id }, side, lamp: { type: "lamp230" }, lit, withinMs: 2000 };
}

describe("every kind of check holds where it should and fails where it should", () => {
  for (const [name, change, check, done] of CASES) {
    test(`${name}: ${done ? "done" : "not done"}`, () => {
      const { installation, d } = lighting();
      change(installation, d);
      const result = evaluateCheck(installation, check(d), LESSON_LOOKUPS);
      assert.equal(result.done, done, JSON.stringify(result.detail));
      if (!done) assert.ok(result.detail && result.detail.text.length > 0, "a failed check says why");
    });
  }
});

test("the run check works on a copy: the learner's installation is exactly as before", () => {
  const { installation, d } = lighting();
  const before = JSON.parse(JSON.stringify(installation));
  const liveBefore = [...busLiveIds(installation, LESSON_LOOKUPS.power)];
  for (const side of ["up", "down"] as const) {
    assert.equal(evaluateCheck(installation, runCheck(d, side, side === "up"), LESSON_LOOKUPS).done, true);
  }
  assert.deepEqual(JSON.parse(JSON.stringify(installation)), before);
  assert.deepEqual([...busLiveIds(installation, LESSON_LOOKUPS.power)], liveBefore);
  assert.equal(d.dimmer.level ?? 0, 0, "the board's dimmer never switched");
});

test("a copy of the installation shares nothing with it", () => {
  const { installation, d } = lighting();
  const copy = copyInstallation(installation);
  copy.devices.find((x) => x.id === d.dimmer.id)!.params.onLevel = 5;
  copy.connections.pop();
  assert.equal(d.dimmer.params.onLevel, 100);
  assert.equal(installation.connections.length, 3);
});
