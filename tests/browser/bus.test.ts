// Wiring the bus in headless Chromium against the real host: terminal clicks, a drawn route,
// dragging a route handle, cutting a wire with a junction, and the refusals.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import type { Page } from "playwright-core";

import { boardSession, waitForToast } from "../support/board_session.ts";
let page: Page;
boardSession({ width: 1600, height: 900 }, (session) => {
  page = session.page;
});

const toastSays = (text: string) => waitForToast(page, text);

async function add(group: string, type: string): Promise<void> {
  const section = page.locator(`.paletteGroup[data-group="${group}"]`);
  if (!(await section.evaluate((el) => el.classList.contains("open")))) await page.click(`[data-palette-group="${group}"]`);
  await page.click(`[data-palette-type="${type}"]`);
}

const terminal = (id: string) => page.locator(`.device[data-device-id="${id}"] [data-terminal]`).first();
const wireCount = () => page.locator("#busWireGroup .busWire").count();

// A point on the drawn wire `index` (fraction along its length), in screen pixels.
async function pointOnWire(index: number, fraction: number): Promise<{ x: number; y: number }> {
  return page.evaluate(
    ({ index, fraction }) => {
      const path = document.querySelectorAll<SVGPathElement>("#busWireGroup .busWire")[index]!;
      const point = path.getPointAtLength(path.getTotalLength() * fraction);
      const matrix = path.getScreenCTM()!;
      return { x: matrix.a * point.x + matrix.e, y: matrix.d * point.y + matrix.f };
    },
    { index, fraction },
  );
}

async function setupThreeDevices(): Promise<void> {
  await add("system", "power"); // d1
  await add("actuators", "relay1"); // d2
  await add("actuators", "dimmer"); // d3
  await page.click('[data-stage="bus"]');
}

describe("wiring the bus", () => {
  test("three devices wired by their terminals; a second wire between two is refused", async () => {
    await setupThreeDevices();
    await terminal("d1").click();
    await terminal("d2").click();
    assert.equal(await wireCount(), 1);
    await terminal("d2").click();
    await terminal("d3").click();
    assert.equal(await wireCount(), 2);
    await terminal("d3").click();
    await terminal("d2").click();
    await toastSays("Te urządzenia są już połączone.");
    assert.equal(await wireCount(), 2);
    // Without 230 V at the supply the bus has no power: the wires are drawn as faulty.
    assert.equal(await page.locator("#busWireGroup .busWire.fault").count(), 2);
  });

  test("a drawn route keeps its points; a handle drags a point; Delete removes the wire", async () => {
    await setupThreeDevices();
    await page.click('[data-bus-tool="route"]');
    await terminal("d1").click();
    const viewport = (await page.locator("#boardViewport").boundingBox())!;
    await page.mouse.click(viewport.x + 150, viewport.y + viewport.height - 80);
    await page.mouse.click(viewport.x + 600, viewport.y + viewport.height - 80);
    await terminal("d3").click();
    assert.equal(await wireCount(), 1);
    const handles = page.locator("#busHandleGroup .routeHandle");
    assert.equal(await handles.count(), 2);

    const before = (await handles.nth(1).boundingBox())!;
    await page.mouse.move(before.x + before.width / 2, before.y + before.height / 2);
    await page.mouse.down();
    await page.mouse.move(before.x + 40, before.y - 30, { steps: 4 });
    await page.mouse.up();
    const after = (await handles.nth(1).boundingBox())!;
    assert.ok(Math.abs(after.x - before.x - 40 + before.width / 2) < 3, `moved x ${after.x - before.x}`);

    await page.keyboard.press("Delete");
    await toastSays("Usunięto zaznaczony przewód");
    assert.equal(await wireCount(), 0);
  });

  test("Delete acts on what was chosen last: a device pressed after a new wire, then the wire again", async () => {
    await setupThreeDevices();
    await terminal("d1").click();
    await terminal("d2").click();
    assert.equal(await wireCount(), 1);
    // The new wire is selected; pressing a device makes the device the choice.
    await page.locator('.device[data-device-id="d3"] .deviceHead').click();
    await page.keyboard.press("Delete");
    await toastSays("Usunięto zaznaczone urządzenie");
    assert.equal(await page.locator('.device[data-device-id="d3"]').count(), 0);
    assert.equal(await wireCount(), 1);
    // Choosing the wire after a device makes the wire the choice.
    await page.locator('.device[data-device-id="d2"] .deviceHead').click();
    const point = await pointOnWire(0, 0.5);
    await page.mouse.click(point.x, point.y);
    await page.keyboard.press("Delete");
    await toastSays("Usunięto zaznaczony przewód");
    assert.equal(await wireCount(), 0);
    assert.equal(await page.locator(".device").count(), 2);
  });

  test("pressing a wire adds a route point there", async () => {
    await setupThreeDevices();
    await terminal("d1").click();
    await terminal("d3").click();
    const point = await pointOnWire(0, 0.5);
    await page.mouse.click(point.x, point.y);
    // The wire keeps its two lane corners and the new point as its route.
    assert.equal(await page.locator("#busHandleGroup .routeHandle").count(), 3);
  });

  test("a junction dropped on a wire cuts it into two wires through the junction", async () => {
    await add("system", "power"); // d1
    await add("actuators", "relay1"); // d2
    await page.dragAndDrop('[data-palette-type="junction"]', "#boardViewport", { targetPosition: { x: 700, y: 380 } }); // d3
    await page.click('[data-stage="bus"]');
    await terminal("d1").click();
    await terminal("d2").click();
    const target = await pointOnWire(0, 0.5);
    const junction = (await page.locator('.device[data-device-id="d3"] .junctionBody').boundingBox())!;
    await page.mouse.move(junction.x + junction.width / 2, junction.y + junction.height / 2);
    await page.mouse.down();
    await page.mouse.move(target.x, target.y - 13, { steps: 6 });
    await page.mouse.up();
    await page.locator("#decisionDialog:not([hidden])").waitFor();
    assert.equal(await page.textContent("#decisionTitle"), "Kostka przyłączeniowa");
    await page.click("#decisionConfirm");
    await toastSays("Przewód KNX został przecięty i połączony przez kostkę.");
    assert.equal(await wireCount(), 2);
    const title = await page.locator('.device[data-device-id="d3"] [data-terminal]').getAttribute("title");
    assert.equal(title, "Kostka KNX — 2/8 przewodów");
  });

  test("automatic chaining wires every bus device left to right", async () => {
    await add("system", "power");
    await add("actuators", "relay1");
    await add("actuators", "dimmer");
    await add("actuators", "blind");
    await page.click('[data-stage="bus"]');
    await page.click('[data-bus-tool="auto"]');
    await toastSays("Wszystkie urządzenia KNX połączone");
    assert.equal(await wireCount(), 3);
  });
});
