// Lessons in headless Chromium against the real host: the first shipped lesson done task by
// task, a planted fault found with the wire tester and repaired, and the teacher's view adding
// a task and planting a fault that a saved and reopened project keeps.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import type { Page } from "playwright-core";

import { boardSession, waitForToast } from "../support/board_session.ts";

// What the page writes through the save picker lands in window.__savedFiles.
const memoryPicker = `
  window.__savedFiles = [];
  window.showSaveFilePicker = async () => ({
    name: "lekcja.mfknx",
    createWritable: async () => {
      let text = "";
      return {
        write: async (data) => { text += data; },
        close: async () => { window.__savedFiles.push(text); },
        abort: async () => {},
      };
    },
  });
`;

let page: Page;
boardSession({ viewport: { width: 1600, height: 900 }, initScript: memoryPicker }, (session) => (page = session.page));

const box = (id: string) => page.locator(`.device[data-device-id="${id}"]`);
const port = (id: string, name: string) => box(id).locator(`[data-port="${name}"]`);
const task = (index: number) => page.locator(`#lessonPanel [data-lesson-task="${index}"]`);

async function openLesson(id: string): Promise<void> {
  await page.click("#exampleMenuButton");
  await page.click(`[data-lesson-example="${id}"]`);
  await page.locator("#lessonPanel:not([hidden]) .lessonTask").first().waitFor();
}

// The state of every task as the panel shows it: "done", "open" or "pending".
async function states(): Promise<string[]> {
  return page
    .locator("#lessonPanel .lessonTask")
    .evaluateAll((rows) => rows.map((row) => ["done", "open", "pending"].find((s) => row.classList.contains(s)) ?? "?"));
}

async function waitForDone(index: number): Promise<void> {
  await page.waitForFunction((i) => document.querySelector(`[data-lesson-task="${i}"]`)?.classList.contains("done"), index, { timeout: 8000 });
}

async function add(group: string, type: string): Promise<void> {
  const section = page.locator(`.paletteGroup[data-group="${group}"]`);
  if (!(await section.evaluate((el) => el.classList.contains("open")))) await page.click(`[data-palette-group="${group}"]`);
  await page.click(`[data-palette-type="${type}"]`);
}

// Terminals and ports of the automatic grid may lie under a neighbour's card: the click is
// dispatched on them directly.
async function wire(a: string, b: string): Promise<void> {
  for (const id of [a, b]) await box(id).locator("[data-terminal]").first().dispatchEvent("click");
}
async function cable(from: string, fromPort: string, to: string, toPort: string): Promise<void> {
  await port(from, fromPort).dispatchEvent("click");
  await port(to, toPort).dispatchEvent("click");
}

// For every drawn bus wire, a point of it (screen pixels) that no device box covers.
async function freeSpots(): Promise<Array<{ index: number; x: number; y: number }>> {
  return page.evaluate(() => {
    const found: Array<{ index: number; x: number; y: number }> = [];
    for (const path of document.querySelectorAll<SVGPathElement>("#busWireGroup .busWireHit")) {
      const length = path.getTotalLength();
      const matrix = path.getScreenCTM()!;
      for (let i = 1; i < 40; ++i) {
        const p = path.getPointAtLength((length * i) / 40);
        const x = matrix.a * p.x + matrix.e;
        const y = matrix.d * p.y + matrix.f;
        const under = document.elementFromPoint(x, y);
        if (under?.closest("#boardViewport") && !under.closest(".device")) {
          found.push({ index: Number(path.dataset.wire), x, y });
          break;
        }
      }
    }
    return found;
  });
}

async function check(): Promise<string> {
  await page.click("#lessonCheck");
  return (await page.locator("#lessonPanel .lessonVerdict").textContent()) ?? "";
}

