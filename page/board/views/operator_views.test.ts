// The faces and forms of the value slider, the time switch and the scene module, as markup.
import assert from "node:assert/strict";
import { test } from "node:test";

import { newDeviceRecord } from "../../devices/device_record.ts";
import type { Device, Params } from "../../model/device.ts";
import { createInstallation } from "../../model/installation.ts";
import type { StageId } from "../../model/stages.ts";
import { viewOf } from "./registry.ts";

function deviceWith(type: string, params: Params): Device {
  const device = newDeviceRecord(type, "d1", type, 0, 0);
  Object.assign(device.params, params);
  return device;
}

const context = (step: StageId = "run") => ({ step, T: (text: string) => text, installation: createInstallation() });
const face = (device: Device, step?: StageId) => viewOf(device.type).faceHtml(device, context(step));
const form = (device: Device) => viewOf(device.type).paramsHtml(device, context("params"));

// The text of the first element with this class.
function textOf(html: string, className: string): string {
  const start = html.search(new RegExp(`class="${className}[" ]`));
  assert.ok(start >= 0, `no .${className}`);
  const open = html.indexOf(">", start) + 1;
  let depth = 1;
  let i = open;
  const tag = /<(\/?)(\w+)[^>]*>/g;
  tag.lastIndex = open;
  for (let m = tag.exec(html); m; m = tag.exec(html)) {
    if (m[2] === "input") continue;
    depth += m[1] ? -1 : 1;
    if (depth === 0) {
      i = m.index;
      break;
    }
  }
  return html.slice(open, i).replace(/<[^>]+>/g, "").trim();
}

// The opening tag of the element carrying this attribute text.
function tagWith(html: string, attribute: string): string {
  const at = html.indexOf(attribute);
  assert.ok(at >= 0, `no ${attribute}`);
  return html.slice(html.lastIndexOf("<", at), html.indexOf(">", at) + 1);
}

test("slider face: type name, value label and a slider over the type's range, live only in commissioning", () => {
  const slider = deviceWith("valueSlider", { sliderDpt: "9.001", sliderValue: 21.46 });
  const html = face(slider);
  assert.equal(textOf(html, "sliderDpt"), "2 bajty — Temperatura °C (DPT 9.001)");
  assert.equal(textOf(html, "sliderValue"), "21.5 °C");
  const range = tagWith(html, "data-slider ");
  for (const part of ['type="range"', 'min="-30"', 'max="80"', 'step="0.1"', 'value="21.5"']) assert.ok(range.includes(part), part);
  assert.ok(!range.includes("disabled"));
  assert.ok(tagWith(face(slider, "params"), "data-slider ").includes("disabled"));
  assert.equal(textOf(face(deviceWith("valueSlider", {})), "sliderValue"), "50%");
});

test("clock face: the channels' state and operations, the second only when on", () => {
  const clock = deviceWith("clock", { clockEnabled2: false, clockSecond1: true, clockTimeB1: "12:30", clockValueB1: 0 });
  const html = face(clock);
  assert.equal(textOf(html, "clockTime"), "--:--:--", "no time before the first check");
  const channel = (n: number) => html.slice(html.indexOf(`data-clock-channel="${n}"`), n === 1 ? html.indexOf('data-clock-channel="2"') : undefined);
  assert.equal(textOf(channel(1), "clockChannelHead"), "KANAŁ 1 · AKTYWNY");
  assert.deepEqual([textOf(channel(1), "clockOperation first"), textOf(channel(1), "clockOperation second")], ["08:00WŁ.", "12:30WYŁ."]);
  assert.equal(textOf(channel(2), "clockChannelHead"), "KANAŁ 2 · WYŁ.");
  assert.ok(!channel(2).includes("clockOperation second"));
  assert.equal(textOf(html, "clockHint"), "Godziny i wartości: ⚙ Parametry");
});

test("clock form: a section per channel, the second time locked while the second operation is off", () => {
  const html = form(deviceWith("clock", { clockSecond1: true }));
  assert.deepEqual([...html.matchAll(/class="paramSectionTitle">([^<]*)</g)].map((m) => m[1]), ["Kanał 1", "Kanał 2"]);
  assert.ok(!tagWith(html, 'data-param="clockTimeB1"').includes("disabled"));
  assert.ok(tagWith(html, 'data-param="clockTimeB2"').includes("disabled"));
  assert.ok(tagWith(html, 'data-param="clockValue1"').includes('max="1"'));
  assert.match(html, /zdarzenia pominięte, gdy zegar nie działał, nie są powtarzane/);
});

test("scene face and form: the count of configured channels; channels after the first free one are locked", () => {
  const channels = Array.from({ length: 10 }, (_, i) => ({ dpt: ["1.001", "5.001"][i] ?? "", value: 0 }));
  const scene = deviceWith("scene", { sceneChannels: channels });
  const html = face(scene);
  assert.equal(textOf(html, "sceneRun"), "▶ URUCHOM SCENĘ");
  assert.equal(textOf(html, "sceneCount"), "2 / 10 kanałów");
  assert.equal(textOf(html, "sceneHint"), "kliknięcie lub wejście 1-bit");
  const params = form(scene);
  const locked = (n: number) => tagWith(params, `data-param="sceneDpt${n}"`).includes("disabled");
  assert.deepEqual([1, 2, 3, 4, 10].map(locked), [false, false, false, true, true]);
  assert.ok(tagWith(params, 'data-param="sceneValue2"').includes('max="100"'));
  assert.ok(params.includes('<option value="" selected>— nieużywany —</option>'));
});
