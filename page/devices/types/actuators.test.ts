import assert from "node:assert/strict";
import { describe, test } from "node:test";
import type { Device, Params } from "../../model/device.ts";
import { newDeviceRecord } from "../device_record.ts";
import { setParam } from "../params.ts";
import { behaviourOf } from "../registry.ts";
import type { TelegramMeta } from "../sim.ts";
import { dimmer as dimmerBehaviour, relay1, relay4 } from "./actuators.ts";
import { busHarness } from "./bus_harness.ts";
import { rampDirection } from "./dimmer_ramp.ts";

const META: TelegramMeta = { ga: "1/0/1", source: "1.1.10", label: "" };

type Row = [key: string, name: string, dpt: string, direction: "send" | "receive"];

function deviceWith(type: string, params: Params): Device {
  const device = newDeviceRecord(type, "d1", type, 0, 0);
  Object.assign(device.params, params);
  return device;
}

const rows = (device: Device): Row[] =>
  behaviourOf(device.type).objectDefs(device).map((d) => [d.key, d.name, d.dpt, d.direction]);

const SWITCHING: Row = ["command", "Załącz / wyłącz", "1.001", "receive"];

test("relay1 objects", () => {
  assert.deepEqual(rows(deviceWith("relay1", {})), [SWITCHING]);
  assert.deepEqual(rows(deviceWith("relay1", { status: true })), [SWITCHING, ["status", "Status wyjścia", "1.001", "send"]]);
});

test("relay4 has one switching object per channel", () => {
  assert.deepEqual(rows(deviceWith("relay4", {})), [
    ["ch1", "Kanał 1 — załącz / wyłącz", "1.001", "receive"],
    ["ch2", "Kanał 2 — załącz / wyłącz", "1.001", "receive"],
    ["ch3", "Kanał 3 — załącz / wyłącz", "1.001", "receive"],
    ["ch4", "Kanał 4 — załącz / wyłącz", "1.001", "receive"],
  ]);
});

test("dimmer objects with each status object on its own", () => {
  const base: Row[] = [
    ["switch", "Załącz / wyłącz", "1.001", "receive"],
    ["relative", "Ściemnianie względne", "3.007", "receive"],
    ["absolute", "Wartość jasności", "5.001", "receive"],
  ];
  const statusSwitch: Row = ["statusSwitch", "Status załączenia", "1.001", "send"];
  const statusLevel: Row = ["statusLevel", "Status jasności", "5.001", "send"];
  const cases: [Params, Row[]][] = [
    [{}, base],
    [{ statusSwitch: true }, [...base, statusSwitch]],
    [{ status: true }, [...base, statusLevel]],
    [{ statusSwitch: true, status: true }, [...base, statusSwitch, statusLevel]],
  ];
  for (const [params, expected] of cases) assert.deepEqual(rows(deviceWith("dimmer", params)), expected, JSON.stringify(params));
});

test("relay start-up state switches the contact at once", () => {
  const device = deviceWith("relay1", {});
  assert.deepEqual(setParam(device, "initial", "1"), { changed: true, toast: "Parametr zapisany" });
  assert.equal(device.params.initial, 1);
  assert.equal(device.output, true);
  setParam(device, "initial", "0");
  assert.equal(device.params.initial, 0);
  assert.equal(device.output, false);
});

test("relay start-up state outside off/on is limited; a non-number leaves the contact alone", () => {
  const device = deviceWith("relay1", {});
  setParam(device, "initial", "7");
  assert.equal(device.params.initial, 1);
  device.output = false;
  assert.equal(setParam(device, "initial", "on").changed, false);
  assert.equal(device.params.initial, 1);
  assert.equal(device.output, false);
});

test("relay characteristic is inverted only for the text true", () => {
  const device = deviceWith("relay1", {});
  setParam(device, "inverted", "true");
  assert.equal(device.params.inverted, true);
  setParam(device, "inverted", "false");
  assert.equal(device.params.inverted, false);
  setParam(device, "inverted", "TRUE");
  assert.equal(device.params.inverted, false);
});

