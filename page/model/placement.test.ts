import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { createInstallation, removeDevice } from "./installation.ts";
import { clampToBoard, freeSpot, openSpot } from "./placement.ts";
import { placeDevice } from "../devices/device_record.ts";

const board = { width: 900, height: 600 };
const keep = (text: string) => text;

describe("placement of new devices", () => {
  test("free grid places fill rows of 215 units across the board", () => {
    // 900 wide: floor(860 / 215) = 4 columns, so the sixth device (index 5) starts row two.
    assert.deepEqual(freeSpot(board, 5), { x: 237, y: 210 });
    assert.deepEqual(freeSpot(board, 0), { x: 22, y: 30 });
    assert.deepEqual(freeSpot({ width: 100, height: 600 }, 3), { x: 22, y: 570 });
  });

  test("positions are clamped onto the board, the lower bound winning on a tiny board", () => {
    const cases: Array<[string, number, number, { width: number; height: number }, { x: number; y: number }]> = [
      ["relay1", 2000, 50, board, { x: 900 - 190 - 8, y: 50 }],
      ["relay1", -40, 900, board, { x: 8, y: 450 }],
      ["relay1", 100, 100, { width: 100, height: 100 }, { x: 8, y: 8 }],
      ["lamp230", 5000, 5000, board, { x: 900 - 150 - 8, y: 480 }],
      ["lamp230", 100, 100, { width: 50, height: 50 }, { x: 8, y: 8 }],
    ];
    for (const [type, x, y, size, expected] of cases) {
      assert.deepEqual(clampToBoard(type, x, y, size), expected, `${type} at ${x},${y}`);
    }
  });

  test("ids count up, names carry the ordinal, a second IP interface is refused", () => {
    const installation = createInstallation();
    const place = (type: string) => {
      const result = placeDevice(installation, type, { board, translate: keep });
      if ("refusal" in result) return result.refusal;
      return `${result.device.id} ${result.device.name}`;
    };
    assert.equal(place("relay1"), "d1 Przekaźnik KNX");
    assert.equal(place("relay1"), "d2 Przekaźnik KNX 2");
    assert.equal(place("ipInterface"), "d3 Interfejs IP KNX");
    assert.equal(place("ipInterface"), "Projekt może zawierać jeden interfejs IP");
    // After deleting the first relay, the next one is again number 2: names may repeat.
    removeDevice(installation, "d1");
    assert.equal(place("relay1"), "d4 Przekaźnik KNX 2");
  });

  test("230 V devices go four to a row, named in the interface language; breakers get QF numbers", () => {
    const installation = createInstallation();
    const english = (text: string) => (text === "Wyłącznik nadprądowy" ? "Miniature circuit breaker" : text);
    const spots = [];
    for (let i = 0; i < 5; ++i) {
      const result = placeDevice(installation, "mcb", { board: { width: 2000, height: 2000 }, translate: english });
      assert.ok("device" in result);
      spots.push([result.device.x, result.device.y, result.device.name, result.device.params.designation]);
    }
    assert.deepEqual(spots, [
      [30, 40, "Miniature circuit breaker", "QF1"],
      [220, 40, "Miniature circuit breaker 2", "QF2"],
      [410, 40, "Miniature circuit breaker 3", "QF3"],
      [600, 40, "Miniature circuit breaker 4", "QF4"],
      [30, 185, "Miniature circuit breaker 5", "QF5"],
    ]);
  });

  test("a junction without a position goes to the top-left corner", () => {
    const installation = createInstallation();
    placeDevice(installation, "relay1", { board, translate: keep });
    const result = placeDevice(installation, "junction", { board, translate: keep });
    assert.ok("device" in result);
    assert.deepEqual([result.device.x, result.device.y], [24, 24]);
  });
});

describe("placement of devices added by a click", () => {
  const wide = { width: 1400, height: 900 };
  const size = { width: 200, height: 250 };
  const covers = (a: { x: number; y: number; width: number; height: number }, b: typeof a) =>
    a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

  test("boxes of their real sizes are laid side by side and a new row starts below the tallest", () => {
    const occupied = [
      { x: 22, y: 30, width: 200, height: 420 }, // a tall card with its terminal row
      { x: 240, y: 30, width: 300, height: 200 },
    ];
    assert.deepEqual(openSpot(wide, occupied, size), { x: 556, y: 30 });
    // The row is full: the box goes where it covers neither the tall card nor the others.
    const full = [...occupied, { x: 556, y: 30, width: 820, height: 200 }];
    const spot = openSpot(wide, full, size);
    for (const box of full) assert.ok(!covers({ ...spot, ...size }, box), `covers ${JSON.stringify(box)}`);
    assert.deepEqual(spot, { x: 238, y: 250 });
  });

  test("ten devices added one by one never cover each other", () => {
    const occupied: Array<{ x: number; y: number; width: number; height: number }> = [];
    for (let i = 0; i < 10; i += 1) {
      const boxSize = { width: 180 + (i % 3) * 60, height: 200 + (i % 4) * 90 };
      const spot = openSpot({ width: 900, height: 600 }, occupied, boxSize);
      for (const box of occupied) assert.ok(!covers({ ...spot, ...boxSize }, box), `device ${i}`);
      occupied.push({ ...spot, ...boxSize });
    }
  });
});
