import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { motionOf } from "../../model/blind_motors.ts";
import type { Device, Params } from "../../model/device.ts";
import type { StageId } from "../../model/stages.ts";
import { newDeviceRecord } from "../device_record.ts";
import { setParam } from "../params.ts";
import { behaviourOf } from "../registry.ts";
import type { Sim, TelegramMeta } from "../sim.ts";
import { syncObjects } from "../objects.ts";
import { blind4Channels, blind4ChannelViews, blindView } from "./blinds.ts";
import { busHarness } from "./bus_harness.ts";
import { RockerPresses } from "./push_button_press.ts";

type Row = [key: string, name: string, dpt: string, direction: "send" | "receive"];

function deviceWith(type: string, params: Params): Device {
  const device = newDeviceRecord(type, "d1", type, 0, 0);
  Object.assign(device.params, params);
  return device;
}

const rows = (device: Device): Row[] =>
  behaviourOf(device.type).objectDefs(device).map((d) => [d.key, d.name, d.dpt, d.direction]);

const MOVE: Row = ["move", "Góra / dół", "1.008", "receive"];
const STATUS: Row = ["status", "Status pozycji", "5.001", "send"];
const WIND: Row = ["windAlarm", "Alarm wiatrowy", "1.005", "receive"];
const POSITION_SET: Row = ["positionSet", "Zadana pozycja osłony", "5.001", "receive"];
const ALL_OPTIONS = { status: true, statusSlats: true, windProtection: true, positionControl: true, slatControl: true };

test("blind objects: a roller shutter has no slat objects", () => {
  const rollerStep: Row = ["step", "Stop", "1.007", "receive"];
  assert.deepEqual(rows(deviceWith("blind", {})), [MOVE, rollerStep]);
  assert.deepEqual(rows(deviceWith("blind", { mode: "roller", ...ALL_OPTIONS })), [MOVE, rollerStep, STATUS, WIND, POSITION_SET]);
});

test("blind objects: a venetian blind with every option, in order", () => {
  assert.deepEqual(rows(deviceWith("blind", { mode: "blind", ...ALL_OPTIONS })), [
    MOVE,
    ["step", "Stop lub krok lamelek", "1.007", "receive"],
    STATUS,
    ["statusSlats", "Status otwarcia lamelek", "5.001", "send"],
    WIND,
    POSITION_SET,
    ["slatSet", "Zadane położenie lamelek", "5.001", "receive"],
  ]);
});

test("blind objects: each option adds only its own object", () => {
  const cases: [Params, string[]][] = [
    [{ mode: "blind", statusSlats: true }, ["move", "step", "statusSlats"]],
    [{ mode: "blind", slatControl: true }, ["move", "step", "slatSet"]],
    [{ windProtection: true }, ["move", "step", "windAlarm"]],
    [{ positionControl: true }, ["move", "step", "positionSet"]],
    [{ status: true }, ["move", "step", "status"]],
  ];
  for (const [params, keys] of cases) assert.deepEqual(rows(deviceWith("blind", params)).map(([k]) => k), keys, JSON.stringify(params));
});

test("blind4 objects per channel, wind alarm only where protection is on", () => {
  const channel = (i: number): Row[] => [
    [`move${i}`, `Kanał ${i} — góra / dół`, "1.008", "receive"],
    [`step${i}`, `Kanał ${i} — stop / lamelki`, "1.007", "receive"],
  ];
  assert.deepEqual(rows(deviceWith("blind4", {})), [...channel(1), ...channel(2), ...channel(3), ...channel(4)]);
  assert.deepEqual(rows(deviceWith("blind4", { windProtection2: true })), [
    ...channel(1),
    ...channel(2),
    ["windAlarm2", "Kanał 2 — alarm wiatrowy", "1.005", "receive"],
    ...channel(3),
    ...channel(4),
  ]);
});

test("wind monitoring time in whole seconds, 1–300", () => {
  const cases: [string, string, number][] = [
    ["blind", "500", 300], ["blind", "0", 1], ["blind", "2.4", 2], ["blind4", "7.6", 8], ["blind4", "-1", 1],
  ];
  for (const [type, entry, stored] of cases) {
    const device = deviceWith(type, {});
    const key = type === "blind" ? "windMonitorSeconds" : "windMonitorSeconds3";
    assert.equal(setParam(device, key, entry).changed, true);
    assert.equal(device.params[key], stored, `${type} ${entry}`);
  }
  const device = deviceWith("blind", {});
  assert.deepEqual(setParam(device, "windMonitorSeconds", "abc"), { changed: false, toast: "Wpisz poprawną wartość" });
  assert.equal(device.params.windMonitorSeconds, 5);
});

test("travel and slat times are numbers; blank means the default time", () => {
  const device = deviceWith("blind", {});
  setParam(device, "travel", "42");
  setParam(device, "slat", "0.5");
  assert.deepEqual([device.params.travel, device.params.slat], [42, 0.5]);
  setParam(device, "travel", "");
  assert.equal(device.params.travel, 0);
  assert.equal(setParam(device, "slat", "szybko").changed, false);
  assert.equal(device.params.slat, 0.5);
});

