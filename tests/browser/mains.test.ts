// The 230 V layer in headless Chromium against the real host: the example installation with
// its distribution board, a breaker that takes the mains from the KNX supply, cabling a lamp
// by its ports, the refusals, mounting on the rails and the current while running.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import type { Page } from "playwright-core";

import { boardSession, waitForToast } from "../support/board_session.ts";
let page: Page;
boardSession({ width: 1600, height: 900 }, (session) => {
  page = session.page;
});

const toastSays = (text: string) => waitForToast(page, text);

const box = (id: string) => page.locator(`.device[data-device-id="${id}"]`);
const port = (id: string, name: string) => box(id).locator(`[data-port="${name}"]`);
const badgeOf = (id: string) => box(id).locator(":scope > .faultBadge");

async function openGroup(group: string): Promise<void> {
  const section = page.locator(`.paletteGroup[data-group="${group}"]`);
  if (!(await section.evaluate((el) => el.classList.contains("open")))) await page.click(`[data-palette-group="${group}"]`);
}

// Drops a palette entry at a point of the board's viewport (screen pixels from its corner).
async function drop(group: string, type: string, x: number, y: number): Promise<void> {
  await openGroup(group);
  await page.dragAndDrop(`[data-palette-type="${type}"]`, "#boardViewport", { targetPosition: { x, y } });
}

async function position(id: string): Promise<{ x: number; y: number }> {
  return box(id).evaluate((el) => ({
    x: Number.parseFloat((el as HTMLElement).style.left),
    y: Number.parseFloat((el as HTMLElement).style.top),
  }));
}

// Presses a device's head and moves the pointer to a screen point.
async function dragHeadTo(id: string, x: number, y: number): Promise<void> {
  const head = (await box(id).locator(".deviceHead").first().boundingBox())!;
  await page.mouse.move(head.x + head.width / 2, head.y + head.height / 2);
  await page.mouse.down();
  await page.mouse.move(x, y, { steps: 8 });
  await page.mouse.up();
}

describe("the example installation", () => {
  test("mounts its apparatus, feeds the KNX supply through QF2 and ends in the bus stage", async () => {
    await page.click("#loadExample");
    assert.equal(await page.textContent("#stageTitle"), "Łączenie magistrali");
    assert.equal(await page.textContent("#busBadgeText"), "29 V DC · aktywna");
    assert.equal(await page.textContent("#mainsBadgeText"), "5 × Kabel 230 V");
    const unit = 442 / 18;
    // QF1 on rail 0 at slot 1, the supply at slot 5, the IP interface on rail 1 at slot 2.
    const qf1 = await position("d2");
    assert.ok(Math.abs(qf1.x - (30 + 38 + unit)) < 0.01 && qf1.y === 30 + 150, JSON.stringify(qf1));
    const supply = await position("d4");
    assert.ok(Math.abs(supply.x - (30 + 38 + 5 * unit)) < 0.01 && supply.y === 180);
    assert.equal((await position("d5")).y, 30 + 150 + 102);
    assert.equal(await box("d2").getAttribute("data-mounted"), "d1");
    assert.equal(await page.locator("#cableGroup .cable").count(), 5);
    // Cable texts appear from the cabling stage on.
    assert.equal(await page.locator("#cableGroup .cableLabel").count(), 0);
    await page.click('[data-stage="power230"]');
    assert.ok((await page.locator("#cableGroup .cableLabel text").allTextContents()).includes("3×1,5 · L,N,PE"));
  });

  test("opening QF2 while running takes the mains from the KNX supply and the line from the bus", async () => {
    await page.click("#loadExample");
    await page.click('[data-stage="run"]');
    // The supply draws current through QF2 as soon as the installation runs.
    await page.waitForFunction(() => document.getElementById("mainsBadge")?.classList.contains("live"));
    assert.equal(await page.textContent("#mainsBadgeText"), "1 odb. · Prąd płynie");
    assert.equal(await page.locator('#cableGroup .cableCurrent.live[data-flow="pc5"]').count(), 1);

    await box("d3").locator("[data-breaker-lever]").click();
    await badgeOf("d4").waitFor();
    assert.equal(await badgeOf("d4").textContent(), "⚠ BRAK ZASILANIA ZASILACZA KNX");
    for (const id of ["d5", "d6", "d7"]) assert.equal(await badgeOf(id).textContent(), "⚠ AWARIA ZASILANIA LINII KNX", id);
    assert.equal(await page.textContent("#busBadgeText"), "AWARIA ZASILANIA LINII KNX");
    assert.ok(await box("d4").evaluate((el) => el.classList.contains("noMains")));
    assert.equal(await page.locator("#busWireGroup .busWire.fault").count(), 3);
    await page.waitForFunction(() => !document.getElementById("mainsBadge")?.classList.contains("live"));

    await box("d3").locator("[data-breaker-lever]").click();
    await page.waitForFunction(() => document.querySelectorAll(".faultBadge").length === 0);
    assert.equal(await page.textContent("#busBadgeText"), "29 V DC · aktywna");
  });

  test("the wire inspector names the cable beside a press", async () => {
    await page.click("#loadExample");
    await page.click('[data-stage="run"]');
    // A point of a drawn cable that no device box covers, in screen pixels.
    const spot = await page.evaluate(() => {
      for (const path of document.querySelectorAll<SVGPathElement>("#cableGroup .cable")) {
        const length = path.getTotalLength();
        const matrix = path.getScreenCTM()!;
        for (let i = 1; i < 40; ++i) {
          const p = path.getPointAtLength((length * i) / 40);
          const x = matrix.a * p.x + matrix.e;
          const y = matrix.d * p.y + matrix.f + 10;
          const under = document.elementFromPoint(x, y);
          if (under?.closest("#boardViewport") && !under.closest(".device")) return { x, y };
        }
      }
      return null;
    });
    assert.ok(spot, "some cable runs over the empty board");
    await page.mouse.click(spot.x, spot.y);
    await page.locator("#wireInfo:not([hidden])").waitFor();
    assert.equal(await page.textContent("#wireInfo .wireInfoTitle"), "Przewód zasilający 230 V AC");
    assert.equal(await page.textContent("#wireInfo .wireInfoText"), "3×1,5 · L,N,PE");
    assert.equal(await page.locator("#cableGroup .cable.inspected").count(), 1);
  });

  test("the breaker lever refuses outside the running stage", async () => {
    await page.click("#loadExample");
    await box("d2").locator("[data-breaker-lever]").click();
    await toastSays("W tym etapie ta operacja jest niedostępna.");
    assert.equal(await box("d2").locator(".breakerLever.on").count(), 1);
  });
});

