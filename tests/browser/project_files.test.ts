// Saving, opening and undo in headless Chromium against the real host, with a stand-in save
// dialog: the save state label, undo steps of drags and board commands, a project saved
// through the host and opened again, and damaged files that leave the board as it was.
import assert from "node:assert/strict";
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, describe, test } from "node:test";

import type { Page } from "playwright-core";

import { boardSession, dragHead } from "../support/board_session.ts";
import { root } from "../support/host.ts";
import { closeWelcome } from "../support/welcome.ts";

const folder = mkdtempSync(join(tmpdir(), "knxlab-project-files-"));
const tools = join(folder, "bin");
const choiceFile = join(folder, "choice");

let page: Page;

// The dialog prints the chosen path; an empty choice is the user pressing Cancel.
function choose(path: string) {
  writeFileSync(choiceFile, path);
}

// The host's save dialog is zenity; the stand-in answers with the prepared choice.
mkdirSync(tools, { recursive: true });
writeFileSync(join(tools, "zenity"), `#!/bin/sh\nchoice=$(cat '${choiceFile}')\n[ -n "$choice" ] || exit 1\nprintf '%s\\n' "$choice"\n`);
chmodSync(join(tools, "zenity"), 0o755);

boardSession(
  {
    viewport: { width: 1366, height: 768 },
    hostEnv: { PATH: `${tools}:${process.env.PATH}` },
    // Headless Chromium cannot answer a save-file picker: saving goes through the host.
    initScript: () => {
      delete (window as unknown as { showSaveFilePicker?: unknown }).showSaveFilePicker;
    },
  },
  (session) => (page = session.page),
);
after(() => rmSync(folder, { recursive: true, force: true }));

const saveState = () => page.locator("#projectSaveState").textContent();
const devices = () => page.locator(".device").count();

async function waitForSaveState(text: string) {
  await page.waitForFunction((t) => document.getElementById("projectSaveState")?.textContent === t, text, { timeout: 5000 });
}
async function toastSays(text: string) {
  await page.waitForFunction((t) => document.getElementById("toast")?.textContent === t, text, { timeout: 5000 });
}
async function saveTo(path: string) {
  choose(path);
  await page.click("#saveProject");
  await toastSays(`Projekt zapisany: ${path.split("/").pop()}`);
}
async function openFile(name: string, text: string) {
  await page.setInputFiles("#projectFile", { name, mimeType: "application/json", buffer: Buffer.from(text) });
}
// Over unsaved edits the file waits for the question; these tests drop the edits.
async function openFileOverUnsaved(name: string, text: string) {
  await openFile(name, text);
  await page.waitForSelector("#closeDialog:not([hidden])");
  await page.click("#closeWithoutSaving");
}
async function position(type: string) {
  return page.locator(`.device[data-type="${type}"]`).first().evaluate((el) => ({
    x: Number.parseFloat((el as HTMLElement).style.left),
    y: Number.parseFloat((el as HTMLElement).style.top),
  }));
}
// Waits until the board shows the device's box at `at` (board units).
async function waitForPosition(type: string, at: { x: number; y: number }) {
  await page.waitForFunction(
    ({ type, at }) => {
      const el = document.querySelector<HTMLElement>(`.device[data-type="${type}"]`);
      return el !== null && Number.parseFloat(el.style.left) === at.x && Number.parseFloat(el.style.top) === at.y;
    },
    { type, at },
    { timeout: 5000 },
  );
}
// The topology warning may follow an opened project; it is not what these tests look at.
async function dismissWarning() {
  if (await page.locator("#decisionDialog:not([hidden])").count()) await page.click("#decisionConfirm");
}
const withoutSavedAt = (text: string) => text.replace(/"savedAt": "[^"]*",?/, "");