test("switching to roller mode drops the slat objects with their addresses", () => {
  const device = deviceWith("blind", {});
  setParam(device, "mode", "blind");
  setParam(device, "statusSlats", true);
  device.objects.find((o) => o.key === "statusSlats")!.gas = ["3/0/2"];
  device.objects.find((o) => o.key === "move")!.gas = ["3/0/1"];
  setParam(device, "mode", "roller");
  assert.deepEqual(device.objects.map((o) => [o.key, o.name, o.gas]), [
    ["move", "Góra / dół", ["3/0/1"]],
    ["step", "Stop", []],
  ]);
  setParam(device, "mode", "blind");
  assert.deepEqual(device.objects.find((o) => o.key === "statusSlats")!.gas, []);
});

// --- While the installation runs ---

const META: TelegramMeta = { ga: "2/0/1", source: "1.1.10", label: "" };
const STOPPED_CAPTION = "ŻALUZJA ZATRZYMANA";
const near = (actual: number | undefined, expected: number, what: string) =>
  assert.ok(actual !== undefined && Math.abs(actual - expected) < 1e-6, `${what}: ${actual} ≠ ${expected}`);

const isRunning = (stage: StageId) => stage === "run" || stage === "app";

// A running installation whose blinds get their 100 ms tick, in a stage the test chooses;
// `tickOutside` false ticks only in the running stages.
function running(options: { tickOutside?: boolean } = {}) {
  const h = busHarness();
  let stage: StageId = "run";
  let runPeriod = 0;
  const sim: Sim = { ...h.sim, step: () => stage, runPeriod: () => runPeriod };
  h.clock.setInterval(() => {
    if (options.tickOutside === false && !isRunning(stage)) return;
    for (const device of h.installation.devices) behaviourOf(device.type).tick?.(device, sim);
  }, 100);
  // A telegram as a push-button's preview hands it over: at once, the object keeping the value.
  const apply = (device: Device, key: string, value: number) => {
    const object = h.object(device, key);
    object.state = value;
    behaviourOf(device.type).applyTelegram!(device, object, value, META, sim);
  };
  const channel = (device: Device, n: number) => blind4Channels(device)[n - 1]!;
  return {
    h,
    sim,
    apply,
    channel,
    setStage: (next: StageId) => {
      if (isRunning(next) && !isRunning(stage)) runPeriod += 1;
      stage = next;
    },
    // Status telegrams of a device: [time, group address, label].
    reports: (device: Device) => h.flights.filter((f) => f.sender === device.id && f.isStatus).map((f) => [f.at, f.ga, f.label]),
  };
}

// The same with one device of the type on 1.1.20.
function runningWith(type: string, params: Params = {}, options: { tickOutside?: boolean } = {}) {
  const r = running(options);
  return { ...r, device: r.h.add(type, "1.1.20", params) };
}

const blindState = (device: Device) => [device.moving, motionOf(device)];

