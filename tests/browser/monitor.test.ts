// The group monitor in headless Chromium against the real host: thousands of rows in a list
// that draws only its view, the filters, the KNX TP frame of a selected telegram, its way on
// the board (couplers, devices, wires), the CSV export, a Write sent from the monitor through
// the IP interface, and the split between the board and the monitor.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { describe, test } from "node:test";

import type { Page } from "playwright-core";

import { boardSession, waitForToast } from "../support/board_session.ts";
import { boardWithSupply, cable, device, object } from "../support/project_json.ts";
import { openInstantProject } from "../support/run_stage.ts";

let page: Page;
boardSession({ width: 1920, height: 1080 }, (session) => {
  page = session.page;
});

const GA_NAME = 'Światło "salon", kuchnia';

// Line 1.0 (the board's supply d3) with a push-button on 1/0/1 and a relay on it that has no
// 230 V; line coupler 1.2.0 filtering, its table lacking 1/0/1; line 1.2 with its own supply
// (on breaker QF2) and a relay on 1/0/1 behind the coupler.
function couplerProject(): string {
  const [board, qf1, supply] = boardWithSupply();
  const relayParams = { inverted: false, initial: 0, status: false, powerRestore: "previous", relayVisual: "bulb" };
  return JSON.stringify({
    format: "MFKNX",
    version: 1,
    groups: [
      { ga: "1/0/1", name: GA_NAME, dpt: "1.001" },
      { ga: "1/0/9", name: "Inne", dpt: "1.001" },
    ],
    connections: [
      ["d3", "b1"],
      ["b1", "r1"],
      ["b1", "c1"],
      ["c1", "d5"],
      ["d5", "r2"],
    ],
    couplerPorts: { "b1|c1": { c1: "P", b1: null }, "c1|d5": { c1: "S", d5: null } },
    devices: [
      board,
      qf1,
      supply,
      device("d4", "mcb", "Wyłącznik nadprądowy", "", 170, 180, { curve: "B", ratedA: 16, poles: "1P", brand: "", designation: "QF2", closed: true }, [], {
        velBoardId: "d1",
        velBoardRail: 0,
        velBoardSlot: 2,
      }),
      device("d5", "power", "Zasilacz KNX 2", "", 340, 180, {}, [], { velBoardId: "d1", velBoardRail: 0, velBoardSlot: 9 }),
      device("b1", "switch1", "Przycisk KNX", "1.0.10", 80, 460, { fn: "switch", led: false, longMs: 650 }, [object("b1", "command", "1.001", "send", ["1/0/1"])]),
      device("r1", "relay1", "Przekaźnik bez 230 V", "1.0.5", 360, 460, relayParams, [object("r1", "command", "1.001", "receive", ["1/0/1"])]),
      device("c1", "coupler", "Sprzęgło liniowe", "1.2.0", 640, 460, { filterGroups: "1/0/9", filterModePtoS: "filter", filterModeStoP: "filter" }),
      device("r2", "relay1", "Przekaźnik za sprzęgłem", "1.2.5", 960, 460, relayParams, [object("r2", "command", "1.001", "receive", ["1/0/1"])]),
    ],
    installation230: {
      version: 5,
      cables: [
        cable("pc1", "d1", "MAIN", "d2", "IN"),
        cable("pc2", "d2", "OUT", "d3", "IN"),
        cable("pc3", "d1", "MAIN", "d4", "IN"),
        cable("pc4", "d4", "OUT", "d5", "IN"),
        cable("pc5", "d4", "OUT", "r2", "IN"),
      ],
      seq: 5,
    },
  });
}

