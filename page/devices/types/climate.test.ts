import assert from "node:assert/strict";
import { describe, test } from "node:test";
import type { Device, Params } from "../../model/device.ts";
import { createInstallation } from "../../model/installation.ts";
import { loadProjectData, projectData } from "../../model/project_document.ts";
import { newDeviceRecord } from "../device_record.ts";
import { setParam } from "../params.ts";
import { behaviourOf } from "../registry.ts";
import type { Sim, TelegramMeta } from "../sim.ts";
import { TYPE_LOOKUPS } from "../type_lookups.ts";
import { busHarness, type BusHarness } from "./bus_harness.ts";
import { climateAnimation, climateLevelText, radiator, thermostat, weather } from "./climate.ts";
import { controllerState, selectThermostatMode, stepThermostatSetpoint, thermostatReadout } from "./thermostat.ts";
import { pressAnemometer, windAlarmActive, windMoving, windReadout, windState } from "./weather_station.ts";

type Row = [key: string, name: string, dpt: string, direction: "send" | "receive"];

function deviceWith(type: string, params: Params): Device {
  const device = newDeviceRecord(type, "d1", type, 0, 0);
  Object.assign(device.params, params);
  return device;
}

const rows = (device: Device): Row[] =>
  behaviourOf(device.type).objectDefs(device).map((d) => [d.key, d.name, d.dpt, d.direction]);

test("radiator and air conditioner objects per control type", () => {
  const cases: [string, Params, Row][] = [
    ["radiator", {}, ["level", "Moc grzania", "5.001", "receive"]],
    ["radiator", { controlMode: "binary" }, ["level", "Grzanie ON/OFF", "1.001", "receive"]],
    ["aircon", {}, ["level", "Moc chłodzenia", "5.001", "receive"]],
    ["aircon", { controlMode: "binary" }, ["level", "Chłodzenie ON/OFF", "1.001", "receive"]],
  ];
  for (const [type, params, row] of cases) assert.deepEqual(rows(deviceWith(type, params)), [row], `${type} ${JSON.stringify(params)}`);
});

test("thermostat objects, outputs by output type", () => {
  const fixed = {
    head: [
      ["temperature", "Temperatura zmierzona", "9.001", "receive"],
      ["mode", "Tryb pracy HVAC", "20.102", "receive"],
      ["setpoint", "Nastawa temperatury — odbiór", "9.001", "receive"],
      ["setpointTx", "Nastawa temperatury — +/- / status", "9.001", "send"],
    ] as Row[],
    tail: ["modeStatus", "Tryb pracy — status", "20.102", "send"] as Row,
  };
  assert.deepEqual(rows(deviceWith("thermostat", {})), [
    ...fixed.head,
    ["heating", "Wyjście grzania — 1 bajt (%)", "5.001", "send"],
    ["cooling", "Wyjście chłodzenia — 1 bajt (%)", "5.001", "send"],
    fixed.tail,
  ]);
  assert.deepEqual(rows(deviceWith("thermostat", { outputMode: "binary" })), [
    ...fixed.head,
    ["heating", "Wyjście grzania — 1 bit ON/OFF", "1.001", "send"],
    ["cooling", "Wyjście chłodzenia — 1 bit ON/OFF", "1.001", "send"],
    fixed.tail,
  ]);
});

test("weather station sends its wind alarm", () => {
  assert.deepEqual(rows(deviceWith("weather", {})), [["windAlarm", "Alarm wiatrowy", "1.005", "send"]]);
});

test("a new control type drops the level object's addresses and says so", () => {
  for (const type of ["radiator", "aircon"]) {
    const device = deviceWith(type, {});
    device.objects[0].gas = ["4/0/1"];
    assert.deepEqual(setParam(device, "controlMode", "binary"), {
      changed: true,
      toast: "Zmieniono typ sterowania — sprawdź przypisanie adresu grupowego.",
    });
    assert.equal(device.params.controlMode, "binary");
    assert.deepEqual([device.objects[0].dpt, device.objects[0].gas], ["1.001", []]);
  }
});