describe("blind travel", () => {
  test("the position follows the travel time in real time, 100 = fully up", () => {
    const cases: Array<[name: string, params: Params, from: number, value: number, afterMs: number, position: number, motion: string]> = [
      ["travel 20 s, down from 100 for 10 s", { travel: 20 }, 100, 1, 10_000, 50, "down"],
      ["travel 10 s, up from 50 for 5 s", { travel: 10 }, 50, 0, 5000, 100, "stopped"],
      ["no travel time reads 10 s", { travel: 0 }, 100, 1, 2500, 75, "down"],
      ["a travel time below 1 s reads 1 s", { travel: 0.2 }, 100, 1, 500, 50, "down"],
      ["reversed drive: 1 raises", { travel: 10, reverse: true }, 0, 1, 3000, 30, "up"],
      ["reversed drive: 0 lowers", { travel: 10, reverse: true }, 100, 0, 1000, 90, "down"],
    ];
    for (const [name, params, from, value, afterMs, position, motion] of cases) {
      const { h, apply } = running();
      const blind = h.add("blind", "1.1.20", params);
      blind.position = from;
      apply(blind, "move", value);
      h.advance(afterMs);
      near(blind.position, position, name);
      assert.equal(motionOf(blind), motion, name);
      assert.equal(behaviourOf("blind").outputOn!(blind, "OUT"), motion !== "stopped", `${name}: motor output`);
    }
  });

  test("a push-button drives the blind as it sends; the arriving telegram only keeps the value", () => {
    const { h } = running();
    const presses = new RockerPresses();
    const button = h.add("switch1", "1.1.10", { fn: "blind" });
    const blind = h.add("blind", "1.1.20", { mode: "blind" });
    for (const device of [button, blind]) {
      h.link(device, "move", "2/0/1");
      h.link(device, "step", "2/0/2");
    }
    blind.position = 100;
    presses.start(button, 0, "down", h.sim);
    h.advance(650);
    assert.equal(motionOf(blind), "down", "moving at the long press, before the telegram flew");
    presses.end(h.sim);
    h.advance(1000);
    // A short press stops it at once; were the flying step applied again, the slats would turn.
    presses.start(button, 0, "up", h.sim);
    presses.end(h.sim);
    assert.equal(motionOf(blind), "stopped");
    h.advance(1000);
    assert.deepEqual([blind.position, blind.slatAngle, motionOf(blind), h.object(blind, "step").state], [90, 0, "stopped", 0]);
  });

  test("captions and motion go together while travelling and at rest", () => {
    const { h, apply } = running();
    const blind = h.add("blind", "1.1.20");
    apply(blind, "move", 1);
    assert.deepEqual(blindState(blind), ["RUCH W DÓŁ", "down"]);
    apply(blind, "move", 0);
    assert.deepEqual(blindState(blind), ["RUCH W GÓRĘ", "up"]);
    h.advance(5000);
    assert.deepEqual(blindState(blind), [STOPPED_CAPTION, "stopped"]);
    assert.equal(blind.position, 100);
  });

  test("the position status goes out 180 ms after the travel ends, never after a telegram", () => {
    const { h, reports } = running();
    const sender = h.add("switch1", "1.1.10", { fn: "blind" });
    h.link(sender, "move", "2/0/1");
    const blind = h.add("blind", "1.1.20", { status: true });
    h.link(blind, "move", "2/0/1");
    h.link(blind, "status", "2/0/10");
    h.engine.transmit(sender, h.object(sender, "move"), 0);
    h.advance(300 + 5000 + 170);
    assert.deepEqual(reports(blind), [], "no status feedback after the telegram, none before 180 ms");
    h.advance(10);
    assert.deepEqual(reports(blind), [[5480, "2/0/10", "100%"]]);
    assert.equal(h.object(blind, "status").state, 255);
  });

  test("a move towards the end where the blind stands only reports", () => {
    const { h, apply, reports } = running();
    const blind = h.add("blind", "1.1.20", { status: true });
    h.link(blind, "status", "2/0/10");
    blind.position = 0;
    apply(blind, "move", 1);
    assert.deepEqual(blindState(blind), [STOPPED_CAPTION, "stopped"]);
    h.advance(200);
    assert.deepEqual(reports(blind), [[180, "2/0/10", "0%"]]);
  });

  test("a step during travel stops and reports; the next step turns the slats of a venetian blind only", () => {
    const cases: Array<[mode: string, closureAfterSecondStep: number]> = [
      ["blind", 20],
      ["roller", 0],
    ];
    for (const [mode, closure] of cases) {
      const { h, apply, reports } = running();
      const blind = h.add("blind", "1.1.20", { mode, status: true });
      h.link(blind, "status", "2/0/10");
      blind.position = 100;
      apply(blind, "move", 1);
      h.advance(2550);
      apply(blind, "step", 1);
      assert.deepEqual(blindState(blind), [STOPPED_CAPTION, "stopped"], mode);
      near(blind.position, 74.5, `${mode}: stops where it is`);
      h.advance(4000);
      near(blind.position, 74.5, `${mode}: and stays`);
      assert.deepEqual(reports(blind), [[2730, "2/0/10", "75%"]], mode);
      apply(blind, "step", 1);
      h.advance(600);
      near(blind.slatAngle, closure, mode);
      near(blind.position, 74.5, `${mode}: a step at rest never travels`);
    }
  });

  test("a venetian blind steps its slats by the set count, eased over the step time", () => {
    // slatSteps, slat time, closure before, step value, reverse, closure after, turn in ms
    const cases: Array<[number, number, number, number, boolean, number, number]> = [
      [5, 2, 0, 1, false, 20, 520], // 2 s / 5 = 400 ms, raised to the shortest turn
      [2, 2, 0, 1, false, 50, 1000],
      [4, 5, 0, 1, false, 25, 1150], // 1250 ms, cut to the longest turn
      [5, 2, 40, 0, false, 20, 520], // 0 opens
      [5, 2, 0, 0, true, 20, 520], // reversed: 0 closes
      [0, 2, 0, 1, false, 20, 520], // no count reads 5
      [1, 2, 0, 1, false, 50, 1000], // at least 2 steps
      [5, 2, 100, 1, false, 100, 520], // closed stays closed
    ];
    for (const [slatSteps, slat, before, value, reverse, after, turnMs] of cases) {
      const name = JSON.stringify({ slatSteps, slat, before, value, reverse });
      const { h, apply, reports } = running();
      const blind = h.add("blind", "1.1.20", { mode: "blind", slatSteps, slat, reverse, statusSlats: true });
      h.link(blind, "statusSlats", "2/0/11");
      blind.slatAngle = before;
      apply(blind, "step", value);
      const opening = after < before || (after === before && value === 0);
      assert.deepEqual(blindState(blind), [opening ? "LAMELKI — OTWIERANIE" : "LAMELKI — ZAMYKANIE", "other"], name);
      assert.equal(behaviourOf("blind").outputOn!(blind, "OUT"), true, `${name}: the motor turns the slats`);
      h.advance(turnMs / 2);
      near(blind.slatAngle, (before + after) / 2, `${name}: half way at half the time`);
      h.advance(turnMs / 2 - 10);
      assert.equal(motionOf(blind), "other", `${name}: still turning`);
      h.advance(10);
      near(blind.slatAngle, after, name);
      assert.deepEqual(blindState(blind), [STOPPED_CAPTION, "stopped"], name);
      h.advance(180);
      assert.deepEqual(reports(blind), [[turnMs + 180, "2/0/11", `${after}%`]], name);
      assert.equal(h.object(blind, "statusSlats").state, Math.round(after * 2.55), name);
    }
  });

  test("two quick steps are two whole steps", () => {
    const { h, apply } = running();
    const blind = h.add("blind", "1.1.20", { mode: "blind" });
    apply(blind, "step", 1);
    h.advance(200);
    apply(blind, "step", 1);
    h.advance(600);
    near(blind.slatAngle, 40, "closure");
  });

  test("a position set on the bus: travel at the travel speed, report on arrival", () => {
    const { h, apply, reports } = running();
    const blind = h.add("blind", "1.1.20", { positionControl: true, status: true, travel: 10 });
    h.link(blind, "status", "2/0/10");
    apply(blind, "positionSet", 191); // 74.9 %
    assert.deepEqual(blindState(blind), ["POZYCJA ZADANA", "up"]);
    h.advance(2400);
    assert.equal(motionOf(blind), "up");
    h.advance(100);
    near(blind.position, (191 * 100) / 255, "position");
    assert.equal(motionOf(blind), "stopped");
    h.advance(180);
    assert.deepEqual(reports(blind), [[2680, "2/0/10", "75%"]]);
    apply(blind, "positionSet", 191);
    assert.equal(motionOf(blind), "stopped", "already there: nothing happens");
    h.advance(500);
    assert.equal(reports(blind).length, 1);
  });

  test("slats set on the bus turn over their share of the slat time, 0.6–2.2 s", () => {
    const cases: Array<[slat: number, raw: number, closure: number, turnMs: number]> = [
      [2, 255, 100, 2000],
      [2, 51, 20, 600],
      [5, 255, 100, 2200],
    ];
    for (const [slat, raw, closure, turnMs] of cases) {
      const { h, apply, reports } = running();
      const blind = h.add("blind", "1.1.20", { mode: "blind", slat, slatControl: true, statusSlats: true });
      h.link(blind, "statusSlats", "2/0/11");
      apply(blind, "slatSet", raw);
      assert.deepEqual(blindState(blind), ["LAMELKI — USTAWIANIE", "other"]);
      h.advance(turnMs - 10);
      assert.equal(motionOf(blind), "other", `slat ${slat} raw ${raw}`);
      h.advance(10);
      near(blind.slatAngle, closure, `slat ${slat} raw ${raw}`);
      h.advance(180);
      assert.deepEqual(reports(blind), [[turnMs + 180, "2/0/11", `${closure}%`]]);
    }
  });

  test("status and read values: the position, the slat closure on the slat objects", () => {
    const blind = deviceWith("blind", { mode: "blind", status: true, statusSlats: true, positionControl: true, slatControl: true });
    syncObjects(blind);
    blind.position = 40;
    blind.slatAngle = 20;
    const value = (key: string) => behaviourOf("blind").readValue!(blind, blind.objects.find((o) => o.key === key)!);
    blind.objects.find((o) => o.key === "move")!.state = 1;
    assert.deepEqual(["status", "statusSlats", "positionSet", "slatSet", "move"].map(value), [102, 51, 102, 51, 1]);
  });

  test("a deleted blind stops by itself; stopping the device halts travel and slats", () => {
    const { h, apply } = running();
    const deleted = h.add("blind", "1.1.20");
    const stopped = h.add("blind", "1.1.21", { mode: "blind" });
    apply(deleted, "move", 1);
    apply(stopped, "step", 1);
    h.advance(300);
    h.installation.devices.splice(h.installation.devices.indexOf(deleted), 1);
    behaviourOf("blind").stop!(stopped, h.sim);
    const closure = stopped.slatAngle;
    h.advance(3000);
    near(deleted.position, 47, "deleted");
    assert.equal(stopped.slatAngle, closure);
    assert.deepEqual(blindState(stopped), [STOPPED_CAPTION, "stopped"]);
  });

  test("a project saved during a travel goes on after loading; other movements come to rest", () => {
    const cases: Array<[caption: string, position: number, afterMs: number, expected: number, motion: string]> = [
      ["RUCH W DÓŁ", 50, 1000, 40, "down"],
      ["RUCH W GÓRĘ", 50, 6000, 100, "stopped"],
      ["LAMELKI — ZAMYKANIE", 50, 1000, 50, "stopped"],
    ];
    for (const [caption, position, afterMs, expected, motion] of cases) {
      const { h } = running();
      const blind = h.add("blind", "1.1.20", { mode: "blind" });
      Object.assign(blind, { moving: caption, position });
      behaviourOf("blind").repair!(blind);
      h.advance(100 + afterMs);
      near(blind.position, expected, caption);
      assert.equal(motionOf(blind), motion, caption);
    }
  });
});