async function openCouplerProject(): Promise<void> {
  await page.setInputFiles("#projectFile", { name: "Sprzeglo.mfknx", mimeType: "application/json", buffer: Buffer.from(couplerProject()) });
  await waitForToast(page, "Projekt .mfknx został odczytany");
  if (await page.locator("#decisionDialog:not([hidden])").count()) await page.click("#decisionConfirm");
  await page.click('[data-stage="run"]');
  await page.locator('.device[data-device-id="b1"] [data-rocker][data-side="up"]').click();
  await page.locator("#monitorRows .monitorRow", { hasText: "1.0.10" }).first().waitFor();
}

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

  test("a telegram a coupler blocks: the coupler says so and why, the relay behind it was not reached, the wires it took light up", async () => {
    await openCouplerProject();
    const row = page.locator("#monitorRows .monitorRow", { hasText: "1.0.10" }).first();
    await row.click();
    const box = (id: string) => page.locator(`.device[data-device-id="${id}"]`);
    const badge = async (id: string) => box(id).locator(".traceBadge").textContent();
    assert.equal(await box("c1").getAttribute("data-trace"), "blocked");
    assert.equal(await badge("c1"), "zablokowany · brak adresu w tablicy filtracji");
    assert.equal(await badge("r2"), "nie dotarł: zablokował go 1.2.0 Sprzęgło liniowe");
    // The relay on the sender's line hears it, but without its 230 V it cannot switch.
    assert.equal(await badge("r1"), "zignorował: brak 230 V");
    assert.match((await page.locator("#monitorDetail").innerText()) ?? "", /1\.2\.0 Sprzęgło liniowe\s+zablokowany · Pierwotna → wtórna · brak adresu w tablicy filtracji/);
    // Lit: the wires from the button to the relay it reached, nothing past the coupler.
    const lit = async () => page.locator("#litWireGroup .litWire").evaluateAll((paths) => paths.map((p) => p.getAttribute("data-wire")));
    assert.deepEqual(await lit(), ["1"], "the wire b1-r1 (connection 1) and no other");
    // A second click on the row clears its way from the board.
    await row.click();
    assert.deepEqual(await lit(), []);
    assert.equal(await page.locator(".device[data-trace]").count(), 0);
    // So does clearing the monitor.
    await row.click();
    assert.equal((await lit()).length, 1);
    await page.click("#clearMonitor");
    assert.deepEqual(await lit(), []);
  });

  test("the CSV export holds the shown rows with a byte-order mark, the header and quoted names", async () => {
    await openCouplerProject();
    await page.click("#monitorColumnsTitle");
    await page.check('#monitorColumns input[data-column="gaName"]');
    const [download] = await Promise.all([page.waitForEvent("download"), page.click("#monitorCsv")]);
    assert.equal(download.suggestedFilename(), "monitor-grupowy.csv");
    const bytes = await readFile((await download.path())!);
    assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf], "UTF-8 byte-order mark");
    const lines = bytes.toString("utf8").slice(1).split("\r\n");
    assert.equal(lines[0], "Czas,Źródło,Adres grupowy,Rodzaj,Opis,ACK,Nazwa adresu grupowego");
    const written = lines.find((line) => line.includes(",1.0.10,1/0/1,"));
    assert.ok(written, lines.join("\n"));
    assert.ok(written.endsWith(',"Światło ""salon"", kuchnia"'), written);
    assert.equal(lines.at(-1), "", "the file ends with a line end");
  });

  test("the split: the monitor shows about six rows at 1366 × 768 beside half the window of board, is dragged and keyed taller or shorter within bounds, and keeps its height", async () => {
    await page.setViewportSize({ width: 1366, height: 768 });
    await toRun();
    await sendWrites("1/0/1", "1", 20);
    await page.waitForFunction(() => Number(document.getElementById("telegramCount")!.textContent) >= 20);
    const listHeight = () => page.locator("#monitorRows").evaluate((list) => list.clientHeight);
    const boardHeight = () => page.locator("#boardViewport").evaluate((board) => board.clientHeight);
    assert.ok((await listHeight()) >= 5.5 * 20, `${await listHeight()} px of rows`);
    assert.ok((await boardHeight()) >= 768 / 2, `${await boardHeight()} px of board`);

    const handle = page.locator("#monitorSplit");
    const monitorHeight = () => page.locator("#busMonitor").evaluate((monitor) => monitor.getBoundingClientRect().height);
    const before = await monitorHeight();
    const at = (await handle.boundingBox())!;
    await page.mouse.move(at.x + at.width / 2, at.y + at.height / 2);
    await page.mouse.down();
    await page.mouse.move(at.x + at.width / 2, at.y + at.height / 2 - 100, { steps: 5 });
    await page.mouse.up();
    await page.waitForFunction((h) => Math.abs(document.getElementById("busMonitor")!.getBoundingClientRect().height - h) < 2, before + 100);
    // Dragged far up, the board keeps its share.
    const moved = (await handle.boundingBox())!;
    await page.mouse.move(moved.x + moved.width / 2, moved.y + moved.height / 2);
    await page.mouse.down();
    await page.mouse.move(moved.x + moved.width / 2, 0, { steps: 5 });
    await page.mouse.up();
    await page.waitForFunction(() => document.getElementById("monitorSplit")!.getAttribute("aria-valuenow") === document.getElementById("monitorSplit")!.getAttribute("aria-valuemax"));
    assert.ok((await boardHeight()) >= 190, `${await boardHeight()} px of board`);

    // The keys: End the largest, Home the smallest, the arrows a row at a time.
    await handle.focus();
    await page.keyboard.press("Home");
    const smallest = Number(await handle.getAttribute("aria-valuemin"));
    assert.equal(Number(await handle.getAttribute("aria-valuenow")), smallest);
    await page.keyboard.press("ArrowUp");
    assert.equal(Number(await handle.getAttribute("aria-valuenow")), smallest + 20);
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    assert.equal(Number(await handle.getAttribute("aria-valuenow")), smallest, "never below the smallest");
    await page.keyboard.press("PageUp");
    const chosen = Number(await handle.getAttribute("aria-valuenow"));
    assert.equal(chosen, smallest + 100);
    await page.waitForFunction((h) => Math.abs(document.getElementById("busMonitor")!.getBoundingClientRect().height - h) < 2, chosen);
    // The height holds when the page is loaded again in the same session.
    await page.reload();
    await page.waitForFunction((h) => Math.abs(document.getElementById("busMonitor")!.getBoundingClientRect().height - h) < 2, chosen);
  });
});
