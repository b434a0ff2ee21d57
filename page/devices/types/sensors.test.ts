import assert from "node:assert/strict";
import { test } from "node:test";
import type { Device, Params } from "../../model/device.ts";
import { newDeviceRecord } from "../device_record.ts";
import { setParam } from "../params.ts";
import { behaviourOf } from "../registry.ts";
import { configuredSceneChannels, sceneChannelsOf } from "./sensors.ts";

type Row = [key: string, name: string, dpt: string, direction: "send" | "receive"];

function deviceWith(type: string, params: Params): Device {
  const device = newDeviceRecord(type, "d1", type, 0, 0);
  Object.assign(device.params, params);
  return device;
}

const rows = (device: Device): Row[] =>
  behaviourOf(device.type).objectDefs(device).map((d) => [d.key, d.name, d.dpt, d.direction]);

const channels = (...dpts: string[]): Params[] => Array.from({ length: 10 }, (_, i) => ({ dpt: dpts[i] ?? "", value: 0 }));

test("presence objects: output width from the three offered, slave input when enabled", () => {
  const cases: [Params, Row[]][] = [
    [{}, [["presence", "Obecność", "1.001", "send"]]],
    [{ outputDpt: "5.010" }, [["presence", "Obecność", "5.010", "send"]]],
    [{ outputDpt: "7.001" }, [["presence", "Obecność", "7.001", "send"]]],
    [{ outputDpt: "9.001" }, [["presence", "Obecność", "1.001", "send"]]],
    [{ slaveEnabled: true }, [
      ["presence", "Obecność", "1.001", "send"],
      ["slavePresence", "Wejście Slave / obecność zewnętrzna", "1.001", "receive"],
    ]],
  ];
  for (const [params, expected] of cases) assert.deepEqual(rows(deviceWith("presence", params)), expected, JSON.stringify(params));
});

test("temperature sensor, value slider and clock objects", () => {
  assert.deepEqual(rows(deviceWith("temperature", {})), [["temperature", "Wartość temperatury", "9.001", "send"]]);
  assert.deepEqual(rows(deviceWith("valueSlider", { sliderDpt: "7.001" })), [
    ["value", "Wartość suwaka", "7.001", "send"],
    ["statusInput", "Status / wartość wejściowa", "7.001", "receive"],
  ]);
  assert.deepEqual(rows(deviceWith("valueSlider", { sliderDpt: "1.001" })).map(([, , dpt]) => dpt), ["5.001", "5.001"]);
  const clockRows = (params: Params): Row[] => rows(deviceWith("clock", params));
  assert.deepEqual(clockRows({ clockDpt2: "5.001", clockEnabled1: false, clockEnabled2: false }), [
    ["clock1", "Kanał zegara 1", "1.001", "send"],
    ["clock2", "Kanał zegara 2", "5.001", "send"],
    ["clockEnable1", "Zezwolenie kanału 1", "1.003", "receive"],
    ["clockEnable2", "Zezwolenie kanału 2", "1.003", "receive"],
  ]);
});

test("scene objects: trigger, then the channels up to the first without a DPT", () => {
  const cases: [Params[], Row[]][] = [
    [channels(), []],
    [channels("1.001", "5.001", "", "9.001"), [
      ["scene1", "Kanał sceny 1", "1.001", "send"],
      ["scene2", "Kanał sceny 2", "5.001", "send"],
    ]],
  ];
  const trigger: Row = ["trigger", "Wyzwolenie sceny", "1.001", "receive"];
  for (const [sceneChannels, expected] of cases) {
    assert.deepEqual(rows(deviceWith("scene", { sceneChannels })), [trigger, ...expected]);
  }
  const all = channels(...Array.from({ length: 10 }, () => "1.001"));
  assert.equal(rows(deviceWith("scene", { sceneChannels: all })).length, 11);
  assert.equal(configuredSceneChannels({ sceneChannels: all }), 10);
  // A short list from an older file counts as unused channels.
  assert.equal(configuredSceneChannels({ sceneChannels: [{ dpt: "1.001", value: 1 }] }), 1);
  assert.equal(sceneChannelsOf({ sceneChannels: [{ dpt: "1.001", value: 1 }] }).length, 10);
});

test("presence: a new width brings both values into its range, silently", () => {
  const device = deviceWith("presence", { outputDpt: "5.010", occupiedValue: 200, vacantValue: 0 });
  assert.deepEqual(setParam(device, "outputDpt", "1.001"), { changed: true, toast: "" });
  assert.deepEqual([device.params.occupiedValue, device.params.vacantValue], [1, 0]);
  setParam(device, "outputDpt", "9.001");
  assert.equal(device.params.outputDpt, "1.001");
});

test("presence values limited by the output width; a non-number refused", () => {
  const device = deviceWith("presence", { outputDpt: "5.010" });
  setParam(device, "occupiedValue", "300");
  setParam(device, "vacantValue", "12.6");
  assert.deepEqual([device.params.occupiedValue, device.params.vacantValue], [255, 13]);
  assert.deepEqual(setParam(device, "occupiedValue", "dużo"), { changed: false, toast: "Wpisz poprawną wartość" });
  assert.equal(device.params.occupiedValue, 255);
  assert.deepEqual(setParam(device, "holdSeconds", "0"), { changed: true, toast: "" });
  assert.equal(device.params.holdSeconds, 1);
});

