// Carrying a wired device over the board in headless Chromium against the real host: while it
// moves its wires are drawn on a canvas and the box travels by a compositor transform; on
// release the wire drawing takes the wires back where the device now stands, and a board
// that the box reached past grew with it.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import type { Page } from "playwright-core";

import { boardSession } from "../support/board_session.ts";
let page: Page;
boardSession({ width: 1600, height: 900 }, (session) => {
  page = session.page;
});

async function add(group: string, type: string): Promise<void> {
  const section = page.locator(`.paletteGroup[data-group="${group}"]`);
  if (!(await section.evaluate((el) => el.classList.contains("open")))) await page.click(`[data-palette-group="${group}"]`);
  await page.click(`[data-palette-type="${type}"]`);
}

// Where the drawing shows the wires, the hidden ones, and where the box stands and shows.
function drawing() {
  return page.evaluate(() => {
    const wires = [...document.querySelectorAll<SVGPathElement>("#busWireGroup .busWire")];
    const box = document.querySelector<HTMLElement>('.device[data-device-id="d3"]')!;
    const canvas = document.getElementById("carriedWires");
    return {
      paths: wires.map((wire) => wire.getAttribute("d")),
      hidden: document.querySelectorAll("#busWireGroup [visibility]").length,
      canvasShown: canvas !== null && !canvas.hidden,
      corner: { left: box.style.left, top: box.style.top },
      shown: box.getBoundingClientRect().left,
      animations: box.getAnimations().length,
      boardWidth: document.getElementById("board")!.offsetWidth,
      scrollWidth: document.getElementById("boardViewport")!.scrollWidth,
    };
  });
}

describe("carrying a wired device", () => {
  test("its wires follow on a canvas and go back into the drawing on release", async () => {
    await add("system", "power"); // d1
    await add("actuators", "relay1"); // d2
    await add("actuators", "dimmer"); // d3
    await page.click('[data-stage="bus"]');
    await page.click('[data-bus-tool="auto"]');
    await page.waitForFunction(() => document.querySelectorAll("#busWireGroup .busWire").length === 2);
    const before = await drawing();

    const head = (await page.locator('.device[data-device-id="d3"] .deviceHead').boundingBox())!;
    const x = head.x + 40;
    const y = head.y + head.height / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    for (let i = 1; i <= 10; ++i) await page.mouse.move(x + 12 * i, y + 3 * i);
    const carried = await drawing();
    // The wire to the carried dimmer left the drawing for the canvas; the other stays as it was.
    assert.equal(carried.hidden, 2);
    assert.ok(carried.canvasShown);
    assert.deepEqual(carried.paths, before.paths);
    // The box shows where the pointer took it, its style's corner untouched until the release.
    assert.deepEqual(carried.corner, before.corner);
    assert.ok(Math.abs(carried.shown - before.shown - 120) < 2, `shown ${carried.shown - before.shown} px further`);

    await page.mouse.up();
    const after = await drawing();
    assert.equal(after.hidden, 0);
    assert.ok(!after.canvasShown);
    assert.equal(after.animations, 0);
    assert.notDeepEqual(after.corner, before.corner);
    assert.ok(Math.abs(after.shown - carried.shown) < 1, "the box stays where it was dropped");
    assert.equal(after.paths[0], before.paths[0]);
    assert.notEqual(after.paths[1], before.paths[1]);
    // The moved wire ends at the dimmer's terminal where it now stands.
    const end = await page.evaluate(() => {
      const wire = document.querySelectorAll<SVGPathElement>("#busWireGroup .busWire")[1]!;
      const terminal = document.querySelector('.device[data-device-id="d3"] [data-terminal]')!.getBoundingClientRect();
      const matrix = wire.getScreenCTM()!;
      const ends = [wire.getPointAtLength(0), wire.getPointAtLength(wire.getTotalLength())].map((p) => ({
        x: matrix.a * p.x + matrix.e,
        y: matrix.d * p.y + matrix.f,
      }));
      const centre = { x: terminal.left + terminal.width / 2, y: terminal.top + terminal.height / 2 };
      return Math.min(...ends.map((p) => Math.hypot(p.x - centre.x, p.y - centre.y)));
    });
    assert.ok(end < 12, `the wire ends ${end.toFixed(1)} px from the terminal`);
  });

  test("a box carried past the board's edge makes the board grow, not the scrolled area beyond it", async () => {
    await add("actuators", "dimmer"); // d1
    await add("actuators", "relay1"); // d2
    await add("actuators", "dimmer"); // d3
    const before = await drawing();
    const head = (await page.locator('.device[data-device-id="d3"] .deviceHead').boundingBox())!;
    const viewport = (await page.locator("#boardViewport").boundingBox())!;
    const x = head.x + 40;
    const y = head.y + head.height / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    const steps = 12;
    const reach = viewport.x + viewport.width - 20 - x;
    for (let i = 1; i <= steps; ++i) await page.mouse.move(x + (reach * i) / steps, y);
    const carried = await drawing();
    assert.ok(carried.boardWidth > before.boardWidth, "the board grew while the box was carried");
    assert.ok(carried.scrollWidth <= carried.boardWidth + 1, `scrolled ${carried.scrollWidth} px for a board of ${carried.boardWidth}`);
    await page.mouse.up();
    const after = await drawing();
    assert.ok(after.scrollWidth <= after.boardWidth + 1);
    assert.equal(after.animations, 0);
  });
});
