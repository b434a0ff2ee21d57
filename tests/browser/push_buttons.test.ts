// Push-buttons and the actuators they drive, in headless Chromium against the real host: the
// example installation's button switching its dimmer, the faces locked outside the run stage,
// a long press that dims while held, twenty buttons pressed at once, and the multi-key form's
// key chooser.
import assert from "node:assert/strict";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, test } from "node:test";

import type { Page } from "playwright-core";

import { pushButtonLine } from "../../bench/projects.ts";
import { boardSession } from "../support/board_session.ts";
let page: Page;
boardSession({ width: 1920, height: 1200 }, (session) => {
  page = session.page;
});

const button = () => page.locator('.device[data-type="switch1"]');
const dimmer = () => page.locator('.device[data-type="dimmer"]');
const side = (which: "up" | "down") => button().locator(`.rockerSide.${which}`);

async function stage(id: string): Promise<void> {
  await page.click(`[data-stage="${id}"]`);
}

async function dimmerLevel(): Promise<number> {
  return Number((await dimmer().locator(".dimmerLevel").textContent())!.replace("%", ""));
}

async function waitForLevel(predicate: string): Promise<void> {
  await page.waitForFunction(
    (test) => {
      const text = document.querySelector('.device[data-type="dimmer"] .dimmerLevel')?.textContent ?? "";
      const level = Number(text.replace("%", ""));
      return new Function("level", `return ${test}`)(level) as boolean;
    },
    predicate,
    { timeout: 15000 },
  );
}

async function monitorRows(count: number): Promise<string[]> {
  await page.waitForFunction((n) => document.querySelectorAll("#monitorRows .monitorRow").length >= n, count, {
    timeout: 15000,
  });
  return page.locator("#monitorRows .monitorRow .mDesc").allTextContents();
}

async function checklistRow(text: string): Promise<string> {
  return page
    .locator(".checklist li", { hasText: text })
    .evaluate((li) => (li.classList.contains("done") ? "done" : li.classList.contains("fault") ? "fault" : "open"));
}

async function hold(which: "up" | "down"): Promise<void> {
  const box = (await side(which).boundingBox())!;
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
}

describe("push-button and dimmer", () => {
  test("in the run stage the upper side switches the dimmer on and the lower side off", async () => {
    await page.click("#loadExample");
    await stage("run");
    // The example's distribution board, breakers and lamp carry no address and do not hold the
    // row open; no telegram has been sent yet.
    assert.deepEqual(await checklistRow("Nadano adresy indywidualne"), "done");
    assert.deepEqual(await checklistRow("Wysłano telegram testowy"), "open");
    await side("up").scrollIntoViewIfNeeded();
    await hold("up");
    await page.waitForSelector('.device[data-type="switch1"] .rockerSide.up.held');
    await page.mouse.up();
    // The row ticks as the telegram is logged, not at some later redraw.
    await page.waitForSelector("#monitorRows .monitorRow");
    await page.waitForFunction(
      () =>
        [...document.querySelectorAll(".checklist li")].some(
          (li) => li.textContent?.includes("Wysłano telegram testowy") && li.classList.contains("done"),
        ),
      undefined,
      { timeout: 2000 },
    );
    await waitForLevel("level === 100");
    assert.equal(await button().locator(".rockerCaption").textContent(), "PRZEŁĄCZNIK ZAŁĄCZONY");
    assert.equal(await button().locator(".rockerSide.held").count(), 0);
    assert.deepEqual(await monitorRows(1), ["GroupValueWrite · wartość 1 · Załącz"]);

    await side("down").click();
    await waitForLevel("level === 0");
    assert.equal(await button().locator(".rockerCaption").textContent(), "PRZEŁĄCZNIK WYŁĄCZONY");
  });

  test("outside the run stage a press does nothing", async () => {
    await page.click("#loadExample");
    await side("up").scrollIntoViewIfNeeded();
    await hold("up");
    assert.equal(await button().locator(".rockerSide.held").count(), 0);
    await page.mouse.up();
    assert.equal(await button().locator(".rockerCaption").textContent(), "PRZEŁĄCZNIK WYŁĄCZONY");
    assert.equal(await page.locator("#monitorRows .monitorRow").count(), 0);
  });

  test("a long press with the dim function ramps while held; release stops the ramp and sends the stop", async () => {
    await page.click("#loadExample");
    await stage("params");
    await button().locator(".deviceName").click();
    await button().locator('[data-action="toggleParams"]').click();
    await button().locator('[data-param="fn"]').selectOption("dim");
    await button().locator('[data-action="closeParams"]').click();

    await stage("address");
    await page.check("#expandAll");
    await page.fill("#gmAddress", "1/0/2");
    await page.fill("#gmName", "Ściemnianie sufit");
    await page.selectOption("#gmDpt", "3.007");
    await page.click("#gmSubmit");
    await button().locator('.gaChooser[data-object="shortSwitch"]').selectOption("1/0/1");
    await button().locator('.gaChooser[data-object="dim"]').selectOption("1/0/2");
    await dimmer().locator('.gaChooser[data-object="relative"]').selectOption("1/0/2");

    await stage("run");
    await side("up").scrollIntoViewIfNeeded();
    await hold("up");
    await waitForLevel("level >= 5");
    assert.equal(await dimmer().locator(".dimmerRamp").textContent(), "ROZJAŚNIANIE…");
    await page.mouse.up();
    const stopped = await dimmerLevel();
    assert.ok(stopped < 100, `released at ${stopped} %`);
    const rows = await monitorRows(2);
    assert.deepEqual(rows, ["GroupValueWrite · wartość Stop · 0000", "GroupValueWrite · wartość Rozjaśnij · 1111"]);
    assert.equal(await dimmerLevel(), stopped, "the ramp stopped at the release");
    assert.equal((await dimmer().locator(".dimmerRamp").textContent())!.trim(), "");
    assert.equal(await button().locator(".rockerCaption").textContent(), "PRZEŁĄCZNIK WYŁĄCZONY");
  });
});

