// Never losing work, in headless Chromium against the real host: the question before another
// project or an example replaces unsaved edits, redo through its keys and button, and the
// autosaved copy offered back after the browser was closed and started again.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import type { BrowserContext, Page } from "playwright-core";

import { boardSession } from "../support/board_session.ts";
import { launchPersistentBrowser } from "../support/chromium.ts";
import { startHost, waitFor, type RunningHost } from "../support/host.ts";
import { closeWelcome } from "../support/welcome.ts";

let page: Page;

const saveState = (on: Page = page) => on.locator("#projectSaveState").textContent();
async function waitForSaveState(text: string, on: Page = page) {
  await on.waitForFunction((t) => document.getElementById("projectSaveState")?.textContent === t, text, { timeout: 5000 });
}
// What the board shows: every device's type and position, in a fixed order.
function boardState(on: Page = page): Promise<string[]> {
  return on.evaluate(() =>
    [...document.querySelectorAll<HTMLElement>(".device")].map((el) => `${el.dataset.type}@${el.style.left},${el.style.top}`).sort(),
  );
}
async function waitForBoard(expected: string[], on: Page = page) {
  await on.waitForFunction(
    (want) =>
      JSON.stringify([...document.querySelectorAll<HTMLElement>(".device")].map((el) => `${el.dataset.type}@${el.style.left},${el.style.top}`).sort()) ===
      JSON.stringify(want),
    expected,
    { timeout: 5000 },
  );
}
async function dragHead(type: string, dx: number, dy: number) {
  const head = page.locator(`.device[data-type="${type}"] .deviceHead`).first();
  await head.scrollIntoViewIfNeeded();
  const rect = (await head.boundingBox())!;
  const x = rect.x + 60;
  const y = rect.y + rect.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + dx / 2, y + dy / 2, { steps: 3 });
  await page.mouse.move(x + dx, y + dy, { steps: 3 });
  await page.mouse.up();
}
// The example, then a drag of its push-button: two undo steps from the empty board.
async function exampleMoved(): Promise<{ example: string[]; moved: string[] }> {
  await page.click("#loadExample");
  await waitForSaveState("Niezapisane zmiany");
  await page.click('[data-stage="devices"]');
  const example = await boardState();
  await dragHead("switch1", -60, 80);
  await page.waitForFunction((before) => {
    const now = [...document.querySelectorAll<HTMLElement>(".device")].map((el) => `${el.dataset.type}@${el.style.left},${el.style.top}`).sort();
    return JSON.stringify(now) !== JSON.stringify(before);
  }, example);
  return { example, moved: await boardState() };
}
const ONE_RELAY = JSON.stringify({
  format: "MFKNX",
  version: 1,
  groups: [],
  connections: [],
  devices: [{ id: "d1", type: "relay1", name: "Przekaźnik", ia: "", x: 200, y: 200, program: false }],
});
async function openFile(text: string) {
  await page.setInputFiles("#projectFile", { name: "Inny.mfknx", mimeType: "application/json", buffer: Buffer.from(text) });
}
async function question(): Promise<{ text: string; save: string; discard: string }> {
  await page.waitForSelector("#closeDialog:not([hidden])");
  return page.evaluate(() => ({
    text: document.getElementById("closeQuestion")!.textContent!,
    save: document.getElementById("closeSaving")!.textContent!,
    discard: document.getElementById("closeWithoutSaving")!.textContent!,
  }));
}
const undoDisabled = () => page.locator("#undoProject").isDisabled();
const redoDisabled = () => page.locator("#redoProject").isDisabled();

describe("unsaved edits are asked about before they are replaced", () => {
  boardSession({ width: 1366, height: 768 }, (session) => (page = session.page));

  test("opening a file over a moved device: Anuluj keeps the board and its steps, bez zapisu opens the file", async () => {
    const { example, moved } = await exampleMoved();
    await openFile(ONE_RELAY);
    assert.deepEqual(await question(), { text: "Czy zapisać projekt przed otwarciem innego?", save: "Zapisz i otwórz", discard: "Otwórz bez zapisu" });
    await page.click("#closeCancel");
    assert.equal(await page.locator("#closeDialog").isHidden(), true);
    assert.deepEqual(await boardState(), moved);
    assert.equal(await saveState(), "Niezapisane zmiany");
    // The move is still the last undo step.
    await page.click("#undoProject");
    await waitForBoard(example);

    await openFile(ONE_RELAY);
    await question();
    await page.click("#closeWithoutSaving");
    await waitForBoard(["relay1@200px,200px"]);
    await waitForSaveState("Projekt zapisany");
    assert.equal(await undoDisabled(), true);
  });

  test("an example over unsaved edits asks; over a saved board it loads at once", async () => {
    // A fresh board is saved: no question.
    await page.click("#loadExample");
    await waitForSaveState("Niezapisane zmiany");
    assert.equal(await page.locator("#closeDialog").isHidden(), true);
    await page.click('[data-stage="devices"]');
    await dragHead("switch1", -60, 80);
    const moved = await boardState();
    await page.click("#loadExample");
    assert.deepEqual(await question(), { text: "Czy zapisać projekt przed wczytaniem przykładu?", save: "Zapisz i wczytaj", discard: "Wczytaj bez zapisu" });
    await page.click("#closeWithoutSaving");
    await page.waitForFunction((before) => {
      const now = [...document.querySelectorAll<HTMLElement>(".device")].map((el) => `${el.dataset.type}@${el.style.left},${el.style.top}`).sort();
      return JSON.stringify(now) !== JSON.stringify(before);
    }, moved);
    // Loaded as an edit, as before: undo goes back to the moved device.
    await page.click("#undoProject");
    await waitForBoard(moved);
  });

  test("the quit question keeps its own words after another question", async () => {
    await page.click("#loadExample");
    await waitForSaveState("Niezapisane zmiany");
    await openFile(ONE_RELAY);
    await question();
    await page.click("#closeCancel");
    await page.click("#closeProgram");
    assert.deepEqual(await question(), { text: "Czy zapisać projekt przed zamknięciem?", save: "Zapisz i zamknij", discard: "Zamknij bez zapisu" });
    await page.click("#closeCancel");
  });
});