describe("blind4 channels", () => {
  test("channel 3 travels while 1, 2 and 4 stay; only its output carries mains", () => {
    const { h, apply, channel, device: blind4 } = runningWith("blind4");
    apply(blind4, "move3", 0);
    h.advance(4000);
    assert.deepEqual([1, 2, 3, 4].map((n) => [channel(blind4, n).position, channel(blind4, n).moving, motionOf(channel(blind4, n))]), [
      [0, "", "stopped"],
      [0, "", "stopped"],
      [40, "RUCH W GÓRĘ", "up"],
      [0, "", "stopped"],
    ]);
    assert.deepEqual(blind4.outputs, [false, false, true, false]);
    const outputOn = (port: string) => behaviourOf("blind4").outputOn!(blind4, port);
    assert.deepEqual(["OUT1", "OUT2", "OUT3", "OUT4"].map(outputOn), [false, false, true, false]);
    h.advance(6000);
    assert.deepEqual([channel(blind4, 3).position, motionOf(channel(blind4, 3))], [100, "stopped"]);
    assert.deepEqual(blind4.outputs, [false, false, false, false]);
  });

  test("any value but 0 lowers; a full travel takes 10 s", () => {
    const { h, apply, channel, device: blind4 } = runningWith("blind4");
    channel(blind4, 2).position = 100;
    apply(blind4, "move2", 7);
    h.advance(5000);
    assert.deepEqual([channel(blind4, 2).position, channel(blind4, 2).moving], [50, "RUCH W DÓŁ"]);
  });

  test("a step tilts a standing venetian channel by 15° with the motor on for 650 ms", () => {
    // mode, angle before, step value, angle after
    const cases: Array<[string, number, number, number]> = [
      ["blind", 50, 1, 65],
      ["blind", 85, 1, 90],
      ["blind", 50, 0, 35],
      ["blind", 10, 0, 0],
      ["roller", 50, 1, 50],
    ];
    for (const [mode, before, value, after] of cases) {
      const name = `${mode} ${before}° step ${value}`;
      const { h, apply, channel, device: blind4 } = runningWith("blind4", { mode2: mode });
      channel(blind4, 2).slatAngle = before;
      apply(blind4, "step2", value);
      assert.equal(channel(blind4, 2).slatAngle, after, name);
      const tilting = mode === "blind";
      assert.deepEqual([channel(blind4, 2).moving, blind4.outputs], [tilting ? "LAMELKI" : "", [false, tilting, false, false]], name);
      h.advance(640);
      assert.equal(motionOf(channel(blind4, 2)), tilting ? "other" : "stopped", name);
      h.advance(10);
      const second = channel(blind4, 2);
      assert.deepEqual([second.moving, motionOf(second), blind4.outputs], ["", "stopped", [false, false, false, false]], name);
    }
  });

  test("a step during travel only stops the channel", () => {
    for (const value of [0, 1]) {
      const { h, apply, channel, device: blind4 } = runningWith("blind4");
      apply(blind4, "move1", 0);
      h.advance(2000);
      apply(blind4, "step1", value);
      const first = channel(blind4, 1);
      assert.deepEqual([first.position, first.slatAngle, motionOf(first)], [20, 50, "stopped"], `step ${value}`);
    }
  });

  test("saved channels keep position and slat angle; loaded ones stand still with their outputs off", () => {
    const blind4 = deviceWith("blind4", {});
    blind4.channels155 = [{ position: 30, slatAngle: 0, moving: "", motion: "stopped" }, "junk"];
    blind4.outputs = [true, true, true, true];
    behaviourOf("blind4").repair!(blind4);
    assert.deepEqual(blind4.outputs, [false, false, false, false]);
    assert.deepEqual(blind4ChannelViews(blind4).map((c) => [c.position, c.slats, c.caption, c.motion]), [
      [30, 0, "", "stopped"],
      [0, 50, "", "stopped"],
      [0, 50, "", "stopped"],
      [0, 50, "", "stopped"],
    ]);
  });
});

