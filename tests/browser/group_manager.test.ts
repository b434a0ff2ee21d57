// The group address manager in headless Chromium against the real host: adding, refusals,
// editing with the size question, deleting, renaming groups, the ETS import, and that it takes
// no input outside the addressing stage.
import assert from "node:assert/strict";
import { join } from "node:path";
import { describe, test } from "node:test";

import type { Page } from "playwright-core";

import { boardSession, waitForToast } from "../support/board_session.ts";
import { root } from "../support/host.ts";

const FIXTURE = join(root, "page", "model", "fixtures", "dom_kowalskich.esf");

let page: Page;
boardSession({ width: 1366, height: 900 }, (session) => {
  page = session.page;
});

const toastSays = (text: string) => waitForToast(page, text);

async function stage(id: string): Promise<void> {
  await page.click(`[data-stage="${id}"]`);
}

// Every line of the tree as text, in order: "■1 Oświetlenie", "1/0/1 Światło sufitowe"...
async function treeLines(): Promise<string[]> {
  return page.locator("#gmTree .gmLine").evaluateAll((lines) =>
    lines
      .filter((line) => (line as HTMLElement).offsetParent !== null)
      .map((line) =>
        Array.from(line.querySelectorAll(".gmNumber, .gmAddress, .gmLabel"))
          .map((part) => part.textContent)
          .join(" "),
      ),
  );
}

const recordLine = (ga: string) =>
  page.locator(".gmRecordLine").filter({ has: page.locator(".gmAddress", { hasText: new RegExp(`^${ga}$`) }) });

async function fillForm(ga: string, name: string, dpt = "1.001"): Promise<void> {
  await page.fill("#gmAddress", ga);
  await page.fill("#gmName", name);
  await page.selectOption("#gmDpt", dpt);
}

// The addresses on one object of the first device of a type, as its card lists them.
async function objectAddresses(type: string, key: string): Promise<string[]> {
  return page.locator(`.device[data-type="${type}"] .objectRow[data-object="${key}"] .gaText`).allTextContents();
}

// A dimmer whose switching object carries 1/0/1, with every card's configuration shown.
async function dimmerOn101(): Promise<void> {
  await page.click('[data-palette-group="actuators"]');
  await page.click('[data-palette-type="dimmer"]');
  await stage("address");
  await page.check("#expandAll");
  await page.selectOption('.device[data-type="dimmer"] .gaChooser[data-object="switch"]', "1/0/1");
  await page.waitForFunction(() =>
    Array.from(document.querySelectorAll('.objectRow[data-object="switch"] .gaText')).some((el) => el.textContent === "1/0/1"),
  );
}

describe("adding and refusing", () => {
  test("a new address joins the tree in number order and the form empties", async () => {
    await stage("address");
    assert.equal(await page.textContent(".gmHeading .panelCaption"), "ADRESY GRUPOWE");
    assert.equal(await page.getAttribute("#gmAddress", "placeholder"), "wstaw adres...");
    assert.equal(await page.getAttribute("#gmName", "placeholder"), "wstaw nazwę...");
    assert.equal(await page.inputValue("#gmDpt"), "1.001");
    assert.equal(await page.locator("#gmDpt option").count(), 15);
    assert.equal(await page.locator("#gmCancelEdit").isHidden(), true);

    await fillForm(" 10/0/1 ", "  Rolety salon ", "1.008");
    await page.click("#gmSubmit");
    await toastSays("Dodano adres grupowy");
    await fillForm("2/7/1", "Temperatura", "9.001");
    await page.press("#gmName", "Enter");
    await toastSays("Dodano adres grupowy");
    await fillForm("2/2/1", "Alarm", "1.005");
    await page.click("#gmSubmit");
    await toastSays("Dodano adres grupowy");

    assert.equal(await page.inputValue("#gmAddress"), "");
    assert.equal(await page.inputValue("#gmName"), "");
    assert.equal(await page.inputValue("#gmDpt"), "1.001");
    assert.deepEqual(await treeLines(), [
      "0 0", "0/0 0", "0/0/1 Centralne wyłączenie",
      "1 1", "1/0 0", "1/0/1 Światło sufitowe", "1/0/2 Kinkiety",
      "2 2", "2/2 2", "2/2/1 Alarm", "2/7 7", "2/7/1 Temperatura",
      "10 10", "10/0 0", "10/0/1 Rolety salon",
    ]);
    assert.equal(await page.textContent(".gmTreeTitle"), "Projekt startowy");
  });

  test("an invalid entry or a taken address is refused and the form keeps its text", async () => {
    await stage("address");
    const refusals: Array<[string, string, string]> = [
      ["1/0", "Lampa", "Uzupełnij poprawny adres i nazwę"],
      ["1/0/5", "   ", "Uzupełnij poprawny adres i nazwę"],
      ["1/0/1", "Lampa", "Adres już istnieje"],
    ];
    for (const [ga, name, message] of refusals) {
      await fillForm(ga, name);
      await page.click("#gmSubmit");
      await toastSays(message);
      assert.equal(await page.inputValue("#gmAddress"), ga);
      assert.equal(await page.inputValue("#gmName"), name);
      // Let the toast go so the next refusal is seen afresh.
      await page.waitForFunction(() => !document.getElementById("toast")?.classList.contains("visible"));
    }
    assert.equal(await page.locator(".gmRecordLine").count(), 3);
  });
});

