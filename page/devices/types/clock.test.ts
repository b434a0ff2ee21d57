import assert from "node:assert/strict";
import { describe, test } from "node:test";
import type { Device, Params } from "../../model/device.ts";
import type { StageId } from "../../model/stages.ts";
import { newDeviceRecord } from "../device_record.ts";
import { setParam } from "../params.ts";
import { behaviourOf } from "../registry.ts";
import { busHarness } from "./bus_harness.ts";
import { CLOCK_CHECK_MS, checkClocks, clockChannel, shownClockTime } from "./clock.ts";

type Row = [key: string, name: string, dpt: string, direction: "send" | "receive"];

function deviceWith(params: Params): Device {
  const device = newDeviceRecord("clock", "d1", "clock", 0, 0);
  Object.assign(device.params, params);
  return device;
}

test("clock objects: both channels always, each of its own DPT", () => {
  const rows = (device: Device): Row[] => behaviourOf("clock").objectDefs(device).map((d) => [d.key, d.name, d.dpt, d.direction]);
  assert.deepEqual(rows(deviceWith({ clockDpt2: "5.001", clockEnabled1: false, clockEnabled2: false })), [
    ["clock1", "Kanał zegara 1", "1.001", "send"],
    ["clock2", "Kanał zegara 2", "5.001", "send"],
    ["clockEnable1", "Zezwolenie kanału 1", "1.003", "receive"],
    ["clockEnable2", "Zezwolenie kanału 2", "1.003", "receive"],
  ]);
});

test("clock: a channel's new DPT clamps both its values; edits are silent", () => {
  const device = deviceWith({ clockValue1: 50, clockValueB1: 200 });
  device.params.clockDpt1 = "5.001";
  assert.deepEqual(setParam(device, "clockDpt1", "1.001"), { changed: true, toast: "" });
  assert.deepEqual([device.params.clockValue1, device.params.clockValueB1], [1, 1]);
  setParam(device, "clockDpt2", "9.001");
  assert.equal(device.params.clockValue2, 0);
  assert.equal("clockValueB2" in device.params, false, "the second operation's fields wait for their first use");
  assert.equal(device.objects.find((o) => o.key === "clock2")!.dpt, "9.001");
  assert.deepEqual(setParam(device, "clockEnabled1", false), { changed: true, toast: "" });
  assert.equal(clockChannel(device.params, 1).enabled, false);
});

test("clock: times must be hh:mm, the second only while its operation is on; values follow the channel's DPT", () => {
  const device = deviceWith({ clockDpt2: "5.001" });
  for (const entry of ["8:00", "08:0", "", "08.00", "08:00:00"]) {
    assert.deepEqual(setParam(device, "clockTime1", entry), { changed: false, toast: "" }, entry);
  }
  assert.equal(device.params.clockTime1, "08:00");
  assert.equal(setParam(device, "clockTimeB2", "07:30").changed, false, "second operation off");
  setParam(device, "clockSecond2", true);
  assert.equal(setParam(device, "clockTimeB2", "07:30").changed, true);
  setParam(device, "clockValue2", "120");
  setParam(device, "clockValueB2", "abc");
  assert.deepEqual(clockChannel(device.params, 2).second, { time: "07:30", value: 0, raw: 0, label: "0%" });
  assert.deepEqual(clockChannel(device.params, 2).first, { time: "18:00", value: 100, raw: 255, label: "100%" });
  assert.equal(setParam(device, "clockDpt1", "14.068").changed, false);
});