describe("wind protection", () => {
  const WIND = { windProtection: true, windMonitorSeconds: 5 };
  // Protection whose watchdog stays out of the way of the test.
  const WIND_ONLY_TELEGRAMS = { windProtection: true, windMonitorSeconds: 300 };

  test("the watchdog raises the alarm when no wind telegram came within its time", () => {
    // The watching period begins with the watchdog's first look, 100 ms into the run.
    const cases: Array<[monitorSeconds: number, quietMs: number, alarm: boolean]> = [
      [5, 5100, false],
      [5, 5200, true],
      [1, 1200, true],
      [300, 60_000, false],
    ];
    for (const [windMonitorSeconds, quietMs, alarm] of cases) {
      const { h, device: blind } = runningWith("blind", { ...WIND, windMonitorSeconds });
      blind.position = 100;
      h.advance(quietMs);
      assert.equal(blindView(blind).windReason, alarm ? "BRAK TELEGRAMU — ALARM" : null, `${windMonitorSeconds} s, quiet ${quietMs} ms`);
    }
  });

  test("wind telegrams keep the watchdog quiet; a silent station raises the alarm, which blocks and then returns", () => {
    const { h, apply, device: blind } = runningWith("blind", { ...WIND, windClearAction: "restore" });
    blind.position = 30;
    // A weather station reporting calm every 2 s.
    const calm = (ms: number) => {
      for (let left = ms; left > 0; left -= 2000) {
        h.advance(Math.min(2000, left));
        apply(blind, "windAlarm", 0);
      }
    };
    calm(10_000);
    assert.equal(blindView(blind).safety, false);
    h.advance(5100);
    assert.deepEqual([blindView(blind).windReason, blind.moving, motionOf(blind)], ["BRAK TELEGRAMU — ALARM", "BRAK TELEGRAMU — ALARM", "up"]);
    h.advance(1000);
    apply(blind, "move", 1);
    assert.deepEqual([blind.moving, motionOf(blind)], ["BRAK TELEGRAMU — ALARM — BLOKADA", "up"], "manual control is locked");
    h.advance(7000);
    assert.equal(blind.position, 100);
    apply(blind, "windAlarm", 0);
    assert.deepEqual([blindView(blind).safety, blind.moving, motionOf(blind)], [false, "POWRÓT PO ALARMIE", "other"]);
    calm(8000);
    assert.deepEqual([blind.position, motionOf(blind)], [30, "stopped"]);
  });

  test("the alarm action runs when the safety begins", () => {
    // action, position after 2 s of a travel down from 80 with the alarm at 1 s
    const cases: Array<[action: string, position: number, motion: string]> = [
      ["up", 80, "up"],
      ["down", 60, "down"],
      ["stop", 70, "stopped"],
      ["none", 60, "down"],
    ];
    for (const [windAlarmAction, position, motion] of cases) {
      const { h, apply } = running();
      const blind = h.add("blind", "1.1.20", { ...WIND_ONLY_TELEGRAMS, windAlarmAction, travel: 10 });
      blind.position = 80;
      apply(blind, "move", 1);
      h.advance(1000);
      apply(blind, "windAlarm", 1);
      assert.equal(blind.moving, "ALARM WIATRU", windAlarmAction);
      h.advance(1000);
      near(blind.position, position, windAlarmAction);
      assert.equal(motionOf(blind), motion, windAlarmAction);
    }
  });

  test("the clear action runs when the safety ends", () => {
    // action, position 2 s after the release (alarm at 50 with action "up", release at 80),
    // motion then, caption right after the release
    const cases: Array<[action: string, position: number, motion: string, caption: string]> = [
      ["stay", 80, "stopped", STOPPED_CAPTION],
      ["restore", 60, "other", "POWRÓT PO ALARMIE"],
      ["up", 100, "stopped", "RUCH W GÓRĘ"],
      ["down", 60, "down", "RUCH W DÓŁ"],
      ["none", 100, "stopped", "RUCH W GÓRĘ"],
    ];
    for (const [windClearAction, position, motion, caption] of cases) {
      const { h, apply } = running();
      const blind = h.add("blind", "1.1.20", { ...WIND_ONLY_TELEGRAMS, windClearAction, travel: 10 });
      blind.position = 50;
      apply(blind, "windAlarm", 1);
      h.advance(3000);
      apply(blind, "windAlarm", 0);
      assert.equal(blind.moving, caption, windClearAction);
      h.advance(2000);
      near(blind.position, position, windClearAction);
      assert.equal(motionOf(blind), motion, windClearAction);
    }
  });

  test("while the safety holds, set position and set slats are ignored", () => {
    const { h, apply } = running();
    const params = { ...WIND_ONLY_TELEGRAMS, mode: "blind", positionControl: true, slatControl: true, windAlarmAction: "none" };
    const blind = h.add("blind", "1.1.20", params);
    apply(blind, "windAlarm", 1);
    apply(blind, "positionSet", 0);
    apply(blind, "slatSet", 255);
    apply(blind, "step", 1);
    h.advance(3000);
    assert.deepEqual([blind.position, blind.slatAngle, motionOf(blind)], [50, 0, "stopped"]);
  });

  test("the return after the alarm brings the slats back too", () => {
    const { h, apply } = running();
    const blind = h.add("blind", "1.1.20", { ...WIND_ONLY_TELEGRAMS, mode: "blind", windAlarmAction: "down", windClearAction: "restore" });
    Object.assign(blind, { position: 60, slatAngle: 40 });
    apply(blind, "windAlarm", 1);
    h.advance(6000);
    blind.slatAngle = 100;
    apply(blind, "windAlarm", 0);
    h.advance(6000);
    assert.deepEqual([blind.position, blind.slatAngle, motionOf(blind)], [60, 40, "stopped"]);
  });

  test("the watch rests outside the running stages and starts afresh on entering one", () => {
    const { h, setStage, device: blind } = runningWith("blind", { ...WIND, windClearAction: "restore" });
    h.advance(4000);
    setStage("params");
    h.advance(20_000);
    assert.equal(blindView(blind).safety, false, "no watch while parameters are set");
    setStage("run");
    h.advance(5000);
    assert.equal(blindView(blind).safety, false, "a new period began on entering");
    h.advance(200);
    assert.equal(blindView(blind).windReason, "BRAK TELEGRAMU — ALARM");
    h.advance(2000);
    setStage("layout");
    h.advance(200);
    assert.deepEqual([blindView(blind).safety, blind.moving, motionOf(blind)], [false, "RUCH W GÓRĘ", "up"], "dropped without the return");
    setStage("app");
    h.advance(5000);
    assert.equal(blindView(blind).safety, false, "the visualisation watches afresh too");
    h.advance(200);
    assert.equal(blindView(blind).safety, true);
  });

  test("a board that ticks only in the running stages still starts the watch afresh on entering", () => {
    const params = { windProtection1: true, windMonitorSeconds1: 5, windAlarmAction1: "none", windClearAction1: "up" };
    const { h, apply, setStage, channel, device: blind4 } = runningWith("blind4", params, { tickOutside: false });
    channel(blind4, 1).position = 50;
    apply(blind4, "windAlarm1", 1);
    h.advance(3000);
    setStage("params");
    h.advance(10_000);
    setStage("run");
    h.advance(100);
    assert.deepEqual(blind4ChannelViews(blind4)[0]!.safety, false, "neither the telegram alarm nor the silence of the pause count");
    assert.deepEqual([channel(blind4, 1).position, motionOf(channel(blind4, 1))], [50, "stopped"], "no clear action");
    h.advance(5100);
    assert.equal(blind4ChannelViews(blind4)[0]!.windReason, "BRAK TELEGRAMU — ALARM");
  });

  test("a blind that is not live on the bus is not watched, and the alarm ends without a reaction", () => {
    const { h, apply, device: blind } = runningWith("blind", { ...WIND, windClearAction: "down" });
    apply(blind, "windAlarm", 1);
    h.advance(1000);
    h.offBus.add(blind.id);
    h.advance(200);
    assert.deepEqual([blindView(blind).safety, motionOf(blind)], [false, "up"]);
    h.advance(20_000);
    assert.deepEqual([blindView(blind).safety, blind.position], [false, 100]);
  });

  test("switching protection off clears the alarm quietly; on, the watch starts afresh", () => {
    const { h, apply, device: blind } = runningWith("blind", { ...WIND_ONLY_TELEGRAMS, windAlarmAction: "none", windClearAction: "down" });
    apply(blind, "windAlarm", 1);
    assert.deepEqual(setParam(blind, "windProtection", false), { changed: true, toast: "Parametr zapisany" });
    assert.deepEqual([blindView(blind).safety, blind.moving, motionOf(blind)], [false, STOPPED_CAPTION, "stopped"]);
    assert.equal(blind.objects.some((o) => o.key === "windAlarm"), false);
    setParam(blind, "windProtection", true);
    h.advance(5000);
    assert.equal(blindView(blind).safety, false);
  });

  test("blind4: the alarm raises every protected channel and locks them until the release, then they return", () => {
    const params: Params = {};
    for (const n of [1, 2, 4]) {
      Object.assign(params, { [`windProtection${n}`]: true, [`windMonitorSeconds${n}`]: 300, [`windClearAction${n}`]: "restore" });
    }
    const { h, apply, channel, device: blind4 } = runningWith("blind4", params);
    const station = h.add("switch1", "1.1.10");
    h.link(station, "command", "3/0/1");
    for (const n of [1, 2, 4]) h.link(blind4, `windAlarm${n}`, "3/0/1");
    [10, 20, 30, 40].forEach((position, i) => Object.assign(channel(blind4, i + 1), { position, slatAngle: 20 + i }));
    h.engine.sendTelegram(station, h.object(station, "command"), "3/0/1", 1);
    h.advance(300);
    assert.deepEqual(blind4ChannelViews(blind4).map((c) => [c.safety, c.windReason, c.motion]), [
      [true, "ALARM WIATRU", "up"],
      [true, "ALARM WIATRU", "up"],
      [false, null, "stopped"],
      [true, "ALARM WIATRU", "up"],
    ]);
    for (const n of [1, 2, 3, 4]) apply(blind4, `move${n}`, 1);
    apply(blind4, "step4", 1);
    h.advance(10_000);
    assert.deepEqual([1, 2, 3, 4].map((n) => channel(blind4, n).position), [100, 100, 0, 100], "channel 3 is not protected");
    h.engine.sendTelegram(station, h.object(station, "command"), "3/0/1", 0);
    h.advance(300);
    assert.deepEqual([1, 2, 4].map((n) => channel(blind4, n).moving), ["POWRÓT PO ALARMIE", "POWRÓT PO ALARMIE", "POWRÓT PO ALARMIE"]);
    h.advance(10_000);
    const where = (n: number) => [channel(blind4, n).position, channel(blind4, n).slatAngle];
    assert.deepEqual([1, 2, 3, 4].map(where), [[10, 20], [20, 21], [0, 22], [40, 23]]);
  });

  test("blind4: each channel watches with its own time and acts with its own reaction", () => {
    const { h, channel, device: blind4 } = runningWith("blind4", {
          windProtection1: true, windMonitorSeconds1: 2, windAlarmAction1: "down",
          windProtection2: true, windMonitorSeconds2: 4, windAlarmAction2: "stop",
        });
    channel(blind4, 1).position = 80;
    h.advance(2200);
    assert.deepEqual(blind4ChannelViews(blind4).map((c) => c.windReason), ["BRAK TELEGRAMU — ALARM", null, null, null]);
    assert.equal(motionOf(channel(blind4, 1)), "down");
    h.advance(2000);
    assert.deepEqual(blind4ChannelViews(blind4).map((c) => c.safety), [true, true, false, false]);
    assert.equal(motionOf(channel(blind4, 2)), "stopped");
  });

  test("blind4: switching a channel's protection off stops it and clears its flags", () => {
    const { h, apply, channel, device: blind4 } = runningWith("blind4", { windProtection2: true });
    apply(blind4, "windAlarm2", 1);
    h.advance(1000);
    assert.equal(motionOf(channel(blind4, 2)), "up");
    setParam(blind4, "windProtection2", false);
    assert.equal(blind4ChannelViews(blind4)[1]!.safety, false);
    assert.deepEqual([motionOf(channel(blind4, 2)), blind4.outputs], ["stopped", [false, false, false, false]]);
    h.advance(2000);
    assert.equal(channel(blind4, 2).position, 10);
  });
});

