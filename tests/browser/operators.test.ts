// The value slider, the time switch and the scene module in headless Chromium against the real
// host, on a small opened project: a KNX supply fed from a distribution board, a scene whose
// two channels switch a lamp address and set the first slider, a first slider that sends to
// the status input of a second one, and a clock.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import type { Page } from "playwright-core";

import { boardSession, waitForToast } from "../support/board_session.ts";
import { boardWithSupply, device, object } from "../support/project_json.ts";

let page: Page;
boardSession({ width: 1920, height: 1080 }, (session) => {
  page = session.page;
});

const unused = { dpt: "", value: 0 };

function lessonProject(): string {
  return JSON.stringify({
    format: "MFKNX",
    version: 1,
    groups: [
      { ga: "6/0/1", name: "Światło scena", dpt: "1.001" },
      { ga: "6/0/2", name: "Suwak scena", dpt: "5.001" },
      { ga: "6/0/3", name: "Wartość suwaka", dpt: "5.001" },
    ],
    // Every device on its own short wire from the supply, so a telegram's flight is short.
    connections: [
      ["d3", "d4"],
      ["d3", "d5"],
      ["d3", "d6"],
      ["d3", "d7"],
    ],
    devices: [
      ...boardWithSupply(),
      device(
        "d4",
        "scene",
        "Scena KNX",
        "1.1.1",
        840,
        40,
        { sceneChannels: [{ dpt: "1.001", value: 1 }, { dpt: "5.001", value: 40 }, ...Array.from({ length: 8 }, () => unused)] },
        [object("d4", "scene1", "1.001", "send", ["6/0/1"]), object("d4", "scene2", "5.001", "send", ["6/0/2"])],
      ),
      device("d5", "valueSlider", "Suwak wartości KNX", "1.1.2", 1110, 40, { sliderDpt: "5.001", sliderValue: 50 }, [
        object("d5", "value", "5.001", "send", ["6/0/3"]),
        object("d5", "statusInput", "5.001", "receive", ["6/0/2"]),
      ]),
      device("d6", "valueSlider", "Suwak wartości KNX 2", "1.1.3", 1110, 420, { sliderDpt: "5.001", sliderValue: 0 }, [
        object("d6", "statusInput", "5.001", "receive", ["6/0/3"]),
      ]),
      device("d7", "clock", "Zegar KNX", "1.1.4", 840, 420, {
        clockEnabled1: true,
        clockDpt1: "1.001",
        clockValue1: 1,
        clockTime1: "08:00",
        clockEnabled2: false,
        clockDpt2: "1.001",
        clockValue2: 0,
        clockTime2: "18:00",
      }),
    ],
    installation230: {
      version: 5,
      cables: [
        { id: "pc1", a: { deviceId: "d1", port: "MAIN" }, b: { deviceId: "d2", port: "IN" }, points: [], cableType: "3x1.5-LNPE", cores: "L,N,PE" },
        { id: "pc2", a: { deviceId: "d2", port: "OUT" }, b: { deviceId: "d3", port: "IN" }, points: [], cableType: "3x1.5-LNPE", cores: "L,N,PE" },
      ],
      seq: 2,
    },
  });
}

const box = (id: string) => page.locator(`.device[data-device-id="${id}"]`);
const text = async (id: string, selector: string) => ((await box(id).locator(selector).textContent()) ?? "").trim();

async function openLesson(): Promise<void> {
  await page.setInputFiles("#projectFile", { name: "Operatory.mfknx", mimeType: "application/json", buffer: Buffer.from(lessonProject()) });
  await waitForToast(page, "Projekt .mfknx został odczytany");
  // A topology remark may follow the load; it is not what these tests are about.
  if (await page.locator("#decisionDialog:not([hidden])").count()) await page.click("#decisionConfirm");
  await box("d7").waitFor();
}

