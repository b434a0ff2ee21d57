// The board in headless Chromium against the real host: placing devices, selecting and moving
// them, deleting, walking the stages and what each stage refuses.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import type { Page } from "playwright-core";

import { boardSession, pointerDrag, waitForToast } from "../support/board_session.ts";
let page: Page;
boardSession({ width: 1366, height: 768 }, (session) => {
  page = session.page;
});

const box = (type: string, nth = 0) => page.locator(`.device[data-type="${type}"]`).nth(nth);

async function position(type: string, nth = 0): Promise<{ x: number; y: number }> {
  return box(type, nth).evaluate((el) => ({
    x: Number.parseFloat((el as HTMLElement).style.left),
    y: Number.parseFloat((el as HTMLElement).style.top),
  }));
}

const toastSays = (text: string) => waitForToast(page, text);

async function openGroup(group: string): Promise<void> {
  const section = page.locator(`.paletteGroup[data-group="${group}"]`);
  if (!(await section.evaluate((el) => el.classList.contains("open")))) {
    await page.click(`[data-palette-group="${group}"]`);
  }
}

async function addByClick(group: string, type: string): Promise<void> {
  await openGroup(group);
  await page.click(`[data-palette-type="${type}"]`);
}

// Presses a device's head and moves the pointer by (dx, dy) screen pixels.
async function dragHead(type: string, nth: number, dx: number, dy: number, modifiers: string[] = []) {
  const head = box(type, nth).locator(".deviceHead");
  const rect = (await head.boundingBox())!;
  await pointerDrag(page, rect.x + 60, rect.y + rect.height / 2, dx, dy, modifiers);
}

describe("placing devices", () => {
  test("a palette click adds the device at the next free place and names repeats", async () => {
    await addByClick("actuators", "relay1");
    await toastSays("Dodano: Przekaźnik KNX");
    await addByClick("actuators", "relay1");
    assert.deepEqual(await position("relay1", 0), { x: 22, y: 30 });
    assert.equal(await box("relay1", 1).locator(".deviceName").textContent(), "Przekaźnik KNX 2");
    assert.equal(await box("relay1", 1).getAttribute("data-device-id"), "d2");
    // The newest device is the selected one.
    assert.ok(await box("relay1", 1).evaluate((el) => el.classList.contains("selected")));
    assert.equal(await page.locator("#emptyHint").isHidden(), true);
  });

  test("a drop puts the head's centre under the pointer, and a second IP interface is refused", async () => {
    await openGroup("system");
    const board = (await page.locator("#board").boundingBox())!;
    await page.dragAndDrop('[data-palette-type="ipInterface"]', "#boardViewport", {
      targetPosition: { x: 400, y: 200 },
    });
    await box("ipInterface").waitFor();
    const viewport = (await page.locator("#boardViewport").boundingBox())!;
    const dropX = viewport.x + 400 - board.x;
    const dropY = viewport.y + 200 - board.y;
    const placed = await position("ipInterface");
    assert.ok(Math.abs(placed.x - (dropX - 95)) <= 1, `x ${placed.x} vs ${dropX - 95}`);
    assert.ok(Math.abs(placed.y - (dropY - 55)) <= 1, `y ${placed.y} vs ${dropY - 55}`);

    await page.click('[data-palette-type="ipInterface"]');
    await toastSays("Projekt może zawierać jeden interfejs IP");
    assert.equal(await page.locator('.device[data-type="ipInterface"]').count(), 1);
  });

  test("the board fills its viewport, and a drop at its lower edge lands under the pointer", async () => {
    const sizes = await page.evaluate(() => ({
      board: document.getElementById("board")!.offsetHeight,
      viewport: document.getElementById("boardViewport")!.clientHeight,
    }));
    assert.ok(sizes.board >= sizes.viewport, JSON.stringify(sizes));
    await openGroup("actuators");
    const viewport = (await page.locator("#boardViewport").boundingBox())!;
    const board = (await page.locator("#board").boundingBox())!;
    await page.dragAndDrop('[data-palette-type="relay1"]', "#boardViewport", {
      targetPosition: { x: 300, y: viewport.height - 6 },
    });
    await toastSays("Dodano: Przekaźnik KNX");
    const placed = await position("relay1");
    assert.ok(Math.abs(placed.y - (viewport.y + viewport.height - 6 - board.y - 55)) <= 1, `y ${placed.y}`);
  });
});

