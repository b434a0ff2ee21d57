import assert from "node:assert/strict";
import { describe, test } from "node:test";

import {
  clampZoom,
  fadesWithConfiguration,
  fitZoom,
  presentationIn,
  scrollKeepingPivot,
  terminalRowPlace,
  type BoxParts,
} from "./view_geometry.ts";

describe("zoom", () => {
  test("requested zooms are rounded to two decimals and kept inside 5 % … 300 %", () => {
    const cases: Array<[number, number]> = [
      [3.05, 3], // "+" at 300 %
      [0.02, 0.05], // "−" at 7 %
      [1.234, 1.23],
      [0.999, 1],
      [Number.NaN, 1],
    ];
    for (const [value, expected] of cases) assert.equal(clampZoom(value), expected, String(value));
  });

  test("fit shows the whole extent and never enlarges beyond 100 %", () => {
    assert.equal(fitZoom({ width: 1004, height: 504 }, { width: 2000, height: 800 }), 0.5);
    assert.equal(fitZoom({ width: 1004, height: 504 }, { width: 1000, height: 2500 }), 0.2);
    assert.equal(fitZoom({ width: 1600, height: 900 }, { width: 300, height: 200 }), 1);
    assert.equal(fitZoom({ width: 104, height: 104 }, { width: 100_000, height: 100 }), 0.05);
  });

  test("the board point under the pivot stays under it", () => {
    const scroll = { left: 120, top: 40 };
    const pivot = { x: 300, y: 200 };
    for (const [before, after] of [[1, 1.5], [1, 0.35], [2.2, 3], [0.05, 0.1]] as const) {
      const next = scrollKeepingPivot(scroll, pivot, before, after);
      const pointBefore = { x: (scroll.left + pivot.x) / before, y: (scroll.top + pivot.y) / before };
      const pointAfter = { x: (next.left + pivot.x) / after, y: (next.top + pivot.y) / after };
      assert.ok(Math.abs(pointAfter.x - pointBefore.x) < 1e-9 && Math.abs(pointAfter.y - pointBefore.y) < 1e-9, `${before}→${after}`);
    }
  });
});

describe("presentation sliders", () => {
  test("the sliders act only while the picture is arranged or the installation runs", () => {
    const layout = { technicalTransparency: 60, graphicalTransparency: 40 };
    assert.deepEqual(presentationIn("params", layout), { t: 0, g: 0, graphics: false, bare: false, slider2Enabled: false });
    assert.deepEqual(presentationIn("layout", layout), { t: 0.6, g: 0, graphics: false, bare: false, slider2Enabled: false });
    const full = { technicalTransparency: 100, graphicalTransparency: 40 };
    assert.deepEqual(presentationIn("run", full), { t: 1, g: 0.4, graphics: true, bare: false, slider2Enabled: true });
    assert.equal(presentationIn("run", { technicalTransparency: 100, graphicalTransparency: 99.5 }).bare, true);
    assert.equal(presentationIn("run", { technicalTransparency: 140, graphicalTransparency: -3 }).t, 1);
  });

  test("system devices, breakers, labels and the distribution board with its apparatus never fade", () => {
    const cases: Array<[{ type: string; velBoardId?: string }, boolean, string, boolean]> = [
      [{ type: "dimmer" }, true, "run", true],
      [{ type: "dimmer" }, false, "run", false], // not wired: nothing to show instead
      [{ type: "dimmer" }, true, "params", false],
      [{ type: "power" }, true, "layout", false],
      [{ type: "ipInterface" }, true, "layout", false],
      [{ type: "mcb" }, true, "layout", false],
      [{ type: "textLabel" }, true, "layout", false],
      [{ type: "relay1", velBoardId: "d1" }, true, "layout", false],
    ];
    for (const [device, linked, step, expected] of cases) {
      assert.equal(fadesWithConfiguration(device, linked, step as never), expected, `${device.type} in ${step}`);
    }
  });
});

describe("terminal row", () => {
  // A 220 × 400 box whose face is 180 wide, 20 from the card's left edge, ending at 200.
  const parts: BoxParts = { box: { width: 220, height: 400 }, card: { left: 0, width: 220 }, face: { left: 10, width: 180, bottom: 200 } };

  test("glides from below the box to below the face as slider 1 grows", () => {
    assert.deepEqual(terminalRowPlace(parts, 0, false), { centreX: 110, top: 404, gap: 8 });
    assert.deepEqual(terminalRowPlace(parts, 0, true), { centreX: 110, top: 404, gap: 12 });
    assert.deepEqual(terminalRowPlace(parts, 0.5, true), { centreX: 105, top: 304, gap: 7.5 });
    assert.deepEqual(terminalRowPlace(parts, 1, true), { centreX: 100, top: 204, gap: 3 });
  });

  test("with the configuration gone it hangs 8 screen pixels under the picture", () => {
    // Zoom 0.5 at scale 2: one screen pixel is one box unit.
    assert.deepEqual(terminalRowPlace(parts, 1, true, true, 1), { centreX: 100, top: 208, gap: 5 });
    assert.deepEqual(terminalRowPlace(parts, 1, true, true, 2), { centreX: 100, top: 216, gap: 10 });
  });
});
