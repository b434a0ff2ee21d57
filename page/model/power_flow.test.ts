import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { POWER_HOOKS } from "../devices/type_lookups.ts";
import { mirrorBlindMotors } from "./blind_motors.ts";
import { device, mainsInstallation } from "./mains_fixture.ts";
import {
  BADGE_LINE_FAILURE,
  BADGE_NO_230,
  BADGE_SUPPLY_NO_MAINS,
  currentFigures,
  DIAG_BYPASS,
  DIAG_FROM_INPUT,
  DIAG_NO_CABLE,
  diagFedOnOutput,
  diagInputFeeds,
  effectiveLoad,
  faultBadge,
  flowCounts,
  mainsDiagnostics,
  mainsFingerprint,
  mainsState,
} from "./power_flow.ts";

const chain = () =>
  mainsInstallation(
    [
      { id: "db", type: "distributionBoard" },
      { id: "q1", type: "mcb", params: { closed: true } },
      { id: "r", type: "relay1", output: false },
      { id: "lamp", type: "lamp230" },
    ],
    [["db.MAIN", "q1.IN"], ["q1.OUT", "r.IN"], ["r.OUT", "lamp.IN"]],
  );

describe("supply in one pass", () => {
  test("through a closed breaker, not through an open one; a relay output only while on", () => {
    const inst = chain();
    const powered = () => Object.fromEntries(mainsState(inst, POWER_HOOKS).powered);
    assert.deepEqual(powered(), { db: true, q1: true, r: true, lamp: false });
    device(inst, "r").output = true;
    assert.deepEqual(powered(), { db: true, q1: true, r: true, lamp: true });
    device(inst, "q1").params.closed = false;
    assert.deepEqual(powered(), { db: true, q1: true, r: false, lamp: false });
  });

  test("two blocks feeding each other end the walk and power nothing", () => {
    const inst = mainsInstallation(
      [{ id: "a", type: "distributionBlock" }, { id: "b", type: "distributionBlock" }, { id: "lamp", type: "lamp230" }],
      [["a.OUT1", "b.IN"], ["b.OUT1", "a.IN"], ["b.OUT2", "lamp.IN"]],
    );
    const state = mainsState(inst, POWER_HOOKS);
    assert.deepEqual([...state.powered.values()], [false, false, false]);
    assert.equal(state.counts.size, 0, "the lamp finds no board");
  });

  test("the fingerprint changes exactly with what the supply depends on", () => {
    const inst = chain();
    const before = mainsFingerprint(inst, POWER_HOOKS);
    device(inst, "lamp").x = 500;
    device(inst, "lamp").name = "Other";
    assert.equal(mainsFingerprint(inst, POWER_HOOKS), before);
    for (const change of [
      () => (device(inst, "q1").params.closed = false),
      () => (device(inst, "r").output = true),
      () => (inst.powerCables[2]!.b.port = "OUT"),
    ]) {
      const was = mainsFingerprint(inst, POWER_HOOKS);
      change();
      assert.notEqual(mainsFingerprint(inst, POWER_HOOKS), was);
    }
  });
});

