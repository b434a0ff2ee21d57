import assert from "node:assert/strict";
import { describe, test } from "node:test";
import type { Device, Params } from "../../model/device.ts";
import { createInstallation } from "../../model/installation.ts";
import { loadProjectData, projectData } from "../../model/project_document.ts";
import { newDeviceRecord } from "../device_record.ts";
import { setParam } from "../params.ts";
import { behaviourOf } from "../registry.ts";
import type { Sim, TelegramMeta, TelegramOptions } from "../sim.ts";
import { TYPE_LOOKUPS } from "../type_lookups.ts";
import { busHarness } from "./bus_harness.ts";
import { logic, logicReadout, LOGIC_FUNCTIONS, weightParamKey } from "./logic.ts";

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

describe("logic block objects and parameters", () => {
  test("objects by function", () => {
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

  test("input count as stored: 2–10, 2 when not a number", () => {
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

  test("edits: counts rounded and limited, weights in tenths, what is no choice refused", () => {
    const cases: [key: string, entry: string, stored: Params[string] | "refused"][] = [
      ["inputs", "3.4", 3],
      ["inputs", "12", 10],
      ["inputs", "1", 2],
      ["inputs", "abc", 2],
      ["op", "weighted", "weighted"],
      ["op", "pow", "refused"],
      ["inDpt", "5.010", "5.010"],
      ["outDpt", "20.102", "refused"],
      ["weight2", "2.46", 2.5],
      ["weight0", "2000000", 1_000_000],
      ["weight1", "0", 0],
      ["weight1", "-3", "refused"],
      ["weight1", "ciężko", "refused"],
    ];
    for (const [key, entry, stored] of cases) {
      const device = deviceWith("logic", {});
      const change = setParam(device, key, entry);
      const weight = /^weight(\d)$/.exec(key);
      const value = weight ? (device.params.weights as number[])[Number(weight[1])] : device.params[key];
      if (stored === "refused") {
        assert.deepEqual(change, { changed: false, toast: "Wpisz poprawną wartość" }, `${key} ${entry}`);
        assert.deepEqual(device.params, logic.defaults(), `${key} ${entry}: nothing changed`);
      } else {
        assert.deepEqual(change, { changed: true, toast: "Parametr zapisany" }, `${key} ${entry}`);
        assert.equal(value, stored, `${key} ${entry}`);
      }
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
});

// --- While the installation runs ---

const META: TelegramMeta = { ga: "7/1/1", source: "1.1.1", label: "" };

interface Sent {
  at: number;
  sender: string;
  ga: string;
  raw: number;
  label: string;
  options: TelegramOptions;
}

// A harness whose Sim records every telegram the blocks start, and whose stage and running
// period the test can change. The engine hands its own Sim to the receivers, so that is the one
// adjusted.
function running(flightMs?: number) {
  const h = busHarness({ flightMs });
  const sent: Sent[] = [];
  const faces: string[] = [];
  let stage: ReturnType<Sim["step"]> = "run";
  let period = 0;
  const sim = h.engine.sim as { -readonly [K in keyof Sim]: Sim[K] };
  sim.step = () => stage;
  sim.runPeriod = () => period;
  sim.refreshFace = (device) => faces.push(device.id);
  sim.sendTelegram = (sender, object, ga, value, label, options) => {
    sent.push({ at: h.clock.now(), sender: sender.id, ga, raw: value, label: label ?? String(value), options: options ?? {} });
    h.engine.sendTelegram(sender, object, ga, value, label, options);
  };
  h.clock.setInterval(() => {
    for (const device of [...h.installation.devices]) behaviourOf(device.type).tick?.(device, sim);
  }, 100);
  return {
    h,
    sim: sim as Sim,
    sent,
    faces,
    setStage: (next: ReturnType<Sim["step"]>) => (stage = next),
    newRunPeriod: () => period++,
  };
}

type Running = ReturnType<typeof running>;

// A block with its result on 7/0/1, fed straight through its input objects.
function block(r: Running, params: Params, ia = "") {
  const device = r.h.add("logic", ia, params);
  r.h.link(device, "result", "7/0/1");
  const feed = (index: number, raw: number) => {
    const object = r.h.object(device, `input${index}`);
    object.state = raw;
    logic.applyTelegram!(device, object, raw, META, r.sim);
  };
  const sentFrom = () => r.sent.filter((s) => s.sender === device.id);
  return { device, feed, sentFrom, face: () => logicReadout(device).text };
}

describe("logic evaluation", () => {
  // The expected outcome: a result telegram [raw, label], an error on the face, or nothing at all.
  type Expected = { raw: number; label: string } | { error: string } | "nothing";
  const cases: Array<[params: Params, inputs: number[], expected: Expected]> = [
    [{ op: "and" }, [1, 1], { raw: 1, label: "1" }],
    [{ op: "and" }, [1, 0], { raw: 0, label: "0" }],
    [{ op: "or" }, [0, 0], { raw: 0, label: "0" }],
    [{ op: "or", inputs: 3 }, [0, 0, 1], { raw: 1, label: "1" }],
    [{ op: "not" }, [0], { raw: 1, label: "1" }],
    [{ op: "not" }, [1], { raw: 0, label: "0" }],
    [{ op: "xor", inputs: 3 }, [1, 1, 1], { raw: 1, label: "1" }],
    [{ op: "xor", inputs: 3 }, [1, 1, 0], { raw: 0, label: "0" }],
    [{ op: "nand" }, [1, 1], { raw: 0, label: "0" }],
    [{ op: "nand" }, [1, 0], { raw: 1, label: "1" }],
    [{ op: "nor" }, [0, 0], { raw: 1, label: "1" }],
    [{ op: "nor" }, [0, 1], { raw: 0, label: "0" }],
    [{ op: "xnor" }, [1, 1], { raw: 1, label: "1" }],
    [{ op: "xnor" }, [1, 0], { raw: 0, label: "0" }],
    [{ op: "sum" }, [21.5, 0.25], { raw: 21.75, label: "21.75" }],
    // Beyond what the result type carries, the result is held to its limits.
    [{ op: "sum", inDpt: "5.010", outDpt: "5.010" }, [200, 100], { raw: 255, label: "255" }],
    [{ op: "sum" }, [670000, 1000], { raw: 670760.96, label: "670760.96" }],
    [{ op: "sub" }, [-671000, 1000], { raw: -671088.64, label: "-671088.64" }],
    [{ op: "sub", inDpt: "7.001", outDpt: "7.001" }, [5, 10], { raw: 0, label: "0" }],
    [{ op: "sum", outDpt: "5.001" }, [150, 0], { raw: 255, label: "100" }],
    [{ op: "mul", inDpt: "7.001", outDpt: "7.001" }, [300, 300], { raw: 65535, label: "65535" }],
    // Percentages are computed in percent and go out as 0–255.
    [{ op: "avg", inDpt: "5.001", outDpt: "5.001" }, [255, 0], { raw: 128, label: "50.196078431372555" }],
    [{ op: "avg", inputs: 3 }, [1, 2, 4], { raw: 2.33, label: "2.33" }],
    [{ op: "avg", outDpt: "7.001" }, [2.5, 2.5], { raw: 3, label: "3" }],
    [{ op: "weighted", weights: [1, 3] }, [10, 20], { raw: 17.5, label: "17.5" }],
    // A negative or missing weight counts as 1.
    [{ op: "weighted", inputs: 3, weights: [-5, 1] }, [10, 20, 30], { raw: 20, label: "20" }],
    [{ op: "weighted", weights: [0, 0, 5] }, [10, 20], { error: "Suma wag = 0" }],
    [{ op: "min", inputs: 3 }, [3, -2, 7], { raw: -2, label: "-2" }],
    [{ op: "max", inputs: 3 }, [3, -2, 7], { raw: 7, label: "7" }],
    [{ op: "mul" }, [1.5, 4], { raw: 6, label: "6" }],
    [{ op: "mul" }, [1e200, 1e200], { error: "Wynik poza zakresem" }],
    [{ op: "sum" }, [Number.NaN, 1], { error: "Wynik poza zakresem" }],
    [{ op: "div" }, [7, 2], { raw: 3.5, label: "3.5" }],
    [{ op: "div" }, [1, 0], { error: "Dzielenie przez zero" }],
    [{ op: "gt" }, [21, 20], { raw: 1, label: "1" }],
    [{ op: "gt" }, [20, 20], { raw: 0, label: "0" }],
    [{ op: "lt" }, [20, 21], { raw: 1, label: "1" }],
    [{ op: "lt" }, [21, 20], { raw: 0, label: "0" }],
    [{ op: "eq" }, [20, 20], { raw: 1, label: "1" }],
    [{ op: "eq", inDpt: "5.001" }, [128, 127], { raw: 0, label: "0" }],
    [{ op: "gate", inDpt: "5.010", outDpt: "5.010" }, [42, 1], { raw: 42, label: "42" }],
    [{ op: "gate" }, [42, 0], "nothing"],
    [{ op: "pow" }, [1, 2], { error: "Nieznana funkcja" }],
  ];

  test("the nineteen functions, their errors and the limits of the result types", () => {
    assert.deepEqual(
      Object.keys(LOGIC_FUNCTIONS).filter((op) => !cases.some(([params]) => params.op === op)),
      [],
      "every function has a case",
    );
    for (const [params, inputs, expected] of cases) {
      const r = running();
      const b = block(r, params);
      inputs.forEach((raw, i) => b.feed(i, raw));
      r.h.advance(200);
      const name = `${JSON.stringify(params)} ${JSON.stringify(inputs)}`;
      const sent = b.sentFrom().map((s) => ({ raw: s.raw, label: s.label }));
      if (expected === "nothing") {
        assert.deepEqual([sent, b.face()], [[], "Oczekiwanie"], name);
      } else if ("error" in expected) {
        assert.deepEqual([sent, b.face(), logicReadout(b.device).shown], [[], expected.error, "error"], name);
      } else {
        assert.deepEqual(sent, [expected], name);
        assert.equal(r.h.object(b.device, "result").state, expected.raw, `${name}: result object`);
        assert.equal(b.face(), expected.label, `${name}: face`);
      }
    }
  });

  test("AND of three inputs sends once, when the third arrives, and not again for the same result", () => {
    const r = running();
    const senders = [1, 2, 3].map((n) => {
      const sender = r.h.add("switch1", `1.1.${n}`);
      r.h.link(sender, "command", `7/1/${n}`);
      return sender;
    });
    const device = r.h.add("logic", "", { op: "and", inputs: 3 });
    [1, 2, 3].forEach((n) => r.h.link(device, `input${n - 1}`, `7/1/${n}`));
    r.h.link(device, "result", "7/0/1");
    const press = (n: number, value: number) => {
      const sender = senders[n - 1]!;
      r.h.engine.sendTelegram(sender, r.h.object(sender, "command"), `7/1/${n}`, value);
      r.h.advance(1000);
    };
    press(1, 1);
    press(2, 1);
    assert.deepEqual([r.sent.filter((s) => s.sender === device.id), logicReadout(device).text], [[], "Oczekiwanie"]);
    const arrival = r.h.clock.now() + 300;
    press(3, 1);
    // Delivered 300 ms after sending, out 100 ms later.
    assert.deepEqual(
      r.sent.filter((s) => s.sender === device.id).map((s) => [s.at, s.ga, s.raw, s.label]),
      [[arrival + 100, "7/0/1", 1, "1"]],
    );
    assert.equal(logicReadout(device).text, "1");
    press(2, 1);
    press(3, 1);
    assert.equal(r.sent.filter((s) => s.sender === device.id).length, 1, "an unchanged result is not sent again");
    press(1, 0);
    assert.deepEqual(r.sent.filter((s) => s.sender === device.id).map((s) => s.raw), [1, 0]);
    assert.equal(logicReadout(device).text, "0");
  });

  test("GATE passes the value while enabled and holds everything while not", () => {
    const r = running();
    const b = block(r, { op: "gate", inDpt: "7.001", outDpt: "7.001" });
    const steps: Array<[input: number, raw: number, sent: number[], face: string]> = [
      [0, 42, [], "Oczekiwanie"],
      [1, 0, [], "Oczekiwanie"],
      [1, 1, [42], "42"],
      [0, 50, [42, 50], "50"],
      [1, 0, [42, 50], "50"],
      [0, 60, [42, 50], "50"],
      [1, 1, [42, 50, 60], "60"],
      [1, 0, [42, 50, 60], "60"],
      // Enabled again with the value last sent: nothing new to send.
      [1, 1, [42, 50, 60], "60"],
    ];
    for (const [index, raw, sent, face] of steps) {
      b.feed(index, raw);
      r.h.advance(200);
      assert.deepEqual([b.sentFrom().map((s) => s.raw), b.face()], [sent, face], `input ${index} = ${raw}`);
    }
  });

  test("two blocks feeding each other stop after 20 result telegrams in 10 s and say why", () => {
    // Short flights, as with the run view's wires hidden: the loop goes round about three
    // times a second.
    const r = running(50);
    const kick = r.h.add("switch1", "1.1.1");
    r.h.link(kick, "command", "7/2/1");
    // NOT(x) feeds both inputs of AND(x, x), whose result feeds the NOT again: it toggles.
    const inverter = r.h.add("logic", "", { op: "not" });
    r.h.link(inverter, "input0", "7/2/1");
    r.h.link(inverter, "result", "7/2/2");
    const follower = r.h.add("logic", "", { op: "and" });
    r.h.link(follower, "input0", "7/2/2");
    r.h.link(follower, "input1", "7/2/2");
    r.h.link(follower, "result", "7/2/1");
    r.h.engine.sendTelegram(kick, r.h.object(kick, "command"), "7/2/1", 0);
    r.h.advance(30_000);
    const from = (device: Device) => r.sent.filter((s) => s.sender === device.id);
    assert.deepEqual([from(inverter).length, from(follower).length], [20, 20]);
    assert.ok(from(inverter).at(-1)!.at - from(inverter)[0]!.at < 10_000, "all within 10 s");
    assert.deepEqual(
      [logicReadout(inverter).text, logicReadout(follower).text],
      ["Pętla telegramów — zmień parametry", "0"],
      "the block that would have gone on shows the loop",
    );
    assert.deepEqual(r.h.flights.filter((f) => f.sender !== kick.id).length, 40, "and the bus is quiet");
  });

  test("a loop too slow for the window (long wires on the board) is stopped along its chain", () => {
    // Each leg takes 700 ms: fewer than 20 results per block in any 10 s.
    const r = running(700);
    const kick = r.h.add("switch1", "1.1.1");
    r.h.link(kick, "command", "7/3/1");
    const inverter = r.h.add("logic", "", { op: "not" });
    r.h.link(inverter, "input0", "7/3/1");
    r.h.link(inverter, "result", "7/3/2");
    const follower = r.h.add("logic", "", { op: "or" });
    r.h.link(follower, "input0", "7/3/2");
    r.h.link(follower, "input1", "7/3/2");
    r.h.link(follower, "result", "7/3/1");
    r.h.engine.sendTelegram(kick, r.h.object(kick, "command"), "7/3/1", 0);
    r.h.advance(60_000);
    const from = (device: Device) => r.sent.filter((s) => s.sender === device.id);
    assert.deepEqual([from(inverter).length, from(follower).length], [20, 20]);
    assert.ok(from(inverter).at(-1)!.at - from(inverter)[0]!.at > 10_000, "slower than the window");
    assert.equal(logicReadout(inverter).text, "Pętla telegramów — zmień parametry");
    // A fresh telegram from outside starts a new chain: the block answers it again (its last
    // result was 0, so a 0 brings a change).
    r.h.engine.sendTelegram(kick, r.h.object(kick, "command"), "7/3/1", 0);
    r.h.advance(1_000);
    assert.equal(from(inverter).length, 21);
  });

  test("a result goes out 100 ms later, without status feedback and without an individual address", () => {
    const r = running();
    const relay = r.h.add("relay1", "1.1.5", { status: true });
    r.h.link(relay, "command", "7/0/1");
    r.h.link(relay, "status", "7/0/9");
    const b = block(r, { op: "or" });
    assert.equal(b.device.ia, "");
    b.feed(0, 1);
    b.feed(1, 0);
    // Stored on the result object at once, sent 100 ms later.
    assert.equal(r.h.object(b.device, "result").state, 1);
    assert.equal(b.sentFrom().length, 0);
    r.h.advance(1500);
    assert.deepEqual(b.sentFrom().map((s) => [s.at, s.raw, s.options.skipStatus]), [[100, 1, true]]);
    assert.equal(relay.output, true);
    assert.deepEqual(r.h.flights.map((f) => f.ga), ["7/0/1"], "no status telegram from the relay");
  });

  test("a pending result is dropped when the block is deleted or the running stages are left", () => {
    const cases: Array<[what: string, act: (r: Running, device: Device) => void, sent: number]> = [
      ["deleted", (r, device) => r.h.installation.devices.splice(r.h.installation.devices.indexOf(device), 1), 0],
      ["parameters stage", (r) => r.setStage("params"), 0],
      ["visualisation stage", (r) => r.setStage("app"), 1],
      ["result address removed", (r, device) => (r.h.object(device, "result").gas = []), 0],
    ];
    for (const [what, act, sent] of cases) {
      const r = running();
      const b = block(r, { op: "or" });
      b.feed(0, 1);
      b.feed(1, 1);
      r.h.advance(50);
      act(r, b.device);
      r.h.advance(500);
      assert.equal(b.sentFrom().length, sent, what);
    }
  });

  test("a result object without address shows the result and sends nothing", () => {
    const r = running();
    const device = r.h.add("logic", "", { op: "max" });
    logic.applyTelegram!(device, r.h.object(device, "input0"), 4, META, r.sim);
    logic.applyTelegram!(device, r.h.object(device, "input1"), 9, META, r.sim);
    r.h.advance(500);
    assert.deepEqual([r.sent.length, logicReadout(device).text], [0, "9"]);
  });

  test("a parameter change forgets the stored inputs and what was sent", () => {
    const edits: Array<[key: string, value: string]> = [
      ["op", "and"],
      ["inputs", "2"],
      ["inDpt", "5.001"],
      ["outDpt", "7.001"],
      [weightParamKey(1), "4"],
    ];
    for (const [key, value] of edits) {
      const r = running();
      const b = block(r, { op: "and" });
      b.feed(0, 1);
      b.feed(1, 1);
      r.h.advance(200);
      assert.equal(b.sentFrom().length, 1);
      setParam(b.device, key, value);
      assert.equal(b.face(), "Oczekiwanie", `${key}: face`);
      b.feed(1, 1);
      r.h.advance(200);
      assert.equal(b.sentFrom().length, 1, `${key}: waits for input 1 again`);
      b.feed(0, 1);
      r.h.advance(200);
      assert.deepEqual(b.sentFrom().map((s) => s.raw), [1, 1], `${key}: the same result counts as new`);
    }
  });

  test("entering a running stage again starts every block afresh", () => {
    const r = running();
    const first = block(r, { op: "and" });
    const second = block(r, { op: "sum" });
    first.feed(0, 1);
    first.feed(1, 1);
    second.feed(0, 2);
    r.h.advance(200);
    assert.deepEqual([first.face(), second.face()], ["1", "Oczekiwanie"]);
    r.newRunPeriod();
    r.h.advance(100);
    assert.deepEqual([first.face(), second.face()], ["Oczekiwanie", "Oczekiwanie"]);
    assert.ok(r.faces.includes(first.device.id), "the face is redrawn");
    second.feed(1, 3);
    first.feed(1, 1);
    r.h.advance(200);
    assert.deepEqual([first.face(), second.face()], ["Oczekiwanie", "Oczekiwanie"], "earlier inputs are gone");
    first.feed(0, 1);
    r.h.advance(200);
    assert.deepEqual(first.sentFrom().map((s) => s.raw), [1, 1], "and so is what was sent");
  });

  test("a frozen simulation holds the evaluation until it resumes", () => {
    const r = running();
    const b = block(r, { op: "or" });
    b.feed(0, 1);
    r.h.clock.set(true);
    b.feed(1, 0);
    r.h.advance(500);
    assert.deepEqual([b.face(), b.sentFrom().length], ["Oczekiwanie", 0]);
    r.h.clock.set(false);
    r.h.advance(200);
    assert.deepEqual([b.face(), b.sentFrom().map((s) => s.raw)], ["1", [1]]);
  });
});

test("the run-time state never goes into a file, and a file that carries one starts without it", () => {
  const r = running();
  const b = block(r, { op: "or" });
  b.feed(0, 1);
  b.feed(1, 1);
  r.h.advance(200);
  assert.equal(b.face(), "1");
  const document = projectData(r.h.installation, TYPE_LOOKUPS, new Date("2026-01-01T00:00:00Z"));
  const saved = document.devices.find((d) => d.id === b.device.id)!;
  assert.equal("logicState" in saved, false);
  const handMade = JSON.parse(JSON.stringify(document)) as typeof document;
  Object.assign(handMade.devices.find((d) => d.id === b.device.id)!, { logicState: { ...(b.device.logicState as object) } });
  const loaded = createInstallation();
  loadProjectData(loaded, handMade, TYPE_LOOKUPS);
  assert.equal(logicReadout(loaded.devices.find((d) => d.id === b.device.id)!).text, "Oczekiwanie");
});
