// The interface languages in headless Chromium against the real host: switching the live page
// to English, German, Spanish and Chinese and back, the remembered choice, and a walk through
// every stage with every device type placed and the dialogs open that finds no Polish left.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, test } from "node:test";

import type { Page } from "playwright-core";

import { I18N_ENTRIES, I18N_LANG_INDEX } from "../../page/services/i18n.ts";
import { boardSession, waitForToast } from "../support/board_session.ts";
import { root } from "../support/host.ts";
import { openInstantProject } from "../support/run_stage.ts";

let page: Page;
boardSession({ width: 1920, height: 1080 }, (session) => {
  page = session.page;
});

type Target = "en" | "de" | "es" | "zh";
const TARGETS: Target[] = ["en", "de", "es", "zh"];
const STAGES = ["devices", "bus", "power230", "params", "address", "layout", "run", "app"];
const EXAMPLE = readFileSync(join(root, "page/model/fixtures/example.mfknx"), "utf8");

const tr = (polish: string, language: Target) => I18N_ENTRIES[polish]![I18N_LANG_INDEX[language]]!;

async function openExample(): Promise<void> {
  await page.setInputFiles("#projectFile", { name: "example.mfknx", mimeType: "application/json", buffer: Buffer.from(EXAMPLE) });
  await page.waitForFunction(() => document.querySelectorAll(".device").length > 0);
  if (await page.locator("#decisionDialog").isVisible()) await page.click("#decisionConfirm");
}

async function choose(language: string): Promise<void> {
  await page.selectOption("#languageSelect", language);
}

const text = async (selector: string) => (await page.locator(selector).first().textContent()) ?? "";

// Every text node and translated attribute of the page, in document order.
function pageTexts(): Promise<string[]> {
  return page.evaluate(() => {
    const out: string[] = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT);
    while (walker.nextNode()) {
      const node = walker.currentNode;
      if (node.nodeType === Node.TEXT_NODE) {
        if (node.parentElement?.closest("script, style, #buildBadge")) continue;
        out.push((node as Text).data);
      } else {
        for (const name of ["placeholder", "title", "aria-label"]) {
          const value = (node as Element).getAttribute(name);
          if (value !== null) out.push(`@${name}=${value}`);
        }
      }
    }
    return out;
  });
}

// The texts and translated attributes of the boxes on the board.
function boxTexts(): Promise<string[]> {
  return page.evaluate(() =>
    [...document.querySelectorAll("#deviceLayer *")].flatMap((element) => [
      ...["placeholder", "title", "aria-label"].map((name) => element.getAttribute(name)).filter((value) => value !== null),
      ...[...element.childNodes].filter((node) => node.nodeType === Node.TEXT_NODE).map((node) => (node as Text).data),
    ]),
  );
}