test("dimmer limits are stored as numbers, as entered", () => {
  const device = deviceWith("dimmer", {});
  setParam(device, "min", "5");
  setParam(device, "max", "150");
  setParam(device, "onLevel", "60.5");
  assert.deepEqual([device.params.min, device.params.max, device.params.onLevel], [5, 150, 60.5]);
  assert.deepEqual(setParam(device, "max", "full"), { changed: false, toast: "Wpisz poprawną wartość" });
  assert.equal(device.params.max, 150);
});

// --- While the installation runs ---

describe("relay1 on the bus", () => {
  test("the contact follows the command, inverted on request; the status reports the contact", () => {
    const cases: Array<[inverted: boolean, value: number, output: boolean, status: number]> = [
      [false, 1, true, 1],
      [false, 0, false, 0],
      [true, 1, false, 0],
      [true, 0, true, 1],
    ];
    for (const [inverted, value, output, status] of cases) {
      const h = busHarness();
      const sender = h.add("switch1", "1.1.10");
      h.link(sender, "command", "1/0/1");
      const relay = h.add("relay1", "1.1.20", { inverted, status: true });
      h.link(relay, "command", "1/0/1");
      h.link(relay, "status", "1/0/10");
      relay.output = !output;
      h.engine.transmit(sender, h.object(sender, "command"), value);
      h.advance(300);
      assert.equal(relay.output, output, `inverted ${inverted}, value ${value}`);
      h.advance(400);
      const feedback = h.flights.find((f) => f.isStatus);
      assert.deepEqual([feedback?.sender, feedback?.ga, feedback?.label], [relay.id, "1/0/10", String(status)]);
      assert.equal(behaviourOf("relay1").readValue!(relay, h.object(relay, "command")), status);
    }
  });

  test("without its 230 V the relay only keeps the value", () => {
    const h = busHarness();
    const relay = h.add("relay1", "1.1.20");
    h.unpowered.add(relay.id);
    const command = h.object(relay, "command");
    command.state = 1;
    relay1.applyTelegram!(relay, command, 1, META, h.sim);
    assert.equal(relay.output, undefined);
  });

  test("mains loss switches off; the return follows the power-restore setting", () => {
    const cases: Array<[restore: string, before: boolean, after: boolean]> = [
      ["previous", true, true],
      ["previous", false, false],
      ["off", true, false],
      ["on", false, true],
      ["nonsense", true, true],
    ];
    for (const [powerRestore, before, after] of cases) {
      const h = busHarness();
      const relay = h.add("relay1", "1.1.20", { powerRestore });
      relay.output = before;
      relay1.mainsChanged!(relay, false, h.sim);
      assert.equal(relay.output, false);
      relay1.mainsChanged!(relay, true, h.sim);
      assert.equal(relay.output, after, `${powerRestore}, before ${before}`);
    }
    const h = busHarness();
    const fresh = h.add("relay1", "1.1.21");
    relay1.mainsChanged!(fresh, true, h.sim);
    assert.equal(fresh.output, false, "nothing remembered reads as off");
  });
});

describe("relay4 on the bus", () => {
  test("each channel object switches its own output", () => {
    const h = busHarness();
    const relay = h.add("relay4", "1.1.20");
    relay.outputs = [true, "yes", 1];
    const ch3 = h.object(relay, "ch3");
    relay4.applyTelegram!(relay, ch3, 1, META, h.sim);
    assert.deepEqual(relay.outputs, [true, false, true, false], "always four booleans");
    relay4.applyTelegram!(relay, h.object(relay, "ch1"), 0, META, h.sim);
    assert.deepEqual(relay.outputs, [false, false, true, false]);
    h.unpowered.add(relay.id);
    relay4.applyTelegram!(relay, h.object(relay, "ch2"), 1, META, h.sim);
    assert.deepEqual(relay.outputs, [false, false, true, false], "no 230 V, no switching");
  });

  test("channel 3 on, mains removed and returned", () => {
    const cases: Array<[restore: string, after: boolean[]]> = [
      ["previous", [false, false, true, false]],
      ["off", [false, false, false, false]],
      ["on", [true, true, true, true]],
    ];
    for (const [powerRestore, after] of cases) {
      const h = busHarness();
      const relay = h.add("relay4", "1.1.20", { powerRestore });
      relay4.applyTelegram!(relay, h.object(relay, "ch3"), 1, META, h.sim);
      relay4.mainsChanged!(relay, false, h.sim);
      assert.deepEqual(relay.outputs, [false, false, false, false]);
      relay4.mainsChanged!(relay, true, h.sim);
      assert.deepEqual(relay.outputs, after, powerRestore);
    }
  });
});

