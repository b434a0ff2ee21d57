import assert from "node:assert/strict";
import { describe, test } from "node:test";

import {
  boardHit,
  boardModules,
  boardRails,
  checkPlacementOnLoad,
  findSlot,
  layoutMountedDevice,
  modulesOf,
  mountedSize,
  placeMountedAgain,
  type BoardRect,
} from "./din_rails.ts";
import { device, mainsInstallation } from "./mains_fixture.ts";

const board = { id: "b", type: "distributionBoard", x: 100, y: 50, params: { rails: 2, modules: 18 } };
const on = (id: string, type: string, rail: number, slot: number) => ({
  id,
  type,
  velBoardId: "b",
  velBoardRail: rail,
  velBoardSlot: slot,
});

describe("finding a slot", () => {
  test("a power supply wanted at 16 beside breakers at 14 and 15 lands on 10", () => {
    const inst = mainsInstallation([board, on("q1", "mcb", 0, 14), on("q2", "mcb", 0, 15), { id: "ps", type: "power" }]);
    // Clamped to 14, then 15, 13, 16, 12, 17, 11, 18 fail and 10 is free.
    assert.equal(findSlot(inst, device(inst, "b"), 0, 16, modulesOf("power"), "ps"), 10);
    // The other rail is empty: the clamped slot itself.
    assert.equal(findSlot(inst, device(inst, "b"), 1, 16, 4, "ps"), 14);
  });

  test("the search alternates right and left of the wanted slot", () => {
    const inst = mainsInstallation([board, on("q1", "mcb", 0, 5), { id: "q2", type: "mcb" }]);
    assert.equal(findSlot(inst, device(inst, "b"), 0, 5, 1, "q2"), 6);
    inst.devices.push(...mainsInstallation([on("q3", "mcb", 0, 6)]).devices);
    assert.equal(findSlot(inst, device(inst, "b"), 0, 5, 1, "q2"), 4);
    // An apparatus never blocks itself.
    assert.equal(findSlot(inst, device(inst, "b"), 0, 5, 1, "q1"), 5);
  });

  test("a full rail has no slot", () => {
    const blocks = [0, 4, 8, 12].map((slot, i) => on(`k${i}`, "distributionBlock", 0, slot));
    const inst = mainsInstallation([board, ...blocks, on("k4", "ipInterface", 0, 16), { id: "q", type: "mcb" }]);
    assert.equal(findSlot(inst, device(inst, "b"), 0, 3, 1, "q"), -1);
  });

  test("a 3P breaker takes one module like a 1P breaker", () => {
    const inst = mainsInstallation([board, { ...on("q1", "mcb", 0, 3), params: { poles: "3P" } }, { id: "q2", type: "mcb" }]);
    assert.equal(findSlot(inst, device(inst, "b"), 0, 4, 1, "q2"), 4);
  });
});

test("board size parameters are rounded and clamped, missing ones read as defaults", () => {
  const cases: Array<[unknown, unknown, number, number]> = [
    [undefined, undefined, 2, 18],
    [9, 30, 8, 26],
    [0, 5, 1, 6],
    ["3", "12.6", 3, 13],
    ["x", null, 2, 18],
  ];
  for (const [rails, modules, wantRails, wantModules] of cases) {
    const inst = mainsInstallation([{ ...board, params: { rails: rails as number, modules: modules as number } }]);
    assert.equal(boardRails(device(inst, "b")), wantRails, `rails ${String(rails)}`);
    assert.equal(boardModules(device(inst, "b")), wantModules, `modules ${String(modules)}`);
  }
});

test("a mounted apparatus lies at its rail and slot, clamped into the board", () => {
  const inst = mainsInstallation([board, on("ps", "power", 1, 3), on("q", "mcb", 7, 40)]);
  const unit = 442 / 18;
  layoutMountedDevice(inst, device(inst, "ps"));
  assert.ok(Math.abs(device(inst, "ps").x - (100 + 38 + 3 * unit)) < 1e-9);
  assert.equal(device(inst, "ps").y, 50 + 150 + 102);
  layoutMountedDevice(inst, device(inst, "q"));
  assert.ok(Math.abs(device(inst, "q").x - (100 + 38 + 17 * unit)) < 1e-9);
  assert.equal(device(inst, "q").y, 50 + 150 + 102);
  assert.deepEqual(mountedSize(inst, device(inst, "q")), { width: 24, height: 78 });
  assert.equal(Math.round(mountedSize(inst, device(inst, "ps")).width * 100) / 100, Math.round((4 * unit - 2) * 100) / 100);
  assert.deepEqual(mountedSize(inst, { ...device(inst, "q"), type: "relay4" }), { width: 6 * unit - 2, height: 96 });
});

