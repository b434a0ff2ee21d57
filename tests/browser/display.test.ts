// The information panel and the text label in headless Chromium against the real host, on a
// small opened project: a KNX supply fed from a distribution board, a push-button that sends a
// room temperature, an information panel listening to it, and a text label. Saving goes through
// the host with a stand-in save dialog.
import assert from "node:assert/strict";
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, describe, test } from "node:test";

import type { Page } from "playwright-core";

import { boardSession, pointerDrag, waitForToast } from "../support/board_session.ts";
import { boardWithSupply, device, object, type Json } from "../support/project_json.ts";

const folder = mkdtempSync(join(tmpdir(), "knxlab-display-"));
const tools = join(folder, "bin");
const choiceFile = join(folder, "choice");
// The host's save dialog is zenity; the stand-in answers with the prepared path.
mkdirSync(tools, { recursive: true });
writeFileSync(join(tools, "zenity"), `#!/bin/sh\nprintf '%s\\n' "$(cat '${choiceFile}')"\n`);
chmodSync(join(tools, "zenity"), 0o755);

let page: Page;
boardSession(
  {
    viewport: { width: 1920, height: 1080 },
    hostEnv: { PATH: `${tools}:${process.env.PATH}` },
    // Headless Chromium cannot answer a save-file picker: saving goes through the host.
    initScript: () => {
      delete (window as unknown as { showSaveFilePicker?: unknown }).showSaveFilePicker;
    },
  },
  (session) => {
    page = session.page;
  },
);
after(() => rmSync(folder, { recursive: true, force: true }));

