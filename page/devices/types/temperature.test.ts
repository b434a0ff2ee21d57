import assert from "node:assert/strict";
import { describe, test } from "node:test";
import type { Params } from "../../model/device.ts";
import { projectData } from "../../model/project_document.ts";
import type { StageId } from "../../model/stages.ts";
import { newDeviceRecord } from "../device_record.ts";
import { setParam } from "../params.ts";
import { behaviourOf } from "../registry.ts";
import type { Sim } from "../sim.ts";
import { TYPE_LOOKUPS } from "../type_lookups.ts";
import { busHarness } from "./bus_harness.ts";
import { sendMeasurement, temperature } from "./temperature.ts";

test("temperature sensor: its object, and its values clamped", () => {
  const device = newDeviceRecord("temperature", "d1", "temperature", 0, 0);
  assert.deepEqual(
    behaviourOf("temperature").objectDefs(device).map((d) => [d.key, d.name, d.dpt, d.direction]),
    [["temperature", "Wartość temperatury", "9.001", "send"]],
  );
  const cases: Array<[key: string, entry: string, stored: number]> = [
    ["temperature", "21.37", 21.37],
    ["temperature", "100", 80],
    ["temperature", "-40", -30],
    ["cycleSeconds", "0", 1],
    ["cycleSeconds", "7.6", 8],
    ["cycleSeconds", "90000", 86400],
  ];
  for (const [key, entry, stored] of cases) {
    assert.equal(setParam(device, key, entry).changed, true);
    assert.equal(device.params[key], stored, `${key} ${entry}`);
  }
  assert.deepEqual(setParam(device, "temperature", "ciepło"), { changed: false, toast: "Wpisz poprawną wartość" });
});

// A sensor with its 100 ms check running under a sim whose stage and running period the test
// can change; its object on 3/0/1 unless told otherwise.
function sensorOnBus(params: Params = {}, options: { linked?: boolean; ia?: string } = {}) {
  const h = busHarness();
  const sensor = h.add("temperature", options.ia ?? "1.1.4", params);
  if (options.linked !== false) h.link(sensor, "temperature", "3/0/1");
  let step: StageId = "run";
  let period = 0;
  const sim: Sim = { ...h.sim, step: () => step, runPeriod: () => period };
  h.clock.setInterval(() => {
    for (const device of [...h.installation.devices]) behaviourOf(device.type).tick?.(device, sim);
  }, 100);
  const sent = () => h.flights.filter((f) => f.sender === sensor.id).map((f) => [f.at, f.label]);
  return { h, sensor, sim, sent, setStep: (next: StageId) => (step = next), newRunPeriod: () => period++ };
}

