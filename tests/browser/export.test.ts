// The standalone export end to end against the real host, with a stand-in save dialog: the
// command in the run stage, the executable it writes and that executable started as a locked
// run view whose gateway a real KNX tool tunnels into; and the HTML export the page falls back
// to when the host cannot write, with its launcher, marker and page.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { pathToFileURL } from "node:url";

import type { Browser, Page } from "playwright-core";

import { boardSession, waitForToast } from "../support/board_session.ts";
import { launchBrowser } from "../support/chromium.ts";
import { health, hostExecutable, rawRequest, startHost, waitFor, type RunningHost } from "../support/host.ts";
import { knxdAvailable, startKnxd, type KnxdClient } from "../support/knxd.ts";

const SAVED = "Autonomiczna symulacja została zapisana.";
const CANCELLED = "Anulowano zapis autonomicznej symulacji.";
const MAGIC = "MFKNX-AUTONOMOUS-V1";
const MARKER = Buffer.from("\nMFKNX-AUTONOMOUS-HTML-V1\n", "latin1");
const STAGES = ["devices", "bus", "power230", "params", "address", "layout", "run", "app"];

const folder = mkdtempSync(join(tmpdir(), "knxlab-export-"));
const tools = join(folder, "bin");
const choiceFile = join(folder, "choice");
after(() => rmSync(folder, { recursive: true, force: true }));

// The host's save dialog is zenity; the stand-in answers with the prepared choice, and an
// empty choice is the user pressing Cancel.
mkdirSync(tools, { recursive: true });
writeFileSync(join(tools, "zenity"), `#!/bin/sh\nchoice=$(cat '${choiceFile}')\n[ -n "$choice" ] || exit 1\nprintf '%s\\n' "$choice"\n`);
chmodSync(join(tools, "zenity"), 0o755);
function choose(path: string) {
  writeFileSync(choiceFile, path);
}

// The browser's save-file picker, answered in memory: what the page writes lands in
// window.__exported as base64; window.__pickerCancels makes the user press Cancel.
const memoryPicker = `
  window.__exported = [];
  window.showSaveFilePicker = async (options) => {
    if (window.__pickerCancels) throw new DOMException("cancelled", "AbortError");
    return {
      createWritable: async () => {
        const parts = [];
        return {
          write: async (data) => { parts.push(new Uint8Array(await new Blob([data]).arrayBuffer())); },
          close: async () => {
            const bytes = new Uint8Array(await new Blob(parts).arrayBuffer());
            let binary = "";
            for (const byte of bytes) binary += String.fromCharCode(byte);
            window.__exported.push({ options, base64: btoa(binary) });
          },
          abort: async () => {},
        };
      },
    };
  };
`;

let page: Page;
boardSession(
  { viewport: { width: 1366, height: 768 }, hostEnv: { PATH: `${tools}:${process.env.PATH}` }, initScript: memoryPicker },
  (session) => (page = session.page),
);

const exportButton = () => page.locator("#exportStandalone");

async function exampleInRun(): Promise<void> {
  await page.click("#loadExample");
  await page.click('[data-stage="run"]');
  await exportButton().waitFor({ state: "visible" });
}

async function exported(): Promise<{ suggested: string; types: unknown; bytes: Buffer }> {
  await page.waitForFunction(() => (window as unknown as { __exported: unknown[] }).__exported.length === 1);
  const [entry] = (await page.evaluate("window.__exported")) as Array<{ options: { suggestedName: string; types: unknown }; base64: string }>;
  return { suggested: entry!.options.suggestedName, types: entry!.options.types, bytes: Buffer.from(entry!.base64, "base64") };
}

// The project the boot statements of a page carry.
function carriedProject(html: string): { devices: unknown[] } {
  const match = /window\.__KNX_DESKTOP__=false;window\.__KNX_AUTONOMOUS__=true;window\.__KNX_AUTONOMOUS_PROJECT_B64__=("[^"]*");/.exec(html);
  assert.ok(match, "the page carries the autonomous boot statements");
  return JSON.parse(Buffer.from(JSON.parse(match[1]!) as string, "base64").toString("utf8"));
}