describe("twenty push-buttons pressed at once", () => {
  test("every telegram goes out and lands: each button's status lamp shows its neighbour's press", async () => {
    // Twenty buttons wired to one supply; each one's lamp listens to the group address of the
    // one before.
    const file = join(mkdtempSync(join(tmpdir(), "knxlab-burst-")), "burst.mfknx");
    writeFileSync(file, pushButtonLine(20, 22, "star"));
    await page.setInputFiles("#projectFile", file);
    await page.waitForFunction(() => document.querySelectorAll(".device").length === 22);
    if (await page.locator("#decisionDialog").isVisible()) await page.click("#decisionConfirm");
    await stage("run");
    // All twenty in one task, as a scene or a tool's burst would send them.
    await page.evaluate(() => {
      for (const up of document.querySelectorAll('.device[data-type="switch1"] [data-rocker][data-side="up"]')) {
        up.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true, button: 0 }));
        window.dispatchEvent(new PointerEvent("pointerup", { bubbles: true, button: 0 }));
      }
    });
    await page.waitForFunction(() => document.querySelectorAll('.device[data-type="switch1"] .statusLamp.lit').length === 20, undefined, {
      timeout: 20000,
    });
    const rows = await page.evaluate(() =>
      [...document.querySelectorAll("#monitorRows .monitorRow")].map((row) => `${row.querySelector(".mGa")?.textContent}|${row.querySelector(".mDesc")?.textContent}`),
    );
    const channels = Array.from({ length: 20 }, (_, i) => `1/0/${i + 1}|GroupValueWrite · wartość 1 · Załącz`);
    assert.deepEqual([...rows].sort(), [...channels].sort(), "one acknowledged write per button");
  });
});

describe("multi-key push-button form", () => {
  test("the key chooser shows the chosen key's parameters and falls back when the count shrinks", async () => {
    await page.click('[data-palette-group="sensors"]');
    await page.click('[data-palette-type="multiSwitch"]');
    await stage("params");
    const multi = page.locator('.device[data-type="multiSwitch"]');
    await multi.locator(".deviceName").click();
    await multi.locator('[data-action="toggleParams"]').click();
    await multi.locator('[data-param="keyCount"]').fill("3");
    await multi.locator('[data-param="keyCount"]').dispatchEvent("change");
    await multi.locator("[data-key-choice]").selectOption({ value: "2" });
    await multi.locator('[data-param="k2_fn"]').selectOption("blind");
    await page.waitForSelector('.device[data-type="multiSwitch"] .objectRow[data-object="k2_move"]');
    assert.equal(await multi.locator(".rockerUnit").count(), 3);
    assert.equal(await multi.locator(".rockerUnit").nth(2).locator(".rockerMark").first().textContent(), "GÓRA");

    await multi.locator('[data-param="keyCount"]').fill("2");
    await multi.locator('[data-param="keyCount"]').dispatchEvent("change");
    await page.waitForSelector('.device[data-type="multiSwitch"] [data-param="k1_fn"]');
    assert.equal(await multi.locator("[data-key-choice]").inputValue(), "1");
    assert.equal(await multi.locator('.objectRow[data-object="k2_move"]').count(), 0);
  });
});