describe("the 230 V panel", () => {
  test("a typed value is kept when the learner presses elsewhere without Enter", async () => {
    await page.click("#loadExample");
    await page.click('[data-stage="power230"]');
    const field = (key: string) => page.locator(`[data-mains-field="${key}"]`);
    // A designation typed for QF1, then a press on QF2: the text stays with QF1.
    await box("d2").locator(".deviceHead").first().click();
    await field("designation").fill("QF9");
    await box("d3").locator(".deviceHead").first().click();
    assert.equal(await field("designation").inputValue(), "QF2");
    await box("d2").locator(".deviceHead").first().click();
    assert.equal(await field("designation").inputValue(), "QF9");
    // The board's module count, then a press on the empty board.
    await box("d1").locator(".deviceHead").first().click();
    await field("modules").fill("20");
    const viewport = (await page.locator("#boardViewport").boundingBox())!;
    await page.mouse.click(viewport.x + viewport.width - 40, viewport.y + viewport.height - 40);
    await box("d1").locator(".deviceHead").first().click();
    assert.equal(await field("modules").inputValue(), "20");
  });
});

describe("cabling", () => {
  async function boardAndLamp(): Promise<void> {
    await drop("mains", "distributionBoard", 320, 120); // d1
    await drop("mains", "lamp230", 900, 200); // d2
    await page.click('[data-stage="power230"]');
  }

  test("a lamp cabled by two port clicks lights up, and the diagnostics warn of the missing breaker", async () => {
    await boardAndLamp();
    assert.equal(await box("d2").locator(".loadCaption").textContent(), "ŚWIATŁO WYŁĄCZONE");
    assert.ok(await box("d2").evaluate((el) => el.classList.contains("noMains")));
    assert.match(await page.textContent(".mainsDiagnostics") ?? "", /Brak kabla zasilającego/);

    // Input first: the cable is still stored from the board's output.
    await port("d2", "IN").click();
    await toastSays("Wybierz drugi czerwony zacisk");
    await port("d1", "MAIN").click();
    await toastSays("Połączenie zasilające wykonane");
    assert.equal(await box("d2").locator(".loadCaption").textContent(), "ŚWIATŁO WŁĄCZONE");
    assert.ok(await box("d2").locator(".faceLamp").evaluate((el) => el.classList.contains("lit")));
    assert.ok(!(await box("d2").evaluate((el) => el.classList.contains("noMains"))));
    assert.equal(await page.textContent("#propsTitle"), "Zasilanie 230 V");
    assert.equal(await page.textContent(".mainsHeading"), "Przewód 230 VAC");
    assert.match(await page.textContent(".mainsDiagnostics") ?? "", /Droga zasilania omija zabezpieczenie nadprądowe/);
    assert.equal(await page.locator("#cableGroup .cable.selected").count(), 1);

    // Changing the selected cable's type relabels it and becomes the type of new cables.
    await page.selectOption('[data-mains-field="cableType"]', "5x2.5-L1L2L3NPE");
    assert.ok((await page.locator("#cableGroup .cableLabel text").allTextContents()).includes("5×2,5 · L1,L2,L3,N,PE"));
    assert.equal(await page.locator('[data-mains-tool="type"]').inputValue(), "5x2.5-L1L2L3NPE");

    await page.click('[data-stage="run"]');
    await page.waitForFunction(() => document.querySelector('#cableGroup .cableCurrent.live[data-flow="pc1"]') !== null);
    assert.ok(await box("d2").evaluate((el) => el.classList.contains("currentLive")));
    // In the parameter stage nothing moves.
    await page.click('[data-stage="params"]');
    await page.waitForFunction(() => document.querySelector("#cableGroup .cableCurrent.live") === null);
  });

  test("the refusals: a second cable into a breaker input, a device joined to itself", async () => {
    await drop("mains", "distributionBoard", 320, 120); // d1
    await drop("mains", "mcb", 700, 200); // d2
    await drop("mains", "lamp230", 900, 200); // d3
    await page.click('[data-stage="power230"]');
    await port("d1", "MAIN").click();
    await port("d2", "IN").click();
    await toastSays("Połączenie zasilające wykonane");
    await port("d3", "IN").click();
    await port("d2", "IN").click();
    await toastSays("To wejście zasilania może mieć tylko jeden przewód. Do rozdzielenia zasilania użyj listwy rozdzielczej.");
    await port("d2", "OUT").click();
    await port("d2", "IN").click();
    await toastSays("To wejście zasilania może mieć tylko jeden przewód. Do rozdzielenia zasilania użyj listwy rozdzielczej.");
    assert.equal(await page.locator("#cableGroup .cable").count(), 1);
    // After a refusal the next click starts afresh.
    await port("d2", "OUT").click();
    await toastSays("Wybierz drugi czerwony zacisk");
    await port("d3", "IN").click();
    await toastSays("Połączenie zasilające wykonane");
    assert.equal(await page.locator("#cableGroup .cable").count(), 2);
  });

  test("route mode draws through clicked points; Delete removes the selected cable", async () => {
    await boardAndLamp();
    await page.click('[data-mains-tool="route"]');
    await port("d1", "MAIN").click();
    await toastSays("Kliknij czerwony zacisk, następnie dowolne punkty trasy i drugi zacisk. Esc anuluje.");
    const viewport = (await page.locator("#boardViewport").boundingBox())!;
    await page.mouse.click(viewport.x + 650, viewport.y + 450);
    await page.mouse.click(viewport.x + 950, viewport.y + 450);
    assert.equal(await page.locator("#cableHandleGroup .cablePreview").count(), 1);
    await port("d2", "IN").click();
    await toastSays("Połączenie zasilające wykonane");
    assert.equal(await page.locator("#cableHandleGroup .cableHandle").count(), 2);
    assert.equal(await page.locator("#cableHandleGroup .cablePreview").count(), 0);
    await page.keyboard.press("Delete");
    assert.equal(await page.locator("#cableGroup .cable").count(), 0);
    assert.equal(await page.locator('.device[data-device-id="d2"]').count(), 1, "the lamp stays");
  });
});