describe("editing and deleting", () => {
  test("a name-only edit keeps the link; a size change asks first and then unlinks the 1-bit object", async () => {
    await dimmerOn101();

    await recordLine("1/0/1").locator('[data-gm-action="edit"]').click();
    assert.equal(await page.inputValue("#gmAddress"), "1/0/1");
    assert.equal(await page.inputValue("#gmName"), "Światło sufitowe");
    assert.equal(await page.textContent("#gmSubmit"), "✓ Zapisz zmiany");
    assert.equal(await page.locator("#gmCancelEdit").isVisible(), true);

    // Same size: no question, the object follows the new address text.
    await fillForm("1/0/7", "Sufit salon", "1.002");
    await page.click("#gmSubmit");
    await toastSays("Zmieniono adres grupowy");
    assert.deepEqual(await objectAddresses("dimmer", "switch"), ["1/0/7"]);
    assert.equal(await page.textContent("#gmSubmit"), "＋ Dodaj adres");
    assert.equal(await page.locator("#gmCancelEdit").isHidden(), true);

    await recordLine("1/0/7").locator('[data-gm-action="edit"]').click();
    await page.selectOption("#gmDpt", "5.001");
    await page.click("#gmSubmit");
    await page.locator("#decisionDialog").waitFor({ state: "visible" });
    assert.equal(await page.textContent("#decisionTitle"), "Zmiana wielkości adresu grupowego");
    assert.equal(
      await page.textContent("#decisionText"),
      "Zmiana z 1 bit na 8 bitów usunie ten adres z obiektów o niezgodnej wielkości. Kontynuować?",
    );
    assert.equal(await page.textContent("#decisionIcon"), "DPT");
    assert.equal(await page.textContent("#decisionConfirm"), "Tak, zmień");

    // Cancel: nothing changes and the edit stays open.
    await page.click("#decisionCancel");
    assert.equal(await page.textContent("#gmSubmit"), "✓ Zapisz zmiany");
    assert.equal(await page.inputValue("#gmDpt"), "5.001");
    assert.deepEqual(await objectAddresses("dimmer", "switch"), ["1/0/7"]);

    await page.click("#gmSubmit");
    await page.click("#decisionConfirm");
    await toastSays("Zmieniono adres grupowy");
    assert.deepEqual(await objectAddresses("dimmer", "switch"), []);
    assert.equal(await page.textContent('.device[data-type="dimmer"] .objectRow[data-object="switch"] .gaEmpty'), "Brak przypisanego adresu");
    // The 8-bit brightness object may now take it.
    const offered = await page
      .locator('.device[data-type="dimmer"] .gaChooser[data-object="absolute"] option')
      .evaluateAll((options) => options.map((o) => (o as HTMLOptionElement).value));
    assert.ok(offered.includes("1/0/7"), offered.join(","));
  });

  test("cancelling an edit, or a redraw during one, empties the form without changing the list", async () => {
    await stage("address");
    await recordLine("1/0/2").locator('[data-gm-action="edit"]').click();
    await page.fill("#gmName", "inna nazwa");
    await page.click("#gmCancelEdit");
    assert.equal(await page.inputValue("#gmAddress"), "");
    assert.equal(await page.textContent("#gmSubmit"), "＋ Dodaj adres");
    assert.equal(await recordLine("1/0/2").locator(".gmLabel").textContent(), "Kinkiety");

    // A redraw of the panel drops a half-made edit: the form comes back empty, in add mode.
    await recordLine("1/0/2").locator('[data-gm-action="edit"]').click();
    await stage("address");
    assert.equal(await page.inputValue("#gmAddress"), "");
    assert.equal(await page.inputValue("#gmName"), "");
    assert.equal(await page.textContent("#gmSubmit"), "＋ Dodaj adres");
    assert.equal(await page.locator("#gmCancelEdit").isHidden(), true);
  });

  test("deleting unlinks objects at once; the last record takes the tree with it", async () => {
    await dimmerOn101();
    await recordLine("1/0/1").locator('[data-gm-action="delete"]').click();
    await recordLine("1/0/1").waitFor({ state: "detached" });
    assert.deepEqual(await objectAddresses("dimmer", "switch"), []);

    await recordLine("1/0/2").locator('[data-gm-action="delete"]').click();
    await recordLine("0/0/1").locator('[data-gm-action="delete"]').click();
    await page.locator("#gmTree").waitFor({ state: "detached" });
    assert.equal(await page.locator(".gmHeading").isVisible(), true);
    assert.equal(await page.locator("#gmForm").isVisible(), true);
    assert.equal(await page.locator("#gmImport").isVisible(), true);
  });
});

