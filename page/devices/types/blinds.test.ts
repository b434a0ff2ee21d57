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
