// The board's view in headless Chromium against the real host: zoom and fit, floor plan
// pictures, the presentation sliders, and the page's layout on a classroom laptop screen.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import type { Page } from "playwright-core";

import { boardSession, waitForToast } from "../support/board_session.ts";

let page: Page;
boardSession({ width: 1366, height: 768 }, (session) => (page = session.page));

const STAGES = ["devices", "bus", "power230", "params", "address", "layout", "run", "app"];
const PNG_1x1 = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==", "base64");

async function loadExample(): Promise<void> {
  await page.click("#loadExample");
  await page.waitForSelector('.device[data-type="lamp230"]');
}

async function stage(id: string): Promise<void> {
  await page.click(`[data-stage="${id}"]`);
  await page.waitForFunction((step) => document.body.dataset.currentStage === step, id);
}

const readout = () => page.locator("#zoomReadout").textContent();

async function slide(id: string, value: number): Promise<void> {
  await page.locator(`#${id}`).fill(String(value));
}

// The board point under a viewport point, from the board's own rectangle.
function boardPointUnder(x: number, y: number): Promise<{ x: number; y: number }> {
  return page.evaluate(
    ([px, py]) => {
      const board = document.getElementById("board")!.getBoundingClientRect();
      const zoom = board.width / document.getElementById("board")!.offsetWidth;
      return { x: (px! - board.left) / zoom, y: (py! - board.top) / zoom };
    },
    [x, y],
  );
}

describe("zoom", () => {
  test("the wheel zooms around the pointer, the buttons step and stop at 300 %", async () => {
    await loadExample();
    await stage("layout");
    const viewport = (await page.locator("#boardViewport").boundingBox())!;
    const pointer = { x: viewport.x + 420, y: viewport.y + 250 };
    const before = await boardPointUnder(pointer.x, pointer.y);
    await page.mouse.move(pointer.x, pointer.y);
    for (let i = 0; i < 4; i += 1) {
      await page.mouse.wheel(0, -100);
      await page.waitForFunction((n) => document.getElementById("zoomReadout")?.textContent === `${100 + 5 * n}%`, i + 1);
    }
    const after = await boardPointUnder(pointer.x, pointer.y);
    assert.ok(Math.abs(after.x - before.x) < 1.5 && Math.abs(after.y - before.y) < 1.5, `${JSON.stringify(before)} → ${JSON.stringify(after)}`);
    // The page itself does not scroll.
    assert.equal(await page.evaluate(() => document.scrollingElement!.scrollTop), 0);

    await page.click("#zoom100");
    assert.equal(await readout(), "100%");
    await page.click("#zoomOut");
    assert.equal(await readout(), "95%");
    for (let i = 0; i < 45; i += 1) await page.click("#zoomIn");
    assert.equal(await readout(), "300%");
  });

  test('"Dopasuj widok" shows the whole installation and never enlarges a small one', async () => {
    await loadExample();
    await page.click("#zoomFit");
    const outside = await page.evaluate(() => {
      const view = document.getElementById("boardViewport")!.getBoundingClientRect();
      return Array.from(document.querySelectorAll<HTMLElement>("#deviceLayer > .device"))
        .map((box) => ({ id: box.dataset.deviceId, rect: box.getBoundingClientRect() }))
        .filter(({ rect }) => rect.left < view.left - 1 || rect.top < view.top - 1 || rect.right > view.right + 1 || rect.bottom > view.bottom + 1)
        .map(({ id }) => id);
    });
    assert.deepEqual(outside, []);
    const zoom = Number.parseInt((await readout()) ?? "", 10);
    assert.ok(zoom < 100, `fit zoom ${zoom}`);

    await page.click("#newBoard");
    await page.click("#zoomFit");
    assert.ok(Number.parseInt((await readout()) ?? "", 10) <= 100);
  });
});

