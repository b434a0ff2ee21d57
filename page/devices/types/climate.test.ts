import assert from "node:assert/strict";
import { test } from "node:test";
import type { Device, Params } from "../../model/device.ts";
import { newDeviceRecord } from "../device_record.ts";
import { setParam } from "../params.ts";
import { behaviourOf } from "../registry.ts";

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