// The rocker's upper side sends 21.5 °C on 3/0/1, which the panel's temperature row shows.
function lessonProject(): string {
  return JSON.stringify({
    format: "MFKNX",
    version: 1,
    groups: [{ ga: "3/0/1", name: "Temperatura salon", dpt: "9.001" }],
    connections: [
      ["d3", "d4"],
      ["d4", "d5"],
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
        { fn: "value", led: false, longMs: 650, commandDpt: "9.001", commandUp: 21.5, commandDown: 19 },
        [object("d4", "command", "9.001", "send", ["3/0/1"])],
      ),
      device(
        "d5",
        "infoPanel",
        "Panel informacyjny",
        "1.1.2",
        640,
        40,
        {
          title: "INFORMACJA KNX",
          lineCount: 3,
          lines: [
            { type: "light", label: "Światło salon", icon: "💡" },
            { type: "blind", label: "Pozycja żaluzji", icon: "▤" },
            { type: "temperature", label: "Temperatura", icon: "🌡" },
          ],
        },
        [object("d5", "line0", "1.001", "receive", []), object("d5", "line1", "5.001", "receive", []), object("d5", "line2", "9.001", "receive", ["3/0/1"])],
      ),
      device("d6", "textLabel", "Etykieta / opis", "", 1000, 420, { text: "Salon\nparter", fontSize: 16, width: 260, align: "left", background: "card" }),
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
const row = (line: number) => box("infoPanel").locator(`.panelRow[data-line="${line}"]`);
const textOf = async (locator: ReturnType<Page["locator"]>) => ((await locator.textContent()) ?? "").trim();

async function stage(id: string): Promise<void> {
  await page.click(`[data-stage="${id}"]`);
}

async function openFile(name: string, text: string): Promise<void> {
  await page.setInputFiles("#projectFile", { name, mimeType: "application/json", buffer: Buffer.from(text) });
  await waitForToast(page, "Projekt .mfknx został odczytany");
  // A topology remark may follow the load; it is not what these tests are about.
  if (await page.locator("#decisionDialog:not([hidden])").count()) await page.click("#decisionConfirm");
  await box("textLabel").waitFor();
}

async function waitForRowValue(line: number, expected: string): Promise<void> {
  await page.waitForFunction(
    ([l, e]) => document.querySelector(`.device[data-type="infoPanel"] .panelRow[data-line="${l}"] .panelValue`)?.textContent === e,
    [line, expected] as const,
    { timeout: 10000 },
  );
}

async function openForm(type: string): Promise<void> {
  // A box shows its configuration in this stage once it is selected.
  if (type !== "textLabel") await box(type).locator(".deviceName").click();
  await box(type).locator('[data-action="toggleParams"]').click();
  await box(type).locator(".paramsPopover").waitFor();
}

describe("information panel", () => {
  test("a temperature received in the run stage shows on its row with address and source, and the file keeps it", async () => {
    await openFile("Panel.mfknx", lessonProject());
    await stage("run");
    assert.equal(await textOf(box("infoPanel").locator(".panelTitle")), "INFORMACJA KNX");
    for (const line of [0, 1, 2]) {
      assert.equal(await textOf(row(line).locator(".panelOrigin")), "OCZEKIWANIE");
      assert.equal(await textOf(row(line).locator(".panelValue")), "—");
    }
    assert.equal(await textOf(row(2).locator(".panelLabel")), "Temperatura");
    assert.equal(await box("infoPanel").locator(".panelKeys span").count(), 3);

    await box("switch1").locator(".rockerSide.up").click();
    await waitForRowValue(2, "21.5 °C");
    assert.equal(await textOf(row(2).locator(".panelOrigin")), "GA 3/0/1 · 1.1.1");
    assert.deepEqual(
      await box("infoPanel").locator(".panelRow").evaluateAll((rows) => rows.map((r) => r.classList.contains("received"))),
      [false, false, true],
    );

    const path = join(folder, "panel.mfknx");
    writeFileSync(choiceFile, path);
    await page.click("#saveProject");
    await waitForToast(page, "Projekt zapisany: panel.mfknx");
    const saved = JSON.parse(readFileSync(path, "utf8")) as { devices: Json[] };
    assert.deepEqual(saved.devices.find((d) => d.id === "d5")!.panelValues, { line2: { text: "21.5 °C", ga: "3/0/1", source: "1.1.1" } });
  });

  test("the form: the title is a parameter, rows are the panel's own configuration", async () => {
    await openFile("Panel.mfknx", lessonProject());
    await stage("params");
    await openForm("infoPanel");
    const field = (key: string) => box("infoPanel").locator(`[data-param="${key}"]`);
    assert.equal(await box("infoPanel").locator(".paramsPopover .paramNote").textContent(),
      "Po zapisaniu ustawień obiekty tych wierszy pojawią się na urządzeniu. Tam przypisz adresy grupowe.");

    await field("lineCount").selectOption("5");
    await waitForToast(page, "Konfiguracja panelu zapisana");
    await page.waitForFunction(() => document.querySelectorAll('.device[data-type="infoPanel"] .panelRow').length === 5);
    assert.deepEqual(await box("infoPanel").locator(".panelLabel").allTextContents(), [
      "Światło salon", "Pozycja żaluzji", "Temperatura", "Informacja 4", "Informacja 5",
    ]);
    assert.equal(await box("infoPanel").locator(".paramsPopover fieldset").count(), 5);

    await field("lineType3").selectOption("alarm");
    await waitForToast(page, "Konfiguracja panelu zapisana");
    await page.waitForFunction(() => document.querySelector('.device[data-type="infoPanel"] .panelRow[data-line="3"] .panelIcon')?.textContent === "⚠");
    assert.equal(await field("lineIcon3").inputValue(), "⚠");

    await field("lineLabel4").fill("");
    await field("lineLabel4").press("Tab");
    await page.waitForFunction(() => document.querySelector('.device[data-type="infoPanel"] .panelRow[data-line="4"] .panelLabel')?.textContent === "Wiersz 5");

    await field("title").fill("SALON PARTER");
    await field("title").press("Tab");
    await waitForToast(page, "Parametr zapisany");
    await page.waitForFunction(() => document.querySelector('.device[data-type="infoPanel"] .panelTitle')?.textContent === "SALON PARTER");
  });
});

describe("text label", () => {
  const size = () =>
    box("textLabel").evaluate((el) => ({
      width: Number.parseFloat((el as HTMLElement).style.width),
      height: (el.querySelector(".labelCard") as HTMLElement).getBoundingClientRect().height,
    }));

  // Presses the label's grip and moves it by (dx, dy) screen pixels in a few steps.
  async function dragGrip(dx: number, dy: number): Promise<void> {
    await box("textLabel").locator(".resizeGrip").scrollIntoViewIfNeeded();
    const rect = (await box("textLabel").locator(".resizeGrip").boundingBox())!;
    await pointerDrag(page, rect.x + rect.width / 2, rect.y + rect.height / 2, dx, dy);
  }

  async function waitForSize(expected: { width: number; height: number }): Promise<void> {
    await page
      .waitForFunction(
        (e) => {
          const el = document.querySelector<HTMLElement>('.device[data-type="textLabel"]');
          const card = el?.querySelector<HTMLElement>(".labelCard");
          return el !== null && card !== null && card !== undefined &&
            Number.parseFloat(el.style.width) === e.width && card.style.height === `${e.height}px`;
        },
        expected,
        { timeout: 5000 },
      )
      .catch(async (error: unknown) => {
        throw new Error(`label is ${JSON.stringify(await size())}, expected ${JSON.stringify(expected)}`, { cause: error });
      });
  }

  test("the card shows only its text, and no address, LED, terminal or objects", async () => {
    await openFile("Etykieta.mfknx", lessonProject());
    for (const step of ["params", "run"]) {
      await stage(step);
      assert.equal(await textOf(box("textLabel").locator(".labelText")), "Salon\nparter");
      for (const part of [".iaInput", ".progButton", ".busTerminal", ".objectRow", ".deviceName"]) {
        assert.equal(await box("textLabel").locator(part).count(), 0, `${step}: ${part}`);
      }
    }
    // The running installation offers no grip.
    assert.equal(await box("textLabel").locator(".resizeGrip").count(), 0);
  });

  test("the grip resizes the label, compensated for its scale; one undo step; the size survives saving and opening", async () => {
    await openFile("Etykieta.mfknx", lessonProject());
    await stage("devices");
    await waitForSize({ width: 260, height: 70 });

    await dragGrip(100, 40);
    await waitForSize({ width: 360, height: 110 });
    assert.equal(await box("textLabel").evaluate((el) => el.classList.contains("selected")), true, "the grip selects the label");

    // Far past the limits the size stops at them.
    await dragGrip(-900, -900);
    await waitForSize({ width: 120, height: 36 });

    // Each drag is one step.
    await page.click("#undoProject");
    await waitForSize({ width: 360, height: 110 });
    await page.keyboard.press("Control+z");
    await waitForSize({ width: 260, height: 70 });

    // At 200 % the label takes half the pointer's way.
    await box("textLabel").locator(".labelCard").click();
    await page.fill("#deviceScale", "200");
    await page.press("#deviceScale", "Enter");
    await dragGrip(100, 60);
    await waitForSize({ width: 310, height: 100 });

    const path = join(folder, "label.mfknx");
    writeFileSync(choiceFile, path);
    await page.click("#saveProject");
    await waitForToast(page, "Projekt zapisany: label.mfknx");
    const written = readFileSync(path, "utf8");
    const saved = (JSON.parse(written) as { devices: Json[] }).devices.find((d) => d.id === "d6")!;
    assert.deepEqual([(saved.params as Json).width, (saved.params as Json).height, saved.scale], [310, 100, 2]);

    await openFile("Etykieta.mfknx", lessonProject());
    await waitForSize({ width: 260, height: 70 });
    await openFile("label.mfknx", written);
    await waitForSize({ width: 310, height: 100 });
  });

  test("the popover opens from the ⚙ button in the parameter stage; entries are limited and redraw without a notice", async () => {
    await openFile("Etykieta.mfknx", lessonProject());
    await stage("devices");
    assert.equal(await box("textLabel").locator('[data-action="toggleParams"]').isDisabled(), true);
    await stage("params");
    await openForm("textLabel");
    const field = (key: string) => box("textLabel").locator(`[data-param="${key}"]`);
    const enter = async (key: string, value: string) => {
      await field(key).fill(value);
      await field(key).press("Tab");
    };

    await enter("text", "Kuchnia\nświatło nad blatem");
    await page.waitForFunction(() => document.querySelector('.device[data-type="textLabel"] .labelText')?.textContent === "Kuchnia\nświatło nad blatem");
    await enter("fontSize", "200");
    await page.waitForFunction(() => document.querySelector<HTMLElement>('.device[data-type="textLabel"] .labelText')?.style.fontSize === "96px");
    assert.equal(await field("fontSize").inputValue(), "96");
    await enter("width", "505");
    await enter("height", "10");
    await waitForSize({ width: 505, height: 36 });
    // An empty entry is no number: the default.
    await enter("width", "");
    await waitForSize({ width: 260, height: 36 });
    await field("color").fill("#c62828");
    await field("align").selectOption("center");
    await field("background").selectOption("transparent");
    await page.waitForFunction(() => {
      const text = document.querySelector<HTMLElement>('.device[data-type="textLabel"] .labelText');
      return text?.style.textAlign === "center" && text.style.color === "rgb(198, 40, 40)" &&
        document.querySelector('.device[data-type="textLabel"] .labelCard.transparent') !== null;
    });
    assert.equal(await page.locator("#toast").textContent().then((t) => t === "Parametr zapisany"), false, "label edits announce nothing");
  });
});