test("a new controller output type drops only the outputs' addresses and says so", () => {
  const device = deviceWith("thermostat", {});
  for (const o of device.objects) o.gas = [`5/0/${o.key.length}`];
  const result = setParam(device, "outputMode", "binary");
  assert.deepEqual(result, {
    changed: true,
    toast: "Zmieniono typ wyjść regulatora — sprawdź przypisanie adresów grupowych.",
  });
  const emptied = device.objects.filter((o) => o.gas.length === 0).map((o) => o.key);
  assert.deepEqual(emptied, ["heating", "cooling"]);
});

test("thermostat numbers clamped to their ranges in tenths", () => {
  const cases: [string, string, number][] = [
    ["comfortSetpoint", "40", 35],
    ["comfortSetpoint", "21.26", 21.3],
    ["comfortSetpoint", "4", 5],
    ["setpointStep", "0.04", 0.1],
    ["setpointStep", "0.75", 0.8],
    ["deadband", "-1", 0],
    ["proportionalBand", "0.1", 0.2],
    ["standbyOffset", "11", 10],
    ["economyOffset", "16", 15],
    ["protectionHeat", "-25", -20],
    ["protectionCool", "55", 50],
  ];
  for (const [key, entry, stored] of cases) {
    const device = deviceWith("thermostat", {});
    assert.equal(setParam(device, key, entry).toast, "Parametr zapisany");
    assert.equal(device.params[key], stored, `${key} ${entry}`);
  }
  const device = deviceWith("thermostat", {});
  assert.deepEqual(setParam(device, "comfortSetpoint", "ciepło"), { changed: false, toast: "Wpisz poprawną wartość" });
  assert.equal(device.params.comfortSetpoint, 22);
});

test("weather threshold in tenths, cycle in whole seconds", () => {
  const device = deviceWith("weather", {});
  setParam(device, "windThreshold", "12.34");
  setParam(device, "cycleSeconds", "0");
  assert.deepEqual([device.params.windThreshold, device.params.cycleSeconds], [12.3, 1]);
  setParam(device, "windThreshold", "99");
  setParam(device, "cycleSeconds", "7.5");
  assert.deepEqual([device.params.windThreshold, device.params.cycleSeconds], [50, 8]);
});

// --- While the installation runs ---

const META: TelegramMeta = { ga: "3/0/1", source: "1.1.1", label: "" };

// The board's periodic work: every behaviour's tick every 100 ms, in device order.
function tickEvery100ms(h: BusHarness, sim: Sim = h.sim): void {
  h.clock.setInterval(() => {
    for (const device of [...h.installation.devices]) behaviourOf(device.type).tick?.(device, sim);
  }, 100);
}

// A controller on its own, fed measurements straight through its receive objects.
function controller(params: Params = {}): { device: Device; measure(v: number): void; setMode(m: number): void } {
  const h = busHarness();
  const device = h.add("thermostat", "1.1.2", params);
  const apply = (key: string, value: number) => {
    const object = h.object(device, key);
    object.state = value;
    thermostat.applyTelegram!(device, object, value, META, h.sim);
  };
  return { device, measure: (v) => apply("temperature", v), setMode: (m) => apply("mode", m) };
}