// The DLLs a PE file imports, from its import directory.
function importedDlls(pe: Buffer): string[] {
  const header = pe.readUInt32LE(0x3c);
  assert.equal(pe.toString("latin1", header, header + 4), "PE\0\0");
  const sections = pe.readUInt16LE(header + 6);
  const optional = header + 24;
  assert.equal(pe.readUInt16LE(optional), 0x20b, "a 64-bit image");
  assert.equal(pe.readUInt16LE(optional + 68), 2, "the Windows GUI subsystem");
  const table = optional + pe.readUInt16LE(header + 20);
  const fileOffset = (rva: number) => {
    for (let i = 0; i < sections; i++) {
      const at = table + 40 * i;
      const va = pe.readUInt32LE(at + 12);
      if (rva >= va && rva < va + Math.max(pe.readUInt32LE(at + 8), pe.readUInt32LE(at + 16))) return rva - va + pe.readUInt32LE(at + 20);
    }
    throw new Error(`address ${rva} in no section`);
  };
  const names: string[] = [];
  for (let entry = fileOffset(pe.readUInt32LE(optional + 112 + 8)); pe.readUInt32LE(entry + 12) !== 0; entry += 20) {
    const name = fileOffset(pe.readUInt32LE(entry + 12));
    names.push(pe.toString("latin1", name, pe.indexOf(0, name)).toLowerCase());
  }
  return names;
}

describe("the export command", () => {
  test("stands green at the start of the toolbar in the run stage only", async () => {
    for (const stage of STAGES) {
      await page.click(`[data-stage="${stage}"]`);
      await page.waitForFunction((s) => document.body.dataset.currentStage === s, stage);
      assert.equal(await exportButton().isVisible(), stage === "run", stage);
    }
    await page.click('[data-stage="run"]');
    assert.equal(await page.evaluate(() => document.getElementById("toolbar")!.firstElementChild!.id), "exportStandalone");
    assert.equal(await exportButton().textContent(), "Generuj autonomiczną symulację");
    assert.equal(await exportButton().evaluate((el) => getComputedStyle(el).backgroundColor), "rgb(29, 122, 79)");
  });

  test("a cancelled save dialog writes nothing and says so", async () => {
    await exampleInRun();
    choose("");
    await exportButton().click();
    await waitForToast(page, CANCELLED);
    assert.equal(await page.evaluate("window.__exported.length"), 0, "no fallback after a cancel");
  });

  test("a host that cannot write the executable leads to the HTML export: launcher, marker, page booting into the project", async () => {
    await exampleInRun();
    choose(join(folder, "no-such-folder", "Symulacja.exe"));
    await exportButton().click();
    const file = await exported();
    await waitForToast(page, SAVED);
    assert.match(file.suggested, /^Symulacja-KNX-\d{4}-\d{2}-\d{2}\.exe$/);
    assert.deepEqual(file.types, [{ description: "Program Windows EXE", accept: { "application/octet-stream": [".exe"] } }]);

    const at = file.bytes.lastIndexOf(MARKER);
    const launcher = file.bytes.subarray(0, at);
    const html = file.bytes.subarray(at + MARKER.length).toString("utf8");
    assert.equal(launcher.toString("latin1", 0, 2), "MZ");
    assert.ok(launcher.length < 8192, `${launcher.length} bytes of launcher`);
    assert.deepEqual(importedDlls(launcher).sort(), ["kernel32.dll", "shell32.dll"]);
    assert.ok(launcher.includes(MARKER), "the launcher holds the marker it searches for");

    // The host's page with its boot script, the desktop statement replaced.
    assert.ok(html.startsWith("<!doctype html>"));
    assert.ok(!html.includes("window.__KNX_DESKTOP__=true;"));
    assert.ok(/window\.__KNX_QUIT_TOKEN__="[0-9a-f]+";window\.__KNX_DESKTOP__=false;/.test(html), "the rest of the host's script stays");
    const project = carriedProject(html);
    assert.equal(project.devices.length, await page.locator(".device").count());
  });

  test("a cancelled picker of the HTML export writes nothing and says so", async () => {
    await exampleInRun();
    choose(join(folder, "no-such-folder", "Symulacja.exe"));
    await page.evaluate("window.__pickerCancels = true");
    await exportButton().click();
    await waitForToast(page, CANCELLED);
    assert.equal(await page.evaluate("window.__exported.length"), 0);
  });
});