describe("dimmer on the bus", () => {
  function dimmerSetup(params: Params = {}) {
    const h = busHarness();
    const dimmer = h.add("dimmer", "1.1.20", params);
    const receive = (key: string, value: number) => {
      const object = h.object(dimmer, key);
      object.state = value;
      dimmerBehaviour.applyTelegram!(dimmer, object, value, META, h.sim);
    };
    return { h, dimmer, receive };
  }

  test("relative brighten ramps 0 → 100 in 10 s, 1 % per 100 ms", () => {
    const { h, dimmer, receive } = dimmerSetup();
    receive("relative", 15);
    assert.equal(rampDirection(dimmer), 1);
    h.advance(5000);
    assert.equal(dimmer.level, 50);
    h.advance(4900);
    assert.equal(dimmer.level, 99);
    h.advance(100);
    assert.equal(dimmer.level, 100);
    assert.equal(rampDirection(dimmer), 0, "the ramp ends at the maximum");
  });

  test("relative dim from 100 stops at the minimum; break stops; a level at the target starts nothing", () => {
    const { h, dimmer, receive } = dimmerSetup();
    dimmer.level = 100;
    receive("relative", 1);
    h.advance(20_000);
    assert.equal(dimmer.level, 10);
    assert.equal(rampDirection(dimmer), 0);
    receive("relative", 7);
    assert.equal(rampDirection(dimmer), 0, "already at the minimum");

    receive("relative", 9);
    h.advance(1000);
    assert.equal(dimmer.level, 20);
    receive("relative", 0);
    h.advance(1000);
    assert.equal(dimmer.level, 20);
    receive("relative", 12);
    h.advance(300);
    receive("relative", 8);
    assert.equal(rampDirection(dimmer), 0, "step code 0 is a break in either direction");
    assert.equal(dimmer.level, 23);
  });

  test("ramps end at the limits as entered, held to 0–100 %", () => {
    const { h, dimmer, receive } = dimmerSetup({ min: 30, max: 150 });
    dimmer.level = 95;
    receive("relative", 15);
    h.advance(2000);
    assert.equal(dimmer.level, 100);
    receive("relative", 1);
    h.advance(10_000);
    assert.equal(dimmer.level, 30);
  });

  test("absolute brightness is held to the dimming range; 0 % switches off", () => {
    const cases: Array<[raw: number, level: number, params?: Params]> = [
      [13, 10],
      [128, 50],
      [255, 100],
      [0, 0],
      [255, 60, { max: 60 }],
    ];
    for (const [raw, level, params] of cases) {
      const { dimmer, receive } = dimmerSetup(params);
      dimmer.level = 70;
      receive("absolute", raw);
      assert.equal(dimmer.level, level, `raw ${raw}`);
    }
  });

  test("switching on sets the switch-on brightness, not held to min/max; off sets 0; both stop a ramp", () => {
    const { h, dimmer, receive } = dimmerSetup({ onLevel: 100, max: 60 });
    receive("switch", 1);
    assert.equal(dimmer.level, 100);
    receive("relative", 1);
    h.advance(200);
    receive("switch", 0);
    assert.equal(dimmer.level, 0);
    assert.equal(rampDirection(dimmer), 0);
    receive("relative", 15);
    h.advance(200);
    receive("absolute", 128);
    assert.equal(rampDirection(dimmer), 0);
    assert.equal(dimmer.level, 50);
  });

  test("status and read values: on/off for 1-bit objects, the level × 2.55 for the others", () => {
    const { dimmer } = dimmerSetup({ statusSwitch: true, status: true });
    const cases: Array<[level: number, statusSwitch: number, statusLevel: number]> = [
      [0, 0, 0],
      [40, 1, 102],
      [50, 1, 127], // 50 × 2.55 is just below 127.5
      [100, 1, 255],
    ];
    for (const [level, statusSwitch, statusLevel] of cases) {
      dimmer.level = level;
      const report = (key: string) => dimmerBehaviour.statusValue!(dimmer, dimmer.objects.find((o) => o.key === key)!);
      const read = (key: string) => dimmerBehaviour.readValue!(dimmer, dimmer.objects.find((o) => o.key === key)!);
      assert.deepEqual([report("statusSwitch"), report("statusLevel")], [statusSwitch, statusLevel], `level ${level}`);
      assert.deepEqual([read("switch"), read("absolute")], [statusSwitch, statusLevel]);
    }
  });

  test("status feedback after a telegram: the first addressed status object, not after a ramp's end", () => {
    const h = busHarness();
    const sender = h.add("switch1", "1.1.10");
    h.link(sender, "command", "1/0/1");
    const dimmer = h.add("dimmer", "1.1.20", { statusSwitch: true, status: true, onLevel: 40 });
    h.link(dimmer, "switch", "1/0/1");
    h.link(dimmer, "statusLevel", "1/0/12");
    h.engine.transmit(sender, h.object(sender, "command"), 1);
    h.advance(1000);
    const feedback = h.flights.filter((f) => f.isStatus);
    assert.deepEqual(feedback.map((f) => [f.ga, f.label]), [["1/0/12", "102"]]);
  });

  test("without 230 V only the value is kept", () => {
    const { h, dimmer, receive } = dimmerSetup();
    h.unpowered.add(dimmer.id);
    receive("switch", 1);
    receive("relative", 15);
    assert.equal(dimmer.level, 0);
    assert.equal(rampDirection(dimmer), 0);
    assert.equal(h.object(dimmer, "switch").state, 1);
  });

  test("a dimmer at 40 % that loses its mains goes dark, ramp stopped, and stays dark on return", () => {
    const { h, dimmer, receive } = dimmerSetup();
    dimmer.level = 40;
    receive("relative", 15);
    dimmerBehaviour.mainsChanged!(dimmer, false, h.sim);
    assert.equal(dimmer.level, 0);
    assert.equal(rampDirection(dimmer), 0);
    dimmerBehaviour.mainsChanged!(dimmer, true, h.sim);
    h.advance(1000);
    assert.equal(dimmer.level, 0);
  });

  test("a stopped or removed dimmer ramps no further", () => {
    const { h, dimmer, receive } = dimmerSetup();
    receive("relative", 15);
    h.advance(300);
    dimmerBehaviour.stop!(dimmer, h.sim);
    h.advance(1000);
    assert.equal(dimmer.level, 3);

    receive("relative", 15);
    h.installation.devices.splice(h.installation.devices.indexOf(dimmer), 1);
    h.advance(1000);
    assert.equal(dimmer.level, 3);
    assert.equal(rampDirection(dimmer), 0);
  });

  test("the board is redrawn where the output to the load switches, each step redraws the face", () => {
    const h = busHarness();
    const dimmer = h.add("dimmer", "1.1.20");
    const calls: string[] = [];
    const sim = { ...h.sim, render: () => calls.push("render"), refreshFace: () => calls.push("face") };
    dimmerBehaviour.applyTelegram!(dimmer, h.object(dimmer, "relative"), 9, META, sim);
    h.advance(300);
    assert.deepEqual(calls, ["face", "render", "face", "face", "face"]);
  });
});
