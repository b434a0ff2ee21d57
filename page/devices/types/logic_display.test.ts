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

const input = (i: number, dpt: string): Row => [`input${i}`, `Wejście ${i + 1}`, dpt, "receive"];
const result = (dpt: string): Row => ["result", "Wynik", dpt, "send"];

test("logic block objects by function", () => {
  const cases: [Params, Row[]][] = [
    [{}, [input(0, "1.001"), input(1, "1.001"), result("1.001")]],
    // Logic functions are 1-bit whatever the value types say.
    [{ op: "or", inputs: 4, inDpt: "5.001", outDpt: "7.001" }, [0, 1, 2, 3].map((i) => input(i, "1.001")).concat([result("1.001")])],
    [{ op: "not", inputs: 5 }, [input(0, "1.001"), result("1.001")]],
    [{ op: "sum", inputs: 3, inDpt: "5.001", outDpt: "7.001" }, [input(0, "5.001"), input(1, "5.001"), input(2, "5.001"), result("7.001")]],
    [{ op: "div", inputs: 7, inDpt: "7.001", outDpt: "9.001" }, [input(0, "7.001"), input(1, "7.001"), result("9.001")]],
    [{ op: "gt", inputs: 5, inDpt: "5.010", outDpt: "7.001" }, [input(0, "5.010"), input(1, "5.010"), result("1.001")]],
    [{ op: "eq" }, [input(0, "9.001"), input(1, "9.001"), result("1.001")]],
    [{ op: "gate", inputs: 6, inDpt: "5.010", outDpt: "5.001" }, [
      ["input0", "Wartość", "5.010", "receive"],
      ["input1", "Zezwolenie", "1.001", "receive"],
      result("5.001"),
    ]],
    // Value types the block cannot decode read as temperature.
    [{ op: "max", inDpt: "1.001", outDpt: "20.102" }, [input(0, "9.001"), input(1, "9.001"), result("9.001")]],
  ];
  for (const [params, expected] of cases) assert.deepEqual(rows(deviceWith("logic", params)), expected, JSON.stringify(params));
});

test("logic input count as stored: 2–10, 2 when not a number", () => {
  const cases: [Params[string], number][] = [["abc", 2], [0, 2], [1, 2], [3.4, 3], ["7", 7], [12, 10]];
  for (const [inputs, count] of cases) {
    const objects = rows(deviceWith("logic", { op: "avg", inputs }));
    assert.equal(objects.length, count + 1, String(inputs));
  }
});

test("an unknown function keeps typed inputs and result, so no address is dropped", () => {
  assert.deepEqual(rows(deviceWith("logic", { op: "pow", inputs: 3, inDpt: "5.001", outDpt: "5.010" })), [
    input(0, "5.001"), input(1, "5.001"), input(2, "5.001"), result("5.010"),
  ]);
});

test("logic input count edits: rounded, limited, a non-number becomes 2", () => {
  const cases: [string, number][] = [["3.4", 3], ["12", 10], ["1", 2], ["abc", 2]];
  for (const [entry, stored] of cases) {
    const device = deviceWith("logic", {});
    assert.equal(setParam(device, "inputs", entry).changed, true);
    assert.equal(device.params.inputs, stored, entry);
  }
});

test("switching AND to a sum retypes the inputs and empties their addresses", () => {
  const device = deviceWith("logic", {});
  for (const o of device.objects) o.gas = ["7/0/1"];
  setParam(device, "op", "sum");
  assert.deepEqual(device.objects.map((o) => [o.key, o.dpt, o.gas.length]), [
    ["input0", "9.001", 0], ["input1", "9.001", 0], ["result", "9.001", 0],
  ]);
});

test("information panel rows: label or row number, DPT by information type", () => {
  assert.deepEqual(rows(deviceWith("infoPanel", {})), [
    ["line0", "Światło salon", "1.001", "receive"],
    ["line1", "Pozycja żaluzji", "5.001", "receive"],
    ["line2", "Temperatura", "9.001", "receive"],
  ]);
  const lines = [
    { type: "switch", label: "", icon: "◉" },
    { type: "value", label: "Zawór", icon: "%" },
    { type: "direction", label: "Kierunek", icon: "↕" },
    { type: "alarm", label: "Wiatr", icon: "⚠" },
    { type: "clock", label: "Godzina", icon: "•" },
  ];
  assert.deepEqual(rows(deviceWith("infoPanel", { lineCount: 5, lines })), [
    ["line0", "Wiersz 1", "1.001", "receive"],
    ["line1", "Zawór", "5.001", "receive"],
    ["line2", "Kierunek", "1.008", "receive"],
    ["line3", "Wiatr", "1.005", "receive"],
    // A type the panel does not know shows as a light.
    ["line4", "Godzina", "1.001", "receive"],
  ]);
});

test("information panel shows at most six rows; none or zero shows three", () => {
  const cases: [Params[string] | undefined, number][] = [[9, 6], [0, 3], ["", 3], [undefined, 3], ["abc", 3], [1, 1], ["4", 4]];
  for (const [lineCount, objects] of cases) {
    const device = deviceWith("infoPanel", {});
    if (lineCount === undefined) delete device.params.lineCount;
    else device.params.lineCount = lineCount;
    const defs = rows(device);
    assert.equal(defs.length, objects, String(lineCount));
    if (objects > 3) assert.deepEqual(defs[3], ["line3", "Wiersz 4", "1.001", "receive"]);
  }
});

test("text label has no objects and saves silently", () => {
  const device = deviceWith("textLabel", {});
  assert.deepEqual(device.objects, []);
  assert.deepEqual(setParam(device, "text", "Salon\nparter"), { changed: true, toast: "" });
  assert.equal(device.params.text, "Salon\nparter");
});