describe("the learner's lesson panel", () => {
  test("an ordinary project shows no lesson tab", async () => {
    await page.click("#loadExample");
    assert.equal(await page.locator("#panelTabs").isHidden(), true);
    assert.equal(await page.locator("#lessonPanel").isHidden(), true);
    assert.equal(await page.locator("#propsBody").isVisible(), true);
  });

  test("the first lesson's tasks turn done one by one, and all done is congratulated", async () => {
    await openLesson("firstInstallation");
    assert.equal(await page.locator("#lessonPanel .lessonTitle").textContent(), "Pierwsza instalacja KNX");
    assert.equal(await page.locator("#propsBody").isHidden(), true);
    const count = (await states()).length;
    assert.equal(count, 8);
    assert.equal(await page.textContent("#lessonTabCount"), `0/${count}`);

    // d1 the distribution board, d2 QF1, d3 QF2, d4 the lamp.
    await add("system", "power"); // d5
    await waitForDone(0);
    await add("sensors", "switch1"); // d6
    await waitForDone(1);
    await add("actuators", "relay1"); // d7
    await waitForDone(2);
    assert.deepEqual((await states()).slice(3, 5), ["open", "open"]);

    await page.click('[data-stage="bus"]');
    await wire("d5", "d6");
    await wire("d6", "d7");
    await page.click('[data-stage="power230"]');
    await cable("d3", "OUT", "d5", "IN");
    await waitForDone(3);

    await page.click('[data-stage="address"]');
    await page.check("#expandAll");
    for (const [id, address] of [["d6", "1.1.1"], ["d7", "1.1.2"]] as const) {
      await box(id).locator(".iaInput").fill(address);
      await box(id).locator(".iaInput").press("Enter");
    }
    await waitForDone(4);
    for (const id of ["d6", "d7"]) await box(id).locator('.gaChooser[data-object="command"]').selectOption("1/0/1");
    await waitForDone(5);

    await page.click('[data-stage="power230"]');
    await cable("d2", "OUT", "d7", "IN");
    await cable("d7", "OUT", "d4", "IN");
    await waitForDone(6);
    // The running check follows on a copy once the project rests.
    await waitForDone(7);
    assert.equal(await page.textContent("#lessonTabCount"), `${count}/${count}`);
    assert.match(await check(), /^Gratulacje!/);
    // The configuration stays one press away.
    await page.click('[data-panel-tab="config"]');
    assert.equal(await page.locator("#propsBody").isVisible(), true);
  });

  test("the wire tester finds the dead bus wire; once it is drawn again one fault fewer remains", async () => {
    await openLesson("faultFinding");
    assert.equal(await page.getAttribute("body", "data-current-stage"), "run");
    assert.equal(await check(), "Wykonano zadań: 0 z 4Pozostało usterek: 3");
    // Every bus wire is pressed with the tester beside a free stretch of it until one reports
    // no continuity.
    // The bus wires run along the bottom of the example: the monitor gives up its room.
    await page.focus("#monitorSplit");
    await page.keyboard.press("Home");
    const spots = await freeSpots();
    let dead: number | null = null;
    for (const spot of spots) {
      await page.mouse.click(spot.x, spot.y);
      await page.locator("#wireInfo:not([hidden])").waitFor();
      if ((await page.textContent("#wireInfo .wireInfoText")) === "KNX TP · brak ciągłości") {
        dead = spot.index;
        break;
      }
    }
    assert.notEqual(dead, null, "the tester reports the planted wire");
    // The repair: the wire is deleted and drawn again between the same two terminals.
    const wires = await page.locator("#busWireGroup .busWireHit").count();
    await page.click('[data-stage="bus"]');
    // The bus stage draws the board its own way: the wire is found again.
    const spot = (await freeSpots()).find((s) => s.index === dead)!;
    await page.mouse.click(spot.x, spot.y);
    await page.keyboard.press("Delete");
    await waitForToast(page, "Usunięto zaznaczony przewód");
    assert.equal(await page.locator("#busWireGroup .busWireHit").count(), wires - 1);
    // The fault lesson's planted wire runs from the push-button to the dimmer.
    const [button, dimmer] = await page.evaluate(() => [
      document.querySelector<HTMLElement>('.device[data-type="switch1"]')!.dataset.deviceId!,
      document.querySelector<HTMLElement>('.device[data-type="dimmer"]')!.dataset.deviceId!,
    ]);
    await wire(button!, dimmer!);
    assert.equal(await page.locator("#busWireGroup .busWireHit").count(), wires);
    assert.match(await check(), /Pozostało usterek: 2$/);
    await waitForDone(0);
  });
});

describe("the lesson panel in another language", () => {
  test("the shipped lesson, its verdict with values and a language switch", async () => {
    await page.selectOption("#languageSelect", "en");
    await openLesson("faultFinding");
    assert.equal(await page.textContent("#lessonPanel .lessonTitle"), "Fault finding");
    assert.equal(await check(), "Tasks done: 0 of 4Faults remaining: 3");
    await page.selectOption("#languageSelect", "de");
    await page.waitForFunction(() => document.querySelector('[data-panel-tab="lesson"]')?.textContent?.startsWith("Lektion"));
    assert.equal(await page.textContent("#lessonPanel .lessonVerdict"), "Erledigte Aufgaben: 0 von 4Verbleibende Fehler: 3");
    await page.selectOption("#languageSelect", "pl");
  });
});

