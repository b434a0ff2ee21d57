// The logic block in headless Chromium against the real host, on a small opened project: two
// push-buttons feed an AND block, whose result switches a relay; and the block's form, which
// offers only the fields the chosen function uses.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import type { Page } from "playwright-core";

import { boardSession, waitForToast } from "../support/board_session.ts";
import { boardWithSupply, device, object } from "../support/project_json.ts";

let page: Page;
boardSession({ width: 1920, height: 1080 }, (session) => {
  page = session.page;
});

const buttonParams = { fn: "switch", led: false, longMs: 650 };

// Buttons on 1/0/1 and 1/0/2, the block's result on 1/0/3, which the relay switches on. The
// block has no individual address: it needs none to send its result.
function lessonProject(): string {
  return JSON.stringify({
    format: "MFKNX",
    version: 1,
    groups: [
      { ga: "1/0/1", name: "Zezwolenie A", dpt: "1.001" },
      { ga: "1/0/2", name: "Zezwolenie B", dpt: "1.001" },
      { ga: "1/0/3", name: "Światło", dpt: "1.001" },
    ],
    connections: [
      ["d3", "d4"],
      ["d4", "d5"],
      ["d5", "d6"],
      ["d6", "d7"],
    ],
    devices: [
      ...boardWithSupply(),
      device("d4", "switch1", "Przycisk KNX", "1.1.1", 40, 440, buttonParams, [object("d4", "command", "1.001", "send", ["1/0/1"])]),
      device("d5", "switch1", "Przycisk KNX 2", "1.1.2", 280, 440, buttonParams, [object("d5", "command", "1.001", "send", ["1/0/2"])]),
      device("d6", "logic", "Blok logiczno-arytmetyczny", "", 620, 60, { op: "and", inputs: 2, inDpt: "9.001", outDpt: "9.001", weights: [1, 1, 1, 1, 1, 1, 1, 1, 1, 1] }, [
        object("d6", "input0", "1.001", "receive", ["1/0/1"]),
        object("d6", "input1", "1.001", "receive", ["1/0/2"]),
        object("d6", "result", "1.001", "send", ["1/0/3"]),
      ]),
      device("d7", "relay1", "Przekaźnik KNX", "1.1.3", 960, 60, { inverted: false, initial: 0, status: false, powerRestore: "previous", relayVisual: "bulb" }, [
        object("d7", "command", "1.001", "receive", ["1/0/3"]),
      ]),
    ],
    installation230: {
      version: 5,
      cables: [
        { id: "pc1", a: { deviceId: "d1", port: "MAIN" }, b: { deviceId: "d2", port: "IN" }, points: [], cableType: "3x1.5-LNPE", cores: "L,N,PE" },
        { id: "pc2", a: { deviceId: "d2", port: "OUT" }, b: { deviceId: "d3", port: "IN" }, points: [], cableType: "3x1.5-LNPE", cores: "L,N,PE" },
        { id: "pc3", a: { deviceId: "d2", port: "OUT" }, b: { deviceId: "d7", port: "IN" }, points: [], cableType: "3x1.5-LNPE", cores: "L,N,PE" },
      ],
      seq: 3,
    },
  });
}

const box = (type: string) => page.locator(`.device[data-type="${type}"]`);
const button = (id: string) => page.locator(`.device[data-device-id="${id}"]`);
const text = async (type: string, selector: string) => ((await box(type).locator(selector).textContent()) ?? "").trim();

async function stage(id: string): Promise<void> {
  await page.click(`[data-stage="${id}"]`);
}

async function openLesson(): Promise<void> {
  await page.setInputFiles("#projectFile", { name: "Logika.mfknx", mimeType: "application/json", buffer: Buffer.from(lessonProject()) });
  await waitForToast(page, "Projekt .mfknx został odczytany");
  // A topology remark may follow the load; it is not what these tests are about.
  if (await page.locator("#decisionDialog:not([hidden])").count()) await page.click("#decisionConfirm");
  await box("logic").waitFor();
}

async function waitForText(type: string, selector: string, expected: string): Promise<void> {
  await page
    .waitForFunction(
      ([t, s, e]) => document.querySelector(`.device[data-type="${t}"] ${s}`)?.textContent?.trim() === e,
      [type, selector, expected] as const,
      { timeout: 10000 },
    )
    .catch(async (error: unknown) => {
      throw new Error(`${type} ${selector} shows "${await text(type, selector)}", not "${expected}"`, { cause: error });
    });
}