describe("switching the language", () => {
  test("the bus stage of the example reads in each language and back in the original Polish", async () => {
    await openExample();
    await page.click('[data-stage="bus"]');
    await page.click(".device .deviceName"); // the right panel shows a device
    const polish = await pageTexts();
    for (const language of TARGETS) {
      await choose(language);
      assert.equal(await page.evaluate(() => document.documentElement.lang), language === "zh" ? "zh-CN" : language);
      assert.equal(await text("#closeProgram"), tr("Zamknij program", language), `${language} header`);
      assert.ok((await text("#saveProject")).includes(tr("Zapisz projekt", language)), `${language} header`);
      assert.ok((await text("#stageNav")).includes(tr("Magistrala", language)), `${language} stage bar`);
      assert.ok((await text("#stageNav")).includes(tr("Uruchomienie", language)), `${language} stage bar`);
      assert.equal(await text(".paletteHeadingTitle"), tr("URZĄDZENIA KNX", language), `${language} palette`);
      assert.ok((await text("#stageTools")).includes(tr("Połącz automatycznie", language)), `${language} tool bar`);
      assert.equal(await text("#propsPanel .panelHeading"), tr("KONFIGURACJA", language), `${language} right panel`);
      assert.equal(await text(".monitorTitle"), tr("MONITOR GRUPOWY", language), `${language} monitor`);
      assert.equal(await text("#stageTipHeading"), { en: "Step 2 of 8", de: "Schritt 2 von 8", es: "Paso 2 de 8", zh: "步骤 2/8" }[language]);
    }
    await choose("pl");
    assert.deepEqual(await pageTexts(), polish);
    assert.equal(await page.evaluate(() => document.documentElement.lang), "pl");
  });

  test("the stage button with the keyboard focus keeps it and its marks; Chinese text is shaped as Chinese", async () => {
    await page.click('[data-stage="bus"]');
    await page.focus('[data-stage="bus"]');
    const shaping = () => page.evaluate(() => getComputedStyle(document.querySelector("#stageNav .stageLabel")!).getPropertyValue("-webkit-locale"));
    for (const language of [...TARGETS, "pl"] as const) {
      // Switched from the page itself, so the picker does not take the focus.
      await page.evaluate((language) => {
        const select = document.getElementById("languageSelect") as HTMLSelectElement;
        select.value = language;
        select.dispatchEvent(new Event("change", { bubbles: true }));
      }, language);
      const focused = await page.evaluate(() => {
        const element = document.activeElement as HTMLElement;
        return { stage: element.dataset.stage, active: element.classList.contains("active"), label: element.querySelector(".stageLabel")?.textContent };
      });
      assert.deepEqual(focused, { stage: "bus", active: true, label: language === "pl" ? "Magistrala" : tr("Magistrala", language) }, language);
      if (language === "zh") assert.equal(await shaping(), '"zh-CN"');
    }
  });

  test("a scrolled group monitor keeps its place and shows the rows in view in the new language", async () => {
    await openInstantProject(page);
    await page.click('[data-stage="run"]');
    await page.waitForSelector("#monitorSendWrite:not([disabled])");
    await page.selectOption("#monitorSendGa", "1/0/1");
    await page.fill("#monitorSendValue", "1");
    await page.evaluate(() => {
      for (let i = 0; i < 300; i++) document.getElementById("monitorSendWrite")!.click();
    });
    await page.waitForFunction(() => Number(document.getElementById("telegramCount")!.textContent) >= 300);
    await page.evaluate(() => {
      document.getElementById("monitorRows")!.scrollTop = 3000;
    });
    await page.waitForFunction(() => document.querySelector('#monitorRows .monitorRow[data-seq="150"]') !== null);
    await choose("en");
    const shown = await page.evaluate(() => {
      const list = document.getElementById("monitorRows")!;
      const view = list.getBoundingClientRect();
      const inView = [...list.querySelectorAll<HTMLElement>(".monitorRow")].filter((row) => {
        const box = row.getBoundingClientRect();
        return box.bottom > view.top && box.top < view.bottom;
      });
      return { scrollTop: list.scrollTop, rows: inView.length, english: inView.every((row) => row.querySelector(".mDesc")!.textContent!.includes(" · value ")) };
    });
    assert.equal(shown.scrollTop, 3000);
    assert.ok(shown.rows > 0 && shown.english, `${shown.rows} rows in view, in English: ${shown.english}`);
  });

  test("boxes drawn while another language is shown read in Polish afterwards exactly as drawn in Polish", async () => {
    await openExample();
    await page.click('[data-stage="address"]');
    await page.click(".device .deviceName");
    // Drawn anew in Chinese (a stage change rebuilds every box), where several Polish texts
    // share one translation; then on to German and back.
    await choose("zh");
    await page.click('[data-stage="params"]');
    await page.click('[data-stage="address"]');
    await choose("de");
    assert.ok((await text("#deviceLayer")).includes(tr("OBIEKTY KOMUNIKACYJNE", "de")), "boxes in German");
    await choose("pl");
    const inPlace = await boxTexts();
    await page.click('[data-stage="params"]');
    await page.click('[data-stage="address"]');
    assert.deepEqual(inPlace, await boxTexts());
  });

  test("a toast and a dialog after the switch appear translated; a reload keeps the language", async () => {
    await choose("de");
    await page.evaluate(() => {
      for (const group of document.querySelectorAll<HTMLElement>(".paletteGroup:not(.open) .paletteHeader")) group.click();
    });
    await page.click('[data-palette-type="relay1"]');
    await waitForToast(page, `${tr("Dodano: ", "de")}${tr("Przekaźnik KNX", "de")}`);
    await page.click("#closeProgram");
    await page.locator("#closeDialog").waitFor({ state: "visible" });
    assert.equal(await text("#closeTitle"), tr("Niezapisane zmiany", "de"));
    assert.equal(await text("#closeWithoutSaving"), tr("Zamknij bez zapisu", "de"));
    await page.click("#closeCancel");

    await page.reload();
    await page.locator("#welcomeDialog").waitFor({ state: "visible" });
    assert.equal(await page.inputValue("#languageSelect"), "de");
    assert.equal(await page.evaluate(() => localStorage.getItem("knxLanguage")), "de");
    assert.equal(await text("#welcomeClose"), tr("Zamknij", "de"));
    assert.equal(await text("#closeProgram"), tr("Zamknij program", "de"));
  });
});