describe("save state and undo", () => {
  test("a fresh page counts as saved and has nothing to undo", async () => {
    assert.equal(await saveState(), "Projekt zapisany");
    assert.equal(await page.locator("#undoProject").isDisabled(), true);
  });

  test("the example is one undoable step; undo returns to the saved empty board", async () => {
    await page.click("#loadExample");
    await waitForSaveState("Niezapisane zmiany");
    assert.ok((await devices()) > 0);
    assert.equal(await page.locator("#undoProject").isDisabled(), false);
    await page.click("#undoProject");
    await waitForSaveState("Projekt zapisany");
    assert.equal(await devices(), 0);
    assert.equal(await page.locator("#undoProject").isDisabled(), true);
  });

  test("a drag is one step and Ctrl+Z puts the device back", async () => {
    await page.click("#loadExample");
    await page.click('[data-stage="devices"]');
    const start = await position("switch1");
    await dragHead(page, "switch1", -60, 80);
    const moved = await position("switch1");
    assert.notDeepEqual(moved, start);
    await page.locator("#boardViewport").focus().catch(() => undefined);
    await page.keyboard.press("Control+z");
    await waitForPosition("switch1", start);
    // The next step back is the example itself.
    assert.ok((await devices()) > 0);
    await page.keyboard.press("Control+z");
    await page.waitForFunction(() => document.querySelectorAll(".device").length === 0, undefined, { timeout: 5000 });
  });
});

describe("undo after opening a file", () => {
  test("a drag after opening a project is undone on the board, not only in the model", async () => {
    await page.click("#loadExample");
    const path = join(folder, "Undo.mfknx");
    await saveTo(path);
    await page.click("#newBoard");
    await openFileOverUnsaved("Undo.mfknx", readFileSync(path, "utf8"));
    await dismissWarning();
    await page.waitForFunction(() => document.querySelectorAll('.device[data-type="switch1"]').length === 1);
    await waitForSaveState("Projekt zapisany");
    await page.click('[data-stage="devices"]');
    const start = await position("switch1");
    await dragHead(page, "switch1", -60, 80);
    assert.notDeepEqual(await position("switch1"), start);
    await waitForSaveState("Niezapisane zmiany");
    await page.keyboard.press("Control+z");
    await waitForSaveState("Projekt zapisany");
    await waitForPosition("switch1", start);
  });
});

describe("closing with unsaved changes", () => {
  test("the close command asks on a dirty project, and a cancelled save there keeps the page usable", async () => {
    await page.click("#loadExample");
    await waitForSaveState("Niezapisane zmiany");
    await page.click("#closeProgram");
    await page.waitForSelector("#closeDialog:not([hidden])");
    choose("");
    await page.click("#closeSaving");
    await toastSays("Anulowano zapis projektu");
    await page.waitForFunction(() => !document.querySelector<HTMLButtonElement>("#closeSaving")!.disabled);
    assert.equal(await page.locator("#closeDialog").isHidden(), false);
    await page.click("#closeCancel");
    assert.equal(await page.locator("#closeDialog").isHidden(), true);
    assert.equal(await saveState(), "Niezapisane zmiany");
  });

  test("a failed save from the close question shows its failure on top, with the focus", async () => {
    await page.click("#loadExample");
    await waitForSaveState("Niezapisane zmiany");
    await page.click("#closeProgram");
    await page.waitForSelector("#closeDialog:not([hidden])");
    choose(join(folder, "no-such-folder", "x.mfknx"));
    await page.click("#closeSaving");
    await page.waitForSelector("#decisionDialog:not([hidden])");
    assert.equal(await page.locator("#decisionTitle").textContent(), "Nie udało się zapisać projektu");
    // What the learner sees at the centre of the screen is the failure, and it has the focus.
    const onTop = await page.evaluate(() => {
      const dialog = document.querySelector("#decisionDialog .dialog")!.getBoundingClientRect();
      const hit = document.elementFromPoint(dialog.left + dialog.width / 2, dialog.top + 12);
      return hit?.closest(".dialogBackdrop")?.id ?? "";
    });
    assert.equal(onTop, "decisionDialog");
    assert.equal(await page.evaluate(() => document.activeElement?.id), "decisionConfirm");
    // Closing it hands the focus back to the close question, still open.
    await page.click("#decisionConfirm");
    assert.equal(await page.locator("#closeDialog").isHidden(), false);
    await page.waitForFunction(() => document.getElementById("closeDialog")!.contains(document.activeElement));
    assert.equal(await saveState(), "Niezapisane zmiany");
  });
});

