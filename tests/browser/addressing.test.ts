// Commissioning in headless Chromium against the real host: entering individual addresses
// with their refusals, the programming button, a coupler's address on wired lines and the
// coupler's filter settings.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import type { Page } from "playwright-core";

import { boardSession, waitForToast } from "../support/board_session.ts";
let page: Page;
boardSession({ width: 1600, height: 900 }, (session) => {
  page = session.page;
});

const toastSays = (text: string) => waitForToast(page, text);

async function add(group: string, type: string): Promise<void> {
  const section = page.locator(`.paletteGroup[data-group="${group}"]`);
  if (!(await section.evaluate((el) => el.classList.contains("open")))) await page.click(`[data-palette-group="${group}"]`);
  await page.click(`[data-palette-type="${type}"]`);
}

const box = (id: string) => page.locator(`.device[data-device-id="${id}"]`);
const field = (id: string) => box(id).locator(".iaInput");
const head = (id: string) => box(id).locator(".deviceSub");
const led = (id: string) => box(id).locator(".progButton");
const ledLit = (id: string) => led(id).evaluate((el) => el.classList.contains("on"));
const errors = async () => Number(await page.locator("#errorCount").textContent());

// Shows every device's address field in the address stage.
async function addressStage(): Promise<void> {
  await page.click('[data-stage="address"]');
  await page.check("#expandAll");
}

async function enter(id: string, text: string): Promise<void> {
  await field(id).fill(text);
  await field(id).press("Enter");
}

// Clicks two bus terminals, "d3.P" naming a coupler side. The cards of the automatic grid
// may overlap each other's terminals, so the click is dispatched on the terminal itself.
async function wire(a: string, b: string): Promise<void> {
  for (const end of [a, b]) {
    const [id, side] = end.split(".");
    await box(id!).locator(side ? `[data-terminal="${side}"]` : "[data-terminal]").dispatchEvent("click");
  }
}