describe("flow counts", () => {
  test("board → breaker → relay → lamp, relay off then on", () => {
    const inst = chain();
    assert.deepEqual(Object.fromEntries(flowCounts(inst, POWER_HOOKS)), {}, "an idle relay is no load and blocks the lamp");
    device(inst, "r").output = true;
    // The relay and the lamp are both active loads: 2 on the feeder, 1 on the lamp's cable.
    assert.deepEqual(Object.fromEntries(flowCounts(inst, POWER_HOOKS)), { pc1: 2, pc2: 2, pc3: 1 });
    device(inst, "q1").params.closed = false;
    assert.deepEqual(Object.fromEntries(flowCounts(inst, POWER_HOOKS)), {});
  });

  test("board → terminal block → lamp: both cables carry the lamp", () => {
    const inst = mainsInstallation(
      [{ id: "db", type: "distributionBoard" }, { id: "blk", type: "distributionBlock" }, { id: "lamp", type: "lamp230" }],
      [["db.MAIN", "blk.IN"], ["blk.OUT1", "lamp.IN"]],
    );
    assert.deepEqual(Object.fromEntries(flowCounts(inst, POWER_HOOKS)), { pc1: 1, pc2: 1 });
  });

  test("a 4-channel relay passes current to the channel that is on", () => {
    const inst = mainsInstallation(
      [
        { id: "db", type: "distributionBoard" },
        { id: "r4", type: "relay4", outputs: [false, true, false, false] },
        { id: "l1", type: "lamp230" },
        { id: "l2", type: "lamp230" },
        { id: "ps", type: "power" },
      ],
      [["db.MAIN", "r4.IN"], ["r4.OUT1", "l1.IN"], ["r4.OUT2", "l2.IN"], ["db.MAIN", "ps.IN"]],
    );
    assert.deepEqual(Object.fromEntries(flowCounts(inst, POWER_HOOKS)), { pc1: 2, pc3: 1, pc4: 1 });
    const state = mainsState(inst, POWER_HOOKS);
    assert.equal(state.activeReceivers, 2, "the relay and one lamp; the KNX supply does not count");
  });

  test("the first path breadth first wins; loads behind a blind move only while it moves", () => {
    const inst = mainsInstallation(
      [
        { id: "db", type: "distributionBoard" },
        { id: "blk", type: "distributionBlock" },
        { id: "bl", type: "blind", moving: "RUCH W DÓŁ", motion: "down" },
        { id: "m", type: "blindMotor230", moving: "RUCH W DÓŁ", motion: "down" },
      ],
      [["db.MAIN", "blk.IN"], ["blk.OUT1", "bl.IN"], ["bl.OUT", "m.IN"], ["db.MAIN", "bl.IN"]],
    );
    // The blind reaches the board directly over pc4 before the way through the block.
    assert.deepEqual(Object.fromEntries(flowCounts(inst, POWER_HOOKS)), { pc4: 2, pc3: 1 });
    // The caption is only shown; the motion decides.
    device(inst, "bl").moving = "ŻALUZJA ZATRZYMANA";
    assert.deepEqual(Object.fromEntries(flowCounts(inst, POWER_HOOKS)), { pc4: 2, pc3: 1 });
    device(inst, "bl").motion = "stopped";
    assert.deepEqual(Object.fromEntries(flowCounts(inst, POWER_HOOKS)), {});
  });
});

describe("cabling against the terminals' roles", () => {
  // Each installation is wired the wrong way round somewhere; the lamp stays dark, so neither
  // its cable nor anything else carries current for it, and the diagnostics name the fault.
  const cases: Array<{
    name: string;
    devices: Parameters<typeof mainsInstallation>[0];
    cables: Array<[string, string]>;
    counts: Record<string, number>;
    lines: Array<[string, string, string]>;
  }> = [
    {
      name: "the main terminals into a terminal block's output",
      devices: [{ id: "db", type: "distributionBoard" }, { id: "blk", type: "distributionBlock" }, { id: "lamp", type: "lamp230" }],
      cables: [["db.MAIN", "blk.OUT2"], ["blk.OUT1", "lamp.IN"]],
      counts: {},
      lines: [
        ["error", "blk", "Zasilanie podłączone do wyjścia Q2 — odwróć przewody (IN ← zasilanie, Q1…Q4 → odbiorniki)"],
        ["warning", "lamp", DIAG_BYPASS],
      ],
    },
    {
      name: "a breaker fed on its output, feeding the lamp from its input",
      devices: [{ id: "db", type: "distributionBoard" }, { id: "q1", type: "mcb", params: { closed: true } }, { id: "lamp", type: "lamp230" }],
      cables: [["db.MAIN", "q1.OUT"], ["q1.IN", "lamp.IN"]],
      counts: {},
      lines: [["error", "q1", "Zasilanie podłączone do wyjścia OUT — odwróć przewody (IN ← zasilanie, OUT → odbiorniki)"]],
    },
    {
      name: "the lamp on the input of a relay that is on",
      devices: [{ id: "db", type: "distributionBoard" }, { id: "r", type: "relay1", output: true }, { id: "lamp", type: "lamp230" }],
      cables: [["db.MAIN", "r.IN"], ["lamp.IN", "r.IN"]],
      // The relay itself still draws through its feeder.
      counts: { pc1: 1 },
      lines: [
        ["warning", "r", DIAG_BYPASS],
        ["error", "lamp", DIAG_FROM_INPUT],
      ],
    },
    {
      name: "a 4-channel relay fed on an output",
      devices: [
        { id: "db", type: "distributionBoard" },
        { id: "r4", type: "relay4", outputs: [true, false, true, false] },
        { id: "lamp", type: "lamp230" },
      ],
      cables: [["db.MAIN", "r4.OUT3"], ["r4.OUT1", "lamp.IN"]],
      counts: {},
      lines: [
        ["error", "r4", "Zasilanie podłączone do wyjścia Q3 — odwróć przewody (IN ← zasilanie, Q1…Q4 → odbiorniki)"],
        ["warning", "lamp", DIAG_BYPASS],
      ],
    },
  ];

  for (const { name, devices, cables, counts, lines } of cases) {
    test(name, () => {
      const inst = mainsInstallation(devices, cables);
      const state = mainsState(inst, POWER_HOOKS);
      assert.equal(state.powered.get("lamp"), false);
      assert.deepEqual(Object.fromEntries(state.counts), counts);
      assert.deepEqual(
        mainsDiagnostics(inst).map((l) => [l.kind, l.device.id, l.message]),
        lines,
      );
    });
  }

  test("of two outputs cabled together only the one not fed through its input is reversed", () => {
    const inst = mainsInstallation(
      [
        { id: "db", type: "distributionBoard" },
        { id: "q1", type: "mcb" },
        { id: "q2", type: "mcb" },
        { id: "q3", type: "mcb" },
        { id: "lamp", type: "lamp230" },
      ],
      [["db.MAIN", "q1.IN"], ["q1.OUT", "q2.OUT"], ["q3.IN", "lamp.IN"]],
    );
    assert.deepEqual(
      mainsDiagnostics(inst).map((l) => [l.kind, l.device.id, l.message]),
      [
        ["error", "q2", diagFedOnOutput("mcb", "OUT")],
        ["error", "q3", diagInputFeeds("mcb")],
        ["error", "lamp", DIAG_NO_CABLE],
      ],
    );
    assert.equal(diagInputFeeds("mcb"), "Wejście IN połączone z wejściem innego urządzenia — odwróć przewody (IN ← zasilanie, OUT → odbiorniki)");
    assert.equal(diagFedOnOutput("relay1", "OUT"), "Zasilanie podłączone do wyjścia OUT — odwróć przewody (230V ← zasilanie, OUT → odbiorniki)");
  });
});

