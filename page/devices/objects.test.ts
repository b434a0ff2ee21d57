import assert from "node:assert/strict";
import { test } from "node:test";
import type { Device } from "../model/device.ts";
import { newDeviceRecord } from "./device_record.ts";
import { syncObjects } from "./objects.ts";

function object(device: Device, key: string) {
  const found = device.objects.find((o) => o.key === key);
  assert.ok(found, `object ${key}`);
  return found;
}

test("objects are identified by device id, the letter o and the key", () => {
  const device = newDeviceRecord("dimmer", "d7", "Ściemniacz KNX", 0, 0);
  assert.deepEqual(device.objects.map((o) => o.id), ["d7oswitch", "d7orelative", "d7oabsolute"]);
  assert.ok(device.objects.every((o) => o.gas.length === 0 && o.state === 0));
});

test("push-button switch → dim → switch: command starts empty again, led keeps its addresses", () => {
  const device = newDeviceRecord("switch1", "d1", "Przycisk KNX", 0, 0);
  device.params.led = true;
  syncObjects(device);
  object(device, "command").gas = ["1/0/1", "0/0/1"];
  object(device, "command").state = 1;
  object(device, "led").gas = ["1/0/2"];
  object(device, "led").state = 1;

  device.params.fn = "dim";
  syncObjects(device);
  assert.deepEqual(device.objects.map((o) => o.key), ["shortSwitch", "dim", "led"]);
  assert.deepEqual(object(device, "shortSwitch").gas, []);

  device.params.fn = "switch";
  syncObjects(device);
  assert.deepEqual([object(device, "command").gas, object(device, "command").state], [[], 0]);
  assert.deepEqual([object(device, "led").gas, object(device, "led").state], [["1/0/2"], 1]);
});

test("dimmer status objects come and go without touching switch, relative and absolute", () => {
  const device = newDeviceRecord("dimmer", "d2", "Ściemniacz KNX", 0, 0);
  const kept = { switch: ["1/1/1"], relative: ["1/1/2"], absolute: ["1/1/3", "1/1/4"] };
  for (const [key, gas] of Object.entries(kept)) object(device, key).gas = [...gas];
  object(device, "absolute").state = 128;

  for (const [statusSwitch, status] of [[true, true], [false, true], [true, false], [false, false]]) {
    device.params.statusSwitch = statusSwitch;
    device.params.status = status;
    syncObjects(device);
    for (const [key, gas] of Object.entries(kept)) assert.deepEqual(object(device, key).gas, gas, `${key} ${statusSwitch} ${status}`);
    assert.equal(object(device, "absolute").state, 128);
  }
});

test("a status object switched off and on again has lost its addresses", () => {
  const device = newDeviceRecord("dimmer", "d2", "Ściemniacz KNX", 0, 0);
  device.params.status = true;
  syncObjects(device);
  object(device, "statusLevel").gas = ["1/1/9"];
  device.params.status = false;
  syncObjects(device);
  device.params.status = true;
  syncObjects(device);
  assert.deepEqual(object(device, "statusLevel").gas, []);
});

test("information panel: lineCount 9 gives 6 objects, 0 or empty gives 3", () => {
  const device = newDeviceRecord("infoPanel", "d3", "Panel informacyjny", 0, 0);
  object(device, "line0").gas = ["2/0/1"];
  device.params.lineCount = 9;
  syncObjects(device);
  assert.equal(device.objects.length, 6);
  assert.deepEqual(object(device, "line0").gas, ["2/0/1"]);
  for (const lineCount of [0, ""]) {
    device.params.lineCount = lineCount;
    syncObjects(device);
    assert.deepEqual(device.objects.map((o) => o.key), ["line0", "line1", "line2"], String(lineCount));
  }
});

test("same key but another DPT loses addresses and state; name changes keep them", () => {
  const device = newDeviceRecord("blind", "d4", "Moduł żaluzjowy KNX", 0, 0);
  object(device, "step").gas = ["3/0/2"];
  device.params.mode = "blind";
  syncObjects(device);
  assert.deepEqual([object(device, "step").name, object(device, "step").gas], ["Stop lub krok lamelek", ["3/0/2"]]);

  const slider = newDeviceRecord("valueSlider", "d5", "Suwak wartości KNX", 0, 0);
  object(slider, "value").gas = ["4/0/1"];
  object(slider, "value").state = 127;
  slider.params.sliderDpt = "5.010";
  syncObjects(slider);
  assert.deepEqual([object(slider, "value").gas, object(slider, "value").state], [[], 0]);
});

test("the rebuilt list does not share address lists with the old one", () => {
  const device = newDeviceRecord("relay1", "d6", "Przekaźnik KNX", 0, 0);
  const old = device.objects;
  old[0].gas = ["1/0/1"];
  syncObjects(device);
  old[0].gas.push("1/0/2");
  assert.deepEqual(device.objects[0].gas, ["1/0/1"]);
});

test("objects of a loaded record with broken fields start clean", () => {
  const device = newDeviceRecord("relay1", "d8", "Przekaźnik KNX", 0, 0);
  device.objects = [{ ...device.objects[0], gas: "1/0/1" as unknown as string[], state: "on" as unknown as number }];
  syncObjects(device);
  assert.deepEqual([device.objects[0].gas, device.objects[0].state], [[], 0]);
  device.objects = undefined as unknown as Device["objects"];
  syncObjects(device);
  assert.equal(device.objects.length, 1);
});