// Polish is recognised by its letters and by the words of the table's Polish side that the
// language itself does not use.
function polishDetector(language: Target): (text: string) => string | null {
  const words = (text: string) => text.match(/[\p{L}]{4,}/gu) ?? [];
  const own = new Set<string>();
  for (const row of Object.values(I18N_ENTRIES)) for (const word of words(row[I18N_LANG_INDEX[language]]!)) own.add(word.toLowerCase());
  const polish = new Set<string>();
  for (const key of Object.keys(I18N_ENTRIES)) for (const word of words(key)) if (!own.has(word.toLowerCase())) polish.add(word.toLowerCase());
  const ownLetters = new Set([...Object.values(I18N_ENTRIES).map((row) => row[I18N_LANG_INDEX[language]]).join("")]);
  const letters = [..."ąćęłńóśźżĄĆĘŁŃÓŚŹŻ"].filter((letter) => !ownLetters.has(letter));
  // Names of keys, units and tools that every language writes the same way.
  for (const word of ["ctrl"]) polish.delete(word);
  return (text) => {
    const letter = [...text].find((c) => letters.includes(c));
    if (letter) return letter;
    return words(text).find((word) => polish.has(word.toLowerCase())) ?? null;
  };
}

// Names in the project are data: the learner's device names and the project's group names.
const project = JSON.parse(EXAMPLE) as { devices: { name: string }[]; groups: { name: string }[] };
const DATA = [...project.devices.map((d) => d.name), ...project.groups.map((g) => g.name)].filter((n) => n).sort((a, b) => b.length - a.length);
function withoutData(text: string): string {
  let rest = text;
  for (const name of DATA) rest = rest.split(name).join(" ");
  return rest;
}

// The dialogs, one after the other; `look` reads the page while each is open.
async function everyDialog(look: () => Promise<void>): Promise<void> {
  await page.click("#aboutButton");
  await page.locator("#aboutDialog").waitFor({ state: "visible" });
  await look();
  await page.click("#aboutClose");
  await page.click("#closeProgram");
  await page.locator("#closeDialog").waitFor({ state: "visible" });
  await look();
  await page.click("#closeCancel");
  // The board holds unsaved edits: another file is asked about first.
  await page.setInputFiles("#projectFile", { name: "broken.mfknx", mimeType: "application/json", buffer: Buffer.from("{") });
  await page.locator("#closeDialog").waitFor({ state: "visible" });
  await look();
  await page.click("#closeWithoutSaving");
  await page.locator("#decisionDialog").waitFor({ state: "visible" });
  await look();
  await page.click("#decisionConfirm");
}

describe("nothing is left in Polish", () => {
  for (const language of TARGETS) {
    test(`every stage in ${language}`, async () => {
      await openExample();
      const detector = polishDetector(language);
      const polishTexts = (await pageTexts()).filter((shown) => detector(withoutData(shown)) !== null);
      assert.ok(polishTexts.length > 50, `only ${polishTexts.length} texts of the Polish page were recognised as Polish`);
      await choose(language);
      // Every device type of the palette, placed on the board.
      await page.evaluate(() => {
        for (const group of document.querySelectorAll<HTMLElement>(".paletteGroup:not(.open) .paletteHeader")) group.click();
        for (const entry of document.querySelectorAll<HTMLElement>("[data-palette-type]")) entry.click();
      });
      const polish = polishDetector(language);
      const found = new Map<string, string>();
      let stage = "";
      const look = async () => {
        for (const shown of await pageTexts()) {
          const hit = polish(withoutData(shown));
          if (hit && !found.has(shown)) found.set(shown, `${stage}: ${hit}`);
        }
      };
      for (stage of STAGES) {
        await page.click(`[data-stage="${stage}"]`);
        await page.click(".device .deviceName");
        if (stage === "params") {
          // Each device's parameter form in turn.
          const count = await page.locator('[data-action="toggleParams"]').count();
          for (let i = 0; i < count; i++) {
            const toggle = page.locator('[data-action="toggleParams"]').nth(i);
            if (!(await toggle.isEnabled())) continue;
            await toggle.dispatchEvent("click"); // also the boxes scrolled out of view
            await look();
          }
        }
        if (stage === "address" && (await page.locator("#expandAllField").isVisible())) await page.check("#expandAll");
        await look();
      }
      await everyDialog(look);
      assert.deepEqual([...found].map(([shown, where]) => `${where} in ${JSON.stringify(shown)}`), []);
    });
  }
});
