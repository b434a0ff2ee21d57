import assert from "node:assert/strict";
import { test } from "node:test";
import {
  channelRawValue,
  channelValue,
  channelValueFromRaw,
  pushButtonRawValue,
  valueText,
  type PushButtonKey,
} from "./dpt_values.ts";

test("slider, clock and scene channels: minimum for non-numbers, clamp, step, then scale", () => {
  const cases: [string, unknown, number][] = [
    // 2.55 per percent on doubles: the products for 50 and 90 lie just below .5.
    ["5.001", 50, 127],
    ["5.001", 90, 229],
    ["5.001", 100, 255],
    ["5.001", 1, 3],
    ["5.001", "49.6", 127], // 50 after rounding to the step, like 50 itself
    ["5.001", 150, 255],
    ["5.001", -5, 0],
    ["5.001", "abc", 0],
    ["5.003", 180, 128],
    ["5.003", 360, 255],
    ["5.003", 400, 255],
    ["5.004", 300, 255],
    ["5.010", "17.5", 18],
    ["7.001", 70000, 65535],
    ["9.001", "21.46", 21.5],
    ["9.001", "x", -30],
    ["9.001", 95, 80],
    ["3.007", 9.4, 9],
    ["20.102", 7, 4],
    ["1.001", 0.6, 1],
    ["1.005", "", 0],
    ["14.068", 12, 1],
  ];
  for (const [dpt, entered, raw] of cases) assert.equal(channelRawValue(dpt, entered), raw, `${dpt} ${String(entered)}`);
});

test("push-button values: 255/100 for percent, 9.001 unrounded with a comma, 0 for non-numbers", () => {
  const cases: [string, unknown, PushButtonKey, number][] = [
    ["5.001", "50", "upper", 128],
    ["5.001", 90, "upper", 230],
    ["5.001", "100", "lower", 255],
    ["5.001", "120", "upper", 255],
    ["5.001", "abc", "upper", 0],
    ["5.003", "180", "upper", 128],
    ["5.003", "-1", "upper", 0],
    ["9.001", "21,5", "upper", 21.5],
    ["9.001", "21.25", "lower", 21.25],
    ["9.001", "-45", "upper", -30],
    ["9.001", "ciepło", "upper", 0],
    ["7.001", "1234.6", "upper", 1235],
    ["7.001", "12,5", "upper", 0], // only temperatures take a comma
    ["20.102", "3", "upper", 3],
    ["1.001", "1", "lower", 1],
    ["1.001", "5", "lower", 1],
  ];
  for (const [dpt, entered, key, raw] of cases) {
    assert.equal(pushButtonRawValue(dpt, entered, key), raw, `${dpt} ${String(entered)} ${key}`);
  }
});

test("push-button values that were never entered take the key's default", () => {
  const cases: [string, unknown, PushButtonKey, number][] = [
    ["9.001", undefined, "upper", 22],
    ["9.001", "", "lower", 18],
    ["9.001", "  ", "upper", 22],
    ["9.001", null, "lower", 18],
    ["5.001", undefined, "upper", 255],
    ["5.001", "", "lower", 0],
    ["5.003", undefined, "upper", 255],
    ["7.001", undefined, "upper", 65535],
    ["20.102", undefined, "upper", 4],
    ["3.007", "", "upper", 15],
    ["1.001", undefined, "upper", 1],
    ["1.001", undefined, "lower", 0],
  ];
  for (const [dpt, entered, key, raw] of cases) {
    assert.equal(pushButtonRawValue(dpt, entered, key), raw, `${dpt} ${String(entered)} ${key}`);
  }
});