describe("group names and folding", () => {
  test("main and middle groups are renamed through the prompt; blank names change nothing", async () => {
    await stage("address");
    await page.locator('.gmMainLine [data-gm-action="renameMain"][data-main="1"]').click();
    await page.locator("#promptDialog").waitFor({ state: "visible" });
    assert.equal(await page.textContent("#promptTitle"), "Edytuj nazwę grupy");
    assert.equal(await page.inputValue("#promptInput"), "1");
    await page.fill("#promptInput", "  Parter ");
    await page.press("#promptInput", "Enter");
    await page.locator("#promptDialog").waitFor({ state: "hidden" });
    assert.ok((await treeLines()).includes("1 Parter"));

    await page.locator('[data-gm-action="renameMiddle"][data-main="1"][data-middle="0"]').click();
    await page.fill("#promptInput", "   ");
    await page.click("#promptConfirm");
    await page.locator('[data-gm-action="renameMiddle"][data-main="1"][data-middle="0"]').click();
    await page.fill("#promptInput", "Salon");
    await page.keyboard.press("Escape");
    await page.locator("#promptDialog").waitFor({ state: "hidden" });
    assert.ok((await treeLines()).includes("1/0 0"));

    await page.locator('[data-gm-action="renameMiddle"][data-main="1"][data-middle="0"]').click();
    await page.fill("#promptInput", "Salon");
    await page.click("#promptConfirm");
    assert.deepEqual((await treeLines()).slice(3, 5), ["1 Parter", "1/0 Salon"]);
  });

  test("groups fold and stay folded across a redraw", async () => {
    await stage("address");
    await page.locator('.gmFold[data-fold="m:1"]').click();
    assert.deepEqual(await treeLines(), ["0 0", "0/0 0", "0/0/1 Centralne wyłączenie", "1 1"]);
    await fillForm("0/0/2", "Centralne załączenie");
    await page.click("#gmSubmit");
    await toastSays("Dodano adres grupowy");
    assert.equal(await page.getAttribute('.gmFold[data-fold="m:1"]', "aria-expanded"), "false");
    assert.equal((await treeLines()).length, 5);
    await page.locator('.gmFold[data-fold="m:1"]').click();
    assert.equal((await treeLines()).length, 8);
  });
});

