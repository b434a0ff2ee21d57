// The whole chain: the real host, the page in headless Chromium and knxd as a KNX tool
// tunnelling into the gateway.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { after, before, describe, test } from "node:test";

import type { Page } from "playwright-core";

import { openBoard, type OpenBoard } from "../support/board_session.ts";
import { health as hostHealth, waitFor } from "../support/host.ts";
import { knxdAvailable, type KnxdClient } from "../support/knxd.ts";
import { openInstantProject, runWithTool } from "../support/run_stage.ts";

let board: OpenBoard;
let page: Page;

const health = () => hostHealth(board.host);
const monitorRows = () => page.locator("#monitorRows .monitorRow").allTextContents();

describe("the host link with a real KNX tool", { skip: knxdAvailable() ? false : "knxd is not installed" }, () => {
  let knxd: KnxdClient;

  before(async () => {
    board = await openBoard({ width: 1600, height: 900 });
    page = board.page;
    await page.click("#loadExample");
    knxd = await runWithTool(page, board.host);
  });
  after(async () => {
    await knxd?.stop();
    await board?.close();
  });

  test("a tool's write to 1/0/1 switches the dimmer on the board", async () => {
    await knxd.tool(["groupswrite", "1/0/1", "1"]);
    await page.waitForFunction(
      () => [...document.querySelectorAll("#monitorRows .monitorRow")].some((row) => row.textContent?.includes("1/0/1")),
      undefined,
      { timeout: 10000 },
    );
    const rows = await monitorRows();
    assert.match(rows[0]!, /1\.1\.24\d/, "the tunnel address the gateway gave the tool is the source");
    assert.match(rows[0]!, /GroupValueWrite/);
    assert.match(rows[0]!, /ACK/);
    // The dimmer switched on, so the lamp behind it is fed and lights.
    await page.waitForSelector('.device[data-type="lamp230"] .faceLamp.lit', { timeout: 10000 });
  });

  test("pressing the push-button on the board reaches the tool with its address and value", async () => {
    const monitor = knxd.listen(["vbusmonitor1"]);
    try {
      const side = page.locator('.device[data-type="switch1"] [data-rocker][data-side="down"]');
      await side.scrollIntoViewIfNeeded();
      await side.click();
      const line = await waitFor(
        "the page's write at the tool",
        () => monitor.output().split("\n").find((l) => l.includes("1.1.10") && l.includes("1/0/1") && /Write/i.test(l)),
        10000,
      );
      // The lower side switches off: a one-bit write of 0, with the full hop count of one line.
      assert.match(line, /hops: 06/, line);
      assert.match(line, /A_GroupValue_Write \(small\) 00/, line);
    } finally {
      monitor.stop();
    }
  });

  test("a tool's read request is answered by every device carrying the address", async () => {
    // The push-button's command and the dimmer's switch object both carry 1/0/1.
    const monitor = knxd.listen(["vbusmonitor1"]);
    try {
      await knxd.tool(["groupread", "1/0/1"]);
      const responses = await waitFor(
        "two responses",
        () => {
          const lines = monitor.output().split("\n").filter((line) => /Response/i.test(line) && line.includes("1/0/1"));
          return lines.length >= 2 ? lines : undefined;
        },
        10000,
      );
      assert.equal(responses.length, 2, responses.join("\n"));
    } finally {
      monitor.stop();
    }
  });

  test("leaving the run stage deactivates the gateway and drops the tool", async () => {
    await page.click('[data-stage="bus"]');
    await waitFor("the gateway to be inactive", async () => ((await health()).knx_active === false ? true : undefined));
    assert.equal((await health()).clients, 0);
    await page.waitForFunction(() => document.querySelector("#bridgeState span")?.textContent === "Bridge nieaktywny poza etapem Uruchomienie");
  });
});

describe("a burst of presses on the board", { skip: knxdAvailable() ? false : "knxd is not installed" }, () => {
  let knxd: KnxdClient;

  before(async () => {
    board = await openBoard({ width: 1600, height: 900 });
    page = board.page;
    // Telegrams arrive at once, so the presses follow each other as fast as a learner can click.
    await openInstantProject(page);
    knxd = await runWithTool(page, board.host);
  });
  after(async () => {
    await knxd?.stop();
    await board?.close();
  });

  test("a hundred presses reach the tool in order, and the tool's writes still reach the board", async () => {
    const monitor = knxd.listen(["groupsocketlisten"]);
    try {
      const up = page.locator('.device[data-type="switch1"] [data-rocker][data-side="up"]');
      const down = page.locator('.device[data-type="switch1"] [data-rocker][data-side="down"]');
      await up.scrollIntoViewIfNeeded();
      for (let i = 0; i < 100; i++) await (i % 2 === 0 ? up : down).click({ delay: 0 });
      const sent = await page.locator("#monitorRows .monitorRow", { hasText: "1.1.10" }).count();
      assert.ok(sent >= 50, `${sent} presses sent`);
      const writes = () => monitor.output().split("\n").filter((l) => l.includes("from 1.1.10") && l.includes("1/0/1"));
      await waitFor(`${sent} writes at the tool`, () => (writes().length >= sent ? true : undefined), 20000);
      // The board's rows are newest first; the tool saw them oldest first.
      const values = (await page.locator("#monitorRows .monitorRow", { hasText: "1.1.10" }).locator(".mDesc").allTextContents())
        .reverse()
        .map((text) => (/ 1 /.test(text) || text.includes("wartość 1") ? "01" : "00"));
      const seen = writes().map((l) => (/ 01\s*$/.test(l) ? "01" : "00"));
      assert.deepEqual(seen.slice(0, values.length), values);
    } finally {
      monitor.stop();
    }
    await knxd.tool(["groupswrite", "1/0/1", "1"]);
    await page.waitForFunction(
      () => [...document.querySelectorAll("#monitorRows .monitorRow")].some((row) => /1\.1\.24\d/.test(row.textContent ?? "")),
      undefined,
      { timeout: 10000 },
    );
    assert.match((await page.textContent("#bridgeState span")) ?? "", /^Bridge połączony/);
  });

  test("a hundred writes of a tool within one second are all played on the board, in order", async () => {
    const before = await page.locator("#monitorRows .monitorRow").count();
    const write = (value: number) =>
      new Promise<void>((resolve) => spawn("knxtool", ["groupswrite", knxd.url, "1/0/2", String(value)]).once("exit", () => resolve()));
    const writes: Array<Promise<void>> = [];
    const started = Date.now();
    // Each write waits for its slot of 10 ms, so the tool sends them in order.
    for (let i = 0; i < 100; i++) {
      writes.push(write(i % 2));
      while (Date.now() < started + (i + 1) * 10) await new Promise((resolve) => setTimeout(resolve, 1));
    }
    await Promise.all(writes);
    await page.waitForFunction((n) => document.querySelectorAll("#monitorRows .monitorRow").length >= n, before + 100, {
      timeout: 20000,
    });
    const values = (await page.locator("#monitorRows .monitorRow", { hasText: "1/0/2" }).locator(".mDesc").allTextContents())
      .slice(0, 100)
      .reverse()
      .map((text) => text.split(" · wartość ").at(-1));
    assert.deepEqual(values, Array.from({ length: 100 }, (_, i) => String(i % 2)));
  });
});