describe("the teacher's view", () => {
  test("adds a task and plants a fault; a saved and reopened project keeps both", async () => {
    await openLesson("firstInstallation");
    await page.check("#lessonTeacherToggle");
    await page.locator(".lessonTeacherNote").waitFor();
    assert.match((await page.textContent(".lessonTeacherNote")) ?? "", /uczeń też może go włączyć/);
    const tasks = await page.locator(".lessonEditTask").count();

    await page.click('[data-lesson-act="addTask"]');
    await page.locator(".lessonEditTask").nth(tasks).waitFor();
    const text = page.locator(`[data-lesson-field="task.${tasks}.text"]`);
    await text.fill("Wyłącz QF1 i sprawdź, że lampa gaśnie.");
    await text.blur();
    await page.selectOption(`[data-lesson-field="task.${tasks}.check.kind"]`, "deviceExists");
    await page.selectOption(`[data-lesson-field="task.${tasks}.check.type"]`, "mcb");

    // A breaker left switched off, planted on QF1 (d2) chosen on the board.
    await page.selectOption("#lessonFaultKind", "breakerTripped");
    await page.click('[data-lesson-act="pick"]');
    await page.locator(".lessonPickPrompt").waitFor();
    await box("d2").click();
    await waitForToast(page, "Umieszczono usterkę");
    assert.equal(await page.locator(".lessonFaults li").count(), 1);
    assert.equal(await page.locator('#overlayLayer .lessonFaultDevice[data-fault-device="d2"]').count(), 1);

    // The learner's view shows no mark; the tasks list holds the new task.
    await page.uncheck("#lessonTeacherToggle");
    assert.equal(await page.locator("#overlayLayer .lessonFaultDevice").count(), 0);
    assert.equal(await task(tasks).locator(".lessonTaskText").textContent(), "Wyłącz QF1 i sprawdź, że lampa gaśnie.");
    assert.equal(await task(tasks).getAttribute("class"), "lessonTask done");

    await page.click("#saveProject");
    await page.waitForFunction(() => (window as unknown as { __savedFiles: string[] }).__savedFiles.length === 1);
    const saved = (await page.evaluate("window.__savedFiles[0]")) as string;
    const document = JSON.parse(saved);
    assert.equal(document.lesson.tasks.length, tasks + 1);
    assert.deepEqual(document.lesson.faults, [{ kind: "breakerTripped", device: "d2" }]);

    await page.reload();
    await page.click("#welcomeClose").catch(() => undefined);
    await page.setInputFiles("#projectFile", { name: "lekcja.mfknx", mimeType: "application/json", buffer: Buffer.from(saved) });
    await page.locator("#lessonPanel:not([hidden]) .lessonTask").first().waitFor();
    assert.equal(await page.locator("#lessonPanel .lessonTask").count(), tasks + 1);
    assert.match(await check(), /Pozostało usterek: 1$/);
    await page.check("#lessonTeacherToggle");
    assert.equal(await page.locator(".lessonFaults li").count(), 1);
    assert.equal(await page.locator('#overlayLayer .lessonFaultDevice[data-fault-device="d2"]').count(), 1);
  });

  test("a new lesson for the board as it stands opens in the teacher's view; undoing it hides the tab", async () => {
    await page.click("#loadExample");
    await page.click("#exampleMenuButton");
    await page.click("[data-lesson-create]");
    await page.locator(".lessonTeacherNote").waitFor();
    assert.equal(await page.locator("#panelTabs").isVisible(), true);
    assert.equal(await page.inputValue('[data-lesson-field="title"]'), "Nowa lekcja");
    assert.equal(await page.locator(".lessonEditTask").count(), 1);
    // A lesson must keep a title and one task at least: the last task cannot be removed.
    assert.equal(await page.locator('[data-lesson-act="removeTask"]').isDisabled(), true);
    await page.fill('[data-lesson-field="title"]', "");
    await page.press('[data-lesson-field="title"]', "Enter");
    await waitForToast(page, "Lekcja: brak tytułu");
    assert.equal(await page.inputValue('[data-lesson-field="title"]'), "Nowa lekcja");
    await page.click("#undoProject");
    await page.waitForFunction(() => document.getElementById("panelTabs")?.hidden === true);
    assert.equal(await page.locator("#propsBody").isVisible(), true);
  });

  test("every kind of check can be chosen, on a prepared and on an empty board", async () => {
    await openLesson("faultFinding");
    await page.check("#lessonTeacherToggle");
    for (const board of ["prepared", "empty"]) {
      // "Nowa plansza" empties the board and keeps the lesson.
      if (board === "empty") await page.click("#newBoard");
      const kinds = await page.locator('[data-lesson-field="task.0.check.kind"] option').evaluateAll((options) => options.map((o) => (o as HTMLOptionElement).value));
      assert.ok(kinds.length >= 8);
      for (const kind of kinds) {
        await page.selectOption('[data-lesson-field="task.0.check.kind"]', kind);
        // A refused check would be put back to the kind before, with the reason in a toast.
        await page.waitForFunction((k) => (document.querySelector('[data-lesson-field="task.0.check.kind"]') as HTMLSelectElement | null)?.value === k, kind);
        const saved = await page.evaluate(() => document.getElementById("toast")?.textContent ?? "");
        assert.doesNotMatch(saved, /^Lekcja:/, `${board}: ${kind}`);
      }
    }
  });

  test("a lesson edit is one undo step", async () => {
    await openLesson("firstInstallation");
    await page.check("#lessonTeacherToggle");
    const tasks = await page.locator(".lessonEditTask").count();
    await page.click('[data-lesson-act="removeTask"][data-task="0"]');
    await page.waitForFunction((n) => document.querySelectorAll(".lessonEditTask").length === n - 1, tasks);
    await page.click("#undoProject");
    await page.waitForFunction((n) => document.querySelectorAll(".lessonEditTask").length === n, tasks);
  });
});
