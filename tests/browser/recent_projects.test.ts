// The files saved last, offered beside "Otwórz projekt" in headless Chromium against the real
// host with a stand-in save dialog: the list after saves through the host, opening an entry
// (over unsaved edits only after the question), and a file removed since, which is dropped
// with its notice.
import assert from "node:assert/strict";
import { chmodSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, describe, test } from "node:test";

import type { Page } from "playwright-core";

import { boardSession, waitForToast } from "../support/board_session.ts";

const folder = mkdtempSync(join(tmpdir(), "knxlab-recent-"));
const tools = join(folder, "bin");
const projects = join(folder, "Projekty ucznia");
const choiceFile = join(folder, "choice");

// The host's save dialog is zenity; the stand-in answers with the prepared choice.
mkdirSync(tools, { recursive: true });
mkdirSync(projects, { recursive: true });
writeFileSync(join(tools, "zenity"), `#!/bin/sh\nchoice=$(cat '${choiceFile}')\n[ -n "$choice" ] || exit 1\nprintf '%s\\n' "$choice"\n`);
chmodSync(join(tools, "zenity"), 0o755);

let page: Page;
boardSession(
  {
    viewport: { width: 1366, height: 768 },
    hostEnv: { PATH: `${tools}:${process.env.PATH}`, KNXLAB_CONFIG_DIR: join(folder, "config") },
    // Headless Chromium cannot answer a save-file picker: saving goes through the host.
    initScript: () => {
      delete (window as unknown as { showSaveFilePicker?: unknown }).showSaveFilePicker;
    },
  },
  (session) => (page = session.page),
);
after(() => rmSync(folder, { recursive: true, force: true }));

async function saveTo(name: string) {
  writeFileSync(choiceFile, join(projects, name));
  await page.click("#saveProject");
  await waitForToast(page, `Projekt zapisany: ${name}`);
}
// The entries of the opened menu: name and tooltip.
async function menu(): Promise<{ name: string; folder: string }[]> {
  if (await page.locator("#recentMenu").isHidden()) await page.click("#recentProjects");
  await page.waitForSelector("#recentMenu:not([hidden])");
  return page.locator("#recentMenu [data-recent]").evaluateAll((entries) =>
    entries.map((entry) => ({ name: entry.querySelector("b")!.textContent!, folder: entry.getAttribute("title")! })),
  );
}
async function openEntry(name: string) {
  await menu();
  await page.locator("#recentMenu [data-recent]", { has: page.locator("b", { hasText: name }) }).click();
}
const devices = () => page.locator(".device").count();

describe("recent projects", () => {
  test("a fresh host has none to offer; saves through the host fill the list, newest first", async () => {
    assert.equal(await page.locator("#recentProjects").isHidden(), true);
    await page.click("#loadExample");
    await saveTo("Lekcja 1.mfknx");
    await page.waitForSelector("#recentProjects:not([hidden])");
    assert.equal(await page.locator("#recentProjects").textContent(), "Ostatnie ▾");
    await saveTo("Dom.mfknx");
    await saveTo("Lekcja 1.mfknx");
    await page.waitForFunction(() => document.querySelector("#recentMenu [data-recent] b")?.textContent === "Lekcja 1.mfknx");
    assert.deepEqual(await menu(), [
      { name: "Lekcja 1.mfknx", folder: projects },
      { name: "Dom.mfknx", folder: projects },
    ]);
    // Escape closes the menu.
    await page.keyboard.press("Escape");
    assert.equal(await page.locator("#recentMenu").isHidden(), true);
  });

  test("an entry opens through the loader; over unsaved edits the question comes first", async () => {
    assert.equal(await devices(), 0);
    await openEntry("Dom.mfknx");
    await waitForToast(page, "Projekt .mfknx został odczytany");
    const opened = await devices();
    assert.ok(opened > 0);
    assert.equal(await page.locator("#projectSaveState").textContent(), "Projekt zapisany");

    // The example over the saved project comes at once and leaves unsaved edits.
    await page.click("#loadExample");
    await page.waitForFunction(() => document.getElementById("projectSaveState")?.textContent === "Niezapisane zmiany");
    await openEntry("Lekcja 1.mfknx");
    await page.waitForSelector("#closeDialog:not([hidden])");
    assert.equal(await page.locator("#closeQuestion").textContent(), "Czy zapisać projekt przed otwarciem innego?");
    await page.click("#closeWithoutSaving");
    await waitForToast(page, "Projekt .mfknx został odczytany");
    assert.equal(await page.locator("#projectSaveState").textContent(), "Projekt zapisany");
  });

  test("a file removed since gives its notice, leaves the board and drops out of the list", async () => {
    rmSync(join(projects, "Dom.mfknx"));
    await openEntry("Dom.mfknx");
    await waitForToast(page, "Nie można odczytać pliku Dom.mfknx — usunięto go z listy ostatnich projektów");
    assert.equal(await devices(), 0);
    assert.equal(await page.locator("#closeDialog").isHidden(), true);
    assert.deepEqual(await menu(), [{ name: "Lekcja 1.mfknx", folder: projects }]);
  });
});