describe("room temperature controller", () => {
  test("proportional outputs from the mode's targets, band and dead band", () => {
    const cases: Array<[params: Params, mode: number, measured: number, heating: number, cooling: number]> = [
      [{}, 1, 20, 58, 0],
      [{}, 1, 24, 0, 58],
      [{}, 1, 22, 0, 0],
      [{}, 1, 21.75, 0, 0],
      [{}, 1, 18, 100, 0],
      [{}, 0, 20, 58, 0],
      [{}, 2, 19, 25, 0],
      [{}, 3, 17, 25, 0],
      [{}, 3, 26.5, 0, 8],
      [{}, 4, 7, 25, 0],
      [{}, 4, 36, 0, 25],
      [{ deadband: 0 }, 1, 21.97, 1, 0],
      [{ proportionalBand: 0.1 }, 1, 21.7, 25, 0],
      [{ comfortSetpoint: "warm" }, 1, 20, 58, 0],
    ];
    for (const [params, mode, measured, heating, cooling] of cases) {
      const c = controller(params);
      c.setMode(mode);
      c.measure(measured);
      const state = controllerState(c.device);
      assert.deepEqual([state.heating, state.cooling], [heating, cooling], `${JSON.stringify(params)} mode ${mode} at ${measured} °C`);
    }
  });

  test("two-point outputs switch on half the dead band beyond the target and off at the target", () => {
    // Comfort 22 °C, dead band 0.5 K: heating on at 21.75 °C or below, cooling on at 22.25 °C or above.
    const steps: Array<[measured: number, heating: number, cooling: number]> = [
      [22.0, 0, 0],
      [21.8, 0, 0],
      [21.75, 100, 0],
      [21.9, 100, 0],
      [22.0, 0, 0],
      [22.2, 0, 0],
      [22.25, 0, 100],
      [22.1, 0, 100],
      [22.0, 0, 0],
    ];
    const c = controller({ outputMode: "binary" });
    for (const [measured, heating, cooling] of steps) {
      c.measure(measured);
      const state = controllerState(c.device);
      assert.deepEqual([state.heating, state.cooling], [heating, cooling], `at ${measured} °C`);
    }
    // A dead band of 0 still leaves 0.05 K of hysteresis.
    const narrow = controller({ outputMode: "binary", deadband: 0 });
    narrow.measure(21.96);
    assert.equal(controllerState(narrow.device).heating, 0);
    narrow.measure(21.95);
    assert.equal(controllerState(narrow.device).heating, 100);
  });

  test("nothing is measured yet: both outputs 0, and those are what is queued first", () => {
    const c = controller();
    c.setMode(3);
    const state = controllerState(c.device);
    assert.deepEqual([state.measured, state.heating, state.cooling], [null, 0, 0]);
    assert.deepEqual(state.queue.map((q) => [q.key, q.raw, q.label]), [["heating", 0, "0%"], ["cooling", 0, "0%"]]);
  });

  test("the mode moves the targets and the mode setpoint; a mode from the bus is rounded and clamped", () => {
    const cases: Array<[value: number, mode: number, name: string, setpoint: number, heat: number, cool: number]> = [
      [0, 0, "AUTO", 22, 22, 22],
      [1, 1, "COMFORT", 22, 22, 22],
      [2, 2, "STANDBY", 22, 20, 24],
      [3, 3, "ECONOMY", 22, 18, 26],
      [4, 4, "BUILDING PROTECTION", 21.5, 8, 35],
      [2.6, 3, "ECONOMY", 22, 18, 26],
      [9, 4, "BUILDING PROTECTION", 21.5, 8, 35],
      [-3, 0, "AUTO", 22, 22, 22],
      [Number.NaN, 0, "AUTO", 22, 22, 22],
    ];
    for (const [value, mode, name, setpoint, heat, cool] of cases) {
      const c = controller();
      c.setMode(value);
      const r = thermostatReadout(c.device);
      assert.deepEqual([r.mode, r.modeName, r.modeSetpoint, r.heatingTarget, r.coolingTarget], [mode, name, setpoint, heat, cool], `mode ${value}`);
    }
    assert.equal(thermostatReadout(controller().device).mode, 1, "a new controller starts in COMFORT");
  });

  test("parameter changes recompute; a new output type starts the outputs afresh", () => {
    const c = controller();
    c.measure(20);
    assert.deepEqual(setParam(c.device, "comfortSetpoint", "23"), { changed: true, toast: "Parametr zapisany" });
    assert.equal(controllerState(c.device).heating, 92);
    const state = controllerState(c.device);
    state.lastSent = { heating: 235, cooling: 0 };
    state.queue = [];
    c.measure(21.7);
    setParam(c.device, "outputMode", "binary");
    // Nothing counts as sent in the new form, so both outputs are queued again.
    assert.deepEqual(state.queue.map((q) => [q.key, q.raw, q.label]), [["heating", 1, "WŁ."], ["cooling", 0, "WYŁ."]]);
  });
});

