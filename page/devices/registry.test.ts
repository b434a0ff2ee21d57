import assert from "node:assert/strict";
import { test } from "node:test";
import { isDptKey } from "../model/dpt_catalog.ts";
import { catalogueEntry, TYPE_IDS, type DeviceTypeInfo } from "../model/catalogue.ts";
import { newDeviceRecord } from "./device_record.ts";
import { assertBehaviourComplete, behaviourOf, defaults } from "./registry.ts";
import type { TypeBehaviour } from "./types/type_behaviour.ts";

test("every catalogue type has exactly one behaviour", () => {
  assert.doesNotThrow(() => assertBehaviourComplete());
  for (const type of TYPE_IDS) assert.equal(behaviourOf(type).type, type);
});

test("completeness check names what is missing, unknown or doubled", () => {
  const entries = TYPE_IDS.map((type) => behaviourOf(type));
  const withoutDimmer = entries.filter((b) => b.type !== "dimmer");
  assert.throws(() => assertBehaviourComplete(withoutDimmer), /no behaviour for device type "dimmer"/);
  const extra: TypeBehaviour = { type: "hologram", defaults: () => ({}), objectDefs: () => [] };
  assert.throws(() => assertBehaviourComplete([...entries, extra]), /"hologram", which is not in the catalogue/);
  assert.throws(() => assertBehaviourComplete([...entries, behaviourOf("relay1")]), /"relay1" listed twice/);
});

test("a 230 V hook the catalogue entry does not match is named", () => {
  const entries = TYPE_IDS.map((type) => behaviourOf(type));
  const changed = (type: string, change: Partial<DeviceTypeInfo>) => (t: string) =>
    t === type ? { ...catalogueEntry(t)!, ...change } : catalogueEntry(t);
  const cases: Array<[string, readonly TypeBehaviour[], (type: string) => DeviceTypeInfo | undefined, RegExp]> = [
    ["blind4 no longer needing its own mains", entries, changed("blind4", { needsOwnMains: undefined }), /"blind4" switches mains from its input but would work without it/],
    ["a relay without its output hook", entries.map((b) => (b.type === "relay1" ? { ...b, outputOn: undefined } : b)), catalogueEntry, /"relay1" has switched outputs but no outputOn hook/],
    ["a lamp that never draws current", entries.map((b) => (b.type === "lamp230" ? { ...b, activeTarget: undefined } : b)), catalogueEntry, /"lamp230" has a 230 V input but no activeTarget hook/],
    ["a sensor given a 230 V input", entries, changed("temperature", { ports: catalogueEntry("radiator")!.ports }), /"temperature" has a 230 V input but no activeTarget hook/],
    ["a terminal block told to need its own mains", entries, changed("distributionBlock", { needsOwnMains: true }), /"distributionBlock" needs its own mains/],
  ];
  for (const [name, list, infoOf, problem] of cases) {
    assert.throws(() => assertBehaviourComplete(list, TYPE_IDS, infoOf), problem, name);
  }
});

test("an unknown type is an error naming it", () => {
  assert.throws(() => behaviourOf("teleporter"), /teleporter/);
  assert.throws(() => behaviourOf("toString"), /toString/);
});

test("defaults are a fresh record on every call, nested lists included", () => {
  for (const type of TYPE_IDS) {
    const first = defaults(type);
    const pristine = structuredClone(first);
    const scribble = (value: unknown): void => {
      if (Array.isArray(value)) {
        value.forEach(scribble);
        value.push("x");
      } else if (typeof value === "object" && value !== null) {
        for (const v of Object.values(value)) scribble(v);
        (value as Record<string, unknown>).scribbled = true;
      }
    };
    scribble(first);
    assert.deepEqual(defaults(type), pristine, type);
  }
});

test("objects of every type with its defaults: unique keys and catalogue DPTs", () => {
  for (const type of TYPE_IDS) {
    const device = newDeviceRecord(type, "d1", type, 0, 0);
    const keys = device.objects.map((o) => o.key);
    assert.equal(new Set(keys).size, keys.length, type);
    for (const o of device.objects) assert.ok(isDptKey(o.dpt), `${type}.${o.key} ${o.dpt}`);
  }
});

