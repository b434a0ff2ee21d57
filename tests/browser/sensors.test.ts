// The presence and temperature sensors in headless Chromium against the real host, on a small
// opened project: a KNX supply and a relay fed from a distribution board, a presence sensor
// switching the relay, and a temperature sensor sending to a room temperature controller.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import type { Page } from "playwright-core";

import { boardSession, waitForToast } from "../support/board_session.ts";
import { boardWithSupply, cable, device, object } from "../support/project_json.ts";

let page: Page;
boardSession({ width: 1920, height: 1080 }, (session) => {
  page = session.page;
});

function lessonProject(presenceIa: string): string {
  return JSON.stringify({
    format: "MFKNX",
    version: 1,
    groups: [
      { ga: "1/0/1", name: "Światło korytarz", dpt: "1.001" },
      { ga: "3/0/1", name: "Temperatura salon", dpt: "9.001" },
    ],
    connections: [
      ["d3", "d4"],
      ["d4", "d5"],
      ["d5", "d6"],
      ["d6", "d7"],
    ],
    devices: [
      ...boardWithSupply(),
      device(
        "d4",
        "presence",
        "Czujnik obecności",
        presenceIa,
        40,
        420,
        { outputDpt: "1.001", holdSeconds: 30, occupiedValue: 1, vacantValue: 0, slaveEnabled: false },
        [object("d4", "presence", "1.001", "send", ["1/0/1"])],
      ),
      device("d5", "relay1", "Przekaźnik KNX", "1.1.2", 320, 420, { inverted: false, initial: 0, status: false, powerRestore: "previous", relayVisual: "bulb" }, [
        object("d5", "command", "1.001", "receive", ["1/0/1"]),
      ]),
      device("d6", "temperature", "Czujnik temperatury", "1.1.3", 620, 420, { temperature: 23.4 }, [object("d6", "temperature", "9.001", "send", ["3/0/1"])]),
      device(
        "d7",
        "thermostat",
        "Regulator temperatury",
        "1.1.4",
        900,
        40,
        {
          comfortSetpoint: 22,
          standbyOffset: 2,
          economyOffset: 4,
          protectionHeat: 8,
          protectionCool: 35,
          deadband: 0.5,
          proportionalBand: 3,
          outputMode: "percent",
          setpointStep: 0.5,
          modeShift: { 0: 0, 1: 0, 2: 0, 3: 0, 4: 0 },
        },
        [object("d7", "temperature", "9.001", "receive", ["3/0/1"])],
      ),
    ],
    installation230: {
      version: 5,
      cables: [cable("pc1", "d1", "MAIN", "d2", "IN"), cable("pc2", "d2", "OUT", "d3", "IN"), cable("pc3", "d2", "OUT", "d5", "IN")],
      seq: 3,
    },
  });
}

const box = (type: string) => page.locator(`.device[data-type="${type}"]`);

async function stage(id: string): Promise<void> {
  await page.click(`[data-stage="${id}"]`);
}

async function openLesson(presenceIa = "1.1.1"): Promise<void> {
  const project = lessonProject(presenceIa);
  await page.setInputFiles("#projectFile", { name: "Czujniki.mfknx", mimeType: "application/json", buffer: Buffer.from(project) });
  await waitForToast(page, "Projekt .mfknx został odczytany");
  // A topology remark may follow the load; it is not what these tests are about.
  if (await page.locator("#decisionDialog:not([hidden])").count()) await page.click("#decisionConfirm");
  await box("presence").waitFor();
}

async function waitFor(description: string, condition: () => boolean, timeout = 10000): Promise<void> {
  await page.waitForFunction(condition, undefined, { timeout }).catch((error: unknown) => {
    throw new Error(`waiting for ${description}`, { cause: error });
  });
}

async function monitorDescriptions(): Promise<string[]> {
  return page.locator("#monitorRows .monitorRow .mDesc").allTextContents();
}

describe("presence sensor", () => {
  test("a click switches the relay on; after the hold time set in the form it switches off", async () => {
    await openLesson();
    // The form takes a short hold time; the slave note shows with the slave input.
    await stage("params");
    await box("presence").locator(".deviceName").click();
    await box("presence").locator('[data-action="toggleParams"]').click();
    const hold = box("presence").locator('[data-param="holdSeconds"]');
    await hold.fill("2");
    await hold.press("Tab");
    await page.waitForFunction(() => document.querySelector<HTMLInputElement>('.device[data-type="presence"] [data-param="holdSeconds"]')?.value === "2");
    assert.equal(await box("presence").locator(".paramNote").count(), 0);
    await box("presence").locator('[data-param="slaveEnabled"]').check();
    await waitFor("the slave note", () =>
      (document.querySelector('.device[data-type="presence"] .paramNote')?.textContent ?? "").startsWith("Slave: telegram 1"),
    );
    await box("presence").locator('[data-action="closeParams"]').click();

    // Outside the run stage the lens does nothing.
    await box("presence").locator("[data-presence-detect]").click();
    assert.equal((await box("presence").locator(".presenceState").textContent())?.trim(), "Brak obecności");

    await stage("run");
    await box("presence").locator("[data-presence-detect]").click();
    await page.waitForSelector('.device[data-type="presence"] .facePresence.occupied', { timeout: 5000 });
    assert.equal((await box("presence").locator(".presenceState").textContent())?.trim(), "Obecność");
    await page.waitForSelector('.device[data-type="relay1"] .faceRelay.on', { timeout: 10000 });

    await page.waitForSelector('.device[data-type="presence"] .facePresence:not(.occupied)', { timeout: 10000 });
    assert.equal((await box("presence").locator(".presenceState").textContent())?.trim(), "Brak obecności");
    await page.waitForSelector('.device[data-type="relay1"] .faceRelay:not(.on)', { timeout: 10000 });
    await waitFor("two rows", () => document.querySelectorAll("#monitorRows .monitorRow").length === 2);
    assert.deepEqual(await monitorDescriptions(), ["GroupValueWrite · wartość 0", "GroupValueWrite · wartość 1"]);
  });

  test("a sensor without individual address refuses the click", async () => {
    await openLesson("");
    await stage("run");
    await box("presence").locator("[data-presence-detect]").click();
    await waitForToast(page, "Sensor nie ma adresu lub połączenia z magistralą");
    assert.equal(await box("presence").locator(".facePresence.occupied").count(), 0);
  });
});

describe("temperature sensor", () => {
  test("the face shows the temperature; the button sends it, the controller shows it and the monitor logs it", async () => {
    await openLesson();
    assert.equal((await box("temperature").locator(".temperatureValue").textContent())?.trim(), "23.4 °C");
    await stage("run");
    await box("temperature").locator("[data-send-measurement]").click();
    await waitFor("the measurement row", () =>
      [...document.querySelectorAll("#monitorRows .monitorRow")].some(
        (row) => row.querySelector(".mGa")?.textContent === "3/0/1" && row.querySelector(".mDesc")?.textContent === "GroupValueWrite · wartość 23.4",
      ),
    );
    await waitFor("the controller's reading", () => document.querySelector('.device[data-type="thermostat"] .thermoMeasured')?.textContent?.trim() === "23.4 °C");
  });
});