describe("floor plans", () => {
  test("a preset and an uploaded picture lie under the grid; a 6 MB file is refused", async () => {
    await page.selectOption("#backgroundChoice", "studio");
    await page.waitForSelector("#backgroundLayer svg.floorPlan");
    assert.equal(await page.locator("#backgroundLayer text").count(), 4);
    assert.equal(await page.locator("#emptyHint").isHidden(), true);

    await page.setInputFiles("#backgroundFile", { name: "plan.png", mimeType: "image/png", buffer: PNG_1x1 });
    await page.waitForSelector("#backgroundLayer img.floorPicture");
    const order = await page.evaluate(() => Array.from(document.getElementById("board")!.children).map((child) => child.id));
    assert.ok(order.indexOf("backgroundLayer") < order.indexOf("gridLayer"), order.join(","));
    assert.equal(await page.locator("#backgroundWidth").inputValue(), "1600");
    assert.equal(await page.locator("#backgroundWidth").isEnabled(), true);
    await page.locator("#backgroundWidth").fill("800");
    await page.locator("#backgroundWidth").press("Enter");
    await page.waitForFunction(() => document.querySelector("#backgroundLayer img")?.getAttribute("width") === "800");

    const big = Buffer.alloc(6 * 1024 * 1024, 1);
    await page.setInputFiles("#backgroundFile", { name: "huge.png", mimeType: "image/png", buffer: big });
    await page.waitForSelector("#decisionDialog:not([hidden])");
    assert.equal(await page.locator("#decisionTitle").textContent(), "Nie można odczytać podkładu");
    assert.equal(await page.locator("#decisionText").textContent(), "Wybierz obraz PNG, JPEG lub WebP (maks. 5 MB).");
    assert.equal(await page.locator("#decisionConfirm").textContent(), "Zamknij");
    await page.click("#decisionConfirm");
    assert.equal(await page.locator("#backgroundLayer img").getAttribute("width"), "800");

    await stage("run");
    assert.equal(await page.locator("#backgroundChoice").isDisabled(), true);
  });
});

describe("presentation", () => {
  test("slider 1 at 100 in run leaves only the pictures with the terminals under them", async () => {
    await loadExample();
    await stage("params");
    await stage("layout");
    assert.equal(await page.locator("#presentationDock").isVisible(), true);
    assert.equal(await page.locator("#graphicalTransparency").isDisabled(), true);
    await slide("technicalTransparency", 100);
    assert.equal(await page.locator("#graphicalTransparency").isEnabled(), true);
    await stage("run");
    const boxes = await page.evaluate(() =>
      ["dimmer", "switch1"].map((type) => {
        const box = document.querySelector<HTMLElement>(`.device[data-type="${type}"]`)!;
        const config = box.querySelector<HTMLElement>(".deviceConfig")!.getBoundingClientRect();
        const face = box.querySelector<HTMLElement>(".deviceFace")!.getBoundingClientRect();
        const row = box.querySelector<HTMLElement>(".terminalRow")!.getBoundingClientRect();
        return { type, configHeight: config.height, below: row.top - face.bottom, centre: row.left + row.width / 2 - (face.left + face.width / 2) };
      }),
    );
    for (const box of boxes) {
      assert.ok(box.configHeight < 1, `${box.type}: configuration ${box.configHeight} px high`);
      assert.ok(Math.abs(box.below - 8) < 1.5, `${box.type}: terminals ${box.below} px under the picture`);
      assert.ok(Math.abs(box.centre) < 1.5, `${box.type}: terminals off centre by ${box.centre}`);
    }
    // In an editing stage nothing fades.
    await stage("params");
    assert.equal(await page.locator("#presentationDock").isHidden(), true);
    const configHeight = await page.evaluate(() => document.querySelector<HTMLElement>('.device[data-type="dimmer"]')!.offsetHeight);
    assert.ok(configHeight > 150);
  });

  test("the sliders are undone like any edit and come clamped from a project file", async () => {
    await loadExample();
    await stage("layout");
    await slide("technicalTransparency", 40);
    await page.click("#undoProject");
    await page.waitForFunction(() => (document.getElementById("technicalTransparency") as HTMLInputElement).value === "0");

    const project = {
      format: "MFKNX",
      version: 1,
      groups: [],
      connections: [],
      devices: [],
      visualLayout176: { technicalTransparency: 140, graphicalTransparency: 55 },
    };
    await page.setInputFiles("#projectFile", { name: "widok.mfknx", mimeType: "application/json", buffer: Buffer.from(JSON.stringify(project)) });
    // The example is still unsaved: the file is asked about first.
    await page.click("#closeWithoutSaving");
    await waitForToast(page, "Projekt .mfknx został odczytany");
    await stage("layout");
    assert.equal(await page.locator("#technicalTransparency").inputValue(), "100");
    assert.equal(await page.locator("#graphicalTransparency").inputValue(), "55");
  });
});