describe("blinds without mains", () => {
  test("blind: a mains loss stops the travel without a report; nothing moves on return", () => {
    const { h, apply, reports } = running();
    const blind = h.add("blind", "1.1.20", { status: true });
    h.link(blind, "status", "2/0/10");
    apply(blind, "move", 1);
    h.advance(1000);
    h.unpowered.add(blind.id);
    behaviourOf("blind").mainsChanged!(blind, false, h.sim);
    assert.deepEqual([blind.position, blind.moving, motionOf(blind)], [40, "", "stopped"]);
    apply(blind, "move", 0);
    h.advance(3000);
    assert.deepEqual([blind.position, motionOf(blind)], [40, "stopped"], "an unfed actuator only keeps the value");
    h.unpowered.delete(blind.id);
    behaviourOf("blind").mainsChanged!(blind, true, h.sim);
    h.advance(3000);
    assert.deepEqual([blind.position, motionOf(blind)], [40, "stopped"]);
    assert.deepEqual(reports(blind), []);
    assert.ok(!h.toasts.some((t) => t.startsWith("Telegram nie został wysłany")));
  });

  test("blind4: every channel stops on a mains loss; on return nothing moves, whatever the restore choice", () => {
    for (const powerRestore of ["stop", "previous"]) {
      const { h, apply, channel } = running();
      const blind4 = h.add("blind4", "1.1.40", { powerRestore });
      apply(blind4, "move1", 0);
      apply(blind4, "move3", 0);
      h.advance(2000);
      h.unpowered.add(blind4.id);
      behaviourOf("blind4").mainsChanged!(blind4, false, h.sim);
      assert.deepEqual(blind4.outputs, [false, false, false, false], powerRestore);
      h.unpowered.delete(blind4.id);
      behaviourOf("blind4").mainsChanged!(blind4, true, h.sim);
      h.advance(5000);
      assert.deepEqual([1, 2, 3, 4].map((n) => [channel(blind4, n).position, motionOf(channel(blind4, n))]), [
        [20, "stopped"],
        [0, "stopped"],
        [20, "stopped"],
        [0, "stopped"],
      ], powerRestore);
    }
  });
});

test("slat steps are stored as numbers; blank means the default count", () => {
  const device = deviceWith("blind", {});
  setParam(device, "slatSteps", "7");
  assert.equal(device.params.slatSteps, 7);
  setParam(device, "slatSteps", "");
  assert.equal(device.params.slatSteps, 0);
  assert.deepEqual(setParam(device, "slatSteps", "dużo"), { changed: false, toast: "Wpisz poprawną wartość" });
  assert.equal(device.params.slatSteps, 0);
});

test("wind state and motion never go into a file", () => {
  assert.deepEqual(behaviourOf("blind").unsavedFields, ["motion", "wind"]);
});
