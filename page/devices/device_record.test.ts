import assert from "node:assert/strict";
import { test } from "node:test";
import type { Device } from "../model/device.ts";
import { newDeviceRecord, ordinalName } from "./device_record.ts";

test("a new KNX device record", () => {
  const device = newDeviceRecord("relay1", "d3", "Przekaźnik KNX", 120, 80);
  assert.deepEqual(
    { ...device, objects: device.objects.map((o) => o.id), params: undefined },
    {
      id: "d3", type: "relay1", name: "Przekaźnik KNX", ia: "", x: 120, y: 80, program: false,
      params: undefined, objects: ["d3ocommand"], level: 0, position: 50, slatAngle: 0,
      moving: "ŻALUZJA ZATRZYMANA", panelData: {},
    },
  );
  assert.equal(device.params.powerRestore, "previous");
});

test("230 V equipment starts without a blind caption and without objects", () => {
  for (const type of ["lamp230", "blindMotor230", "mcb"]) {
    const device = newDeviceRecord(type, "d9", "Silnik żaluzji 230 V", 0, 0);
    assert.equal(device.moving, "", type);
    assert.deepEqual(device.objects, [], type);
  }
});

test("two new records never share parameters", () => {
  const a = newDeviceRecord("infoPanel", "d1", "Panel informacyjny", 0, 0);
  const b = newDeviceRecord("infoPanel", "d2", "Panel informacyjny 2", 0, 0);
  (a.params.lines as { label: string }[])[0].label = "Kuchnia";
  assert.equal((b.params.lines as { label: string }[])[0].label, "Światło salon");
});

test("an unknown type is refused", () => {
  assert.throws(() => newDeviceRecord("teleporter", "d1", "?", 0, 0), /teleporter/);
});

test("ordinal names count the devices of the type present now", () => {
  const devices: Pick<Device, "type">[] = [];
  const add = (type: string, base: string): string => {
    const name = ordinalName(devices, type, base);
    devices.push({ type });
    return name;
  };
  assert.equal(add("relay1", "Przekaźnik KNX"), "Przekaźnik KNX");
  assert.equal(add("dimmer", "Ściemniacz KNX"), "Ściemniacz KNX");
  assert.equal(add("relay1", "Przekaźnik KNX"), "Przekaźnik KNX 2");
  // Deleting the first relay frees the count: the next relay is again number 2.
  devices.splice(0, 1);
  assert.equal(add("relay1", "Przekaźnik KNX"), "Przekaźnik KNX 2");
  assert.equal(add("relay1", "Przekaźnik KNX"), "Przekaźnik KNX 3");
  assert.equal(add("lamp230", "230 V lamp / luminaire"), "230 V lamp / luminaire");
});