describe("individual addresses", () => {
  test("an accepted address is stored normalised and ends the programming mode", async () => {
    await add("sensors", "switch1"); // d1
    await addressStage();
    assert.equal(await head("d1").textContent(), "wpisz adres poniżej");
    assert.equal(await field("d1").getAttribute("placeholder"), "wstaw adres...");
    await led("d1").click();
    assert.equal(await ledLit("d1"), true);
    await enter("d1", "01.01.010");
    await page.waitForFunction(() => document.querySelector('.device[data-device-id="d1"] .deviceSub')?.textContent === "1.1.10");
    assert.equal(await field("d1").inputValue(), "1.1.10");
    assert.equal(await ledLit("d1"), false);
  });

  const refusals: Array<[string, string]> = [
    ["1.1.0", "Końcówka .0 jest zarezerwowana dla sprzęgieł KNX. Zwykłe urządzenie musi mieć numer urządzenia 1–255."],
    ["0.1.5", "W obszarze 0 dozwolona jest wyłącznie linia szkieletowa 0.0.x."],
    ["1.1", "Wpisz adres indywidualny w formacie A.L.U (A/L: 0–15, U: 0–255)."],
    ["", "Wpisz adres indywidualny w formacie A.L.U (A/L: 0–15, U: 0–255)."],
    ["1.1.20", "Ten adres indywidualny jest już używany."],
  ];
  async function twoAddressed(): Promise<void> {
    await add("sensors", "switch1"); // d1
    await add("sensors", "switch1"); // d2
    await addressStage();
    await enter("d1", "1.1.10");
    await enter("d2", "1.1.20");
    await page.waitForFunction(() => document.querySelector('.device[data-device-id="d2"] .deviceSub')?.textContent === "1.1.20");
    await led("d1").click();
  }

  for (const [text, message] of refusals) {
    test(`"${text}" is refused, counted as a bus error, and leaves address and LED as they were`, async () => {
      await twoAddressed();
      const before = await errors();
      await enter("d1", text);
      await toastSays(message);
      await page.waitForFunction((expected) => document.getElementById("errorCount")?.textContent === String(expected), before + 1);
      assert.equal(await field("d1").inputValue(), "1.1.10");
      assert.equal(await head("d1").textContent(), "1.1.10");
      assert.equal(await ledLit("d1"), true);
    });
  }

  test("the programming button toggles only in the address stage", async () => {
    await add("sensors", "switch1"); // d1
    assert.equal(await led("d1").isDisabled(), true);
    await addressStage();
    await led("d1").click();
    assert.equal(await ledLit("d1"), true);
    await led("d1").click();
    assert.equal(await ledLit("d1"), false);
    await led("d1").click();
    await page.click('[data-stage="run"]');
    assert.equal(await ledLit("d1"), true);
    assert.equal(await led("d1").isDisabled(), true);
  });

  test("a coupler takes its line from its address, and the line behind it decides its devices", async () => {
    await add("system", "power"); // d1
    await add("sensors", "switch1"); // d2
    await add("system", "coupler"); // d3
    await add("system", "power"); // d4
    await add("actuators", "relay1"); // d5
    await page.click('[data-stage="bus"]');
    await wire("d1", "d2");
    await wire("d2", "d3.P");
    await wire("d3.S", "d4");
    await wire("d4", "d5");
    await addressStage();
    assert.equal(await box("d3").locator(".couplerLines").textContent(), "Ustaw adres A.L.0 / A.0.0");
    await enter("d2", "1.2.1");
    await page.waitForFunction(() => document.querySelector('.device[data-device-id="d2"] .deviceSub')?.textContent === "1.2.1");
    await enter("d3", "1.1.0");
    await toastSays("Zacisk pierwotny należy do linii 1.2, więc adres sprzęgła musi odpowiadać tej linii.");
    await enter("d2", "1.0.1");
    await enter("d3", "1.1.0");
    await page.waitForFunction(() => document.querySelector('.device[data-device-id="d3"] .couplerLines')?.textContent === "1.0 ⇄ 1.1");
    assert.equal(await box("d3").locator(".deviceName").textContent(), "Sprzęgło liniowe");
    assert.equal(await box("d3").locator(".couplerKind").textContent(), "SPRZĘGŁO LINIOWE");
    await enter("d5", "1.2.7");
    await toastSays("Urządzenie jest dołączone do linii 1.1. Adres 1.2.7 należy do linii 1.2.");
    await enter("d5", "1.1.7");
    await page.waitForFunction(() => document.querySelector('.device[data-device-id="d5"] .deviceSub')?.textContent === "1.1.7");
  });
});

describe("topology warning", () => {
  const dialogOpen = () => page.locator("#decisionDialog").isVisible();

  async function addressAccepted(id: string, text: string, name: string): Promise<void> {
    await enter(id, text);
    await page.waitForFunction(
      ({ id, name }) => document.querySelector(`.device[data-device-id="${id}"] .deviceName`)?.textContent === name,
      { id, name },
    );
  }

  // Automatic chaining joins every device but couplers and checks nothing, so it can put two
  // lines on one segment; the next accepted address reports it.
  test("two lines on one segment warn once, and again after the wires were replaced", async () => {
    await add("system", "power"); // d1
    await add("sensors", "switch1"); // d2
    await add("sensors", "switch1"); // d3
    await add("system", "coupler"); // d4
    await add("system", "coupler"); // d5
    await addressStage();
    await enter("d2", "1.1.10");
    await enter("d3", "1.2.10");
    await page.waitForFunction(() => document.querySelector('.device[data-device-id="d3"] .deviceSub')?.textContent === "1.2.10");
    await page.click('[data-stage="bus"]');
    await page.click('[data-bus-tool="auto"]');
    await toastSays("Wszystkie urządzenia KNX połączone");
    assert.equal(await dialogOpen(), false);

    await addressStage();
    await addressAccepted("d4", "1.1.0", "Sprzęgło liniowe");
    await page.locator("#decisionDialog").waitFor({ state: "visible" });
    const names = await Promise.all(["d1", "d2", "d3"].map((id) => box(id).locator(".deviceName").textContent()));
    assert.equal(await page.textContent("#decisionTitle"), "Błąd topologii KNX — brak sprzęgła");
    assert.equal(await page.textContent("#decisionIcon"), "KNX");
    assert.equal(
      await page.textContent("#decisionText"),
      `Na jednym połączonym odcinku magistrali znajdują się urządzenia z linii 1.1, 1.2: ${names.join(", ")}. ` +
        "W prawidłowej instalacji KNX różne linie lub obszary muszą być połączone przez odpowiednie sprzęgła liniowe albo obszarowe.",
    );
    assert.equal(await page.textContent("#decisionConfirm"), "Poprawię topologię");
    assert.equal(await page.locator("#decisionCancel").isVisible(), false);
    assert.match((await page.locator(".checklist li.fault").textContent()) ?? "", /Błąd topologii — brak sprzęgła/);
    await page.click("#decisionConfirm");
    assert.equal(await dialogOpen(), false);

    // The same issue does not stop the learner again.
    await addressAccepted("d5", "1.2.0", "Sprzęgło liniowe 2");
    assert.equal(await dialogOpen(), false);

    // Replacing all wires forgets the warning: the next check warns again.
    await page.click('[data-stage="bus"]');
    await page.click('[data-bus-tool="auto"]');
    await addressStage();
    await addressAccepted("d5", "1.3.0", "Sprzęgło liniowe 2");
    await page.locator("#decisionDialog").waitFor({ state: "visible" });
  });
});