// Every visible button of the header, the tool strip and the right panel inside the window;
// a button clipped away behind the strip's "⋯" does not count as shown.
function buttonsOutside(): Promise<string[]> {
  return page.evaluate(() => {
    const width = window.innerWidth;
    const height = window.innerHeight;
    const clip = document.getElementById("stageToolsClip")!.getBoundingClientRect();
    const found: string[] = [];
    for (const button of document.querySelectorAll<HTMLElement>("#appHeader button, #toolbar button, #propsPanel button")) {
      const rect = button.getBoundingClientRect();
      if (rect.width === 0 || rect.height === 0) continue;
      if (button.closest("#stageToolsClip") && rect.top >= clip.bottom) continue;
      const panel = button.closest("#propsPanel");
      const bottomLimit = panel ? Number.POSITIVE_INFINITY : height; // the panel scrolls
      if (rect.left < 0 || rect.right > width + 0.5 || rect.top < 0 || rect.bottom > bottomLimit) {
        found.push(`${button.id || button.className || button.textContent?.trim()} ${Math.round(rect.left)}..${Math.round(rect.right)}`);
      }
    }
    return found;
  });
}

function overlappingBoxes(): Promise<string[]> {
  return page.evaluate(() => {
    const boxes = Array.from(document.querySelectorAll<HTMLElement>("#deviceLayer > .device"))
      .filter((box) => !box.dataset.mounted)
      .map((box) => ({ id: box.dataset.deviceId!, rect: box.getBoundingClientRect() }));
    const pairs: string[] = [];
    boxes.forEach((a, i) =>
      boxes.slice(i + 1).forEach((b) => {
        const ra = a.rect;
        const rb = b.rect;
        if (ra.left < rb.right - 1 && rb.left < ra.right - 1 && ra.top < rb.bottom - 1 && rb.top < ra.bottom - 1) pairs.push(`${a.id}/${b.id}`);
      }),
    );
    return pairs;
  });
}

describe("layout on classroom screens", () => {
  test("at 1366×768 and 1920×1080 the strip is one row, nothing is cut off and no cards overlap", async () => {
    await loadExample();
    for (const size of [{ width: 1366, height: 768 }, { width: 1920, height: 1080 }]) {
      await page.setViewportSize(size);
      for (const id of STAGES) {
        await stage(id);
        const where = `${id} at ${size.width}×${size.height}`;
        const strip = (await page.locator("#stageToolsClip").boundingBox())!;
        assert.ok(strip.height <= 36, `${where}: tool strip ${strip.height} px high`);
        const board = (await page.locator("#boardViewport").boundingBox())!;
        assert.ok(board.height >= size.height / 2, `${where}: board ${board.height} px high`);
        assert.deepEqual(await buttonsOutside(), [], where);
        assert.deepEqual(await overlappingBoxes(), [], where);
      }
    }
  });

  test("devices added by clicks do not cover each other's terminals", async () => {
    for (const type of ["power", "switch1", "relay1", "dimmer", "switch1", "relay1", "dimmer"]) {
      await page.evaluate((t) => document.querySelector<HTMLElement>(`.paletteEntry[data-palette-type="${t}"]`)!.click(), type);
    }
    await page.waitForFunction(() => document.querySelectorAll("#deviceLayer > .device").length === 7);
    const covered = await page.evaluate(() => {
      const boxes = Array.from(document.querySelectorAll<HTMLElement>("#deviceLayer > .device"));
      const hits: string[] = [];
      for (const box of boxes) {
        const terminal = box.querySelector(".busTerminal")!.getBoundingClientRect();
        for (const other of boxes) {
          if (other === box) continue;
          const r = other.getBoundingClientRect();
          if (terminal.left < r.right && r.left < terminal.right && terminal.top < r.bottom && r.top < terminal.bottom) {
            hits.push(`${box.dataset.deviceId} under ${other.dataset.deviceId}`);
          }
        }
      }
      return hits;
    });
    assert.deepEqual(covered, []);
  });
});