test("parameters of a new device per type", () => {
  const rocker = { fn: "switch", led: false, longMs: 650 };
  const expected: Record<string, unknown> = {
    power: {},
    ipInterface: {},
    junction: {},
    switch1: rocker,
    multiSwitch: { keyCount: 2, keys: Array.from({ length: 8 }, () => rocker) },
    presence: { outputDpt: "1.001", holdSeconds: 30, occupiedValue: 1, vacantValue: 0, slaveEnabled: false },
    temperature: { temperature: 21.5 },
    weather: { windThreshold: 12, cycleSeconds: 2 },
    valueSlider: { sliderDpt: "5.001", sliderValue: 50 },
    relay1: { inverted: false, initial: 0, status: false, powerRestore: "previous", relayVisual: "bulb" },
    relay4: { powerRestore: "previous", label1: "K1", label2: "K2", label3: "K3", label4: "K4" },
    dimmer: { min: 10, max: 100, onLevel: 100, statusSwitch: false, status: false },
    blind: {
      mode: "roller", travel: 10, slat: 2, slatSteps: 5, reverse: false, status: false, statusSlats: false,
      windProtection: false, windMonitorSeconds: 5, windAlarmAction: "up", windClearAction: "stay",
    },
    blind4: {
      powerRestore: "stop",
      ...Object.fromEntries([1, 2, 3, 4].flatMap((i) => [
        [`label${i}`, `J${i}`], [`mode${i}`, "blind"], [`windProtection${i}`, false],
        [`windMonitorSeconds${i}`, 5], [`windAlarmAction${i}`, "up"], [`windClearAction${i}`, "stay"],
      ])),
    },
    radiator: { controlMode: "percent" },
    aircon: { controlMode: "percent" },
    thermostat: {
      comfortSetpoint: 22, standbyOffset: 2, economyOffset: 4, protectionHeat: 8, protectionCool: 35,
      deadband: 0.5, proportionalBand: 3, outputMode: "percent", setpointStep: 0.5,
      modeShift: { 0: 0, 1: 0, 2: 0, 3: 0, 4: 0 },
    },
    clock: {
      clockEnabled1: true, clockDpt1: "1.001", clockValue1: 1, clockTime1: "08:00",
      clockEnabled2: true, clockDpt2: "1.001", clockValue2: 0, clockTime2: "18:00",
    },
    scene: { sceneChannels: Array.from({ length: 10 }, () => ({ dpt: "", value: 0 })) },
    logic: { op: "and", inputs: 2, inDpt: "9.001", outDpt: "9.001", weights: Array.from({ length: 10 }, () => 1) },
    infoPanel: {
      title: "INFORMACJA KNX",
      lineCount: 3,
      lines: [
        { type: "light", label: "Światło salon", icon: "💡" },
        { type: "blind", label: "Pozycja żaluzji", icon: "▤" },
        { type: "temperature", label: "Temperatura", icon: "🌡" },
      ],
    },
    textLabel: { text: "", fontSize: 16, width: 260, align: "left", background: "card" },
    coupler: { filterGroups: "", filterModePtoS: "filter", filterModeStoP: "filter" },
    distributionBoard: { rails: 2, modules: 18 },
    mcb: { curve: "B", ratedA: 16, poles: "1P", brand: "", designation: "QF", closed: true },
    distributionBlock: { brand: "WAGO", outputs: 4 },
    lamp230: { powerW: 60 },
    blindMotor230: { powerW: 180 },
    fan230: { powerW: 45 },
  };
  assert.deepEqual(Object.keys(expected).sort(), [...TYPE_IDS].sort());
  for (const type of TYPE_IDS) assert.deepEqual(defaults(type), expected[type], type);
});

test("system devices, the text label and the 230 V equipment have no objects", () => {
  const without = ["power", "ipInterface", "junction", "coupler", "textLabel",
    "distributionBoard", "mcb", "distributionBlock", "lamp230", "blindMotor230", "fan230"];
  for (const type of without) assert.deepEqual(newDeviceRecord(type, "d1", type, 0, 0).objects, [], type);
});