describe("saving and opening", () => {
  test("saved through the host, moved, undone: the state returns to saved; reopening changes nothing", async () => {
    await page.click("#loadExample");
    const path = join(folder, "Lekcja.mfknx");
    await saveTo(path);
    await waitForSaveState("Projekt zapisany");
    const written = readFileSync(path, "utf8");
    assert.ok(written.startsWith('{\n  "background": '), "the host writes sorted keys");

    await page.click('[data-stage="devices"]');
    await dragHead(page, "switch1", -40, 60);
    await waitForSaveState("Niezapisane zmiany");
    await page.click("#undoProject");
    await waitForSaveState("Projekt zapisany");

    // A fresh page opens the file: saved state, nothing to undo, the same document again.
    await page.reload();
    await closeWelcome(page);
    await openFile("Lekcja.mfknx", written);
    await toastSays("Projekt .mfknx został odczytany");
    await waitForSaveState("Projekt zapisany");
    assert.equal(await page.locator("#undoProject").isDisabled(), true);
    const again = join(folder, "Lekcja-2.mfknx");
    await saveTo(again);
    assert.equal(withoutSavedAt(readFileSync(again, "utf8")), withoutSavedAt(written));
  });

  test("the page's file and the host's file of one project open to the same board", async () => {
    const fixtures = join(root, "page", "model", "fixtures");
    await openFile("example.mfknx", readFileSync(join(fixtures, "example.mfknx"), "utf8"));
    await toastSays("Projekt .mfknx został odczytany");
    await dismissWarning();
    const fromPage = join(folder, "from-page.mfknx");
    await saveTo(fromPage);
    await openFile("example-host.mfknx", readFileSync(join(fixtures, "example-host.mfknx"), "utf8"));
    await toastSays("Projekt .mfknx został odczytany");
    await dismissWarning();
    const fromHost = join(folder, "from-host.mfknx");
    await saveTo(fromHost);
    assert.equal(withoutSavedAt(readFileSync(fromHost, "utf8")), withoutSavedAt(readFileSync(fromPage, "utf8")));
  });

  test("a cancelled save says so and the project stays dirty", async () => {
    await page.click("#loadExample");
    choose("");
    await page.click("#saveProject");
    await toastSays("Anulowano zapis projektu");
    assert.equal(await saveState(), "Niezapisane zmiany");
  });

  test("a failed save shows its dialog", async () => {
    await page.click("#loadExample");
    choose(join(folder, "no-such-folder", "x.mfknx"));
    await page.click("#saveProject");
    await page.waitForSelector("#decisionDialog:not([hidden])");
    assert.equal(await page.locator("#decisionTitle").textContent(), "Nie udało się zapisać projektu");
    assert.equal(await page.locator("#decisionText").textContent(), "Sprawdź uprawnienia do wybranego folderu i spróbuj ponownie.");
    assert.equal(await page.locator("#decisionConfirm").textContent(), "Zamknij");
    assert.equal(await saveState(), "Niezapisane zmiany");
  });

  const damaged: Array<[string, string, string]> = [
    ["not JSON", "{ devices: [", ""],
    ["another format", JSON.stringify({ format: "ETS", devices: [], connections: [], groups: [] }), "Nieprawidłowy plik MFKNX"],
    ["a long route", JSON.stringify({ devices: [], connections: [], groups: [], busRoutes: { "a|b": Array.from({ length: 101 }, () => ({ x: 1, y: 1 })) } }), "MFKNX"],
    ["markup in an id", JSON.stringify({ devices: [{ id: "<img src=x onerror=alert(1)>", type: "relay1" }], connections: [], groups: [] }), "Nieprawidłowe lub powielone identyfikatory urządzeń"],
  ];
  for (const [name, text, message] of damaged) {
    test(`a damaged file (${name}) leaves the board as it was`, async () => {
      await page.click("#loadExample");
      const before = await page.locator("#deviceLayer").innerHTML();
      await openFileOverUnsaved("broken.mfknx", text);
      await page.waitForSelector("#decisionDialog:not([hidden])");
      assert.equal(await page.locator("#decisionTitle").textContent(), "Nie można odczytać projektu");
      assert.equal(await page.locator("#decisionIcon").textContent(), "!");
      if (message) assert.equal(await page.locator("#decisionText").textContent(), message);
      else assert.ok(((await page.locator("#decisionText").textContent()) ?? "").length > 0);
      await page.click("#decisionConfirm");
      assert.equal(await page.locator("#deviceLayer").innerHTML(), before);
      assert.equal(await page.locator("#projectFile").inputValue(), "");
      assert.equal(await page.locator("#decisionText img").count(), 0);
    });
  }
});
