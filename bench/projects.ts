// Projects the board benchmarks open, written as the page's own project files would be, the
// board built the palette's own way, and the measurement of many push-buttons pressed at once.
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import type { Page } from "playwright-core";

// The palette's own way: `count` clicks over eight types of different weight.
export async function buildPaletteBoard(page: Page, count = 200): Promise<void> {
  const types = ["relay1", "dimmer", "switch1", "blind", "temperature", "thermostat", "infoPanel", "power"];
  await page.evaluate(() => {
    for (const group of document.querySelectorAll<HTMLElement>(".paletteGroup:not(.open) .paletteHeader")) group.click();
  });
  await page.evaluate(
    ({ count, types }) => {
      for (let i = 0; i < count; ++i) document.querySelector<HTMLElement>(`[data-palette-type="${types[i % types.length]}"]`)!.click();
    },
    { count, types },
  );
  await page.waitForFunction((n) => document.querySelectorAll(".device").length === n, count);
}

// A line of DEVICES bus devices fed by one supply: SENDERS push-buttons, each switching the status LED
// of the next one on its own group address, and filler sensors to make the board big. The
// line is one chain through every device, or a star: each device wired to the supply.
export function pushButtonLine(SENDERS: number, DEVICES: number, wiring: "chain" | "star" = "chain"): string {
  const devices: Array<Record<string, unknown>> = [];
  const common = { program: false, level: 0, position: 50, slatAngle: 0, moving: "", panelData: {} };
  devices.push({ id: "d1", type: "distributionBoard", name: "Rozdzielnica", ia: "", x: 30, y: 30, params: { rails: 2, modules: 18 }, objects: [], ...common });
  devices.push({ id: "d2", type: "power", name: "Zasilacz KNX", ia: "", x: 600, y: 60, params: {}, objects: [], ...common });
  const groups = [];
  for (let i = 0; i < SENDERS; ++i) {
    const id = `d${3 + i}`;
    const own = `1/0/${i + 1}`;
    const previous = `1/0/${((i + SENDERS - 1) % SENDERS) + 1}`;
    groups.push({ ga: own, name: `Kanał ${i + 1}`, dpt: "1.001" });
    devices.push({
      id, type: "switch1", name: `Przycisk KNX ${i + 1}`, ia: `1.1.${10 + i}`,
      x: 40 + (i % 5) * 230, y: 340 + Math.floor(i / 5) * 260,
      params: { fn: "switch", led: true, longMs: 650 },
      objects: [
        { id: `${id}ocommand`, key: "command", name: "Krótkie: przełączanie", dpt: "1.001", direction: "send", gas: [own], state: 0 },
        { id: `${id}oled`, key: "led", name: "Status 1-bitowy diody", dpt: "1.001", direction: "receive", gas: [previous], state: 0 },
      ],
      ...common,
    });
  }
  for (let n = devices.length + 1; n <= DEVICES; ++n) {
    const i = n - 23;
    devices.push({
      id: `d${n}`, type: "temperature", name: `Czujnik temperatury ${i + 1}`, ia: `1.1.${40 + i}`,
      x: 40 + (i % 8) * 220, y: 1500 + Math.floor(i / 8) * 200,
      params: { temperature: 21.5 },
      objects: [{ id: `d${n}otemperature`, key: "temperature", name: "Wartość temperatury", dpt: "9.001", direction: "send", gas: [], state: 0 }],
      ...common,
    });
  }
  // From the supply through the push-buttons and then the sensors: one line.
  const connections: Array<[string, string]> = [];
  for (let n = 2; n < DEVICES; ++n) connections.push([wiring === "chain" ? `d${n}` : "d2", `d${n + 1}`]);
  return JSON.stringify({
    format: "MFKNX",
    version: 1,
    savedAt: new Date().toISOString(),
    groups,
    connections,
    devices,
    background: { kind: "grid" },
    busRoutes: {},
    couplerPorts: {},
    junctionSlots: {},
    installation230: {
      version: 5,
      cables: [{ id: "pc1", a: { deviceId: "d1", port: "MAIN" }, b: { deviceId: "d2", port: "IN" }, points: [], cableType: "3x1.5-LNPE", cores: "L,N,PE" }],
      seq: 1,
    },
    simulator: "KNX + okablowanie zasilające 230 V",
    velVersion: "1.7.14",
    visualLayout176: { technicalTransparency: 0, graphicalTransparency: 0 },
  });
}

export interface PressResult {
  frames: number[]; // animation frame intervals while the telegrams fly, in ms
  most: number; // telegrams drawn in flight at the peak
  pressing: number; // the task that presses every button, in ms
}

// Opens the push-button line in `page`, goes to the run stage and presses the upper side of
// `senders` push-buttons in one task, then records every animation frame until the telegrams
// have landed (at most `limitMs`).
export async function pressAllAtOnce(page: Page, senders: number, devices: number, limitMs: number): Promise<PressResult> {
  const file = join(mkdtempSync(join(tmpdir(), "knxlab-bench-")), "bench.mfknx");
  writeFileSync(file, pushButtonLine(senders, devices));
  await page.setInputFiles("#projectFile", file);
  await page.waitForFunction((n) => document.querySelectorAll(".device").length === n, devices, { timeout: 20000 });
  // A topology or placement notice may greet the opened project.
  if (await page.locator("#decisionDialog").isVisible()) await page.click("#decisionConfirm");
  await page.click('[data-stage="run"]');
  // Written as text: the test runner's transform would wrap named functions in helpers that do
  // not exist inside the page.
  return (await page.evaluate(`(async () => {
    const frames = [];
    let last = performance.now();
    let running = true;
    const sample = (now) => { frames.push(now - last); last = now; if (running) requestAnimationFrame(sample); };
    requestAnimationFrame(sample);
    await new Promise((resolve) => setTimeout(resolve, 300));
    frames.length = 0;
    const sides = [...document.querySelectorAll('.device[data-type="switch1"] [data-rocker][data-side="up"]')].slice(0, ${senders});
    const began = performance.now();
    for (const side of sides) {
      side.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true, button: 0 }));
      window.dispatchEvent(new PointerEvent("pointerup", { bubbles: true, button: 0 }));
    }
    const pressing = performance.now() - began;
    const inFlight = () => Number(document.getElementById("telegramLayer")?.dataset.legs ?? 0);
    let most = 0;
    const started = performance.now();
    while (performance.now() - started < ${limitMs}) {
      most = Math.max(most, inFlight());
      await new Promise((resolve) => setTimeout(resolve, 50));
      if (most > 0 && inFlight() === 0) break;
    }
    running = false;
    return { frames, most, pressing };
  })()`)) as PressResult;
}