// The locked run view, in whichever way the page was started.
async function assertLockedRunView(view: Page, devices: number): Promise<void> {
  await view.waitForFunction(
    (count) =>
      document.body.classList.contains("autonomousLocked") &&
      !document.documentElement.classList.contains("autonomousBoot") &&
      document.body.dataset.currentStage === "run" &&
      document.querySelectorAll(".device").length === count,
    devices,
    { timeout: 10000 },
  );
  for (const hidden of ["#appHeader", "#stageNav", "#palette", "#propsPanel", "#toolbar", "#closeProgram", "#welcomeDialog"]) {
    assert.equal(await view.locator(hidden).isVisible(), false, `${hidden} is not shown`);
  }
  assert.equal(await view.locator("#exportStandalone").count(), 0, "an exported simulation exports nothing further");
  // Only the board, the monitor and the status bar, over the whole window.
  const layout = await view.evaluate(() => {
    const [viewport, monitor, status] = ["boardViewport", "busMonitor", "statusBar"].map((id) => document.getElementById(id)!.getBoundingClientRect());
    return { viewport: viewport!, monitor: monitor!, status: status!, width: innerWidth, height: innerHeight };
  });
  assert.deepEqual([layout.viewport.left, layout.viewport.top, layout.viewport.width], [0, 0, layout.width]);
  assert.equal(layout.viewport.bottom, layout.monitor.top);
  assert.equal(layout.monitor.height, 126);
  assert.equal(layout.status.bottom, layout.height);
  // A stage change asked for by any means is refused.
  await view.evaluate(() => (document.querySelector('[data-stage="devices"]') as HTMLElement).click());
  assert.equal(await view.evaluate(() => document.body.dataset.currentStage), "run");
}

describe("an exported executable", () => {
  let browser: Browser;
  let standalone: RunningHost | undefined;
  let knxd: KnxdClient | undefined;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await knxd?.stop();
    await standalone?.stop();
    await browser?.close();
  });

  test("written in the run stage, it starts into the project, locked, and a KNX tool switches its devices", { timeout: 90000 }, async (t) => {
    await exampleInRun();
    const devices = await page.locator(".device").count();
    const path = join(folder, "Lekcja.exe");
    choose(path);
    await exportButton().click();
    await waitForToast(page, SAVED);
    const written = readFileSync(path);
    assert.equal(written.toString("latin1", written.length - 19), MAGIC);
    assert.ok(statSync(path).mode & 0o100, "the copy can be started");

    standalone = await startHost({ executable: path });
    assert.equal((await health(standalone)).knx_active, true, "the gateway is active from the start");
    const view = await browser.newPage({ viewport: { width: 1366, height: 768 } });
    await view.goto(standalone.address);
    await assertLockedRunView(view, devices);

    // A smaller window: the board is fitted again, without scroll bars.
    await view.setViewportSize({ width: 900, height: 600 });
    await view.waitForFunction(() => {
      const viewport = document.getElementById("boardViewport")!;
      return viewport.clientWidth <= 900 && viewport.scrollWidth <= viewport.clientWidth && viewport.scrollHeight <= viewport.clientHeight;
    });
    assert.match(await view.evaluate(() => document.getElementById("board")!.style.transform), /^scale\(0\.\d+\)$/);

    if (!knxdAvailable()) {
      t.diagnostic("knxd is not installed: the tunnelling part is left out");
      return;
    }
    const running = standalone;
    knxd = await startKnxd(Number((await health(running)).knx_port));
    await waitFor("the tool to be connected", async () => (Number((await health(running)).clients) > 0 ? true : undefined));
    await waitFor("the carried project's device list", async () => {
      const list = JSON.parse((await rawRequest(running.port, "GET", "/diagnostics")).text) as { devices?: unknown[] };
      return list.devices?.length === devices ? true : undefined;
    });
    // 1/0/1 switches the example's dimmer, which feeds its lamp.
    await knxd.tool(["groupswrite", "1/0/1", "1"]);
    await view.waitForSelector('.device[data-type="lamp230"] .faceLamp.lit', { timeout: 15000 });
  });
});

