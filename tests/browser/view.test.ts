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
    const underPictures = async (where: string) => {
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
        assert.ok(box.configHeight < 1, `${where}, ${box.type}: configuration ${box.configHeight} px high`);
        assert.ok(Math.abs(box.below - 8) < 1.5, `${where}, ${box.type}: terminals ${box.below} px under the picture`);
        assert.ok(Math.abs(box.centre) < 1.5, `${where}, ${box.type}: terminals off centre by ${box.centre}`);
      }
    };
    await underPictures("layout");
    // One box changes (its scale): its row follows, the others keep theirs.
    await page.click('.device[data-type="switch1"] .deviceHead');
    await page.locator("#deviceScale").fill("150");
    await page.locator("#deviceScale").press("Enter");
    await page.waitForFunction(() => document.querySelector<HTMLElement>('.device[data-type="switch1"]')!.style.transform.includes("scale(1.5)"));
    await underPictures("layout, one box scaled");
    await stage("run");
    await underPictures("run");
    // Zoomed in, the rows keep 8 screen pixels under the pictures.
    for (let i = 0; i < 10; i++) await page.click("#zoomIn");
    await page.waitForFunction(() => document.getElementById("zoomReadout")!.textContent === "150%");
    await underPictures("run at 150 %");
    // In an editing stage nothing fades.
    await stage("params");
    assert.equal(await page.locator("#presentationDock").isHidden(), true);
    const configHeight = await page.evaluate(() => document.querySelector<HTMLElement>('.device[data-type="dimmer"]')!.offsetHeight);
    assert.ok(configHeight > 150);
  });

  test("in layout and run the state captions leave the face for a note of two at constant size", async () => {
    await loadExample();
    // What the push-button shows: its captions in the face or in the note, their size on the
    // screen, and where the note and the title stand from the box's top in board units.
    const shown = () =>
      page.evaluate(() => {
        const box = document.querySelector<HTMLElement>('.device[data-type="switch1"]')!;
        const zoom = document.getElementById("board")!.getBoundingClientRect().width / document.getElementById("board")!.offsetWidth;
        const inFace = Array.from(box.querySelectorAll<HTMLElement>(".deviceFace [data-caption]"))
          .filter((caption) => caption.offsetWidth > 0)
          .map((caption) => caption.textContent);
        const note = box.querySelector<HTMLElement>(":scope > .captionNote");
        const noteRect = note && note.offsetWidth > 0 ? note.getBoundingClientRect() : null;
        const top = box.getBoundingClientRect().top;
        return {
          inFace,
          note: noteRect ? Array.from(note!.children).map((line) => line.textContent) : null,
          noteTop: noteRect ? (noteRect.top - top) / zoom : NaN,
          noteHeight: noteRect ? noteRect.height / zoom : NaN,
          titleHeight: box.querySelector(".deviceName")!.getBoundingClientRect().height / zoom,
        };
      });
    await stage("params");
    const editing = await shown();
    assert.deepEqual(editing.inFace, ["PRZEŁĄCZNIK WYŁĄCZONY", "GÓRA: ZAŁĄCZ · DÓŁ: WYŁĄCZ"]);
    assert.equal(editing.note, null);
    await stage("layout");
    const plain = await shown();
    assert.deepEqual(plain.inFace, []);
    assert.deepEqual(plain.note, ["PRZEŁĄCZNIK WYŁĄCZONY", "GÓRA: ZAŁĄCZ · DÓŁ: WYŁĄCZ"]);
    assert.ok(Math.abs(plain.noteTop - 25) < 0.5, `note ${plain.noteTop} units below the top`);
    // Twice the scale: the note and the title keep their size and the note its place.
    await page.click('.device[data-type="switch1"] .deviceHead');
    await page.locator("#deviceScale").fill("200");
    await page.locator("#deviceScale").press("Enter");
    await page.waitForFunction(() => document.querySelector<HTMLElement>('.device[data-type="switch1"]')!.style.transform.includes("scale(2)"));
    const scaled = await shown();
    assert.ok(Math.abs(scaled.noteTop - 25) < 0.5, `scaled: note ${scaled.noteTop} units below the top`);
    assert.ok(Math.abs(scaled.noteHeight - plain.noteHeight) < 0.5, `note ${plain.noteHeight} → ${scaled.noteHeight}`);
    assert.ok(Math.abs(scaled.titleHeight - plain.titleHeight) < 0.5, `title ${plain.titleHeight} → ${scaled.titleHeight}`);
    // A press in run changes the caption in the note, the face keeps it hidden.
    await stage("run");
    await page.click('.device[data-type="switch1"] .rockerSide.up');
    await page.waitForFunction(() =>
      document.querySelector('.device[data-type="switch1"] > .captionNote')!.textContent!.includes("PRZEŁĄCZNIK ZAŁĄCZONY"),
    );
    assert.deepEqual((await shown()).inFace, []);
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

// What reads badly on a small screen: a toolbar taller than one row, a stage tab whose title
// is cut short, a tool of the strip's first row cut off at its right end.
function crampedParts(): Promise<string[]> {
  return page.evaluate(() => {
    const found: string[] = [];
    const toolbar = document.getElementById("toolbar")!.getBoundingClientRect();
    if (toolbar.height > 52) found.push(`toolbar ${Math.round(toolbar.height)} px high`);
    for (const label of document.querySelectorAll<HTMLElement>(".stageLabel")) {
      if (label.offsetWidth > 0 && label.scrollWidth > label.clientWidth + 1) found.push(`tab "${label.textContent}" cut short`);
    }
    const strip = document.getElementById("stageToolsClip")!;
    const clip = strip.getBoundingClientRect();
    // A strip too narrow for its first tool keeps all of them behind "⋯".
    const shown = strip.classList.contains("tight") ? [] : document.querySelectorAll<HTMLElement>("#stageTools > .stageToolbar > *");
    if (strip.classList.contains("tight") && document.getElementById("stageToolsMore")!.hidden) found.push("tools hidden without ⋯");
    for (const tool of shown) {
      const rect = tool.getBoundingClientRect();
      if (rect.width === 0 || rect.top >= clip.bottom) continue;
      if (rect.right > clip.right + 1) found.push(`tool "${tool.textContent?.trim()}" cut at ${Math.round(clip.right)}`);
      if (tool.scrollWidth > tool.clientWidth + 1) found.push(`tool "${tool.textContent?.trim()}" text cut short`);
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
  test("at 1280×720, 1366×768 and 1920×1080 the strip is one row, nothing is cut off and no cards overlap", async () => {
    await loadExample();
    for (const size of [{ width: 1280, height: 720 }, { width: 1366, height: 768 }, { width: 1920, height: 1080 }]) {
      await page.setViewportSize(size);
      for (const id of STAGES) {
        await stage(id);
        const where = `${id} at ${size.width}×${size.height}`;
        const strip = (await page.locator("#stageToolsClip").boundingBox())!;
        assert.ok(strip.height <= 36, `${where}: tool strip ${strip.height} px high`);
        const board = (await page.locator("#boardViewport").boundingBox())!;
        assert.ok(board.height >= size.height / 2, `${where}: board ${board.height} px high`);
        assert.deepEqual(await buttonsOutside(), [], where);
        assert.deepEqual(await crampedParts(), [], where);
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