describe("selecting, moving and deleting", () => {
  test("a head drag moves one device; Ctrl presses make a group that moves together", async () => {
    await addByClick("actuators", "relay1");
    await addByClick("actuators", "dimmer");
    const start = [await position("relay1"), await position("dimmer")];

    await dragHead("relay1", 0, 40, 30);
    const moved = await position("relay1");
    assert.deepEqual(moved, { x: start[0]!.x + 40, y: start[0]!.y + 30 });

    await dragHead("relay1", 0, 0, 0, ["Control"]);
    await dragHead("dimmer", 0, 50, 60, ["Control"]);
    assert.ok(await box("relay1").evaluate((el) => el.classList.contains("multiSelected")));
    assert.deepEqual(await position("relay1"), { x: moved.x + 50, y: moved.y + 60 });
    assert.deepEqual(await position("dimmer"), { x: start[1]!.x + 50, y: start[1]!.y + 60 });

    // Towards the top-left corner the group stops when its first member reaches 5.
    await dragHead("dimmer", 0, -2000, -2000);
    assert.equal(Math.min((await position("relay1")).x, (await position("dimmer")).x), 5);
    assert.equal(Math.min((await position("relay1")).y, (await position("dimmer")).y), 5);
  });

  test("a Shift band selects the boxes it crosses", async () => {
    await addByClick("actuators", "relay1");
    await addByClick("actuators", "dimmer");
    const relay = (await box("relay1").boundingBox())!;
    const dimmer = (await box("dimmer").boundingBox())!;
    const viewport = (await page.locator("#boardViewport").boundingBox())!;
    const startX = viewport.x + viewport.width - 20;
    const startY = Math.max(relay.y + relay.height, dimmer.y + dimmer.height) + 60;
    await page.keyboard.down("Shift");
    await page.mouse.move(startX, startY);
    await page.mouse.down();
    await page.mouse.move(dimmer.x + 20, dimmer.y + 20, { steps: 4 });
    await page.mouse.up();
    await page.keyboard.up("Shift");
    assert.ok(await box("dimmer").evaluate((el) => el.classList.contains("selected")));
    assert.ok(!(await box("relay1").evaluate((el) => el.classList.contains("multiSelected"))));
  });

  test("Delete removes the selected device; the scale field clamps", async () => {
    await addByClick("actuators", "relay1");
    await page.fill("#deviceScale", "400");
    await page.press("#deviceScale", "Enter");
    await page.waitForFunction(() => (document.getElementById("deviceScale") as HTMLInputElement).value === "300");
    assert.match((await box("relay1").getAttribute("style")) ?? "", /scale\(3\)/);

    await box("relay1").locator(".deviceHead").click({ position: { x: 60, y: 10 } });
    await page.keyboard.press("Delete");
    await toastSays("Usunięto zaznaczone urządzenie");
    assert.equal(await page.locator(".device").count(), 0);
    assert.equal(await page.locator("#emptyHint").isVisible(), true);
  });
});