describe("the DIN rails", () => {
  test("a breaker dropped over the board clips onto the rail and comes off again", async () => {
    await drop("mains", "distributionBoard", 320, 120); // d1 at about (60, 65)
    await drop("mains", "mcb", 900, 300); // d2
    const board = (await box("d1").locator(".dbBox").boundingBox())!;
    // Over rail 0 at about module 6.
    await dragHeadTo("d2", board.x + 38 + 6.5 * (442 / 18), board.y + 150 + 40);
    assert.equal(await box("d2").getAttribute("data-mounted"), "d1");
    const mounted = await position("d2");
    const origin = await position("d1");
    assert.ok(Math.abs(mounted.y - (origin.y + 150)) < 0.01, JSON.stringify(mounted));
    assert.ok(Math.abs(mounted.x - (origin.x + 38 + 6 * (442 / 18))) < 0.01, JSON.stringify(mounted));
    assert.equal(await box("d2").locator(".breakerModule").count(), 1);

    // Dragged along the rail it slides by whole modules.
    const head = (await box("d2").locator(".deviceHead").boundingBox())!;
    await page.mouse.move(head.x + head.width / 2, head.y + head.height / 2);
    await page.mouse.down();
    await page.mouse.move(head.x + head.width / 2 + 3 * (442 / 18), head.y + head.height / 2, { steps: 6 });
    await page.mouse.up();
    assert.ok(Math.abs((await position("d2")).x - (origin.x + 38 + 9 * (442 / 18))) < 0.01);

    // Pulled off the board it is a free breaker again.
    await dragHeadTo("d2", board.x + board.width + 150, board.y + 200);
    await toastSays("Wyjęto aparat z rozdzielnicy");
    assert.equal(await box("d2").getAttribute("data-mounted"), null);
    assert.equal(await box("d2").locator(".breakerCard").count(), 1);
  });

  test("a board carries its apparatus", async () => {
    await page.click("#loadExample");
    const before = [await position("d1"), await position("d2")];
    const head = (await box("d1").locator(".dbHead").boundingBox())!;
    await page.mouse.move(head.x + 200, head.y + 15);
    await page.mouse.down();
    await page.mouse.move(head.x + 260, head.y + 55, { steps: 5 });
    await page.mouse.up();
    const after = [await position("d1"), await position("d2")];
    assert.deepEqual([after[0]!.x - before[0]!.x, after[0]!.y - before[0]!.y], [60, 40]);
    assert.ok(Math.abs(after[1]!.x - before[1]!.x - 60) < 0.01 && after[1]!.y - before[1]!.y === 40);
  });
});
