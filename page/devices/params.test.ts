import assert from "node:assert/strict";
import { test } from "node:test";
import { newDeviceRecord } from "./device_record.ts";
import { setParam } from "./params.ts";

test("a stored change rebuilds the objects and reports Parametr zapisany", () => {
  const device = newDeviceRecord("relay1", "d1", "Przekaźnik KNX", 0, 0);
  assert.deepEqual(setParam(device, "status", true), { changed: true, toast: "Parametr zapisany" });
  assert.equal(device.params.status, true);
  assert.deepEqual(device.objects.map((o) => o.id), ["d1ocommand", "d1ostatus"]);
});

test("a refused entry changes neither parameters nor objects", () => {
  const device = newDeviceRecord("switch1", "d1", "Przycisk KNX", 0, 0);
  device.objects[0].gas = ["1/0/1"];
  const paramsBefore = structuredClone(device.params);
  const objectsBefore = device.objects;
  assert.deepEqual(setParam(device, "longMs", "650ms"), { changed: false, toast: "Wpisz poprawną wartość" });
  assert.deepEqual(device.params, paramsBefore);
  assert.equal(device.objects, objectsBefore);
});

test("generic numeric keys become numbers on any type that has them", () => {
  const cases: [string, string, string, number][] = [
    ["switch1", "longMs", "900", 900],
    ["dimmer", "onLevel", "55", 55],
    ["blind", "travel", " 12.5 ", 12.5],
    ["blind", "slat", "", 0],
  ];
  for (const [type, key, entry, stored] of cases) {
    const device = newDeviceRecord(type, "d1", type, 0, 0);
    setParam(device, key, entry);
    assert.equal(device.params[key], stored, `${type}.${key}`);
  }
});

test("numeric keys refuse check-box values and non-finite numbers", () => {
  const device = newDeviceRecord("dimmer", "d1", "Ściemniacz KNX", 0, 0);
  for (const entry of [true, "Infinity", "NaN", "1,5"]) {
    assert.equal(setParam(device, "min", entry).changed, false, String(entry));
  }
  assert.equal(device.params.min, 10);
});

test("other parameters are stored as the control gave them", () => {
  const device = newDeviceRecord("relay1", "d1", "Przekaźnik KNX", 0, 0);
  setParam(device, "powerRestore", "off");
  setParam(device, "relayVisual", "fan");
  assert.deepEqual([device.params.powerRestore, device.params.relayVisual], ["off", "fan"]);
  const panel = newDeviceRecord("infoPanel", "d2", "Panel informacyjny", 0, 0);
  setParam(panel, "title", "PARTER");
  assert.equal(panel.params.title, "PARTER");
});

test("an unknown device type is an error, not a silent store", () => {
  const device = newDeviceRecord("relay1", "d1", "Przekaźnik KNX", 0, 0);
  device.type = "teleporter";
  assert.throws(() => setParam(device, "status", true), /teleporter/);
});