// A controller with a temperature sensor on 3/0/1 and its outputs on 3/1/1 (heating) and
// 3/1/2 (cooling), with a radiator and an air conditioner listening.
function heatingAndCooling(params: Params = {}) {
  const h = busHarness();
  const sensor = h.add("temperature", "1.1.1");
  h.link(sensor, "temperature", "3/0/1");
  const device = h.add("thermostat", "1.1.2", params);
  h.link(device, "temperature", "3/0/1");
  h.link(device, "heating", "3/1/1");
  h.link(device, "cooling", "3/1/2");
  const radiatorDevice = h.add("radiator", "1.1.3", { controlMode: params.outputMode === "binary" ? "binary" : "percent" });
  h.link(radiatorDevice, "level", "3/1/1");
  const airconDevice = h.add("aircon", "1.1.4", { controlMode: params.outputMode === "binary" ? "binary" : "percent" });
  h.link(airconDevice, "level", "3/1/2");
  const measure = (value: number) =>
    h.engine.sendTelegram(sensor, h.object(sensor, "temperature"), "3/0/1", value, `${value} °C`);
  tickEvery100ms(h);
  const sentFrom = (id: string) => h.flights.filter((f) => f.sender === id).map((f) => [f.at, f.ga, f.label]);
  return { h, device, radiator: radiatorDevice, aircon: airconDevice, measure, sentFrom };
}