async function waitForText(id: string, selector: string, expected: string): Promise<void> {
  await page.waitForFunction(
    ([d, s, e]) => document.querySelector(`.device[data-device-id="${d}"] ${s}`)?.textContent?.trim() === e,
    [id, selector, expected] as const,
    { timeout: 10000 },
  );
}

// The monitor rows as [group address, text after "wartość "], newest first.
async function monitorRows(): Promise<string[][]> {
  return page.evaluate(() =>
    [...document.querySelectorAll("#monitorRows .monitorRow")].map((row) => [
      row.querySelector(".mGa")?.textContent ?? "",
      (row.querySelector(".mDesc")?.textContent ?? "").split(" · wartość ").at(-1) ?? "",
    ]),
  );
}

async function waitForRows(count: number): Promise<string[][]> {
  await page
    .waitForFunction((n) => document.querySelectorAll("#monitorRows .monitorRow").length >= n, count, { timeout: 10000 })
    .catch(async (error: unknown) => {
      throw new Error(`expected ${count} monitor rows, have ${JSON.stringify(await monitorRows())}`, { cause: error });
    });
  return monitorRows();
}

describe("operator devices in the run stage", () => {
  test("the scene button sends every channel; the slider follows while dragged and sends on release", async () => {
    await openLesson();
    await page.click('[data-stage="run"]');
    assert.equal(await text("d4", ".sceneCount"), "2 / 10 kanałów");

    // The scene: the lamp address and 40 % for the first slider, which moves without sending.
    await box("d4").locator("[data-scene-run]").click();
    const sceneRows = await waitForRows(2);
    assert.deepEqual([...sceneRows].sort(), [["6/0/1", "WŁ."], ["6/0/2", "40%"]]);
    await waitForText("d5", ".sliderValue", "40%");
    assert.equal(await box("d5").locator("[data-slider]").inputValue(), "40");

    // Dragging the first slider: the label follows at once, nothing goes out until release.
    const range = box("d5").locator("[data-slider]");
    const rect = (await range.boundingBox())!;
    const y = rect.y + rect.height / 2;
    await page.mouse.move(rect.x + rect.width * 0.4, y);
    await page.mouse.down();
    await page.mouse.move(rect.x + rect.width * 0.6, y, { steps: 5 });
    await page.mouse.move(rect.x + rect.width * 0.8, y, { steps: 5 });
    const dragged = await range.inputValue();
    assert.ok(Number(dragged) > 60, `dragged to ${dragged}`);
    assert.equal(await text("d5", ".sliderValue"), `${dragged}%`);
    assert.equal((await monitorRows()).length, 2, "nothing is sent while dragging");
    await page.mouse.up();

    const rows = await waitForRows(3);
    assert.deepEqual(rows[0], ["6/0/3", `${dragged}%`]);
    await waitForText("d6", ".sliderValue", `${dragged}%`);
  });

  test("the clock face shows the running time", async () => {
    await openLesson();
    const shown = () => text("d7", ".clockTime");
    await page.waitForFunction(() => /^\d\d:\d\d:\d\d$/.test(document.querySelector('.device[data-device-id="d7"] .clockTime')?.textContent ?? ""));
    const first = await shown();
    await page.waitForFunction(
      (before) => document.querySelector('.device[data-device-id="d7"] .clockTime')?.textContent !== before,
      first,
      { timeout: 5000 },
    );
    assert.equal(await text("d7", '[data-clock-channel="1"] .clockChannelHead'), "KANAŁ 1 · AKTYWNY");
    assert.equal(await text("d7", '[data-clock-channel="2"] .clockChannelHead'), "KANAŁ 2 · WYŁ.");
  });

  test("outside the run stage the faces send nothing", async () => {
    await openLesson();
    await page.click('[data-stage="params"]');
    await box("d4").locator("[data-scene-run]").click();
    assert.ok(await box("d5").locator("[data-slider]").isDisabled());
    assert.equal(await page.locator("#monitorRows .monitorRow").count(), 0);
  });
});
