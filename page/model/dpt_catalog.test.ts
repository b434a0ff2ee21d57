import assert from "node:assert/strict";
import { test } from "node:test";
import {
  clampEngineeringValue,
  DPT_IDS,
  dptName,
  dptRange,
  dptSize,
  isDptKey,
  roundToStep,
  sameDptSize,
} from "./dpt_catalog.ts";

test("catalogue lists its types in selector order", () => {
  assert.deepEqual(DPT_IDS, [
    "1.001", "1.002", "1.003", "1.007", "1.008", "1.009", "3.007", "5.001",
    "5.003", "5.004", "9.001", "5.010", "7.001", "1.005", "20.102",
  ]);
});

test("types link only within their size group", () => {
  const groups = [
    ["1.001", "1.002", "1.003", "1.005", "1.007", "1.008", "1.009"],
    ["3.007"],
    ["5.001", "5.003", "5.004", "5.010", "20.102"],
    ["7.001", "9.001"],
  ];
  for (const group of groups) {
    for (const other of groups) {
      for (const a of group) for (const b of other) assert.equal(sameDptSize(a, b), group === other, `${a} / ${b}`);
    }
  }
});

test("size texts, with foreign ids sized by their main number", () => {
  const cases: [string, string][] = [
    ["1.001", "1 bit"], ["3.007", "4 bity"], ["20.102", "8 bitów"], ["7.001", "2 bajty"],
    ["14.068", "14"], ["1.017", "1"], ["abc", "abc"], ["", ""],
  ];
  for (const [id, size] of cases) assert.equal(dptSize(id), size, id);
  assert.equal(sameDptSize("5.010", "5.001"), true);
  assert.equal(sameDptSize("9.001", "5.001"), false);
  // Foreign types meet only their own main number, never a catalogue type of another kind.
  assert.equal(sameDptSize("14.068", "14.056"), true);
  assert.equal(sameDptSize("1.017", "1.001"), false);
  assert.equal(sameDptSize("9.004", "9.001"), false);
});

test("display names", () => {
  assert.equal(dptName("5.001"), "8 bitów — Wartość procentowa (DPT 5.001)");
  assert.equal(dptName("20.102"), "8 bitów — Tryb pracy HVAC (1 bajt) (DPT 20.102)");
  assert.equal(dptName("14.068"), "DPT 14.068");
});

test("only own catalogue ids are keys", () => {
  assert.equal(isDptKey("9.001"), true);
  for (const id of ["toString", "constructor", "9.00", 1.001, undefined, null]) assert.equal(isDptKey(id), false, String(id));
});

test("entry ranges per type, 0–1 for everything else", () => {
  assert.deepEqual(dptRange("9.001"), { min: -30, max: 80, step: 0.1 });
  assert.deepEqual(dptRange("7.001"), { min: 0, max: 65535, step: 1 });
  assert.deepEqual(dptRange("5.004"), dptRange("5.010"));
  assert.deepEqual(dptRange("1.008"), { min: 0, max: 1, step: 1 });
  assert.deepEqual(dptRange("14.068"), { min: 0, max: 1, step: 1 });
  assert.deepEqual(dptRange("toString"), { min: 0, max: 1, step: 1 });
});

test("engineering values: non-numbers become the lower end, then clamp and round to the step", () => {
  const cases: [string, unknown, number][] = [
    ["9.001", "21.54", 21.5],
    ["9.001", 21.46, 21.5],
    ["9.001", "-40", -30],
    ["9.001", "abc", -30],
    ["9.001", "", -30],
    ["9.001", undefined, -30],
    ["5.001", "150", 100],
    ["5.001", "49.5", 50],
    ["5.003", 400, 360],
    ["20.102", "2.4", 2],
    ["1.001", 7, 1],
    ["14.068", 7, 1],
  ];
  for (const [dpt, value, expected] of cases) assert.equal(clampEngineeringValue(dpt, value), expected, `${dpt} ${String(value)}`);
});

test("step rounding leaves no binary fractions behind", () => {
  assert.equal(roundToStep(0.1 + 0.2, 0.1), 0.3);
  assert.equal(roundToStep(21.449, 0.1), 21.4);
  assert.equal(roundToStep(2.5, 1), 3);
  assert.equal(roundToStep(1234, 10), 1230);
});