// The monitor rows as [source, group address, value], oldest first.
async function monitorRows(): Promise<string[][]> {
  return page.evaluate(() =>
    [...document.querySelectorAll("#monitorRows .monitorRow")].reverse().map((row) => [
      row.querySelector(".mSource")?.textContent ?? "",
      row.querySelector(".mGa")?.textContent ?? "",
      (row.querySelector(".mDesc")?.textContent ?? "").replace(/^.* · wartość /, ""),
    ]),
  );
}

async function waitForRows(count: number): Promise<void> {
  await page.waitForFunction((n) => document.querySelectorAll("#monitorRows .monitorRow").length >= n, count, { timeout: 10000 });
}

describe("logic block", () => {
  test("two push-buttons into AND switch the relay only while both are on", async () => {
    await openLesson();
    await stage("run");
    assert.equal(await text("logic", ".logicFunction"), "ƒ · AND");
    assert.equal(await text("logic", ".logicValue"), "Oczekiwanie");
    assert.equal(await text("logic", ".logicPorts"), "2 wejść → 1 wynik");
    assert.equal(await text("relay1", ".relayCaption"), "ŚWIATŁO WYŁĄCZONE");

    // One input alone: the block waits for the other.
    await button("d4").locator(".rockerSide.up").click();
    await waitForRows(1);
    await page.waitForSelector('.device[data-type="logic"] .logicPin.on');
    assert.equal(await box("logic").locator(".logicPin.on").count(), 1);
    assert.equal(await text("logic", ".logicValue"), "Oczekiwanie");

    // Both on: the result goes out, without a source address, and the relay switches on.
    await button("d5").locator(".rockerSide.up").click();
    await waitForText("logic", ".logicValue", "1");
    await waitForText("relay1", ".relayCaption", "ŚWIATŁO WŁĄCZONE");
    await waitForRows(3);
    assert.deepEqual(await monitorRows(), [
      ["1.1.1", "1/0/1", "1 · Załącz"],
      ["1.1.2", "1/0/2", "1 · Załącz"],
      ["—", "1/0/3", "1"],
    ]);

    // The same value again changes nothing: no new result telegram.
    await button("d5").locator(".rockerSide.up").click();
    await waitForRows(4);
    // One off: the result follows and the relay switches off.
    await button("d4").locator(".rockerSide.down").click();
    await waitForText("logic", ".logicValue", "0");
    await waitForText("relay1", ".relayCaption", "ŚWIATŁO WYŁĄCZONE");
    await waitForRows(6);
    assert.deepEqual((await monitorRows()).slice(3), [
      ["1.1.2", "1/0/2", "1 · Załącz"],
      ["1.1.1", "1/0/1", "0 · Wyłącz"],
      ["—", "1/0/3", "0"],
    ]);

    // Back into the run stage from another one: the block starts afresh.
    await stage("params");
    await stage("run");
    await waitForText("logic", ".logicValue", "Oczekiwanie");
    assert.equal(await box("logic").locator(".logicPin.on").count(), 0);
  });

  test("the form offers the fields of the chosen function", async () => {
    await openLesson();
    await stage("params");
    await box("logic").locator(".deviceName").click();
    await box("logic").locator('[data-action="toggleParams"]').click();
    const field = (key: string) => box("logic").locator(`[data-param="${key}"]`);
    const fields = () =>
      box("logic")
        .locator("[data-param]")
        .evaluateAll((elements) => elements.map((e) => `${e.getAttribute("data-param")}${(e as HTMLInputElement).disabled ? " (disabled)" : ""}`));

    assert.deepEqual(await fields(), ["op", "inputs"]);
    const cases: Array<[op: string, face: string, expected: string[]]> = [
      ["sub", "ƒ · Różnica", ["op", "inputs (disabled)", "inDpt", "outDpt"]],
      ["gt", "ƒ · Większe niż", ["op", "inputs (disabled)", "inDpt"]],
      ["not", "ƒ · NOT", ["op", "inputs (disabled)"]],
      ["weighted", "ƒ · Średnia ważona", ["op", "inputs", "inDpt", "outDpt", "weight0", "weight1"]],
    ];
    for (const [op, face, expected] of cases) {
      await field("op").selectOption(op);
      await waitForText("logic", ".logicFunction", face);
      assert.deepEqual(await fields(), expected, op);
    }
    assert.equal(await field("inputs").inputValue(), "2");
    await field("inputs").fill("3");
    await field("inputs").press("Tab");
    await waitForText("logic", ".logicPorts", "3 wejść → 1 wynik");
    assert.equal(await box("logic").locator('[data-param="weight2"]').count(), 1);
    assert.equal(await box("logic").locator(".paramNote").count(), 1);
  });
});