describe("the time switch on the bus", () => {
  const at = (h: number, m: number, s: number, day = 1) => new Date(2026, 0, day, h, m, s).getTime();

  // A clock live on the bus from the given local time on, checked every 500 ms as on the
  // board; channel 1 sends on 4/0/1 and channel 2 on 4/0/2.
  function clockFrom(start: number, params: Params = {}) {
    let step: StageId = "run";
    const h = busHarness({ step: () => step, wallClock: start });
    const device = h.add("clock", "1.1.1", params);
    h.link(device, "clock1", "4/0/1");
    h.link(device, "clock2", "4/0/2");
    h.clock.setInterval(() => checkClocks(h.sim), CLOCK_CHECK_MS);
    const sent = () => h.flights.map((f) => [new Date(start + f.at).toTimeString().slice(0, 8), f.ga, f.label]);
    return { h, device, sent, setStep: (next: StageId) => (step = next) };
  }

  test("each operation fires once, within half a second of its minute", () => {
    const c = clockFrom(at(7, 59, 50), { clockSecond1: true, clockTimeB1: "08:01", clockValueB1: 0 });
    c.h.advance(9_000);
    assert.deepEqual(c.sent(), []);
    c.h.advance(1_500);
    assert.deepEqual(c.sent(), [["08:00:00", "4/0/1", "WŁ."]]);
    c.h.advance(59_000, 100);
    assert.equal(c.sent().length, 1, "none more in that minute");
    c.h.advance(60_000, 100);
    assert.deepEqual(c.sent().slice(1), [["08:01:00", "4/0/1", "WYŁ."]]);
    assert.equal(c.h.object(c.device, "clock1").state, 0);
    // Channel 2 at 18:00, ten hours on.
    c.h.advance(10 * 3600_000, 500);
    assert.deepEqual(c.sent().slice(2), [["18:00:00", "4/0/2", "WYŁ."]]);
  });

  test("across midnight, and again the next day", () => {
    const c = clockFrom(at(23, 59, 20), {
      clockTime1: "23:59",
      clockDpt1: "5.001",
      clockValue1: 40,
      clockSecond1: true,
      clockTimeB1: "00:00",
      clockValueB1: 5,
      clockEnabled2: false,
    });
    c.h.advance(60_000, 100);
    assert.deepEqual(c.sent(), [
      ["23:59:20", "4/0/1", "40%"],
      ["00:00:00", "4/0/1", "5%"],
    ]);
    c.h.advance(24 * 3600_000, 500);
    assert.deepEqual(c.sent().slice(2), [
      ["23:59:00", "4/0/1", "40%"],
      ["00:00:00", "4/0/1", "5%"],
    ]);
  });

  test("nothing from a disabled channel, outside the running stages, or off the bus; a missed minute is not made up", () => {
    const cases: Array<[what: string, spoil: (c: ReturnType<typeof clockFrom>) => void]> = [
      ["channel disabled", (c) => (c.device.params.clockEnabled1 = false)],
      ["address stage", (c) => c.setStep("address")],
      ["off the bus", (c) => c.h.offBus.add(c.device.id)],
      ["no individual address", (c) => (c.device.ia = "")],
      ["no group address", (c) => (c.h.object(c.device, "clock1").gas = [])],
    ];
    for (const [what, spoil] of cases) {
      const c = clockFrom(at(7, 59, 50));
      spoil(c);
      c.h.advance(70_000, 100);
      assert.deepEqual(c.sent(), [], what);
    }
    // The minute passed while the clock could not send: back in order at 08:01, it stays quiet.
    const c = clockFrom(at(7, 59, 50));
    c.setStep("params");
    c.h.advance(70_000, 100);
    c.setStep("run");
    c.h.advance(30_000, 100);
    assert.deepEqual(c.sent(), []);
  });

  test("in the visualisation stage an operation counts as fired though the telegram is dropped", () => {
    const c = clockFrom(at(7, 59, 50));
    c.setStep("app");
    c.h.advance(15_000, 100);
    c.setStep("run");
    c.h.advance(30_000, 100);
    assert.deepEqual(c.sent(), []);
  });

  test("the enable objects switch their channel", () => {
    const c = clockFrom(at(7, 59, 50));
    const enable = (value: number) => {
      const object = c.h.object(c.device, "clockEnable1");
      object.state = value;
      behaviourOf("clock").applyTelegram!(c.device, object, value, { ga: "4/1/1", source: "1.1.9", label: "" }, c.h.sim);
    };
    enable(0);
    assert.equal(c.device.params.clockEnabled1, false);
    c.h.advance(15_000, 100);
    assert.deepEqual(c.sent(), []);
    enable(2);
    assert.equal(c.device.params.clockEnabled1, true);
    c.h.advance(1_000, 100);
    assert.deepEqual(c.sent().map(([, ga]) => ga), ["4/0/1"], "enabled again within the minute");
  });

  test("the faces show the simulation's time, which stands still while the simulation is frozen", () => {
    const c = clockFrom(at(7, 59, 30));
    assert.equal(shownClockTime(c.device), null);
    c.setStep("devices");
    c.h.advance(500);
    assert.equal(shownClockTime(c.device), "07:59:30", "every stage shows the time");
    c.setStep("run");
    c.h.advance(10_000);
    assert.equal(shownClockTime(c.device), "07:59:40");
    c.h.clock.set(true);
    c.h.advance(60_000, 100);
    assert.deepEqual([shownClockTime(c.device), c.sent()], ["07:59:40", []]);
    c.h.clock.set(false);
    c.h.advance(19_600, 100);
    assert.deepEqual(c.sent(), [["08:00:00", "4/0/1", "WŁ."]], "the frozen minute did not count");
  });
});