describe("controller telegrams", () => {
  test("the first measurement sends heating and cooling, one per tick; an unchanged output is not sent again", () => {
    const cases: Array<[outputMode: string, measured: number, heating: [number, string, number], cooling: [number, string, number]]> = [
      ["percent", 20, [148, "58%", 58], [0, "0%", 0]],
      ["percent", 24, [0, "0%", 0], [148, "58%", 58]],
      ["binary", 21.7, [1, "WŁ.", 100], [0, "WYŁ.", 0]],
      ["binary", 22.3, [0, "WYŁ.", 0], [1, "WŁ.", 100]],
    ];
    for (const [outputMode, measured, heating, cooling] of cases) {
      const c = heatingAndCooling({ outputMode });
      c.measure(measured);
      c.h.advance(1000);
      // Delivered at 300 ms, then the next two ticks; each output reaches its device 300 ms later.
      assert.deepEqual(c.sentFrom(c.device.id), [[400, "3/1/1", heating[1]], [500, "3/1/2", cooling[1]]], `${outputMode} ${measured}`);
      assert.deepEqual([c.h.object(c.device, "heating").state, c.h.object(c.device, "cooling").state], [heating[0], cooling[0]]);
      assert.deepEqual([c.radiator.level, c.aircon.level], [heating[2], cooling[2]], `${outputMode} ${measured}: levels`);
      c.measure(measured);
      c.h.advance(1000);
      assert.equal(c.sentFrom(c.device.id).length, 2, "same outputs, nothing new");
    }
  });

  test("the air conditioner cools as the room warms", () => {
    const c = heatingAndCooling();
    c.measure(22.2);
    c.h.advance(1000);
    assert.equal(c.aircon.level, 0);
    c.measure(23.5);
    c.h.advance(1000);
    assert.deepEqual([c.radiator.level, c.aircon.level], [0, 42]);
    assert.equal(behaviourOf("aircon").activeTarget!(c.aircon), true);
  });

  test("an output without address is dropped; a controller that cannot send lets the next one go", () => {
    const h = busHarness();
    const first = h.add("thermostat", "1.1.2");
    h.link(first, "heating", "3/1/1");
    h.link(first, "cooling", "3/1/2");
    const second = h.add("thermostat", "1.1.3");
    h.link(second, "cooling", "3/2/2"); // its heating has no address
    tickEvery100ms(h);
    h.offBus.add(first.id);
    for (const device of [first, second]) {
      const object = h.object(device, "temperature");
      thermostat.applyTelegram!(device, object, 20, META, h.sim);
    }
    h.advance(300);
    assert.deepEqual(h.flights.map((f) => [f.at, f.sender, f.ga]), [[100, second.id, "3/2/2"]]);
    assert.deepEqual(controllerState(first).queue.map((q) => q.key), ["heating", "cooling"], "waiting, not dropped");
    h.offBus.delete(first.id);
    first.ia = "";
    h.advance(300);
    assert.equal(h.flights.length, 1, "no individual address: still waiting");
    first.ia = "1.1.2";
    h.advance(300);
    assert.deepEqual(h.flights.slice(1).map((f) => [f.at, f.sender, f.ga]), [[700, first.id, "3/1/1"], [800, first.id, "3/1/2"]]);
  });

  test("at most one controller telegram per tick over all controllers, setpoints first", () => {
    const h = busHarness();
    const a = h.add("thermostat", "1.1.2");
    const b = h.add("thermostat", "1.1.3");
    for (const [device, n] of [[a, 1], [b, 2]] as const) {
      h.link(device, "heating", `3/${n}/1`);
      h.link(device, "cooling", `3/${n}/2`);
      h.link(device, "setpointTx", `3/${n}/3`);
      thermostat.applyTelegram!(device, h.object(device, "temperature"), 20, META, h.sim);
    }
    stepThermostatSetpoint(b, 1, h.sim);
    tickEvery100ms(h);
    h.advance(700);
    assert.deepEqual(
      h.flights.map((f) => [f.at, f.ga, f.label]),
      [
        [100, "3/2/3", "22.5 °C"],
        [200, "3/1/1", "58%"],
        [300, "3/1/2", "0%"],
        // The second controller's setpoint went up by 0.5 K first.
        [400, "3/2/1", "75%"],
        [500, "3/2/2", "0%"],
      ],
    );
  });

  test("− and + change the active mode's setpoint, each mode keeping its own correction", () => {
    const h = busHarness();
    const device = h.add("thermostat", "1.1.2");
    h.link(device, "setpointTx", "3/0/3");
    tickEvery100ms(h);
    stepThermostatSetpoint(device, 1, h.sim);
    h.advance(100);
    stepThermostatSetpoint(device, 1, h.sim);
    h.advance(100);
    assert.deepEqual(h.toasts.filter((t) => t.startsWith("Nastawa")), ["Nastawa: 22.5 °C", "Nastawa: 23.0 °C"]);
    assert.deepEqual(h.flights.map((f) => [f.ga, f.label]), [["3/0/3", "22.5 °C"], ["3/0/3", "23.0 °C"]]);
    assert.equal(h.object(device, "setpointTx").state, 23);
    let r = thermostatReadout(device);
    assert.deepEqual([r.modeName, r.modeSetpoint, r.shift, r.heatingTarget, r.coolingTarget], ["COMFORT", 23, 1, 23, 23]);
    assert.equal(selectThermostatMode(device, 3, h.sim), true);
    r = thermostatReadout(device);
    assert.deepEqual([r.modeName, r.modeSetpoint, r.shift], ["ECONOMY", 22, 0]);
    // The step is held to 0.1–5 K; presses before a tick send only the last setpoint.
    device.params.setpointStep = 9;
    stepThermostatSetpoint(device, -1, h.sim);
    stepThermostatSetpoint(device, -1, h.sim);
    h.advance(100);
    assert.deepEqual(h.flights.slice(2).map((f) => f.label), ["12.0 °C"]);
    assert.deepEqual(device.params.modeShift, { 0: 0, 1: 1, 2: 0, 3: -10, 4: 0 });
  });

  test("a setpoint from the bus is held to 5–40 °C and not sent back", () => {
    const cases: Array<[value: number, setpoint: number, shift: number]> = [
      [50, 40, 18],
      [2, 5, -17],
      [21.26, 21.3, -0.7],
    ];
    for (const [value, setpoint, shift] of cases) {
      const h = busHarness();
      const sender = h.add("temperature", "1.1.1");
      h.link(sender, "temperature", "3/0/4");
      const device = h.add("thermostat", "1.1.2");
      h.link(device, "setpoint", "3/0/4");
      h.link(device, "setpointTx", "3/0/3");
      tickEvery100ms(h);
      h.engine.sendTelegram(sender, h.object(sender, "temperature"), "3/0/4", value);
      h.advance(1000);
      const r = thermostatReadout(device);
      assert.deepEqual([Math.round(r.modeSetpoint * 10) / 10, r.shift], [setpoint, shift], `${value} °C`);
      assert.deepEqual(h.flights.map((f) => f.sender), [sender.id], "only the sender's telegram");
    }
  });

  test("a mode button reports the new mode once, in the interface language; a mode telegram does not", () => {
    const h = busHarness();
    const sender = h.add("temperature", "1.1.1");
    h.link(sender, "temperature", "3/0/5");
    const device = h.add("thermostat", "1.1.2");
    h.link(device, "mode", "3/0/5");
    h.link(device, "modeStatus", "3/0/6");
    const english: Sim = { ...h.sim, translate: (text) => (text === "Oszczędzanie" ? "Economy" : text) };
    tickEvery100ms(h, english);
    h.engine.sendTelegram(sender, h.object(sender, "temperature"), "3/0/5", 2);
    h.advance(1000);
    assert.equal(thermostatReadout(device).mode, 2);
    assert.deepEqual(h.flights.map((f) => f.sender), [sender.id]);
    assert.equal(selectThermostatMode(device, 3, h.sim), true);
    assert.equal(h.object(device, "mode").state, 3);
    h.advance(1000);
    assert.deepEqual(h.flights.slice(1).map((f) => [f.ga, f.label]), [["3/0/6", "Economy"]]);
    assert.equal(h.object(device, "modeStatus").state, 3);
    // Not live on the bus: the buttons do nothing.
    h.offBus.add(device.id);
    assert.equal(selectThermostatMode(device, 4, h.sim), false);
    assert.equal(thermostatReadout(device).mode, 3);
  });
});