test("current figures grow with the load and stop at their limits", () => {
  assert.equal(effectiveLoad(0, 5), 0);
  assert.equal(effectiveLoad(1, 1), 1);
  assert.ok(Math.abs(effectiveLoad(2, 3) - 2.44) < 1e-9);
  const one = currentFigures(1);
  assert.ok(Math.abs(one.glow.opacity - 0.022) < 1e-9);
  assert.ok(Math.abs(one.glow.width - 7.68) < 1e-9);
  assert.ok(Math.abs(one.current.opacity - 0.2) < 1e-9);
  assert.ok(Math.abs(one.current.width - 1.3) < 1e-9);
  assert.ok(Math.abs(one.current.cycleSeconds! - 1.8) < 1e-9);
  assert.ok(Math.abs(one.spark.cycleSeconds! - 2.25) < 1e-9);
  const heavy = currentFigures(40);
  assert.deepEqual(
    [heavy.glow.opacity, heavy.glow.width, heavy.current.opacity, heavy.current.width, heavy.current.cycleSeconds, heavy.spark.opacity, heavy.spark.width, heavy.spark.cycleSeconds],
    [0.11, 10.5, 0.58, 2.15, 0.95, 0.2, 2.0, 1.3],
  );
});

test("fault badges, first match wins", () => {
  const cases: Array<[string, boolean, boolean, string | null]> = [
    ["power", false, false, BADGE_SUPPLY_NO_MAINS],
    ["power", true, true, null],
    ["switch1", false, false, BADGE_LINE_FAILURE],
    ["relay1", false, false, BADGE_LINE_FAILURE],
    ["relay1", false, true, BADGE_NO_230],
    ["relay4", false, true, BADGE_NO_230],
    ["dimmer", false, true, BADGE_NO_230],
    ["blind", false, true, BADGE_NO_230],
    ["blind4", false, true, BADGE_NO_230],
    ["blind4", true, true, null],
    ["radiator", false, true, null],
    ["lamp230", false, false, null],
    ["mcb", false, false, null],
    ["textLabel", false, false, null],
  ];
  for (const [type, powered, fed, badge] of cases) {
    const d = mainsInstallation([{ id: "d", type }]).devices[0]!;
    assert.equal(faultBadge(d, powered, fed), badge, `${type} powered=${powered} fed=${fed}`);
  }
});