describe("redo", () => {
  boardSession({ width: 1366, height: 768 }, (session) => (page = session.page));

  test("undo three steps, redo two: the board is where the second step left it, the label follows", async () => {
    const empty = await boardState();
    const { example, moved } = await exampleMoved();
    await dragHead("switch1", 80, 0);
    await page.waitForFunction((before) => {
      const now = [...document.querySelectorAll<HTMLElement>(".device")].map((el) => `${el.dataset.type}@${el.style.left},${el.style.top}`).sort();
      return JSON.stringify(now) !== JSON.stringify(before);
    }, moved);
    assert.equal(await redoDisabled(), true);
    await page.locator("#boardViewport").focus().catch(() => undefined);
    for (let undo = 0; undo < 3; undo++) await page.keyboard.press("Control+z");
    await waitForBoard(empty);
    await waitForSaveState("Projekt zapisany");
    assert.equal(await undoDisabled(), true);
    assert.equal(await redoDisabled(), false);

    // Each of the three ways steps forward once.
    await page.keyboard.press("Control+y");
    await waitForBoard(example);
    await waitForSaveState("Niezapisane zmiany");
    await page.keyboard.press("Control+Shift+z");
    await waitForBoard(moved);
    assert.deepEqual(await boardState(), moved);
    await page.click("#undoProject");
    await waitForBoard(example);
    await page.click("#redoProject");
    await waitForBoard(moved);
    assert.equal(await redoDisabled(), false);
  });

  test("an edit after an undo drops the redo steps", async () => {
    const { example, moved } = await exampleMoved();
    await page.click("#undoProject");
    await waitForBoard(example);
    assert.equal(await redoDisabled(), false);
    await dragHead("switch1", 0, 120);
    await page.waitForFunction(() => document.querySelector<HTMLButtonElement>("#redoProject")!.disabled);
    const edited = await boardState();
    assert.notDeepEqual(edited, moved);
    await page.keyboard.press("Control+y");
    await page.click("#redoProject", { force: true });
    assert.deepEqual(await boardState(), edited);
  });

  test("Ctrl+Y in a text field and under an open dialog redoes nothing", async () => {
    const { example, moved } = await exampleMoved();
    await page.click("#undoProject");
    await waitForBoard(example);
    await page.click("#closeProgram");
    await question();
    await page.keyboard.press("Control+y");
    await page.click("#closeCancel");
    await page.evaluate(() => {
      const field = document.createElement("input");
      field.id = "probeField";
      document.body.append(field);
      field.focus();
    });
    await page.keyboard.press("Control+y");
    assert.deepEqual(await boardState(), example);
    await page.locator("#boardViewport").focus().catch(() => undefined);
    await page.evaluate(() => document.getElementById("probeField")!.remove());
    await page.keyboard.press("Control+y");
    await waitForBoard(moved);
  });
});

