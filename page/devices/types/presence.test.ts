import assert from "node:assert/strict";
import { describe, test } from "node:test";
import type { Device, Params } from "../../model/device.ts";
import { projectData } from "../../model/project_document.ts";
import type { StageId } from "../../model/stages.ts";
import { newDeviceRecord } from "../device_record.ts";
import { setParam } from "../params.ts";
import { behaviourOf } from "../registry.ts";
import type { Sim, TelegramMeta } from "../sim.ts";
import { TYPE_LOOKUPS } from "../type_lookups.ts";
import { busHarness } from "./bus_harness.ts";
import { detectPresence, presence, presenceOccupied } from "./presence.ts";

type Row = [key: string, name: string, dpt: string, direction: "send" | "receive"];

function deviceWith(params: Params): Device {
  const device = newDeviceRecord("presence", "d1", "presence", 0, 0);
  Object.assign(device.params, params);
  return device;
}

const rows = (device: Device): Row[] =>
  behaviourOf(device.type).objectDefs(device).map((d) => [d.key, d.name, d.dpt, d.direction]);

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
  for (const [params, expected] of cases) assert.deepEqual(rows(deviceWith(params)), expected, JSON.stringify(params));
});

describe("presence parameters", () => {
  test("a new width brings both values into its range; anything else reads as 1 bit", () => {
    const device = deviceWith({ outputDpt: "5.010", occupiedValue: 200, vacantValue: 0 });
    assert.deepEqual(setParam(device, "outputDpt", "1.001"), { changed: true, toast: "" });
    assert.deepEqual([device.params.occupiedValue, device.params.vacantValue], [1, 0]);
    setParam(device, "outputDpt", "9.001");
    assert.equal(device.params.outputDpt, "1.001");
  });

  test("values limited by the output width, hold time to whole seconds; a non-number refused", () => {
    const device = deviceWith({ outputDpt: "5.010" });
    const cases: Array<[key: string, entry: string, stored: number]> = [
      ["occupiedValue", "300", 255],
      ["vacantValue", "12.6", 13],
      ["vacantValue", "-4", 0],
      ["holdSeconds", "0", 1],
      ["holdSeconds", "12.4", 12],
      ["holdSeconds", "100000", 86400],
    ];
    for (const [key, entry, stored] of cases) {
      assert.deepEqual(setParam(device, key, entry), { changed: true, toast: "" }, `${key} ${entry}`);
      assert.equal(device.params[key], stored, `${key} ${entry}`);
    }
    for (const key of ["occupiedValue", "holdSeconds"]) {
      const before = device.params[key];
      assert.deepEqual(setParam(device, key, "dużo"), { changed: false, toast: "Wpisz poprawną wartość" });
      assert.equal(device.params[key], before);
    }
  });

  test("a new output width drops the output's addresses, keeps the slave input's", () => {
    const device = deviceWith({ slaveEnabled: true });
    device.objects = behaviourOf("presence").objectDefs(device).map((d, i) => ({ ...d, id: `d1o${d.key}`, gas: [`6/0/${i}`], state: 0 }));
    setParam(device, "outputDpt", "7.001");
    assert.deepEqual(device.objects.map((o) => [o.key, o.gas.length]), [["presence", 0], ["slavePresence", 1]]);
  });
});

// --- While the installation runs ---

const SLAVE_META: TelegramMeta = { ga: "6/0/9", source: "1.1.7", label: "" };

// A sensor on 6/0/1 (slave input on 6/0/9 when enabled) with the board's 100 ms check running
// under a sim whose stage and running period the test can change.
function sensorOnBus(params: Params = {}, ia = "1.1.5") {
  const h = busHarness();
  const sensor = h.add("presence", ia, params);
  let step: StageId = "run";
  let period = 0;
  const sim: Sim = { ...h.sim, step: () => step, runPeriod: () => period };
  h.clock.setInterval(() => {
    for (const device of [...h.installation.devices]) behaviourOf(device.type).tick?.(device, sim);
  }, 100);
  const sent = () => h.transmitted.filter((t) => t.sender === sensor.id).map((t) => [t.at, t.value, t.label]);
  const slave = (value: number) => presence.applyTelegram!(sensor, h.object(sensor, "slavePresence"), value, SLAVE_META, sim);
  return {
    h,
    sensor,
    sim,
    sent,
    slave,
    click: () => detectPresence(sensor, sim),
    setStep: (next: StageId) => (step = next),
    newRunPeriod: () => period++,
  };
}