describe("teaching diagnostics", () => {
  test("a lamp cabled straight to the main terminals is powered but bypasses the breaker", () => {
    const inst = mainsInstallation(
      [{ id: "db", type: "distributionBoard" }, { id: "lamp", type: "lamp230", name: "Lampa" }],
      [["db.MAIN", "lamp.IN"]],
    );
    assert.equal(mainsState(inst, POWER_HOOKS).powered.get("lamp"), true);
    assert.deepEqual(
      mainsDiagnostics(inst).map((l) => [l.kind, l.device.name, l.message]),
      [["warning", "Lampa", DIAG_BYPASS]],
    );
  });

  test("unreached consumers are errors; a path through any breaker protects, whatever its state", () => {
    const inst = chain();
    device(inst, "q1").params.closed = false;
    inst.devices.push(
      ...mainsInstallation([
        { id: "fan", type: "fan230", name: "Wentylator" },
        { id: "ps", type: "power", name: "Zasilacz" },
        { id: "blk", type: "distributionBlock" },
      ]).devices,
    );
    inst.powerCables.push(
      { id: "pc4", a: { deviceId: "db", port: "MAIN" }, b: { deviceId: "ps", port: "IN" }, points: [], cableType: "", cores: "" },
      { id: "pc5", a: { deviceId: "fan", port: "IN" }, b: { deviceId: "lamp", port: "IN" }, points: [], cableType: "", cores: "" },
    );
    // The supply needs no breaker and the block is no consumer; the fan hangs off the lamp's
    // input, which passes nothing on.
    assert.deepEqual(
      mainsDiagnostics(inst).map((l) => [l.kind, l.device.id, l.message]),
      [["error", "fan", DIAG_FROM_INPUT]],
    );
    inst.powerCables.splice(4, 1);
    assert.deepEqual(
      mainsDiagnostics(inst).map((l) => [l.kind, l.device.id, l.message]),
      [["error", "fan", DIAG_NO_CABLE]],
    );
  });
});

describe("blind motors mirror their driver", () => {
  const motorOn = (driver: string, extra: object = {}) =>
    mainsInstallation(
      [
        { id: "b4", type: "blind4", params: { mode2: "roller" }, channels155: [{}, { position: 30, slatAngle: 45, moving: "RUCH W GÓRĘ", motion: "up" }] },
        { id: "bl", type: "blind", params: { mode: "blind" }, position: 70, slatAngle: 20, moving: "RUCH W DÓŁ", motion: "down" },
        { id: "blk", type: "distributionBlock" },
        { id: "m", type: "blindMotor230", params: { powerW: 180 }, position: 50, slatAngle: 0, moving: "", ...extra },
      ],
      [[driver, "m.IN"], ["bl.OUT", "blk.IN"]],
    );

  test("a 4-channel channel or a blind actuator output", () => {
    const fromChannel = motorOn("b4.OUT2");
    assert.equal(mirrorBlindMotors(fromChannel).length, 1);
    const m = device(fromChannel, "m");
    assert.deepEqual([m.params.coverType, m.position, m.slatAngle, m.moving, m.motion], ["roller", 30, 45, "RUCH W GÓRĘ", "up"]);
    assert.equal(mirrorBlindMotors(fromChannel).length, 0, "nothing new to copy");

    const fromBlind = motorOn("bl.OUT");
    mirrorBlindMotors(fromBlind);
    const n = device(fromBlind, "m");
    assert.deepEqual([n.params.coverType, n.position, n.slatAngle, n.moving, n.motion], ["blind", 70, 20, "RUCH W DÓŁ", "down"]);
  });

  test("behind a terminal block it keeps its state even when a blind feeds the block", () => {
    const inst = motorOn("blk.OUT1");
    mirrorBlindMotors(inst);
    assert.deepEqual([device(inst, "m").moving, device(inst, "m").position], ["", 50]);
  });

  test("without a cable it stops", () => {
    const inst = motorOn("b4.OUT2", { moving: "RUCH W GÓRĘ", motion: "up" });
    inst.powerCables.shift();
    mirrorBlindMotors(inst);
    assert.deepEqual([device(inst, "m").moving, device(inst, "m").motion], ["", "stopped"]);
  });
});