describe("radiator and air conditioner", () => {
  test("the level follows the received value", () => {
    const cases: Array<[type: string, controlMode: string, raw: number, level: number, text: string]> = [
      ["radiator", "percent", 0, 0, "0%"],
      ["radiator", "percent", 1, 0, "0%"],
      ["radiator", "percent", 13, 5, "5%"],
      ["radiator", "percent", 128, 50, "50%"],
      ["radiator", "percent", 255, 100, "100%"],
      ["aircon", "percent", 191, 75, "75%"],
      ["radiator", "binary", 1, 100, "WŁ."],
      ["aircon", "binary", 0, 0, "WYŁ."],
    ];
    for (const [type, controlMode, raw, level, text] of cases) {
      const h = busHarness();
      const sender = h.add(controlMode === "binary" ? "switch1" : "valueSlider", "1.1.1");
      const key = controlMode === "binary" ? "command" : "value";
      h.link(sender, key, "4/0/1");
      const device = h.add(type, "1.1.2", { controlMode });
      h.link(device, "level", "4/0/1");
      device.level = 33;
      h.engine.sendTelegram(sender, h.object(sender, key), "4/0/1", raw);
      h.advance(400);
      assert.deepEqual([device.level, climateLevelText(device)], [level, text], `${type} ${controlMode} ${raw}`);
    }
  });

  test("works without its own 230 V and draws current above 0.1 %", () => {
    const h = busHarness();
    const device = h.add("radiator", "1.1.2");
    h.unpowered.add(device.id);
    const level = h.object(device, "level");
    radiator.applyTelegram!(device, level, 128, META, h.sim);
    assert.equal(device.level, 50);
    const cases: Array<[level: number, active: boolean]> = [[0, false], [0.1, false], [0.2, true], [100, true]];
    for (const [value, active] of cases) {
      device.level = value;
      assert.equal(radiator.activeTarget!(device), active, `level ${value}`);
    }
  });

  test("a new control type stops the device", () => {
    const device = deviceWith("aircon", {});
    device.level = 80;
    setParam(device, "controlMode", "binary");
    assert.equal(device.level, 0);
  });

  test("the animation's quantities follow the level", () => {
    const cases: Array<[level: number, period: number, snow: number, paused: boolean]> = [
      [0, 1.8, 0, true],
      [39, 1.3, 0.054, false],
      [100, 0.518, 0.8775, false],
    ];
    for (const [level, period, snow, paused] of cases) {
      const a = climateAnimation(level);
      assert.ok(near(a.periodSeconds, period) && near(a.snow, snow) && a.paused === paused, `level ${level}: ${JSON.stringify(a)}`);
      assert.ok(near(a.snowPeriodSeconds, period * 1.9));
    }
  });
});

const round3 = (n: number) => Math.round(n * 1000) / 1000;
const near = (a: number, b: number) => Math.abs(a - b) < 0.001;

// A station on 5/0/1 with ticks running under a sim whose running period the test can change.
function stationOnBus(params: Params = {}) {
  const h = busHarness();
  const station = h.add("weather", "1.1.9", params);
  h.link(station, "windAlarm", "5/0/1");
  let period = 0;
  const faces: string[] = [];
  const sim: Sim = { ...h.sim, runPeriod: () => period, refreshFace: (d) => faces.push(d.id) };
  tickEvery100ms(h, sim);
  const alarms = () => h.flights.filter((f) => f.sender === station.id).map((f) => [f.at, f.label]);
  return { h, station, sim, faces, alarms, newRunPeriod: () => period++ };
}