describe("presence detection", () => {
  test("each click restarts the hold time: one occupied telegram, one vacant telegram when it runs out", () => {
    const s = sensorOnBus();
    s.h.link(s.sensor, "presence", "6/0/1");
    assert.equal(s.click(), true);
    assert.equal(presenceOccupied(s.sensor), true);
    s.h.advance(10000);
    s.click();
    s.h.advance(29800);
    assert.deepEqual(s.sent(), [[100, 1, "1"]], "nothing more while occupied");
    assert.equal(presenceOccupied(s.sensor), true);
    s.h.advance(300);
    assert.deepEqual(s.sent(), [[100, 1, "1"], [40000, 0, "0"]]);
    assert.equal(presenceOccupied(s.sensor), false);
    assert.deepEqual(s.h.flights.map((f) => [f.ga, f.label]), [["6/0/1", "1"], ["6/0/1", "0"]]);
    assert.equal(s.h.object(s.sensor, "presence").state, 0);
  });

  test("a sensor that could not send refuses the click and stays vacant", () => {
    const cases: Array<[what: string, ia: string, linked: boolean, offBus: boolean, toast: string]> = [
      ["no individual address", "", true, false, "Sensor nie ma adresu lub połączenia z magistralą"],
      ["off the bus", "1.1.5", true, true, "Sensor nie ma adresu lub połączenia z magistralą"],
      ["no group address", "1.1.5", false, false, "Przypisz adres do obiektu: Obecność"],
    ];
    for (const [what, ia, linked, offBus, toast] of cases) {
      const s = sensorOnBus({}, ia);
      if (linked) s.h.link(s.sensor, "presence", "6/0/1");
      if (offBus) s.h.offBus.add(s.sensor.id);
      assert.equal(s.click(), false, what);
      assert.deepEqual(s.h.toasts, [toast], what);
      s.h.advance(1000);
      assert.deepEqual([presenceOccupied(s.sensor), s.sent().length, s.sensor.presenceState], [false, 0, undefined], what);
    }
  });

  test("the face reacts only in the commissioning stage", () => {
    const s = sensorOnBus();
    s.h.link(s.sensor, "presence", "6/0/1");
    s.setStep("app");
    assert.equal(s.click(), false);
    assert.deepEqual([presenceOccupied(s.sensor), s.h.toasts], [false, []]);
  });

  test("slave input: 1 triggers or restarts the hold time, 0 does not switch off", () => {
    const s = sensorOnBus({ slaveEnabled: true, holdSeconds: 5 });
    s.h.link(s.sensor, "presence", "6/0/1");
    s.slave(1);
    s.h.advance(2000);
    s.slave(0);
    s.h.advance(2000);
    s.slave(1);
    assert.deepEqual(s.sent(), [[100, 1, "1"]]);
    s.h.advance(4800);
    s.slave(0);
    assert.equal(presenceOccupied(s.sensor), true, "still occupied after 8.8 s: the 1 at 4 s restarted the hold time");
    s.h.advance(300);
    assert.deepEqual(s.sent(), [[100, 1, "1"], [9000, 0, "0"]]);
    s.slave(0);
    s.h.advance(1000);
    assert.equal(s.sent().length, 2, "a 0 on a vacant sensor sends nothing");
  });

  test("values wait until the sensor can send, and go out one per check", () => {
    // Triggered from the slave input while the output has no group address; the hold time
    // runs out meanwhile, so both values wait.
    const s = sensorOnBus({ slaveEnabled: true, holdSeconds: 1, outputDpt: "5.010", occupiedValue: 200, vacantValue: 10 });
    s.slave(1);
    s.h.advance(1500);
    assert.deepEqual([presenceOccupied(s.sensor), s.sent()], [false, []]);
    s.h.link(s.sensor, "presence", "6/0/1");
    s.sensor.ia = "";
    s.h.advance(500);
    assert.deepEqual(s.sent(), [], "still no individual address");
    s.sensor.ia = "1.1.5";
    s.h.advance(200);
    assert.deepEqual(s.sent(), [[2100, 200, "200"], [2200, 10, "10"]]);
    assert.deepEqual(s.h.toasts.filter((t) => t.startsWith("Sensor")), [], "waiting values raise no toast");
  });

  test("16-bit output sends its own occupied and vacant values", () => {
    const s = sensorOnBus({ outputDpt: "7.001", holdSeconds: 1, occupiedValue: 1000, vacantValue: 65535 });
    s.h.link(s.sensor, "presence", "6/0/1");
    s.click();
    s.h.advance(1200);
    assert.deepEqual(s.sent().map(([, value]) => value), [1000, 65535]);
  });

  test("leaving the running stages or changing a parameter drops the occupancy without a telegram", () => {
    const drops: Array<[what: string, drop: (s: ReturnType<typeof sensorOnBus>) => void]> = [
      ["layout stage", (s) => s.setStep("layout")],
      ["new running period", (s) => s.newRunPeriod()],
      ["parameter change", (s) => assert.deepEqual(setParam(s.sensor, "holdSeconds", "60"), { changed: true, toast: "" })],
      ["stop", (s) => presence.stop!(s.sensor, s.sim)],
    ];
    for (const [what, drop] of drops) {
      const s = sensorOnBus();
      s.h.link(s.sensor, "presence", "6/0/1");
      s.click();
      s.h.advance(200);
      drop(s);
      s.h.advance(100);
      assert.equal(presenceOccupied(s.sensor), false, what);
      s.setStep("run");
      s.h.advance(40000);
      assert.deepEqual(s.sent(), [[100, 1, "1"]], what);
    }
  });

  test("a refused parameter entry keeps the occupancy", () => {
    const s = sensorOnBus();
    s.h.link(s.sensor, "presence", "6/0/1");
    s.click();
    setParam(s.sensor, "occupiedValue", "x");
    assert.equal(presenceOccupied(s.sensor), true);
  });

  test("the occupancy stays out of the project file", () => {
    const s = sensorOnBus();
    s.h.link(s.sensor, "presence", "6/0/1");
    s.click();
    const saved = projectData(s.h.installation, TYPE_LOOKUPS, new Date("2026-01-01T00:00:00Z")).devices.find((d) => d.id === s.sensor.id)!;
    assert.equal("presenceState" in saved, false);
    assert.equal(presenceOccupied(s.sensor), true, "the running sensor keeps it");
  });
});
