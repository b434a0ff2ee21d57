// Never losing work, in headless Chromium against the real host: the question before another
// project or an example replaces unsaved edits, redo through its keys and button, the
// autosaved copy offered back after the browser was closed and started again, and the copy
// and the language kept by the host across its own restart (a new port, so a new origin).
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import type { Browser, BrowserContext, Page } from "playwright-core";

import { boardSession, dragHead } from "../support/board_session.ts";
import { launchBrowser, launchPersistentBrowser } from "../support/chromium.ts";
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
// The example, then a drag of its push-button: two undo steps from the empty board.
async function exampleMoved(): Promise<{ example: string[]; moved: string[] }> {
  await page.click("#loadExample");
  await waitForSaveState("Niezapisane zmiany");
  await page.click('[data-stage="devices"]');
  const example = await boardState();
  await dragHead(page, "switch1", -60, 80);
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
    await dragHead(page, "switch1", -60, 80);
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
    await dragHead(page, "switch1", 80, 0);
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
    await dragHead(page, "switch1", 0, 120);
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

describe("what the host keeps across its own restart", () => {
  const config = mkdtempSync(join(tmpdir(), "knxlab-kept-"));
  const copies = join(config, "recovery");
  let host: RunningHost | undefined;
  let browser: Browser | undefined;

  after(async () => {
    await browser?.close();
    await host?.stop();
    rmSync(config, { recursive: true, force: true });
  });

  // Kills the host and the browser as a crash would, then starts both afresh on the same
  // configuration folder: a new port, and a browser profile with nothing in it. Yields the page
  // once it has asked the host for a copy to offer.
  async function restart(): Promise<Page> {
    await browser?.close();
    if (host) {
      host.child.kill("SIGKILL");
      await host.exited;
    }
    host = await startHost({ env: { KNXLAB_CONFIG_DIR: config } });
    browser = await launchBrowser();
    const opened = await browser.newPage({ viewport: { width: 1366, height: 768 } });
    const asked = opened.waitForResponse((response) => new URL(response.url()).pathname === "/recovery" && response.request().method() === "GET");
    await opened.goto(host.address);
    await asked;
    await opened.waitForSelector("#welcomeDialog:not([hidden])");
    return opened;
  }
  const storedIds = () => (existsSync(copies) ? readdirSync(copies).filter((name) => name.endsWith(".json")) : []);
  async function offer(on: Page): Promise<{ title: string; text: string }> {
    await on.waitForSelector("#decisionDialog:not([hidden])");
    return on.evaluate(() => ({
      title: document.getElementById("decisionTitle")!.textContent!,
      text: document.getElementById("decisionText")!.textContent!,
    }));
  }
  // The page has read the host's answer and shown nothing over the welcome dialog.
  async function offersNothing(on: Page) {
    await on.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    assert.equal(await on.locator("#decisionDialog").isHidden(), true);
  }

  test("an edit survives a killed host and browser and is offered back by the next run", async () => {
    let on = await restart();
    await offersNothing(on);
    await closeWelcome(on);
    await on.click("#loadExample");
    await waitForSaveState("Niezapisane zmiany", on);
    const edited = await boardState(on);
    await waitFor("the host to keep the copy", () => (storedIds().length === 1 ? true : undefined), 5000);

    on = await restart();
    const shown = await offer(on);
    assert.equal(shown.title, "Niezapisany projekt");
    assert.match(shown.text, /^Przywróć niezapisany projekt z .*\d{1,2}:\d{2}\?$/);
    await on.click("#decisionConfirm");
    await waitForBoard(edited, on);
    await waitForSaveState("Niezapisane zmiany", on);
    await closeWelcome(on);
    // Still unsaved after a further restart: the restored project goes on being kept.
    on = await restart();
    await offer(on);
    await on.click("#decisionConfirm");
    await waitForBoard(edited, on);
    await closeWelcome(on);
    // Back to nothing unsaved: the copy goes, and the next run offers nothing.
    await on.click("#undoProject");
    await waitForSaveState("Projekt zapisany", on);
    await waitFor("the copy to be removed", () => (storedIds().length === 0 ? true : undefined), 5000);
    on = await restart();
    await offersNothing(on);
  });

  test("a damaged copy left in the folder is refused with its notice and removed", async () => {
    mkdirSync(copies, { recursive: true });
    writeFileSync(join(copies, "broken.json"), '{"id":"broken","changedAt":1,"text":"{\\"devices\\": ["}');
    writeFileSync(join(copies, "half.json"), '{"id":"half","chan');
    for (let round = 0; round < 2; round++) {
      const on = await restart();
      assert.deepEqual(await offer(on), { title: "Niezapisany projekt", text: "Nie można przywrócić niezapisanego projektu — kopię usunięto" });
      await on.click("#decisionConfirm");
      assert.equal(await on.locator(".device").count(), 0);
      assert.equal(await saveState(on), "Projekt zapisany");
    }
    await waitFor("both copies to be removed", () => (storedIds().length === 0 ? true : undefined), 5000);
    await offersNothing(await restart());
  });

  test("the chosen language is kept by the host and greets the next run at once", async () => {
    let on = await restart();
    await closeWelcome(on);
    await on.selectOption("#languageSelect", "de");
    await waitFor("the host to keep the language", () =>
      existsSync(join(config, "settings.json")) && JSON.parse(readFileSync(join(config, "settings.json"), "utf8")).language === "de" ? true : undefined,
    );
    on = await restart();
    // Set before the page's scripts ran: no Polish first, no request needed.
    assert.equal(await on.evaluate(() => document.documentElement.lang), "de");
    assert.equal(await on.locator("#languageSelect").inputValue(), "de");
    assert.equal(await on.locator("#openProject").textContent(), "↑ Projekt öffnen");
    await on.selectOption("#languageSelect", "pl");
    await waitFor("the host to keep Polish", () => (JSON.parse(readFileSync(join(config, "settings.json"), "utf8")).language === "pl" ? true : undefined));
    on = await restart();
    assert.equal(await on.locator("#openProject").textContent(), "↑ Otwórz projekt");
  });
});