test("an apparatus whose board is gone keeps its place and is drawn as an 88 × 78 module", () => {
  const inst = mainsInstallation([{ ...on("q", "mcb", 0, 2), velBoardId: "gone", x: 300, y: 200 }]);
  assert.deepEqual(placeMountedAgain(inst), []);
  assert.equal(device(inst, "q").velBoardId, "gone");
  assert.deepEqual([device(inst, "q").x, device(inst, "q").y], [300, 200]);
  assert.deepEqual(mountedSize(inst, device(inst, "q")), { width: 88, height: 78 });
});

describe("the board under a point", () => {
  const inst = mainsInstallation([board, { id: "b2", type: "distributionBoard", x: 400, y: 50, params: {} }, { id: "q", type: "mcb" }]);
  const rects: BoardRect[] = [
    { board: device(inst, "b"), left: 100, top: 50, width: 520, height: 394 },
    { board: device(inst, "b2"), left: 400, top: 50, width: 520, height: 394 },
  ];
  test("rail and slot from the point, clamped; the first board in page order wins", () => {
    const unit = 442 / 18;
    assert.deepEqual(
      { ...boardHit(rects, { x: 100 + 38 + 5.5 * unit, y: 50 + 150 + 102 + 10 }, device(inst, "q")), board: "b" },
      { board: "b", rail: 1, slot: 5 },
    );
    const top = boardHit(rects, { x: 110, y: 60 }, device(inst, "q"))!;
    assert.deepEqual([top.rail, top.slot], [0, 0]);
    assert.equal(boardHit(rects, { x: 500, y: 200 }, device(inst, "q"))!.board.id, "b");
    assert.equal(boardHit(rects, { x: 800, y: 200 }, device(inst, "q"))!.board.id, "b2");
    assert.equal(boardHit(rects, { x: 50, y: 200 }, device(inst, "q")), null);
  });
  test("only DIN apparatus look for a board", () => {
    assert.equal(boardHit(rects, { x: 300, y: 200 }, { ...device(inst, "q"), type: "lamp230" }), null);
  });
});

describe("placing mounted apparatus again", () => {
  test("a board shrunk from 18 to 6 modules takes back what fits, from the clamped slot", () => {
    const inst = mainsInstallation([{ ...board, params: { modules: 6 } }, on("q1", "mcb", 0, 10), on("q2", "mcb", 0, 12)]);
    assert.deepEqual(placeMountedAgain(inst), []);
    assert.deepEqual([device(inst, "q1").velBoardSlot, device(inst, "q2").velBoardSlot], [5, 4]);

    const crowded = mainsInstallation([{ ...board, params: { modules: 6 } }, on("p1", "power", 0, 10), on("p2", "power", 0, 14)]);
    const dropped = placeMountedAgain(crowded);
    assert.deepEqual(dropped.map((d) => d.id), ["p2"]);
    assert.equal(device(crowded, "p1").velBoardSlot, 2);
    assert.equal(device(crowded, "p2").velBoardId, undefined);
  });

  test("a mounting on a type that is no DIN apparatus is dropped", () => {
    const inst = mainsInstallation([board, { ...on("lamp", "lamp230", 0, 0), x: 7, y: 8 }]);
    assert.deepEqual(placeMountedAgain(inst), []);
    assert.equal(device(inst, "lamp").velBoardId, undefined);
    assert.deepEqual([device(inst, "lamp").x, device(inst, "lamp").y], [7, 8]);
  });

  test("a rail beyond the board's rails is clamped to the last one", () => {
    const inst = mainsInstallation([board, on("q", "mcb", 6, 0)]);
    placeMountedAgain(inst);
    assert.equal(device(inst, "q").velBoardRail, 1);
    assert.equal(device(inst, "q").y, 50 + 150 + 102);
  });

  test("a project of another version loses cable points and the bus routes of mounted apparatus", () => {
    const inst = mainsInstallation([board, on("q", "mcb", 0, 0), { id: "ps", type: "power" }, { id: "r", type: "relay1" }], [
      ["b.MAIN", "q.IN"],
    ]);
    inst.powerCables[0]!.points = [{ x: 1, y: 2 }];
    inst.connections = [["q", "ps"], ["ps", "r"]];
    inst.busRoutes = { "ps|q": [{ x: 5, y: 5 }], "ps|r": [{ x: 6, y: 6 }] };
    checkPlacementOnLoad(inst, false);
    assert.equal(inst.powerCables[0]!.points.length, 1);
    checkPlacementOnLoad(inst, true);
    assert.deepEqual(inst.powerCables[0]!.points, []);
    assert.deepEqual(Object.keys(inst.busRoutes), ["ps|r"]);
  });
});
