import assert from "node:assert/strict";
import { describe, test } from "node:test";
import type { Device, Params } from "../../model/device.ts";
import type { StageId } from "../../model/stages.ts";
import { newDeviceRecord } from "../device_record.ts";
import { setParam } from "../params.ts";
import { behaviourOf } from "../registry.ts";
import { busHarness } from "./bus_harness.ts";
import {
  SCENE_NOT_READY,
  SCENE_NOTHING_SENT,
  configuredSceneChannels,
  runScene,
  sceneChannelOpen,
  sceneChannelsOf,
} from "./scene.ts";

type Row = [key: string, name: string, dpt: string, direction: "send" | "receive"];

const channels = (...entries: Array<string | [string, number]>): Params[] =>
  Array.from({ length: 10 }, (_, i) => {
    const entry = entries[i] ?? "";
    return typeof entry === "string" ? { dpt: entry, value: 0 } : { dpt: entry[0], value: entry[1] };
  });

function deviceWith(params: Params): Device {
  const device = newDeviceRecord("scene", "d1", "scene", 0, 0);
  Object.assign(device.params, params);
  return device;
}

const rows = (device: Device): Row[] => behaviourOf("scene").objectDefs(device).map((d) => [d.key, d.name, d.dpt, d.direction]);

test("scene objects: trigger, then the channels up to the first without a DPT", () => {
  const trigger: Row = ["trigger", "Wyzwolenie sceny", "1.001", "receive"];
  assert.deepEqual(rows(deviceWith({ sceneChannels: channels() })), [trigger]);
  assert.deepEqual(rows(deviceWith({ sceneChannels: channels("1.001", "5.001", "", "9.001") })), [
    trigger,
    ["scene1", "Kanał sceny 1", "1.001", "send"],
    ["scene2", "Kanał sceny 2", "5.001", "send"],
  ]);
  const all = channels(...Array.from({ length: 10 }, () => "1.001"));
  assert.equal(rows(deviceWith({ sceneChannels: all })).length, 11);
  assert.equal(configuredSceneChannels({ sceneChannels: all }), 10);
  // A short list from an older file counts as unused channels.
  assert.equal(configuredSceneChannels({ sceneChannels: [{ dpt: "1.001", value: 1 }] }), 1);
  assert.equal(sceneChannelsOf({ sceneChannels: [{ dpt: "1.001", value: 1 }] }).length, 10);
});

test("scene: channels open one after another; clearing one clears all after it", () => {
  const device = deviceWith({});
  assert.equal(setParam(device, "sceneDpt2", "1.001").changed, false);
  setParam(device, "sceneDpt1", "5.001");
  setParam(device, "sceneValue1", "150");
  setParam(device, "sceneDpt2", "9.001");
  setParam(device, "sceneValue2", "21.5");
  setParam(device, "sceneDpt3", "1.001");
  assert.deepEqual(device.objects.map((o) => [o.key, o.dpt]), [
    ["trigger", "1.001"], ["scene1", "5.001"], ["scene2", "9.001"], ["scene3", "1.001"],
  ]);
  assert.deepEqual(sceneChannelsOf(device.params).slice(0, 2), [{ dpt: "5.001", value: 100 }, { dpt: "9.001", value: 21.5 }]);
  assert.deepEqual([1, 2, 3, 4, 5].map((n) => sceneChannelOpen(device.params, n)), [true, true, true, true, false]);

  // The cleared channel keeps its value within the range of an unused channel (0 or 1).
  setParam(device, "sceneDpt2", "");
  assert.deepEqual(sceneChannelsOf(device.params).slice(0, 4), [
    { dpt: "5.001", value: 100 }, { dpt: "", value: 1 }, { dpt: "", value: 0 }, { dpt: "", value: 0 },
  ]);
  assert.deepEqual(device.objects.map((o) => o.key), ["trigger", "scene1"]);

  // Clearing channel 1 clears channel 2 as well.
  setParam(device, "sceneDpt2", "1.001");
  setParam(device, "sceneDpt1", "");
  assert.deepEqual(sceneChannelsOf(device.params).slice(0, 2).map((c) => c.dpt), ["", ""]);
  assert.equal(configuredSceneChannels(device.params), 0);
  assert.equal(setParam(device, "sceneValue2", "1").changed, false, "channel 2 is closed again");
});

