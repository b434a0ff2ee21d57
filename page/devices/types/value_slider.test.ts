import assert from "node:assert/strict";
import { describe, test } from "node:test";
import type { Device, Params } from "../../model/device.ts";
import type { StageId } from "../../model/stages.ts";
import { newDeviceRecord } from "../device_record.ts";
import { setParam } from "../params.ts";
import { behaviourOf } from "../registry.ts";
import { busHarness } from "./bus_harness.ts";
import { SLIDER_NO_GROUP, SLIDER_NOT_READY, dragSlider, releaseSlider, sliderReadout } from "./value_slider.ts";

type Row = [key: string, name: string, dpt: string, direction: "send" | "receive"];

function deviceWith(params: Params): Device {
  const device = newDeviceRecord("valueSlider", "d1", "valueSlider", 0, 0);
  Object.assign(device.params, params);
  return device;
}

const rows = (device: Device): Row[] =>
  behaviourOf(device.type).objectDefs(device).map((d) => [d.key, d.name, d.dpt, d.direction]);

test("slider objects take the value type; a type it does not offer reads as percent", () => {
  assert.deepEqual(rows(deviceWith({ sliderDpt: "7.001" })), [
    ["value", "Wartość suwaka", "7.001", "send"],
    ["statusInput", "Status / wartość wejściowa", "7.001", "receive"],
  ]);
  assert.deepEqual(rows(deviceWith({ sliderDpt: "1.001" })).map(([, , dpt]) => dpt), ["5.001", "5.001"]);
});

test("slider type change brings the value into the new range and retypes both objects", () => {
  const device = deviceWith({ sliderValue: 100 });
  assert.equal(setParam(device, "sliderDpt", "9.001").changed, true);
  assert.equal(device.params.sliderValue, 80);
  assert.deepEqual(device.objects.map((o) => o.dpt), ["9.001", "9.001"]);
  assert.deepEqual(setParam(device, "sliderDpt", "1.001"), { changed: false, toast: "Wpisz poprawną wartość" });
  assert.equal(device.params.sliderDpt, "9.001");
  setParam(device, "sliderValue", "21.56");
  assert.equal(device.params.sliderValue, 21.6);
});

test("the face's readout: type name, label and the slider's scale", () => {
  const cases: Array<[params: Params, name: string, label: string, range: [number, number, number]]> = [
    [{}, "8 bitów — Wartość procentowa (DPT 5.001)", "50%", [0, 100, 1]],
    [{ sliderDpt: "5.003", sliderValue: 400 }, "8 bitów — Kąt 0–360° (DPT 5.003)", "360°", [0, 360, 1]],
    [{ sliderDpt: "9.001", sliderValue: "ciepło" }, "2 bajty — Temperatura °C (DPT 9.001)", "-30.0 °C", [-30, 80, 0.1]],
    [{ sliderDpt: "7.001", sliderValue: 1234.4 }, "2 bajty — Liczba bez znaku (DPT 7.001)", "1234", [0, 65535, 1]],
  ];
  for (const [params, name, label, [min, max, step]] of cases) {
    const r = sliderReadout(deviceWith(params));
    assert.deepEqual([r.dptName, r.label, r.range], [name, label, { min, max, step }], JSON.stringify(params));
  }
  const device = deviceWith({ sliderDpt: "9.001" });
  assert.equal(dragSlider(device, "21.46").label, "21.5 °C");
  assert.equal(device.params.sliderValue, 21.5);
});

describe("while the installation runs", () => {
  // Two sliders on one line: the first sends on 2/0/1, where the second's status input and a
  // dimmer with a brightness status listen (a status telegram would follow a telegram that
  // allows one).
  function line(stage: StageId = "run") {
    let step = stage;
    const h = busHarness({ step: () => step });
    const slider = h.add("valueSlider", "1.1.1");
    const follower = h.add("valueSlider", "1.1.2");
    const dimmer = h.add("dimmer", "1.1.3", { status: true });
    h.link(slider, "value", "2/0/1");
    h.link(follower, "statusInput", "2/0/1");
    h.link(dimmer, "absolute", "2/0/1");
    h.link(dimmer, "statusLevel", "2/0/9");
    return { h, slider, follower, setStep: (next: StageId) => (step = next) };
  }

  test("let go at 50 %: the raw value and its label go out once, without a status telegram", () => {
    const { h, slider, follower } = line();
    assert.equal(releaseSlider(slider, "50", h.sim), true);
    h.advance(1500);
    assert.deepEqual(h.flights.map((f) => [f.sender, f.ga, f.label, f.isStatus]), [[slider.id, "2/0/1", "50%", false]]);
    assert.equal(h.object(slider, "value").state, 127);
    assert.equal(h.object(follower, "statusInput").state, 127);
    assert.equal(follower.params.sliderValue, 50, "the status input reads the raw value back");
  });

  test("a 5.001 status of 64 sets the slider to 25 % and sends nothing", () => {
    const { h, slider, follower } = line();
    h.link(follower, "value", "2/0/5");
    releaseSlider(slider, 25, h.sim);
    h.advance(1000);
    assert.equal(h.object(follower, "statusInput").state, 64);
    assert.equal(follower.params.sliderValue, 25);
    assert.equal(sliderReadout(follower).label, "25%");
    assert.deepEqual(h.flights.map((f) => f.sender), [slider.id]);
  });

  test("a status on the other types: angle scaled back, counts and temperatures as they come", () => {
    const cases: Array<[dpt: string, raw: number, value: number]> = [
      ["5.003", 128, 181],
      ["5.010", 300, 255],
      ["7.001", 4000, 4000],
      ["9.001", 21.46, 21.5],
    ];
    for (const [dpt, raw, value] of cases) {
      const h = busHarness();
      const device = h.add("valueSlider", "1.1.1", { sliderDpt: dpt });
      const input = h.object(device, "statusInput");
      input.state = raw;
      behaviourOf("valueSlider").applyTelegram!(device, input, raw, { ga: "2/0/1", source: "1.1.9", label: "" }, h.sim);
      assert.equal(device.params.sliderValue, value, `${dpt} ${raw}`);
    }
  });

  test("refusals: no individual address or bus, no group address; outside commissioning it only keeps the value", () => {
    const cases: Array<[what: string, spoil: (l: ReturnType<typeof line>) => void, toasts: string[]]> = [
      ["no individual address", (l) => (l.slider.ia = ""), [SLIDER_NOT_READY]],
      ["off the bus", (l) => l.h.offBus.add(l.slider.id), [SLIDER_NOT_READY]],
      ["no group address", (l) => (l.h.object(l.slider, "value").gas = []), [SLIDER_NO_GROUP]],
      ["visualisation stage", (l) => l.setStep("app"), []],
      ["parameter stage", (l) => l.setStep("params"), []],
    ];
    for (const [what, spoil, toasts] of cases) {
      const l = line();
      spoil(l);
      assert.equal(releaseSlider(l.slider, 80, l.h.sim), false, what);
      l.h.advance(1000);
      assert.deepEqual([l.h.toasts, l.h.flights.length], [toasts, 0], what);
      assert.equal(l.slider.params.sliderValue, 80, `${what}: the slider stays where it was let go`);
    }
  });
});