describe("ETS import", () => {
  test("an export replaces the list, unlinks vanished addresses and can be chosen again", async () => {
    await dimmerOn101();
    await page.setInputFiles("#esfFile", FIXTURE);
    await toastSays("Wczytano ETS6 OPC: 8 adresów grupowych");
    assert.equal(await page.inputValue("#esfFile"), "");
    assert.equal(await page.textContent(".gmTreeTitle"), "ETS6 OPC · Dom Kowalskich");
    assert.deepEqual(await treeLines(), [
      "1 Oświetlenie", "1/1 Parter",
      "1/1/1 Światło salon", "1/1/3 Kinkiet sypialnia", "1/1/4 Ściemnianie salon", "1/1/1 Światło salon (kopia)",
      "2 Łazienka", "2/0 Ogrzewanie", "2/0/1 Temperatura łazienka", "2/1 Wentylacja", "2/1/7 2/1/7", "2/1/8 2/1/8",
      "3 Żaluzje", "3/0 Piętro", "3/0/255 Żaluzja <b>pokój</b>",
    ]);
    // Names from the file are text, never markup.
    assert.equal(await page.locator("#gmTree b").count(), 0);
    assert.deepEqual(await objectAddresses("dimmer", "switch"), []);

    await page.setInputFiles("#esfFile", FIXTURE);
    await toastSays("Wczytano ETS6 OPC: 8 adresów grupowych");
  });

  test("an export without valid lines keeps the list", async () => {
    await stage("address");
    await page.setInputFiles("#esfFile", {
      name: "pusty.esf",
      mimeType: "text/plain",
      buffer: Buffer.from("Projekt\r\nGrupa.Bez.adresu\r\nA.B.40/0/1\tPoza zakresem\t0\r\n", "latin1"),
    });
    await toastSays("Błąd OPC: Brak adresów grupowych w pliku ESF");
    assert.equal(await page.locator(".gmRecordLine").count(), 3);
    assert.equal(await page.textContent(".gmTreeTitle"), "Projekt startowy");
  });

  test("the import button opens a picker for .esf files", async () => {
    await stage("address");
    assert.equal(await page.getAttribute("#esfFile", "accept"), ".esf");
    const chooser = page.waitForEvent("filechooser");
    await page.click("#gmImport");
    await (await chooser).setFiles(FIXTURE);
    await toastSays("Wczytano ETS6 OPC: 8 adresów grupowych");
  });
});

describe("outside the addressing stage", () => {
  test("the manager is shown but takes no input, not even from controls that are re-enabled", async () => {
    await stage("address");
    await fillForm("4/0/1", "Szkic");
    await stage("bus");
    assert.equal(await page.textContent("#propsTitle"), "Adresy grupowe");
    for (const selector of ["#gmAddress", "#gmName", "#gmDpt", "#gmSubmit", "#gmImport"]) {
      assert.equal(await page.locator(selector).isDisabled(), true, selector);
    }
    assert.equal(await page.locator('[data-gm-action="renameMain"]').count(), 0);

    // Controls freed from their disabled mark still do nothing: the guard runs first.
    await page.evaluate(() => {
      for (const element of document.querySelectorAll(".groupManager [disabled]")) element.removeAttribute("disabled");
    });
    await recordLine("1/0/1").locator('[data-gm-action="delete"]').click();
    await page.locator('.gmFold[data-fold="m:1"]').click();
    await page.click("#gmSubmit");
    await recordLine("1/0/2").locator('[data-gm-action="edit"]').click();
    await page.click("#gmName");
    await page.keyboard.type("xyz");
    assert.equal(await page.inputValue("#gmAddress"), "4/0/1");
    assert.equal(await page.inputValue("#gmName"), "Szkic");
    assert.equal(await page.locator(".gmRecordLine").count(), 3);
    assert.equal(await page.getAttribute('.gmFold[data-fold="m:1"]', "aria-expanded"), "true");

    await page.setInputFiles("#esfFile", FIXTURE);
    assert.equal(await page.inputValue("#esfFile"), "");
    assert.equal(await page.locator(".gmRecordLine").count(), 3);

    for (const id of ["run", "layout", "params", "devices"]) {
      await stage(id);
      assert.equal(await page.locator("#gmSubmit").isDisabled(), true, id);
    }
    await stage("address");
    assert.equal(await page.locator("#gmSubmit").isEnabled(), true);
  });
});
