import assert from "node:assert/strict";
import { test } from "node:test";
import type { Device, Params } from "../../model/device.ts";
import { newDeviceRecord } from "../device_record.ts";
import { setParam } from "../params.ts";
import { multiSwitch, switch1 } from "./push_buttons.ts";

type Row = [key: string, name: string, dpt: string, direction: "send" | "receive"];

function deviceWith(type: string, params: Params): Device {
  const device = newDeviceRecord(type, "d1", type, 0, 0);
  Object.assign(device.params, params);
  return device;
}

const rows = (device: Device): Row[] =>
  (device.type === "switch1" ? switch1 : multiSwitch).objectDefs(device).map((d) => [d.key, d.name, d.dpt, d.direction]);

const COMMAND: Row = ["command", "Krótkie: przełączanie", "1.001", "send"];
const LED: Row = ["led", "Status 1-bitowy diody", "1.001", "receive"];

test("switch1 objects per function set", () => {
  const cases: [Params, Row[]][] = [
    [{}, [COMMAND]],
    [{ led: true }, [COMMAND, LED]],
    [{ fn: "dim" }, [
      ["shortSwitch", "Krótkie: przełączanie", "1.001", "send"],
      ["dim", "Długie: rozjaśnij / ściemnij / stop", "3.007", "send"],
    ]],
    [{ fn: "blind", led: true }, [
      ["move", "Długie: góra / dół", "1.008", "send"],
      ["step", "Krótkie: stop / lamelki", "1.007", "send"],
      LED,
    ]],
    [{ fn: "value" }, [["command", "Wysyłanie wartości DPT", "1.001", "send"]]],
    [{ fn: "value", commandDpt: "20.102" }, [["command", "Wysyłanie wartości DPT", "20.102", "send"]]],
    [{ fn: "value", commandDpt: "14.068" }, [["command", "Wysyłanie wartości DPT", "1.001", "send"]]],
    // A function set the device does not know works as plain switching.
    [{ fn: "toggle" }, [COMMAND]],
    [{ led: "true" }, [COMMAND]],
  ];
  for (const [params, expected] of cases) assert.deepEqual(rows(deviceWith("switch1", params)), expected, JSON.stringify(params));
});

test("multiSwitch numbers each key's objects", () => {
  const keys: Params[] = [{ fn: "switch" }, { fn: "dim", led: true }, { fn: "value", commandDpt: "5.001" }];
  assert.deepEqual(rows(deviceWith("multiSwitch", { keyCount: 3, keys })), [
    ["k0_command", "1 · Krótkie: przełączanie", "1.001", "send"],
    ["k1_shortSwitch", "2 · Krótkie: przełączanie", "1.001", "send"],
    ["k1_dim", "2 · Długie: rozjaśnij / ściemnij / stop", "3.007", "send"],
    ["k1_led", "2 · Status 1-bitowy diody", "1.001", "receive"],
    ["k2_command", "3 · Wysyłanie wartości DPT", "5.001", "send"],
  ]);
});

test("multiSwitch key count as stored: missing or zero reads as 2, limited to 1…8", () => {
  const cases: [Params[string] | undefined, number][] = [
    [undefined, 2], [0, 2], ["", 2], ["abc", 2], [3, 3], ["4", 4], [2.6, 3], [20, 8], [-3, 1],
  ];
  for (const [keyCount, keysInUse] of cases) {
    const device = deviceWith("multiSwitch", {});
    if (keyCount === undefined) delete device.params.keyCount;
    else device.params.keyCount = keyCount;
    const prefixes = new Set(rows(device).map(([key]) => key.split("_")[0]));
    assert.equal(prefixes.size, keysInUse, String(keyCount));
  }
});

test("multiSwitch keys missing from the file read as default rockers", () => {
  const device = deviceWith("multiSwitch", { keyCount: 3, keys: [{ fn: "blind" }] });
  assert.deepEqual(rows(device).map(([key]) => key), ["k0_move", "k0_step", "k1_command", "k2_command"]);
});

test("a key's parameter goes into that key's record and rebuilds only its objects", () => {
  const device = deviceWith("multiSwitch", { keyCount: 2 });
  device.objects[0].gas = ["1/0/1"];
  const result = setParam(device, "k1_fn", "dim");
  assert.deepEqual(result, { changed: true, toast: "Parametr zapisany" });
  const keys = device.params.keys as Params[];
  assert.equal(keys[1].fn, "dim");
  assert.equal(keys[0].fn, "switch");
  assert.equal(device.params.fn, undefined);
  assert.deepEqual(device.objects.map((o) => o.key), ["k0_command", "k1_shortSwitch", "k1_dim"]);
  assert.deepEqual(device.objects[0].gas, ["1/0/1"]);
});