describe("weather station", () => {
  test("the wind alarm goes out at once and then every cycle, the state 'no alarm' included", () => {
    const cases: Array<[cycleSeconds: number | undefined, times: number[]]> = [
      [2, [100, 2100, 4100]],
      [5, [100, 5100]],
      [undefined, [100, 2100, 4100]],
    ];
    for (const [cycleSeconds, times] of cases) {
      const s = stationOnBus();
      if (cycleSeconds === undefined) delete s.station.params.cycleSeconds;
      else s.station.params.cycleSeconds = cycleSeconds;
      s.h.advance(6000);
      assert.deepEqual(s.alarms(), times.map((t) => [t, "Brak alarmu"]), `cycle ${cycleSeconds}`);
    }
  });

  test("about three presses a second raise the alarm at once; when they stop, 'no alarm' follows the wind", () => {
    const s = stationOnBus();
    const pressesEndAt = 6000;
    let crossedAt: number | null = null;
    let fellAt: number | null = null;
    let fastest = 0;
    // Without presses the wind dies down within about 11 s.
    for (let t = 0; t <= 20000; t += 10) {
      if (t < pressesEndAt && t % 330 === 0) assert.equal(pressAnemometer(s.station, s.sim), true);
      s.h.advance(10);
      const speed = windReadout(s.station).speed;
      fastest = Math.max(fastest, speed);
      if (crossedAt === null && windAlarmActive(s.station)) crossedAt = s.h.clock.now();
      if (crossedAt !== null && fellAt === null && !windAlarmActive(s.station)) fellAt = s.h.clock.now();
    }
    assert.ok(fastest > 12 && fastest < 20, `speed reached ${fastest}`);
    assert.ok(crossedAt !== null && fellAt !== null && fellAt > pressesEndAt);
    const alarms = s.alarms();
    const raised = alarms.filter(([, label]) => label === "ALARM WIATRU").map(([at]) => at as number);
    const cleared = alarms.find(([at, label]) => label === "Brak alarmu" && (at as number) > crossedAt!);
    assert.ok(raised[0]! >= crossedAt! && raised[0]! < crossedAt! + 100, "raised within one tick");
    for (let i = 1; i < raised.length; i++) assert.equal(raised[i]! - raised[i - 1]!, 2000, "then every cycle");
    assert.ok((cleared![0] as number) >= fellAt! && (cleared![0] as number) < fellAt! + 100, "cleared within one tick");
    // The wind comes to rest and stops asking for frames.
    assert.deepEqual([windReadout(s.station).speed, windMoving(s.station)], [0, false]);
  });

  test("the threshold decides; it is never below 0.1 m/s", () => {
    const cases: Array<[threshold: unknown, speed: number, alarm: boolean]> = [
      [12, 11.9, false],
      [12, 12, true],
      [5.5, 6, true],
      [0, 0.05, false],
      [0, 0.1, true],
      ["gusty", 12, true],
    ];
    for (const [threshold, speed, alarm] of cases) {
      const station = deviceWith("weather", { windThreshold: threshold as number });
      station.wind = { speed, target: 0, lastPressAt: null, rotorAngle: 0 };
      assert.equal(windAlarmActive(station), alarm, `${threshold} at ${speed}`);
    }
  });

  test("presses set the target from their gap; the wind model turns the rotor and refreshes the face sparingly", () => {
    const s = stationOnBus();
    pressAnemometer(s.station, s.sim);
    assert.equal(windState(s.station).target, 2.2, "first press");
    pressAnemometer(s.station, s.sim);
    assert.equal(round3(windState(s.station).target), 30.55, "gap of no time counts as 75 ms: 40 m/s");
    s.h.advance(1000);
    const wind = windState(s.station);
    assert.ok(wind.speed > 20 && wind.rotorAngle > 0);
    assert.ok(s.faces.length >= 9 && s.faces.length <= 12, `${s.faces.length} refreshes in 1 s`);
    s.h.offBus.add(s.station.id);
    assert.equal(pressAnemometer(s.station, s.sim), false, "not live: the rotor does nothing");
  });

  test("a new schedule sends at once: another cycle time, a new running period; what cannot go out is retried", () => {
    const s = stationOnBus();
    s.h.advance(500);
    assert.equal(s.alarms().length, 1);
    s.station.params.cycleSeconds = 3;
    s.h.advance(100);
    assert.deepEqual(s.alarms()[1], [600, "Brak alarmu"]);
    s.newRunPeriod();
    s.h.advance(100);
    assert.deepEqual(s.alarms()[2], [700, "Brak alarmu"]);
    s.station.ia = "";
    s.h.advance(3500);
    assert.equal(s.alarms().length, 3, "no individual address: nothing goes out");
    s.station.ia = "1.1.9";
    s.h.advance(100);
    assert.deepEqual(s.alarms()[3], [4300, "Brak alarmu"]);
  });

  test("outside the running stages the schedule is dropped", () => {
    const s = stationOnBus();
    s.h.advance(100);
    const layout: Sim = { ...s.sim, step: () => "layout" };
    weather.tick!(s.station, layout);
    assert.equal(s.station.windSchedule, undefined);
    s.h.advance(100);
    assert.deepEqual(s.alarms(), [[100, "Brak alarmu"], [200, "Brak alarmu"]]);
  });

  test("stop calms the wind, ends its frames and drops the schedule", () => {
    const s = stationOnBus();
    pressAnemometer(s.station, s.sim);
    s.h.advance(300);
    assert.equal(windMoving(s.station), true);
    weather.stop!(s.station, s.sim);
    const refreshes = s.faces.length;
    s.h.advance(1000);
    assert.deepEqual([windMoving(s.station), windReadout(s.station).speed, s.faces.length], [false, 0, refreshes]);
    // The schedule was dropped, so the next tick sends at once again.
    assert.deepEqual(s.alarms().map(([at]) => at), [100, 400]);
  });
});

