// The climate and weather faces in headless Chromium against the real host, on a small
// opened project: a KNX supply fed from a distribution board, a push-button that sends room
// temperatures, a room temperature controller driving a radiator and an air conditioner, and
// a weather station, all on one line with addresses and group links.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import type { Page } from "playwright-core";

import { boardSession, waitForToast } from "../support/board_session.ts";
import { boardWithSupply, device, object } from "../support/project_json.ts";

let page: Page;
boardSession({ width: 1920, height: 1080 }, (session) => {
  page = session.page;
});

// The push-button's rocker sends 20.5 °C (upper side) and 25 °C (lower side) to the
// controller's measurement; STANDBY carries a correction of −1 K, so each mode shows its own
// setpoint.
function lessonProject(): string {
  return JSON.stringify({
    format: "MFKNX",
    version: 1,
    groups: [
      { ga: "3/0/1", name: "Temperatura salon", dpt: "9.001" },
      { ga: "3/0/2", name: "Grzanie salon", dpt: "5.001" },
      { ga: "3/0/3", name: "Chłodzenie salon", dpt: "5.001" },
      { ga: "3/0/4", name: "Alarm wiatru", dpt: "1.005" },
      { ga: "3/0/5", name: "Nastawa salon", dpt: "9.001" },
    ],
    connections: [
      ["d3", "d4"],
      ["d4", "d5"],
      ["d5", "d6"],
      ["d6", "d7"],
      ["d7", "d8"],
    ],
    devices: [
      ...boardWithSupply(),
      device(
        "d4",
        "switch1",
        "Przycisk KNX",
        "1.1.1",
        40,
        420,
        { fn: "value", led: false, longMs: 650, commandDpt: "9.001", commandUp: 20.5, commandDown: 25 },
        [object("d4", "command", "9.001", "send", ["3/0/1"])],
      ),
      device(
        "d5",
        "thermostat",
        "Regulator temperatury",
        "1.1.2",
        620,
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
          modeShift: { 0: 0, 1: 0, 2: -1, 3: 0, 4: 0 },
        },
        [
          object("d5", "temperature", "9.001", "receive", ["3/0/1"]),
          object("d5", "setpointTx", "9.001", "send", ["3/0/5"]),
          object("d5", "heating", "5.001", "send", ["3/0/2"]),
          object("d5", "cooling", "5.001", "send", ["3/0/3"]),
        ],
      ),
      device("d6", "radiator", "Grzejnik", "1.1.3", 900, 40, { controlMode: "percent" }, [object("d6", "level", "5.001", "receive", ["3/0/2"])]),
      device("d7", "aircon", "Klimatyzator", "1.1.4", 900, 330, { controlMode: "percent" }, [object("d7", "level", "5.001", "receive", ["3/0/3"])]),
      device("d8", "weather", "Stacja pogodowa", "1.1.5", 300, 420, { windThreshold: 12, cycleSeconds: 2 }, [
        object("d8", "windAlarm", "1.005", "send", ["3/0/4"]),
      ]),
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

const box = (type: string) => page.locator(`.device[data-type="${type}"]`);
const text = async (type: string, selector: string) => ((await box(type).locator(selector).textContent()) ?? "").trim();

async function stage(id: string): Promise<void> {
  await page.click(`[data-stage="${id}"]`);
}

async function openLesson(): Promise<void> {
  await page.setInputFiles("#projectFile", { name: "Klimat.mfknx", mimeType: "application/json", buffer: Buffer.from(lessonProject()) });
  await waitForToast(page, "Projekt .mfknx został odczytany");
  // A topology remark may follow the load; it is not what these tests are about.
  if (await page.locator("#decisionDialog:not([hidden])").count()) await page.click("#decisionConfirm");
  await box("weather").waitFor();
}

// Waits until the element's text is the expected one.
async function waitForText(type: string, selector: string, expected: string): Promise<void> {
  await page.waitForFunction(
    ([t, s, e]) => document.querySelector(`.device[data-type="${t}"] ${s}`)?.textContent?.trim() === e,
    [type, selector, expected] as const,
    { timeout: 10000 },
  );
}

async function windSpeed(): Promise<number> {
  return Number.parseFloat(await text("weather", ".windSpeed"));
}

async function monitorHas(ga: string, description: string): Promise<void> {
  await page
    .waitForFunction(
    ([g, d]) =>
      [...document.querySelectorAll("#monitorRows .monitorRow")].some(
        (row) => row.querySelector(".mGa")?.textContent === g && (row.querySelector(".mDesc")?.textContent ?? "").endsWith(`wartość ${d}`),
      ),
      [ga, description] as const,
      { timeout: 10000 },
    )
    .catch(async (error: unknown) => {
      const rows = await page.locator("#monitorRows .monitorRow").allTextContents();
      throw new Error(`no row on ${ga} ending "${description}" in ${JSON.stringify(rows.slice(0, 8))}`, { cause: error });
    });
}

describe("weather station", () => {
  test("pressing the anemometer raises the wind; past the threshold the face and the bus show the alarm", async () => {
    await openLesson();
    await stage("run");
    // Entering the run stage sends the current state at once.
    await monitorHas("3/0/4", "Brak alarmu");
    assert.equal(await text("weather", ".windLine"), "Klikaj rytmicznie: szybciej = silniejszy wiatr · próg 12.0 m/s");
    const anemometer = box("weather").locator("[data-anemometer]");
    const rotor = () => box("weather").locator(".windRotor").getAttribute("transform");
    const restingRotor = await rotor();

    // Quick presses ask for a strong wind; the first ones each wait for the face to show more
    // wind than before, so the test follows the model instead of a clock. The face is redrawn
    // while the wind blows, so the presses go to the anemometer's place on the screen.
    const rect = (await anemometer.boundingBox())!;
    let previous = await windSpeed();
    for (let i = 0; i < 60 && !(await box("weather").locator(".faceWeather.alarm").count()); i++) {
      await page.mouse.click(rect.x + rect.width / 2, rect.y + rect.height / 2);
      if (i < 3) {
        const before = previous;
        await page.waitForFunction(
          (v) => Number.parseFloat(document.querySelector('.device[data-type="weather"] .windSpeed')?.textContent ?? "0") > v,
          before,
          { timeout: 5000 },
        );
        previous = await windSpeed();
      }
    }
    await page.waitForSelector('.device[data-type="weather"] .faceWeather.alarm', { timeout: 5000 });
    assert.ok((await windSpeed()) >= 12, "the alarm shows at the threshold");
    assert.equal(await text("weather", ".windLine"), "ALARM WIATRU · próg 12.0 m/s");
    assert.notEqual(await rotor(), restingRotor, "the rotor turns");
    await monitorHas("3/0/4", "ALARM WIATRU");

    // Left alone the wind dies down, the alarm clears and "no alarm" goes out again (the
    // cyclic repeats of the alarm are alarms, so a new "no alarm" row is the clearing).
    const noAlarmRows = () =>
      page.evaluate(
        () => [...document.querySelectorAll("#monitorRows .monitorRow .mDesc")].filter((d) => d.textContent?.endsWith("wartość Brak alarmu")).length,
      );
    const before = await noAlarmRows();
    await page.waitForSelector('.device[data-type="weather"] .faceWeather:not(.alarm)', { timeout: 15000 });
    await page.waitForFunction(
      (n) =>
        [...document.querySelectorAll("#monitorRows .monitorRow .mDesc")].filter((d) => d.textContent?.endsWith("wartość Brak alarmu")).length > n,
      before,
      { timeout: 10000 },
    );
  });

  test("holding the anemometer spins the wind up to the alarm", async () => {
    await openLesson();
    await stage("run");
    const rect = (await box("weather").locator("[data-anemometer]").boundingBox())!;
    await page.mouse.move(rect.x + rect.width / 2, rect.y + rect.height / 2);
    await page.mouse.down();
    await page.waitForSelector('.device[data-type="weather"] .faceWeather.alarm', { timeout: 15000 });
    await page.mouse.up();
    await monitorHas("3/0/4", "ALARM WIATRU");
  });
});

describe("room temperature controller", () => {
  test("measurements drive the outputs, the radiator and the air conditioner follow, the mode buttons change the setpoint", async () => {
    await openLesson();
    await stage("run");
    assert.equal(await text("thermostat", ".thermoMeasured"), "— °C");
    assert.equal(await text("thermostat", ".thermoModeName"), "COMFORT");
    assert.equal(await text("radiator", ".climateState"), "0%");

    // 25 °C: cooling (25 − 22 − 0.25) / 3 = 92 %, sent as 235 and shown by the air conditioner.
    await box("switch1").locator(".rockerSide.down").click();
    await waitForText("thermostat", ".thermoMeasured", "25.0 °C");
    await waitForText("aircon", ".climateState", "92%");
    assert.equal(await text("thermostat", ".thermoOutput.cooling .thermoOutputValue"), "92%");
    assert.equal(await text("radiator", ".climateState"), "0%");

    // 20.5 °C: heating (22 − 0.25 − 20.5) / 3 = 42 %; the radiator's face level follows.
    await box("switch1").locator(".rockerSide.up").click();
    await waitForText("radiator", ".climateState", "42%");
    assert.equal(await text("thermostat", ".thermoOutput.heating .thermoOutputValue"), "42%");
    await waitForText("aircon", ".climateState", "0%");
    assert.ok(await box("radiator").locator(".faceClimate.running").count(), "the radiator works");

    // + twice in COMFORT: 23.0 °C, sent on the setpoint output, and a stronger heating.
    await box("thermostat").locator('[data-setpoint-step="1"]').click();
    await box("thermostat").locator('[data-setpoint-step="1"]').click();
    await waitForText("thermostat", ".setpointValue", "23.0 °C");
    assert.equal(await text("thermostat", ".setpointShift"), "COMFORT · korekta +1.0 K");
    await monitorHas("3/0/5", "23.0 °C");
    await waitForText("radiator", ".climateState", "75%");

    // Each mode shows its own setpoint and targets.
    const cases = [
      { mode: 2, name: "STANDBY", setpoint: "21.0 °C", shift: "STANDBY · korekta -1.0 K", targets: "H 19.0 °C · C 23.0 °C", radiator: "0%" },
      { mode: 4, name: "BUILDING PROTECTION", setpoint: "21.5 °C", shift: "BUILDING PROTECTION · korekta +0.0 K", targets: "H 8.0 °C · C 35.0 °C", radiator: "0%" },
      { mode: 1, name: "COMFORT", setpoint: "23.0 °C", shift: "COMFORT · korekta +1.0 K", targets: "H 23.0 °C · C 23.0 °C", radiator: "75%" },
    ];
    for (const c of cases) {
      await box("thermostat").locator(`[data-hvac-mode="${c.mode}"]`).click();
      await waitForText("thermostat", ".setpointValue", c.setpoint);
      assert.equal(await text("thermostat", ".thermoModeName"), c.name);
      assert.equal(await text("thermostat", ".setpointShift"), c.shift);
      assert.equal(await text("thermostat", ".thermoTargets"), c.targets);
      assert.equal(await box("thermostat").locator(`.hvacMode.active[data-hvac-mode="${c.mode}"]`).count(), 1);
      await waitForText("radiator", ".climateState", c.radiator);
    }
  });

  test("outside the run stage the faces do nothing", async () => {
    await openLesson();
    await stage("layout");
    await box("thermostat").locator('[data-hvac-mode="3"]').click();
    await box("thermostat").locator('[data-setpoint-step="1"]').click();
    await box("weather").locator("[data-anemometer]").click();
    await box("weather").locator("[data-anemometer]").click();
    assert.equal(await text("thermostat", ".thermoModeName"), "COMFORT");
    assert.equal(await text("thermostat", ".setpointValue"), "22.0 °C");
    assert.equal(await text("weather", ".windSpeed"), "0.0 m/s");
    assert.equal(await page.locator("#monitorRows .monitorRow").count(), 0);
  });
});

describe("parameter forms", () => {
  async function openForm(type: string): Promise<void> {
    await box(type).locator(".deviceName").click();
    await box(type).locator('[data-action="toggleParams"]').click();
  }
  async function enter(type: string, key: string, value: string): Promise<void> {
    const field = box(type).locator(`[data-param="${key}"]`);
    await field.fill(value);
    // Leaving the field enters the value, as a learner does.
    await field.press("Tab");
  }

  test("the forms store what the faces then show, clamped, and a new output type asks to check the addresses", async () => {
    await openLesson();
    await stage("params");

    await openForm("thermostat");
    await enter("thermostat", "comfortSetpoint", "40");
    await waitForText("thermostat", ".setpointValue", "35.0 °C");
    assert.equal(await box("thermostat").locator('[data-param="comfortSetpoint"]').inputValue(), "35");
    await box("thermostat").locator('[data-param="outputMode"]').selectOption("binary");
    await waitForToast(page, "Zmieniono typ wyjść regulatora — sprawdź przypisanie adresów grupowych.");
    await waitForText("thermostat", ".thermoOutput.heating .thermoOutputValue", "WYŁ.");
    await box("thermostat").locator('[data-action="closeParams"]').click();

    await openForm("radiator");
    await box("radiator").locator('[data-param="controlMode"]').selectOption("binary");
    await waitForToast(page, "Zmieniono typ sterowania — sprawdź przypisanie adresu grupowego.");
    await waitForText("radiator", ".climateState", "WYŁ.");
    await box("radiator").locator('[data-action="closeParams"]').click();

    await openForm("weather");
    await enter("weather", "windThreshold", "5.46");
    await waitForText("weather", ".windLine", "Klikaj rytmicznie: szybciej = silniejszy wiatr · próg 5.5 m/s");
    await enter("weather", "cycleSeconds", "500");
    await page.waitForFunction(() => document.querySelector<HTMLInputElement>('.device[data-type="weather"] [data-param="cycleSeconds"]')?.value === "120");
  });
});