describe("an exported executable whose project does not load", () => {
  let browser: Browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => browser?.close());

  // The host's own executable with a trailer, as the export writes it.
  const cases = [
    { name: "a document the loader refuses", payload: JSON.stringify({ format: "MFKNX", devices: [{ id: "d1", type: "noSuchType" }, { id: "d1" }] }) },
    { name: "a JSON text that is not a project", payload: "[1,2,3]" },
  ];
  for (const { name, payload } of cases) {
    test(`${name}: an empty board, locked in run all the same`, async () => {
      const path = join(folder, `refused-${cases.findIndex((c) => c.name === name)}.exe`);
      const length = Buffer.alloc(8);
      length.writeBigInt64LE(BigInt(Buffer.byteLength(payload)));
      writeFileSync(path, Buffer.concat([readFileSync(hostExecutable), Buffer.from(payload), length, Buffer.from(MAGIC)]));
      chmodSync(path, 0o755);
      const standalone = await startHost({ executable: path });
      try {
        const view = await browser.newPage({ viewport: { width: 1366, height: 768 } });
        const errors: string[] = [];
        view.on("console", (message) => {
          if (message.type() === "error") errors.push(message.text());
        });
        await view.goto(standalone.address);
        await assertLockedRunView(view, 0);
        assert.ok(errors.length > 0, "the refusal is logged to the console");
        await view.close();
      } finally {
        await standalone.stop();
      }
    });
  }
});

describe("the HTML export's page opened from disk", () => {
  let browser: Browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => browser?.close());

  test("boots into the carried project as the same locked run view", async () => {
    await exampleInRun();
    const devices = await page.locator(".device").count();
    choose(join(folder, "no-such-folder", "Symulacja.exe"));
    await exportButton().click();
    const file = await exported();
    const html = join(folder, "KNX_Simulacja_1.html");
    writeFileSync(html, file.bytes.subarray(file.bytes.lastIndexOf(MARKER) + MARKER.length));
    const view = await browser.newPage({ viewport: { width: 1366, height: 768 } });
    await view.goto(pathToFileURL(html).href);
    await assertLockedRunView(view, devices);
  });
});

function wineAvailable(): boolean {
  return spawnSync("sh", ["-c", "command -v wine"], { stdio: "ignore" }).status === 0;
}

describe("the launcher under Wine", { skip: wineAvailable() ? false : "wine is not installed: the launcher is not run" }, () => {
  const prefix = join(folder, "wine");
  // The launcher's exit status and the page files it left in the prefix's temporary folders.
  function runLauncher(bytes: Uint8Array): { status: number | null; pages: Map<string, Buffer> } {
    const exe = join(folder, `launcher-${Date.now()}.exe`);
    writeFileSync(exe, bytes);
    const run = spawnSync("timeout", ["60", "wine", exe], {
      env: { ...process.env, WINEPREFIX: prefix, WINEDEBUG: "-all", WINEDLLOVERRIDES: "winemenubuilder.exe=d", DISPLAY: "" },
      stdio: "ignore",
    });
    const pages = new Map<string, Buffer>();
    const walk = (dir: string) => {
      if (!existsSync(dir)) return;
      for (const name of readdirSync(dir)) {
        const path = join(dir, name);
        if (statSync(path, { throwIfNoEntry: false })?.isDirectory()) walk(path);
        else if (/^KNX_Simulacja_\d+\.html$/.test(name)) pages.set(path, readFileSync(path));
      }
    };
    walk(join(prefix, "drive_c"));
    for (const path of pages.keys()) rmSync(path);
    return { status: run.status, pages };
  }

  test("extracts the page after the last marker, and ends with 7 when nothing follows it", async () => {
    await exampleInRun();
    choose(join(folder, "no-such-folder", "Symulacja.exe"));
    await exportButton().click();
    const file = await exported();
    const at = file.bytes.lastIndexOf(MARKER);
    const opened = runLauncher(file.bytes);
    assert.equal(opened.status, 0);
    assert.deepEqual([...opened.pages.values()], [file.bytes.subarray(at + MARKER.length)]);
    assert.equal(runLauncher(file.bytes.subarray(0, at + MARKER.length)).status, 7);
  });
});