test("climate working state stays out of the project file and out of a loaded one", () => {
  const h = busHarness();
  const controllerDevice = h.add("thermostat", "1.1.2");
  thermostat.applyTelegram!(controllerDevice, h.object(controllerDevice, "temperature"), 20, META, h.sim);
  stepThermostatSetpoint(controllerDevice, 1, h.sim);
  const station = h.add("weather", "1.1.3");
  pressAnemometer(station, h.sim);
  h.advance(200);
  const radiatorDevice = h.add("radiator", "1.1.4");
  radiatorDevice.level = 70;
  const document = projectData(h.installation, TYPE_LOOKUPS, new Date("2026-01-01T00:00:00Z"));
  const saved = (id: string) => document.devices.find((d) => d.id === id)!;
  assert.equal("controller" in saved(controllerDevice.id), false);
  assert.deepEqual(saved(controllerDevice.id).params, { ...thermostat.defaults(), modeShift: { 0: 0, 1: 0.5, 2: 0, 3: 0, 4: 0 } });
  assert.deepEqual(["wind" in saved(station.id), "windSchedule" in saved(station.id)], [false, false]);
  assert.equal(saved(radiatorDevice.id).level, 0);
  assert.equal(radiatorDevice.level, 70, "the running device keeps working");

  // A file that carries working state anyway (written by hand) starts from rest.
  const handMade = JSON.parse(JSON.stringify(document)) as typeof document;
  Object.assign(handMade.devices.find((d) => d.id === controllerDevice.id)!, { controller: { ...controllerState(controllerDevice) } });
  Object.assign(handMade.devices.find((d) => d.id === radiatorDevice.id)!, { level: 70 });
  Object.assign(handMade.devices.find((d) => d.id === station.id)!, { wind: { speed: 30, target: 30, lastPressAt: 0, rotorAngle: 0 } });
  const loaded = createInstallation();
  loadProjectData(loaded, handMade, TYPE_LOOKUPS);
  const byId = (id: string) => loaded.devices.find((d) => d.id === id)!;
  const r = thermostatReadout(byId(controllerDevice.id));
  assert.deepEqual([r.measured, r.mode, r.modeSetpoint], [null, 1, 22.5]);
  assert.equal(byId(radiatorDevice.id).level, 0);
  assert.equal(windReadout(byId(station.id)).speed, 0);
});
