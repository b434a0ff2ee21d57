// Developer tool: builds the 200-device palette board, then profiles one kind of action with
// the browser's CPU profiler and prints the functions that took the most time.
//   node --import tsx tools/dev/profile-board.ts select|add|stage|rebuild|drag|press|language [repeats]
// Environment: TRACE=1 records a Chromium trace instead (TRACE_FILE=… keeps it, TRACE_CATEGORIES=a,b
// adds categories such as cc,viz,toplevel, TRACE_INVALIDATION=1 adds style invalidations);
// PROFILE_FILE=… keeps the CPU profile; EXTRA_CSS=… adds a style sheet to the page.
import type { Page, CDPSession } from "playwright-core";

import { openBoard } from "../../tests/support/board_session.ts";
import { buildPaletteBoard, pressAllAtOnce } from "../../bench/projects.ts";

const action = process.argv[2] ?? "select";
const repeats = Number(process.argv[3] ?? 10);

interface Node { id: number; callFrame: { functionName: string; url: string; lineNumber: number }; hitCount: number; children?: number[] }

function summarise(profile: { nodes: Node[]; samples: number[]; timeDeltas: number[] }): void {
  const self = new Map<string, number>();
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  profile.samples.forEach((id, i) => {
    const node = byId.get(id)!;
    const f = node.callFrame;
    const name = `${f.functionName || "(anon)"} ${f.url.split("/").pop()}:${f.lineNumber}`;
    self.set(name, (self.get(name) ?? 0) + (profile.timeDeltas[i] ?? 0) / 1000);
  });
  // Inclusive time: each sample counts once for every distinct function on its stack.
  const parent = new Map<number, number>();
  for (const n of profile.nodes) for (const c of n.children ?? []) parent.set(c, n.id);
  const inclusive = new Map<string, number>();
  profile.samples.forEach((id, i) => {
    const seen = new Set<string>();
    for (let n: number | undefined = id; n !== undefined; n = parent.get(n)) {
      const f = byId.get(n)!.callFrame;
      const name = `${f.functionName || "(anon)"} ${f.url.split("/").pop()}:${f.lineNumber}`;
      if (seen.has(name)) continue;
      seen.add(name);
      inclusive.set(name, (inclusive.get(name) ?? 0) + (profile.timeDeltas[i] ?? 0) / 1000);
    }
  });
  console.log("inclusive:");
  for (const [name, t] of [...inclusive].sort((a, b) => b[1] - a[1]).slice(0, 45)) console.log(`${(t / repeats).toFixed(2).padStart(8)} ms  ${name}`);
  console.log("self:");
  const total = [...self.values()].reduce((a, b) => a + b, 0);
  console.log(`total ${total.toFixed(1)} ms over ${repeats}`);
  for (const [name, t] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 40)) console.log(`${(t / repeats).toFixed(2).padStart(8)} ms  ${name}`);
}

let dragAt: { x: number; y: number } | null = null;
let pressed = false;

async function act(page: Page, i: number): Promise<void> {
  if (action === "press") {
    // The first call opens the push-button line (and presses once); later calls press again.
    if (!pressed) {
      pressed = true;
      await pressAllAtOnce(page, 20, 200, 5000);
      return;
    }
    await page.evaluate(`(async () => {
      const sides = [...document.querySelectorAll('.device[data-type="switch1"] [data-rocker][data-side="${i % 2 ? "up" : "down"}"]')].slice(0, 20);
      for (const side of sides) {
        side.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true, button: 0 }));
        window.dispatchEvent(new PointerEvent("pointerup", { bubbles: true, button: 0 }));
      }
      await new Promise((r) => setTimeout(r, 2500));
    })()`);
    return;
  }
  if (action === "drag") {
    if (!dragAt) {
      await page.click('[data-stage="bus"]');
      await page.click('[data-bus-tool="auto"]');
      await page.waitForFunction(() => document.querySelectorAll("#busWireGroup .busWire").length > 100);
      const rect = (await page.locator('.device[data-type="dimmer"] .deviceHead').nth(2).boundingBox())!;
      dragAt = { x: rect.x + 40, y: rect.y + rect.height / 2 };
      await page.mouse.move(dragAt.x, dragAt.y);
      await page.mouse.down();
    }
    await page.mouse.move(dragAt.x + 2 * i, dragAt.y + (i % 9));
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
    return;
  }
  if (action === "select") await page.evaluate((i) => document.querySelectorAll<HTMLElement>(".device .deviceName")[(i * 37) % 200]!.click(), i);
  if (action === "add") await page.evaluate(() => document.querySelector<HTMLElement>('[data-palette-type="relay1"]')!.click());
  if (action === "stage") await page.evaluate((i) => document.querySelector<HTMLElement>(`[data-stage="${i % 2 ? "devices" : "power230"}"]`)!.click(), i);
  if (action === "language") {
    if (i === 0) await page.click('[data-stage="address"]');
    await page.evaluate((i) => {
      const select = document.getElementById("languageSelect") as HTMLSelectElement;
      select.value = ["en", "de", "es", "zh", "pl"][i % 5]!;
      select.dispatchEvent(new Event("change", { bubbles: true }));
    }, i);
  }
  if (action === "rebuild") await page.evaluate((i) => document.querySelector<HTMLElement>(`[data-stage="${i % 2 ? "params" : "address"}"]`)!.click(), i);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

const board = await openBoard({ width: 1920, height: 1080 });
try {
  const page = board.page;
  if (process.env.EXTRA_CSS) await page.addStyleTag({ content: process.env.EXTRA_CSS });
  if (action !== "press") await buildPaletteBoard(page);
  for (let i = 0; i < 3; ++i) await act(page, i);
  const cdp: CDPSession = await page.context().newCDPSession(page);
  if (process.env.TRACE) {
    const extra = (process.env.TRACE_CATEGORIES ?? "").split(",").filter(Boolean);
    await board.browser.startTracing(page, {
      categories: ["devtools.timeline", "blink.user_timing", ...extra, ...(process.env.TRACE_INVALIDATION ? ["disabled-by-default-devtools.timeline.invalidationTracking"] : [])],
    });
    for (let i = 0; i < repeats; ++i) await act(page, i);
    const buffer = await board.browser.stopTracing();
    if (process.env.TRACE_FILE) (await import("node:fs")).writeFileSync(process.env.TRACE_FILE, buffer);
    const events = (JSON.parse(buffer.toString()) as { traceEvents: Array<{ name: string; ph: string; dur?: number }> }).traceEvents;
    const totals = new Map<string, number>();
    for (const e of events) if (e.ph === "X" && e.dur) totals.set(e.name, (totals.get(e.name) ?? 0) + e.dur / 1000);
    for (const [name, t] of [...totals].sort((a, b) => b[1] - a[1]).slice(0, 25)) console.log(`${(t / repeats).toFixed(2).padStart(8)} ms  ${name}`);
  } else {
  await cdp.send("Profiler.enable");
  await cdp.send("Profiler.setSamplingInterval", { interval: 100 });
  await cdp.send("Profiler.start");
  for (let i = 0; i < repeats; ++i) await act(page, i);
  const { profile } = await cdp.send("Profiler.stop");
  if (process.env.PROFILE_FILE) (await import("node:fs")).writeFileSync(process.env.PROFILE_FILE, JSON.stringify(profile));
  summarise(profile as never);
  }
} finally {
  await board.close();
}