test("scene: a new DPT clamps the channel's value; unknown DPTs are refused", () => {
  const device = deviceWith({ sceneChannels: channels(["5.001", 80]) });
  setParam(device, "sceneDpt1", "1.001");
  assert.deepEqual(sceneChannelsOf(device.params)[0], { dpt: "1.001", value: 1 });
  assert.deepEqual(setParam(device, "sceneDpt1", "14.068"), { changed: false, toast: "Wpisz poprawną wartość" });
});

describe("running the scene", () => {
  // A scene with three channels on one line: 1.001 on 5/0/1, 5.001 on 5/0/2, 9.001 on 5/0/3.
  function sceneOnBus(stage: StageId = "run") {
    let step = stage;
    const h = busHarness({ step: () => step });
    const device = h.add("scene", "1.1.1", { sceneChannels: channels(["1.001", 1], ["5.001", 50], ["9.001", 21.5]) });
    h.link(device, "scene1", "5/0/1");
    h.link(device, "scene2", "5/0/2");
    h.link(device, "scene3", "5/0/3");
    const sent = () => h.flights.map((f) => [f.at, f.ga, f.label]);
    return { h, device, sent, setStep: (next: StageId) => (step = next) };
  }

  test("every addressed channel sends its value at once, in channel order", () => {
    const s = sceneOnBus();
    const lamp = s.h.add("relay1", "1.1.2");
    s.h.link(lamp, "command", "5/0/1");
    assert.equal(runScene(s.device, s.h.sim), true);
    s.h.advance(1000);
    assert.deepEqual(s.sent(), [
      [0, "5/0/1", "WŁ."],
      [0, "5/0/2", "50%"],
      [0, "5/0/3", "21.5 °C"],
    ]);
    assert.deepEqual(s.device.objects.map((o) => o.state), [0, 1, 127, 21.5]);
    assert.equal(lamp.output, true);
    assert.deepEqual(s.h.toasts.filter((t) => !t.startsWith("Telegram")), []);
  });

  test("a channel without a group address is passed by; with none at all the scene says so", () => {
    const s = sceneOnBus();
    s.h.object(s.device, "scene2").gas = [];
    runScene(s.device, s.h.sim);
    assert.deepEqual(s.sent().map(([, ga]) => ga), ["5/0/1", "5/0/3"]);
    const bare = busHarness();
    const empty = bare.add("scene", "1.1.1", { sceneChannels: channels("1.001") });
    assert.equal(runScene(empty, bare.sim), false);
    assert.deepEqual([bare.toasts, bare.flights], [[SCENE_NOTHING_SENT], []]);
  });

  test("no individual address or bus: the scene toast and nothing sent; outside commissioning nothing at all", () => {
    const cases: Array<[what: string, spoil: (s: ReturnType<typeof sceneOnBus>) => void, toasts: string[]]> = [
      ["no individual address", (s) => (s.device.ia = ""), [SCENE_NOT_READY]],
      ["off the bus", (s) => s.h.offBus.add(s.device.id), [SCENE_NOT_READY]],
      ["visualisation stage", (s) => s.setStep("app"), []],
    ];
    for (const [what, spoil, toasts] of cases) {
      const s = sceneOnBus();
      spoil(s);
      assert.equal(runScene(s.device, s.h.sim), false, what);
      s.h.advance(500);
      assert.deepEqual([s.h.toasts, s.sent()], [toasts, []], what);
    }
  });

  test("a trigger telegram 1 runs the scene right after its delivery; 0 does nothing", () => {
    const s = sceneOnBus();
    const button = s.h.add("switch1", "1.1.5");
    s.h.link(button, "command", "5/1/1");
    s.h.link(s.device, "trigger", "5/1/1");
    const trigger = (value: number) => s.h.sim.sendTelegram(button, s.h.object(button, "command"), "5/1/1", value);
    trigger(0);
    s.h.advance(1000);
    assert.deepEqual(s.sent().map(([, ga]) => ga), ["5/1/1"]);
    trigger(1);
    s.h.advance(1000);
    // The trigger flies 300 ms; the scene starts on the next wake-up of the clock.
    assert.deepEqual(s.sent().slice(1), [
      [1000, "5/1/1", "1"],
      [1310, "5/0/1", "WŁ."],
      [1310, "5/0/2", "50%"],
      [1310, "5/0/3", "21.5 °C"],
    ]);
  });
});