describe("autosave and recovery after the browser was closed", () => {
  let host: RunningHost;
  const profile = mkdtempSync(join(tmpdir(), "knxlab-recovery-"));
  let browser: BrowserContext | undefined;

  before(async () => {
    host = await startHost();
  });
  after(async () => {
    await browser?.close();
    await host?.stop();
    rmSync(profile, { recursive: true, force: true });
  });

  // Starts the browser on the same profile and opens the board; the welcome dialog is left to
  // the caller, as the recovery offer comes above it.
  async function start(): Promise<Page> {
    await browser?.close();
    browser = await launchPersistentBrowser(profile, { width: 1366, height: 768 });
    const opened = browser.pages()[0] ?? (await browser.newPage());
    await opened.goto(host.address);
    await opened.waitForSelector("#welcomeDialog:not([hidden])");
    return opened;
  }
  function storedCopies(on: Page): Promise<number> {
    return on.evaluate(
      () =>
        new Promise<number>((resolve, reject) => {
          const opening = indexedDB.open("knxLabRecovery", 1);
          opening.onupgradeneeded = () => opening.result.createObjectStore("projects", { keyPath: "id" });
          opening.onerror = () => reject(opening.error);
          opening.onsuccess = () => {
            const count = opening.result.transaction("projects").objectStore("projects").count();
            count.onsuccess = () => {
              opening.result.close();
              resolve(count.result);
            };
          };
        }),
    );
  }
  async function offer(on: Page): Promise<{ title: string; text: string }> {
    await on.waitForSelector("#decisionDialog:not([hidden])");
    return on.evaluate(() => ({
      title: document.getElementById("decisionTitle")!.textContent!,
      text: document.getElementById("decisionText")!.textContent!,
    }));
  }
  // A page that offers nothing: the welcome dialog is the only one open once storage was read.
  async function offersNothing(on: Page) {
    await on.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
    await waitFor("the store to be read", async () => ((await storedCopies(on)) === 0 ? true : undefined));
    assert.equal(await on.locator("#decisionDialog").isHidden(), true);
  }

  test("an edit is stored a moment later and offered back after a restart; restoring brings it back unsaved", async () => {
    let on = await start();
    await closeWelcome(on);
    assert.equal(await storedCopies(on), 0);
    await on.click("#loadExample");
    await waitForSaveState("Niezapisane zmiany", on);
    const edited = await boardState(on);
    await waitFor("the copy to be stored", async () => ((await storedCopies(on)) === 1 ? true : undefined), 5000);

    on = await start();
    const shown = await offer(on);
    assert.equal(shown.title, "Niezapisany projekt");
    assert.match(shown.text, /^Przywróć niezapisany projekt z .*\d{1,2}:\d{2}\?$/);
    await on.click("#decisionConfirm");
    await waitForBoard(edited, on);
    await waitForSaveState("Niezapisane zmiany", on);
    await closeWelcome(on);
    // Restored as one edit of the fresh board.
    await on.click("#undoProject");
    await on.waitForFunction(() => document.querySelectorAll(".device").length === 0);
    await waitForSaveState("Projekt zapisany", on);
    // Back to nothing unsaved: the copy goes, and the next start offers nothing.
    await waitFor("the copy to be removed", async () => ((await storedCopies(on)) === 0 ? true : undefined), 5000);
    on = await start();
    await offersNothing(on);
  });

  test("discarding the offer starts clean and forgets the copy", async () => {
    let on = await start();
    await closeWelcome(on);
    await on.click("#loadExample");
    await waitFor("the copy to be stored", async () => ((await storedCopies(on)) === 1 ? true : undefined), 5000);
    on = await start();
    await offer(on);
    await on.click("#decisionCancel");
    assert.equal(await on.locator(".device").count(), 0);
    await waitForSaveState("Projekt zapisany", on);
    on = await start();
    await offersNothing(on);
    await closeWelcome(on);
  });

  test("a damaged stored copy is discarded with its notice and the board stays empty", async () => {
    let on = await start();
    await closeWelcome(on);
    // One copy whose text is not JSON, one that the loader refuses (two IP interfaces).
    const refused = JSON.stringify({
      format: "MFKNX",
      groups: [],
      connections: [],
      devices: [
        { id: "d1", type: "ipInterface", ia: "1.1.1", x: 0, y: 0 },
        { id: "d2", type: "ipInterface", ia: "1.1.2", x: 0, y: 0 },
      ],
    });
    for (const [id, text, changedAt] of [["broken", '{"devices": [', 2], ["refused", refused, 1]] as const) {
      await on.evaluate(
        ({ id, text, changedAt }) =>
          new Promise<void>((resolve, reject) => {
            const opening = indexedDB.open("knxLabRecovery", 1);
            opening.onerror = () => reject(opening.error);
            opening.onsuccess = () => {
              const put = opening.result.transaction("projects", "readwrite").objectStore("projects").put({ id, text, changedAt: Date.now() + changedAt });
              put.onsuccess = () => {
                opening.result.close();
                resolve();
              };
            };
          }),
        { id, text, changedAt },
      );
    }
    // Each start looks at the newest copy: the broken one first, then the refused one.
    for (let round = 0; round < 2; round++) {
      on = await start();
      assert.deepEqual(await offer(on), { title: "Niezapisany projekt", text: "Nie można przywrócić niezapisanego projektu — kopię usunięto" });
      await on.click("#decisionConfirm");
      assert.equal(await on.locator(".device").count(), 0);
      assert.equal(await saveState(on), "Projekt zapisany");
    }
    on = await start();
    await offersNothing(on);
  });
});