describe("coupler parameters", () => {
  async function openCouplerForm(): Promise<void> {
    await add("system", "coupler"); // d1
    await page.click('[data-stage="params"]');
    await box("d1").locator(".deviceHead").click();
    await box("d1").locator('[data-action="toggleParams"]').click();
  }
  const rows = () => box("d1").locator(".couplerFilterGa").allTextContents();
  const modes = () => box("d1").locator(".couplerModes").textContent();

  test("group addresses of the project go into the filter table and out again", async () => {
    await openCouplerForm();
    const chooser = box("d1").locator('[data-action="couplerAddGroup"]');
    assert.deepEqual(await chooser.locator("option").allTextContents(), [
      "— wybierz adres grupowy —",
      "1/0/1 · Światło sufitowe",
      "1/0/2 · Kinkiety",
      "0/0/1 · Centralne wyłączenie",
    ]);
    await chooser.selectOption("1/0/2");
    await page.waitForFunction(() => document.querySelectorAll('.device[data-device-id="d1"] .couplerFilterGa').length === 1);
    await box("d1").locator('[data-action="couplerAddGroup"]').selectOption("0/0/1");
    await page.waitForFunction(() => document.querySelectorAll('.device[data-device-id="d1"] .couplerFilterGa').length === 2);
    assert.deepEqual(await rows(), ["1/0/2", "0/0/1"]);
    assert.equal(await modes(), "P→W FILTR · W→P FILTR · 2 grup");
    // An address already in the table is no longer offered.
    assert.deepEqual(await box("d1").locator('[data-action="couplerAddGroup"] option').allTextContents(), [
      "— wybierz adres grupowy —",
      "1/0/1 · Światło sufitowe",
    ]);
    const remove = box("d1").locator('.couplerFilterRow:has-text("1/0/2") button');
    assert.equal(await remove.getAttribute("title"), "Usuń adres z tablicy filtracji");
    await remove.click();
    await page.waitForFunction(() => document.querySelectorAll('.device[data-device-id="d1"] .couplerFilterGa').length === 1);
    assert.deepEqual(await rows(), ["0/0/1"]);
    assert.equal(await modes(), "P→W FILTR · W→P FILTR · 1 grup");
  });

  test("the modes are set per direction and the table shows only while one uses it", async () => {
    await openCouplerForm();
    await box("d1").locator('[data-param="filterModePtoS"]').selectOption("all");
    await toastSays("Parametr zapisany");
    assert.equal(await modes(), "P→W WSZYSTKO · W→P FILTR · 0 grup");
    assert.equal(await box("d1").locator(".couplerFilter").count(), 1);
    await box("d1").locator('[data-param="filterModeStoP"]').selectOption("block");
    await page.waitForFunction(() => document.querySelector('.device[data-device-id="d1"] .couplerModes')?.textContent === "P→W WSZYSTKO · W→P BLOKADA · 0 grup");
    assert.equal(await box("d1").locator(".couplerFilter").count(), 0);
  });
});
