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
