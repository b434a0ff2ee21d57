// The group monitor in headless Chromium against the real host: thousands of rows in a list
// that draws only its view, the filters, the KNX TP frame of a selected telegram, and a Write
// sent from the monitor through the IP interface.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import type { Page } from "playwright-core";

import { boardSession } from "../support/board_session.ts";
import { openInstantProject } from "../support/run_stage.ts";

let page: Page;
boardSession({ width: 1920, height: 1080 }, (session) => {
  page = session.page;
});

const count = async () => Number(await page.textContent("#telegramCount"));

async function toRun(): Promise<void> {
  await openInstantProject(page);
  await page.click('[data-stage="run"]');
  await page.waitForSelector("#monitorSendWrite:not([disabled])");
}

// Writes from the monitor, `times` over, in one task of the page (delivery is instant).
async function sendWrites(ga: string, value: string, times: number): Promise<void> {
  await page.selectOption("#monitorSendGa", ga);
  await page.fill("#monitorSendValue", value);
  await page.evaluate((n) => {
    const button = document.getElementById("monitorSendWrite")!;
    for (let i = 0; i < n; i++) button.click();
  }, times);
}

describe("the group monitor", () => {
  test("a Write sent from the monitor switches the dimmer, from the IP interface's address", async () => {
    await toRun();
    await sendWrites("1/0/1", "1", 1);
    const row = page.locator("#monitorRows .monitorRow", { hasText: "1.1.250" }).last();
    await row.waitFor();
    assert.equal(await row.locator(".mGa").textContent(), "1/0/1");
    assert.equal(await row.locator(".mAck").textContent(), "ACK");
    // The dimmer switched on, so the lamp behind it is fed and lights. (The example's relay has
    // no 230 V, so it would not show a change.)
    await page.waitForSelector('.device[data-type="lamp230"] .faceLamp.lit', { timeout: 10000 });
  });

  test("the detail pane shows a 1-bit write of 1 from 1.1.10 to 1/0/1 as its KNX TP frame", async () => {
    await toRun();
    await page.locator('.device[data-type="switch1"] [data-rocker][data-side="up"]').click();
    const row = page.locator("#monitorRows .monitorRow", { hasText: "1.1.10" }).first();
    await row.click();
    assert.equal(await page.textContent("#monitorDetail [data-frame]"), "BC 11 0A 08 01 E1 00 81");
    assert.equal(await page.textContent("#monitorDetail [data-check]"), "31");
    assert.match((await page.textContent("#monitorDetail")) ?? "", /A_GroupValue_Write/);
  });

  test("selecting a telegram lights its way: the sender, who ignored it and who it did not reach, and why", async () => {
    await toRun();
    // The relay behind the coupler carries 1/0/2, but the example's line 1.2 has no supply.
    await sendWrites("1/0/2", "1", 1);
    await page.locator("#monitorRows .monitorRow", { hasText: "1/0/2" }).first().click();
    const trace = (type: string) => page.locator(`.device[data-type="${type}"]`).getAttribute("data-trace");
    assert.equal(await trace("ipInterface"), "sender");
    assert.equal(await trace("relay1"), "unpowered");
    assert.equal(await page.locator('.device[data-type="relay1"] .traceBadge').textContent(), "nie dotarł: linia 1.2 nie ma zasilania");
    assert.equal(await trace("dimmer"), "no-object");
    const why = (await page.locator("#monitorDetail").innerText()).split("Dlaczego?")[1] ?? "";
    assert.match(why, /1\.2\.5 Przekaźnik KNX\s+nie dotarł: linia 1\.2 nie ma zasilania/);
    assert.match(why, /1\.1\.20 Ściemniacz KNX\s+zignorował: żaden obiekt nie ma adresu 1\/0\/2/);
    // Clearing the monitor puts the board back as it was.
    await page.click("#clearMonitor");
    assert.equal(await page.locator(".device[data-trace]").count(), 0);
  });

  test("two thousand telegrams: every row is reachable, the list draws only its view, the filters narrow it", async () => {
    await toRun();
    await sendWrites("1/0/1", "1", 1000);
    await sendWrites("1/0/2", "0", 1000);
    await page.waitForFunction(() => Number(document.getElementById("telegramCount")!.textContent) >= 2000);
    const drawn = await page.locator("#monitorRows .monitorRow").count();
    assert.ok(drawn < 400, `${drawn} rows drawn of ${await count()}`);

    // Scrolled to the end, the first telegram of all is drawn.
    await page.evaluate(() => {
      const list = document.getElementById("monitorRows")!;
      list.scrollTop = list.scrollHeight;
    });
    await page.waitForFunction(() => {
      const rows = [...document.querySelectorAll("#monitorRows .monitorRow")];
      const last = rows.at(-1) as HTMLElement | undefined;
      return last?.dataset.seq === "1";
    });
    assert.equal(await page.locator('#monitorRows .monitorRow[data-seq="1"] .mGa').textContent(), "1/0/1");

    await page.fill("#monitorFilterGa", "1/0/2");
    await page.waitForFunction(() => document.getElementById("monitorRows")!.scrollTop === 0);
    const gas = await page.locator("#monitorRows .monitorRow .mGa").allTextContents();
    assert.ok(gas.length > 0 && gas.every((ga) => ga === "1/0/2"), gas.slice(0, 5).join(","));
    await page.fill("#monitorFilterGa", "");

    // The last value of each group address.
    await page.click("#monitorLastValues");
    const last = await page.locator("#monitorRows .monitorRow .mGa").allTextContents();
    assert.deepEqual(last, ["1/0/1", "1/0/2"]);
  });
});