describe("cyclic temperature sending", () => {
  test("the first telegram one period after sending is switched on, then every period", () => {
    const cases: Array<[params: Params, times: number[], label: string]> = [
      [{ cyclic: true }, [10000, 20000], "21.5 °C"],
      [{ cyclic: true, cycleSeconds: 3, temperature: 19 }, [3000, 6000, 9000, 12000, 15000, 18000], "19 °C"],
      [{ cyclic: true, cycleSeconds: "often" }, [10000, 20000], "21.5 °C"],
      [{ cyclic: false }, [], ""],
      [{}, [], ""],
    ];
    for (const [params, times, label] of cases) {
      const s = sensorOnBus(params);
      s.h.advance(20150);
      // The schedule is made on the first check at 100 ms.
      assert.deepEqual(s.sent(), times.map((t) => [t + 100, label]), JSON.stringify(params));
    }
  });

  test("changing the period restarts the wait", () => {
    const s = sensorOnBus({ cyclic: true });
    s.h.advance(5000);
    s.sensor.params.cycleSeconds = 4;
    s.h.advance(10000);
    assert.deepEqual(s.sent(), [[9100, "21.5 °C"], [13100, "21.5 °C"]]);
  });

  test("a sensor that no longer qualifies loses its schedule; back again it waits a whole period", () => {
    type Sensor = ReturnType<typeof sensorOnBus>;
    // Left at 8 s (seen by the check at 8.1 s), back at 9 s (seen at 9.1 s).
    const breaks: Array<[what: string, leave: (s: Sensor) => void, back: (s: Sensor) => void, first: number]> = [
      ["cyclic off and on", (s) => (s.sensor.params.cyclic = false), (s) => (s.sensor.params.cyclic = true), 19100],
      ["params stage and back", (s) => s.setStep("params"), (s) => s.setStep("run"), 19100],
      // Left and entered again between two checks.
      ["a new running period", (s) => s.newRunPeriod(), () => {}, 18100],
    ];
    for (const [what, leave, back, first] of breaks) {
      const s = sensorOnBus({ cyclic: true });
      s.h.advance(8000);
      leave(s);
      s.h.advance(1000);
      back(s);
      s.h.advance(10500);
      assert.deepEqual(s.sent(), [[first, "21.5 °C"]], what);
    }
    // The visualisation stage is a running stage: the schedule goes on.
    const s = sensorOnBus({ cyclic: true });
    s.h.advance(5000);
    s.setStep("app");
    s.h.advance(1000);
    s.setStep("run");
    s.h.advance(5000);
    assert.deepEqual(s.sent(), [[10100, "21.5 °C"]]);
  });

  test("a due telegram that cannot go out is skipped, the next one follows a period later", () => {
    const cases: Array<[what: string, spoil: (s: ReturnType<typeof sensorOnBus>) => void]> = [
      ["no individual address", (s) => (s.sensor.ia = "")],
      ["off the bus", (s) => s.h.offBus.add(s.sensor.id)],
      ["no group address", (s) => (s.h.object(s.sensor, "temperature").gas = [])],
    ];
    for (const [what, spoil] of cases) {
      const s = sensorOnBus({ cyclic: true, cycleSeconds: 2 });
      s.h.advance(1000);
      const saved = { ia: s.sensor.ia, gas: [...s.h.object(s.sensor, "temperature").gas] };
      spoil(s);
      s.h.advance(1500);
      s.sensor.ia = saved.ia;
      s.h.offBus.clear();
      s.h.object(s.sensor, "temperature").gas = saved.gas;
      s.h.advance(2000);
      assert.deepEqual(s.sent(), [[4100, "21.5 °C"]], what);
      assert.deepEqual(s.h.toasts.filter((t) => !t.startsWith("Telegram")), [], `${what}: no toast`);
    }
  });
});

describe("measurement button", () => {
  test("sends the simulated temperature at once, with the number as label", () => {
    const s = sensorOnBus({ temperature: 23.25 });
    s.h.advance(300);
    sendMeasurement(s.sensor, (device, objectId) => s.h.engine.sendObject(device, objectId));
    assert.deepEqual(s.sent(), [[300, "23.25"]]);
    assert.equal(s.h.object(s.sensor, "temperature").state, 23.25);
    s.h.advance(400);
    assert.deepEqual(s.h.engine.monitor.logs.map((r) => [r.ga, r.val, r.desc]), [["3/0/1", "23.25", "Brak odbiorcy"]]);
  });

  test("a sensor that cannot send writes a refused row", () => {
    const cases: Array<[what: string, ia: string, linked: boolean, offBus: boolean, desc: string]> = [
      ["off the bus", "1.1.4", true, true, "Brak połączenia"],
      ["no individual address", "", true, false, "Brak adresu indywidualnego"],
      ["no group address", "1.1.4", false, false, "Brak adresu grupowego"],
    ];
    for (const [what, ia, linked, offBus, desc] of cases) {
      const s = sensorOnBus({}, { ia, linked });
      if (offBus) s.h.offBus.add(s.sensor.id);
      sendMeasurement(s.sensor, (device, objectId) => s.h.engine.sendObject(device, objectId));
      assert.deepEqual(s.h.engine.monitor.logs.map((r) => [r.ga, r.val, r.ok, r.desc]), [["—", "—", false, desc]], what);
      assert.equal(s.sent().length, 0, what);
    }
  });
});

test("a read request is answered with the simulated temperature", () => {
  const s = sensorOnBus({ temperature: 18.5 });
  assert.equal(temperature.readValue!(s.sensor, s.h.object(s.sensor, "temperature")), 18.5);
});

test("the sending schedule stays out of the project file", () => {
  const s = sensorOnBus({ cyclic: true });
  s.h.advance(200);
  assert.notEqual(s.sensor.temperatureSchedule, undefined);
  const saved = projectData(s.h.installation, TYPE_LOOKUPS, new Date("2026-01-01T00:00:00Z")).devices.find((d) => d.id === s.sensor.id)!;
  assert.equal("temperatureSchedule" in saved, false);
});
