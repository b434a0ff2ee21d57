import assert from "node:assert/strict";
import { test } from "node:test";
import type { Device } from "../../model/device.ts";
import { newDeviceRecord } from "../device_record.ts";
import { setParam } from "../params.ts";
import { labelLook, resizedLabel } from "./text_label.ts";

function label(): Device {
  return newDeviceRecord("textLabel", "d1", "Etykieta / opis", 0, 0);
}

test("a new label: no objects, and the look of its defaults", () => {
  const device = label();
  assert.deepEqual(device.objects, []);
  assert.deepEqual(labelLook(device.params), {
    text: "",
    fontSize: 16,
    color: "#17333f",
    width: 260,
    height: 70,
    align: "left",
    background: "card",
  });
});

test("entries are rounded and limited, a non-number is the default, and nothing is announced", () => {
  const cases: [key: string, entry: string, stored: string | number][] = [
    ["fontSize", "7", 8],
    ["fontSize", "20.6", 21],
    ["fontSize", "200", 96],
    ["fontSize", "abc", 16],
    ["fontSize", "", 16],
    ["width", "100", 120],
    ["width", "333.4", 333],
    ["width", "5000", 1200],
    ["width", "szeroko", 260],
    ["height", "10", 36],
    ["height", "250.5", 251],
    ["height", "701", 700],
    ["height", "", 70],
    ["color", "#A0B1C2", "#a0b1c2"],
    ["color", "#abc", "#17333f"],
    ["color", "red", "#17333f"],
    ["color", "#12345g", "#17333f"],
    ["align", "center", "center"],
    ["align", "right", "right"],
    ["align", "justify", "left"],
    ["background", "transparent", "transparent"],
    ["background", "glass", "card"],
    ["text", "Salon\nparter", "Salon\nparter"],
    ["text", "x".repeat(501), "x".repeat(500)],
  ];
  for (const [key, entry, stored] of cases) {
    const device = label();
    assert.deepEqual(setParam(device, key, entry), { changed: true, toast: "" }, `${key} ${entry}`);
    assert.equal(device.params[key], stored, `${key} ${JSON.stringify(entry)}`);
  }
});

test("whatever a file holds, the label is drawn within its limits", () => {
  const look = labelLook({ text: 12 as unknown as string, fontSize: -4, width: "900", height: 1e9, color: "#FFF", align: 3, background: null });
  assert.deepEqual(look, { text: "", fontSize: 8, color: "#17333f", width: 900, height: 700, align: "left", background: "card" });
});

test("the resize grip: the pointer's way over zoom × scale, rounded and limited", () => {
  const start = { width: 260, height: 70 };
  const cases: [dx: number, dy: number, factor: number, size: { width: number; height: number }][] = [
    [100, 50, 1, { width: 360, height: 120 }],
    // At 200 % zoom the same way on screen is half as much on the board ...
    [100, 50, 2, { width: 310, height: 95 }],
    // ... and at 50 % zoom of a label scaled to 150 %, z = 0.75.
    [30, 30, 0.75, { width: 300, height: 110 }],
    [0.7, -0.6, 1, { width: 261, height: 69 }],
    [-1000, -1000, 1, { width: 120, height: 36 }],
    [5000, 5000, 1, { width: 1200, height: 700 }],
  ];
  for (const [dx, dy, factor, size] of cases) assert.deepEqual(resizedLabel(start, dx, dy, factor), size, `${dx} ${dy} ${factor}`);
});