test("a key's press time is stored as a number; a non-number is refused", () => {
  const device = deviceWith("multiSwitch", {});
  assert.equal(setParam(device, "k0_longMs", "800").changed, true);
  assert.equal((device.params.keys as Params[])[0].longMs, 800);
  assert.deepEqual(setParam(device, "k0_longMs", "długo"), { changed: false, toast: "Wpisz poprawną wartość" });
  assert.equal((device.params.keys as Params[])[0].longMs, 800);
});

test("an edit completes a short key list to eight records", () => {
  const device = deviceWith("multiSwitch", { keys: [{ fn: "blind" }] });
  setParam(device, "k3_led", true);
  const keys = device.params.keys as Params[];
  assert.equal(keys.length, 8);
  assert.equal(keys[0].fn, "blind");
  assert.equal(keys[3].led, true);
  assert.deepEqual(keys[7], { fn: "switch", led: false, longMs: 650 });
});

test("key count edits: rounded and limited, a non-number or 0 selects one key", () => {
  const cases: [string, number][] = [["3", 3], ["2.6", 3], ["9", 8], ["0", 1], ["abc", 1], ["", 1]];
  for (const [entry, stored] of cases) {
    const device = deviceWith("multiSwitch", {});
    assert.equal(setParam(device, "keyCount", entry).changed, true, entry);
    assert.equal(device.params.keyCount, stored, entry);
  }
});

test("lowering the key count drops the last key's objects and addresses but keeps its record", () => {
  const device = deviceWith("multiSwitch", {});
  setParam(device, "keyCount", "3");
  setParam(device, "k2_fn", "blind");
  device.objects.find((o) => o.key === "k2_move")!.gas = ["2/0/1"];
  setParam(device, "keyCount", "2");
  assert.deepEqual(device.objects.map((o) => o.key), ["k0_command", "k1_command"]);
  assert.equal((device.params.keys as Params[])[2].fn, "blind");
  setParam(device, "keyCount", "3");
  assert.deepEqual(device.objects.find((o) => o.key === "k2_move")!.gas, []);
});

test("a new command type forgets the key values entered for the old one", () => {
  const single = deviceWith("switch1", { fn: "value", commandDpt: "5.001", commandUp: 80, commandDown: 10 });
  setParam(single, "commandDpt", "9.001");
  assert.equal(single.params.commandDpt, "9.001");
  assert.equal("commandUp" in single.params, false);
  assert.equal("commandDown" in single.params, false);
  assert.equal(single.objects[0].dpt, "9.001");

  const multi = deviceWith("multiSwitch", {});
  setParam(multi, "k0_commandUp", "80");
  setParam(multi, "k0_commandDpt", "5.001");
  assert.equal("commandUp" in (multi.params.keys as Params[])[0], false);
});

test("switch1 press time: a number, blank stored as 0 (the default time), text refused", () => {
  const device = deviceWith("switch1", {});
  setParam(device, "longMs", "1200");
  assert.equal(device.params.longMs, 1200);
  setParam(device, "longMs", " ");
  assert.equal(device.params.longMs, 0);
  assert.equal(setParam(device, "longMs", "12a").changed, false);
  assert.equal(device.params.longMs, 0);
});

test("key values are held to the command type's range, rounded where it counts in whole steps", () => {
  const cases: Array<[dpt: string, entry: string, stored: number | undefined]> = [
    ["5.001", "50", 50],
    ["5.001", "150", 100],
    ["5.001", "33.6", 34],
    ["9.001", "21,5", 21.5],
    ["9.001", "-40", -30],
    ["20.102", "7", 4],
    ["1.001", "5", 1],
    ["5.001", " ", undefined],
  ];
  for (const [commandDpt, entry, stored] of cases) {
    const device = deviceWith("switch1", { fn: "value", commandDpt, commandUp: 1 });
    assert.equal(setParam(device, "commandUp", entry).changed, true, entry);
    assert.equal(device.params.commandUp, stored, `${commandDpt} ${entry}`);
  }
  const device = deviceWith("multiSwitch", {});
  setParam(device, "k1_commandDpt", "9.001");
  assert.deepEqual(setParam(device, "k1_commandDown", "ciepło"), { changed: false, toast: "Wpisz poprawną wartość" });
  setParam(device, "k1_commandDown", "19,5");
  assert.equal((device.params.keys as Params[])[1].commandDown, 19.5);
});