test("presence output width change drops the output's addresses, keeps the slave input's", () => {
  const device = deviceWith("presence", { slaveEnabled: true });
  newAddresses(device);
  setParam(device, "outputDpt", "7.001");
  assert.deepEqual(device.objects.map((o) => [o.key, o.gas.length]), [["presence", 0], ["slavePresence", 1]]);
});

function newAddresses(device: Device): void {
  device.objects = behaviourOf(device.type).objectDefs(device).map((d, i) => ({
    ...d, id: `d1o${d.key}`, gas: [`6/0/${i}`], state: 0,
  }));
}

test("temperature sensor values", () => {
  const device = deviceWith("temperature", {});
  setParam(device, "temperature", "21.37");
  setParam(device, "cycleSeconds", "0");
  assert.deepEqual([device.params.temperature, device.params.cycleSeconds], [21.37, 1]);
  setParam(device, "temperature", "100");
  assert.equal(device.params.temperature, 80);
});

test("slider type change brings the value into the new range and retypes both objects", () => {
  const device = deviceWith("valueSlider", { sliderValue: 100 });
  assert.equal(setParam(device, "sliderDpt", "9.001").changed, true);
  assert.equal(device.params.sliderValue, 80);
  assert.deepEqual(device.objects.map((o) => o.dpt), ["9.001", "9.001"]);
  assert.deepEqual(setParam(device, "sliderDpt", "1.001"), { changed: false, toast: "Wpisz poprawną wartość" });
  assert.equal(device.params.sliderDpt, "9.001");
  setParam(device, "sliderValue", "21.56");
  assert.equal(device.params.sliderValue, 21.6);
});

test("clock: a channel's new DPT clamps both its values; edits are silent", () => {
  const device = deviceWith("clock", { clockValue1: 50, clockValueB1: 200 });
  device.params.clockDpt1 = "5.001";
  assert.deepEqual(setParam(device, "clockDpt1", "1.001"), { changed: true, toast: "" });
  assert.deepEqual([device.params.clockValue1, device.params.clockValueB1], [1, 1]);
  assert.equal("clockValueB2" in device.params, false);
  setParam(device, "clockDpt2", "9.001");
  assert.equal(device.params.clockValue2, 0);
  assert.equal("clockValueB2" in device.params, false);
  assert.equal(device.objects.find((o) => o.key === "clock2")!.dpt, "9.001");
});

test("clock: times must be hh:mm, values follow the channel's DPT", () => {
  const device = deviceWith("clock", { clockDpt2: "5.001" });
  assert.deepEqual(setParam(device, "clockTime1", "8:00"), { changed: false, toast: "" });
  assert.equal(device.params.clockTime1, "08:00");
  assert.equal(setParam(device, "clockTimeB2", "07:30").changed, true);
  assert.equal(device.params.clockTimeB2, "07:30");
  setParam(device, "clockValue2", "120");
  setParam(device, "clockValueB2", "abc");
  assert.deepEqual([device.params.clockValue2, device.params.clockValueB2], [100, 0]);
  assert.equal(setParam(device, "clockDpt1", "14.068").changed, false);
});

test("scene: channels open one after another; clearing one clears all after it", () => {
  const device = deviceWith("scene", {});
  assert.equal(setParam(device, "sceneDpt2", "1.001").changed, false);
  setParam(device, "sceneDpt1", "5.001");
  setParam(device, "sceneValue1", "150");
  setParam(device, "sceneDpt2", "9.001");
  setParam(device, "sceneValue2", "21.5");
  setParam(device, "sceneDpt3", "1.001");
  assert.deepEqual(device.objects.map((o) => [o.key, o.dpt]), [
    ["trigger", "1.001"], ["scene1", "5.001"], ["scene2", "9.001"], ["scene3", "1.001"],
  ]);
  assert.deepEqual(sceneChannelsOf(device.params).slice(0, 2), [{ dpt: "5.001", value: 100 }, { dpt: "9.001", value: 21.5 }]);

  // The cleared channel keeps its value within the range of an unused channel (0 or 1).
  setParam(device, "sceneDpt2", "");
  assert.deepEqual(sceneChannelsOf(device.params).slice(0, 4), [
    { dpt: "5.001", value: 100 }, { dpt: "", value: 1 }, { dpt: "", value: 0 }, { dpt: "", value: 0 },
  ]);
  assert.deepEqual(device.objects.map((o) => o.key), ["trigger", "scene1"]);
});

test("scene: a new DPT clamps the channel's value", () => {
  const device = deviceWith("scene", { sceneChannels: channels("5.001") });
  (device.params.sceneChannels as Params[])[0].value = 80;
  setParam(device, "sceneDpt1", "1.001");
  assert.deepEqual(sceneChannelsOf(device.params)[0], { dpt: "1.001", value: 1 });
  assert.equal(setParam(device, "sceneDpt1", "14.068").changed, false);
});