test("value texts per type", () => {
  const cases: [string, number, string][] = [
    ["1.005", 1, "ALARM"],
    ["1.005", 0, "BRAK ALARMU"],
    ["1.001", 1, "WŁ."],
    ["1.001", 0, "WYŁ."],
    ["5.001", 49.6, "50%"],
    ["5.001", -0.2, "0%"],
    ["5.003", 359.5, "360°"],
    ["9.001", 21, "21.0 °C"],
    ["9.001", 21.46, "21.5 °C"],
    ["9.001", -0.04, "0.0 °C"],
    ["9.001", -12.35, "-12.3 °C"],
    ["20.102", 0, "0 · AUTO"],
    ["20.102", 1, "1 · COMFORT"],
    ["20.102", 2, "2 · STANDBY"],
    ["20.102", 3, "3 · ECONOMY"],
    ["20.102", 4, "4 · BUILDING PROTECTION"],
    ["20.102", 9, "4 · BUILDING PROTECTION"],
    ["20.102", -2, "0 · AUTO"],
    ["7.001", 1234, "1234"],
    ["1.008", 1, "1"],
    ["14.068", 3.14159, "3.1"],
    ["5.004", 0.04, "0"],
    ["9.001", Number.NaN, "0.0 °C"],
  ];
  for (const [dpt, value, text] of cases) assert.equal(valueText(dpt, value), text, `${dpt} ${value}`);
});

test("engineering values of the slider, clock and scene: kept value, raw value and label per type", () => {
  const cases: Array<[dpt: string, entered: unknown, value: number, raw: number, label: string]> = [
    ["5.001", 50, 50, 127, "50%"],
    ["5.001", "49.6", 50, 127, "50%"],
    ["5.001", 150, 100, 255, "100%"],
    ["5.001", "abc", 0, 0, "0%"],
    ["5.003", 180, 180, 128, "180°"],
    ["5.003", 400, 360, 255, "360°"],
    ["5.004", 300, 255, 255, "255"],
    ["5.010", "17.5", 18, 18, "18"],
    ["7.001", 70000, 65535, 65535, "65535"],
    ["7.001", -1, 0, 0, "0"],
    ["9.001", "21.46", 21.5, 21.5, "21.5 °C"],
    ["9.001", -0.04, 0, 0, "0.0 °C"],
    ["9.001", 95, 80, 80, "80.0 °C"],
    ["9.001", "x", -30, -30, "-30.0 °C"],
    ["9.001", Number.NaN, -30, -30, "-30.0 °C"],
    ["20.102", 2, 2, 2, "2 · STANDBY"],
    ["20.102", 7, 4, 4, "4 · BUILDING PROTECTION"],
    ["20.102", null, 0, 0, "0 · AUTO"],
    ["3.007", 9.4, 9, 9, "9"],
    ["3.007", 20, 15, 15, "15"],
    ["1.001", 1, 1, 1, "WŁ."],
    ["1.001", 0.4, 0, 0, "WYŁ."],
    ["1.001", undefined, 0, 0, "WYŁ."],
    ["1.005", 1, 1, 1, "ALARM"],
    ["1.005", "", 0, 0, "BRAK ALARMU"],
    ["1.008", 5, 1, 1, "1"],
    ["14.068", 12, 1, 1, "1"],
    ["", 0.7, 1, 1, "1"], // a scene channel without a type
    ["5.001", true, 0, 0, "0%"],
  ];
  for (const [dpt, entered, value, raw, label] of cases) {
    assert.deepEqual(channelValue(dpt, entered), { value, raw, label }, `${dpt} ${String(entered)}`);
  }
});

test("a raw value read back from the bus becomes the engineering value", () => {
  const cases: Array<[dpt: string, raw: number, value: number]> = [
    ["5.001", 64, 25],
    ["5.001", 127, 50],
    ["5.001", 255, 100],
    ["5.001", 300, 100],
    ["5.003", 128, 181],
    ["5.003", 255, 360],
    ["5.004", 200, 200],
    ["5.010", 12.6, 13],
    ["7.001", 70000, 65535],
    ["9.001", 21.46, 21.5],
    ["9.001", Number.NaN, -30],
  ];
  for (const [dpt, raw, value] of cases) assert.equal(channelValueFromRaw(dpt, raw), value, `${dpt} ${raw}`);
  // What the slider sends it reads back unchanged.
  for (let entered = 0; entered <= 100; entered++) {
    assert.equal(channelValueFromRaw("5.001", channelRawValue("5.001", entered)), entered, `${entered} %`);
  }
});