describe("stages", () => {
  test("the navigation marks the stage, and each stage refuses what it does not allow", async () => {
    await addByClick("actuators", "relay1");
    await page.click('[data-stage="bus"]');
    assert.equal(await page.textContent("#stageTitle"), "Łączenie magistrali");
    assert.equal(await page.textContent("#stageTipHeading"), "Etap 2 z 8");
    assert.ok(await page.locator('[data-stage="bus"]').evaluate((el) => el.classList.contains("active")));
    assert.ok(await page.locator('[data-stage="devices"]').evaluate((el) => el.classList.contains("done")));

    await openGroup("mains");
    await page.click('[data-palette-type="lamp230"]', { force: true });
    await toastSays("Urządzenia dodawaj w kroku Urządzenia.");
    assert.equal(await page.locator(".device").count(), 1);

    await page.click('[data-stage="run"]');
    await box("relay1").locator(".deviceHead").click({ position: { x: 60, y: 10 } });
    await toastSays("W tym etapie ta operacja jest niedostępna.");
    // No resize grip while running.
    assert.equal(await box("relay1").locator(".resizeGrip").count(), 0);

    await page.click('[data-stage="params"]');
    const paramsButton = box("relay1").locator(".paramsButton");
    await box("relay1").locator(".deviceHead").click({ position: { x: 60, y: 10 } });
    assert.equal(await paramsButton.isEnabled(), true);
    await paramsButton.click();
    await page.locator(".paramsPopover .popoverHead").waitFor();
    assert.equal(await page.textContent(".paramsPopover .popoverHead span"), "Parametry: Przekaźnik KNX");
    // Leaving the parameter stage closes every popover.
    await page.click('[data-stage="address"]');
    assert.equal(await page.locator(".paramsPopover").count(), 0);
  });

  test("the properties panel follows the stage and the selection", async () => {
    await addByClick("mains", "mcb");
    assert.equal(await page.textContent("#propsTitle"), "Wyłącznik nadprądowy");
    const expected: Array<[string, string]> = [
      ["bus", "Adresy grupowe"],
      ["power230", "Zasilanie 230 V"],
      ["app", "Aplikacja mobilna"],
      ["run", "Adresy grupowe"],
    ];
    for (const [stage, title] of expected) {
      await page.click(`[data-stage="${stage}"]`);
      assert.equal(await page.textContent("#propsTitle"), title, stage);
    }
    assert.equal(await page.locator("#appConnectPanel").isHidden(), true);
    const rows = await page.locator(".checklist li").allTextContents();
    assert.equal(rows.length, 8);
    assert.match(rows[0]!, /✓Dodano urządzenia/);
    assert.match(rows[1]!, /○Dodano zasilacz KNX/);
  });

  test("the example installation ends in the bus stage with its addresses", async () => {
    await page.click('[data-stage="address"]');
    await page.click("#loadExample");
    assert.equal(await page.textContent("#stageTitle"), "Łączenie magistrali");
    assert.deepEqual(
      await page.locator(".device").evaluateAll((els) => els.map((el) => (el as HTMLElement).dataset.deviceId)),
      ["d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8"],
    );
    assert.equal(await box("switch1").locator(".deviceSub").textContent(), "1.1.10");
    assert.equal(await page.textContent("#busBadgeText"), "29 V DC · aktywna");

    await page.click("#newBoard");
    assert.equal(await page.locator(".device").count(), 0);
    assert.equal(await page.textContent("#stageTitle"), "Rozmieszczanie urządzeń");
  });

  test("the example chooser offers the shading and heating example, live on the bus and on 230 V", async () => {
    await page.click("#exampleMenuButton");
    const entries = page.locator("#exampleMenu .exampleEntry b");
    assert.deepEqual(await entries.allTextContents(), ["Oświetlenie", "Zacienianie i ogrzewanie"]);
    await page.keyboard.press("Escape");
    assert.equal(await page.locator("#exampleMenu").isHidden(), true);
    await page.click("#exampleMenuButton");
    await page.click('#exampleMenu [data-example="shading"]');
    assert.equal(await page.locator("#exampleMenu").isHidden(), true);
    assert.equal(await page.textContent("#stageTitle"), "Łączenie magistrali");
    for (const type of ["blind", "blindMotor230", "weather", "temperature", "thermostat", "radiator"]) {
      assert.equal(await box(type).count(), 1, type);
    }
    assert.equal(await page.textContent("#busBadgeText"), "29 V DC · aktywna");
    assert.equal(await page.locator("#busWireGroup .busWire.fault").count(), 0);
  });
});
