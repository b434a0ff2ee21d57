import assert from "node:assert/strict";
import { describe, test } from "node:test";

import {
  addPowerCable,
  CableRouter,
  cableText,
  pointsWithPress,
  readInstallation230,
  REFUSE_BLOCK_TERMINAL,
  REFUSE_EXISTS,
  REFUSE_SECOND_INPUT,
  REFUSE_SELF,
  setCableType,
  type CableGeometry,
  type Rect,
} from "./cables.ts";
import type { Point, PortRef } from "./installation.ts";
import { device, mainsInstallation } from "./mains_fixture.ts";

const ref = (text: string): PortRef => {
  const [deviceId, port] = text.split(".") as [string, string];
  return { deviceId, port };
};

describe("adding a cable", () => {
  const devices = [
    { id: "db", type: "distributionBoard" },
    { id: "q1", type: "mcb" },
    { id: "blk", type: "distributionBlock" },
    { id: "r4", type: "relay4" },
    { id: "b4", type: "blind4" },
    { id: "r1", type: "relay1" },
    { id: "lamp", type: "lamp230" },
  ];
  const cables: Array<[string, string]> = [
    ["db.MAIN", "q1.IN"],
    ["q1.OUT", "blk.IN"],
    ["blk.OUT1", "r4.IN"],
    ["blk.OUT2", "b4.IN"],
    ["blk.OUT3", "r1.IN"],
  ];

  test("refusals, in their order", () => {
    const cases: Array<[string, string, string]> = [
      ["blk.OUT1", "lamp.IN", REFUSE_BLOCK_TERMINAL],
      ["lamp.IN", "blk.IN", REFUSE_BLOCK_TERMINAL],
      // A taken block terminal wins over wiring the block to itself.
      ["blk.OUT1", "blk.OUT4", REFUSE_BLOCK_TERMINAL],
      ["db.MAIN", "q1.IN", REFUSE_SECOND_INPUT],
      ["lamp.IN", "r4.IN", REFUSE_SECOND_INPUT],
      ["b4.IN", "db.MAIN", REFUSE_SECOND_INPUT],
      ["r4.OUT1", "r4.OUT2", REFUSE_SELF],
      ["q1.OUT", "q1.IN", REFUSE_SECOND_INPUT],
      ["r1.OUT", "r1.IN", REFUSE_SELF],
      ["blk.IN", "q1.OUT", REFUSE_BLOCK_TERMINAL],
    ];
    for (const [start, end, refusal] of cases) {
      const inst = mainsInstallation(devices, cables);
      const result = addPowerCable(inst, ref(start), ref(end), [], "3x1.5-LNPE");
      assert.deepEqual(result, { ok: false, refusal }, `${start} → ${end}`);
      assert.equal(inst.powerCables.length, cables.length);
      assert.equal(inst.cableCounter, cables.length);
    }
  });

  test("an existing cable is refused in either direction; a relay input takes a second cable", () => {
    const inst = mainsInstallation(devices, [...cables, ["r1.OUT", "lamp.IN"]]);
    assert.deepEqual(addPowerCable(inst, ref("lamp.IN"), ref("r1.OUT"), [], ""), { ok: false, refusal: REFUSE_EXISTS });
    assert.deepEqual(addPowerCable(inst, ref("r1.OUT"), ref("lamp.IN"), [], ""), { ok: false, refusal: REFUSE_EXISTS });
    const second = addPowerCable(inst, ref("db.MAIN"), ref("r1.IN"), [], "3x2.5-LNPE");
    assert.ok(second.ok);
    assert.equal(second.cable.id, "pc7");
    assert.equal(second.cable.cores, "L,N,PE");
    // An output to an output is not refused: roles are not enforced.
    assert.ok(addPowerCable(inst, ref("r4.OUT1"), ref("b4.OUT1"), [], "").ok);
  });

  test("clicking an input first stores the output as a, with the points reversed", () => {
    const inst = mainsInstallation(devices);
    const points: Point[] = [{ x: 1, y: 1 }, { x: 2, y: 2 }];
    const result = addPowerCable(inst, ref("q1.IN"), ref("db.MAIN"), points, "5x2.5-L1L2L3NPE");
    assert.ok(result.ok);
    assert.deepEqual([result.cable.a, result.cable.b], [ref("db.MAIN"), ref("q1.IN")]);
    assert.deepEqual(result.cable.points, [{ x: 2, y: 2 }, { x: 1, y: 1 }]);
    assert.deepEqual(points, [{ x: 1, y: 1 }, { x: 2, y: 2 }], "the caller's points stay as they were");
    assert.equal(result.cable.id, "pc1");
    assert.equal(cableText(result.cable), "5×2,5 · L1,L2,L3,N,PE");
    // Output–input, output–output and input–input keep the click order.
    const kept = addPowerCable(inst, ref("r1.IN"), ref("lamp.IN"), [], "");
    assert.ok(kept.ok);
    assert.deepEqual([kept.cable.a, kept.cable.b], [ref("r1.IN"), ref("lamp.IN")]);
    assert.equal(kept.cable.cableType, "3x1.5-LNPE", "an unknown type reads as the default");
  });

  test("changing a cable's type relabels it", () => {
    const inst = mainsInstallation(devices, cables);
    setCableType(inst.powerCables[0]!, "5x2.5-L1L2L3NPE");
    assert.equal(cableText(inst.powerCables[0]!), "5×2,5 · L1,L2,L3,N,PE");
    assert.equal(inst.powerCables[0]!.cores, "L1,L2,L3,N,PE");
  });
});

test("reading the cables of a project", () => {
  const many = Array.from({ length: 120 }, (_, i) => ({ x: i, y: i }));
  const { cables, counter } = readInstallation230({
    version: 5,
    seq: 3,
    cables: [
      { id: "pc7", a: { deviceId: "d1", port: "MAIN" }, b: { deviceId: "d2", port: "IN" }, points: [{ x: 1, y: "2" }, { x: NaN, y: 1 }, { x: 3 }] },
      { id: "pc2", a: { deviceId: "d2", port: "OUT" }, b: { deviceId: "d3", port: "IN" }, cableType: "2x1.5-LN", points: many },
      { id: "pc9", a: { deviceId: "d2", port: "OUT" }, cableType: "odd" },
      { id: "x1y2", a: { deviceId: "d2", port: "OUT" }, b: { deviceId: "d4", port: "IN" }, cableType: "odd" },
    ],
  });
  assert.equal(cables.length, 3, "a cable without both ends is dropped");
  assert.deepEqual(cables[0]!.points, [{ x: 1, y: 2 }]);
  assert.equal(cables[0]!.cableType, "3x1.5-LNPE");
  assert.equal(cables[0]!.cores, "L,N,PE");
  assert.equal(cables[1]!.points.length, 100);
  assert.equal(cables[1]!.cores, "L,N");
  assert.equal(cables[2]!.cores, "L,N,PE");
  assert.equal(counter, 12, "the digits of x1y2 make 12");
  assert.deepEqual(readInstallation230("nonsense"), { cables: [], counter: 0 });
  assert.equal(readInstallation230({ seq: 40, cables: [] }).counter, 40);
});

// Ports and boxes placed by hand: each device is a box, its ports on given points.
function geometry(ports: Record<string, Point>, boxes: Record<string, Rect>): CableGeometry {
  return {
    port: (r) => ports[`${r.deviceId}.${r.port}`] ?? null,
    box: (id) => boxes[id] ?? null,
  };
}

// Every leg runs along an axis, has a length, and none turns straight back.
function assertOrthogonal(knots: readonly Point[], what = JSON.stringify(knots)): void {
  for (let i = 0; i + 1 < knots.length; ++i) {
    const [a, b] = [knots[i]!, knots[i + 1]!];
    assert.ok(a.x === b.x || a.y === b.y, `diagonal leg ${i} in ${what}`);
    assert.ok(a.x !== b.x || a.y !== b.y, `empty leg ${i} in ${what}`);
    if (i + 2 < knots.length) {
      const c = knots[i + 2]!;
      const dot = (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y);
      assert.ok(dot >= 0, `leg ${i + 1} doubles back in ${what}`);
    }
  }
}

// Whether an axis-parallel leg passes through the inside of a box.
function crossesBox(a: Point, b: Point, box: Rect): boolean {
  const [x1, x2] = [Math.min(a.x, b.x), Math.max(a.x, b.x)];
  const [y1, y2] = [Math.min(a.y, b.y), Math.max(a.y, b.y)];
  return x1 < box.left + box.width && x2 > box.left && y1 < box.top + box.height && y2 > box.top;
}

describe("automatic routes", () => {
  const board = { id: "db", type: "distributionBoard", x: 100, y: 40, params: {} };

  test("three feeders from the main terminals run in corridors 10 apart", () => {
    const inst = mainsInstallation(
      [board, ...[1, 2, 3].map((n) => ({ id: `q${n}`, type: "mcb", velBoardId: "db", velBoardRail: 0, velBoardSlot: n }))],
      [["db.MAIN", "q1.IN"], ["db.MAIN", "q2.IN"], ["db.MAIN", "q3.IN"]],
    );
    const ports = { "db.MAIN": { x: 160, y: 100 }, "q1.IN": { x: 200, y: 268 }, "q2.IN": { x: 225, y: 268 }, "q3.IN": { x: 250, y: 268 } };
    const router = new CableRouter(inst, geometry(ports, {}));
    const corridors = [0, 1, 2].map((i) => router.route(i)!.knots[2]!.y);
    assert.deepEqual(corridors, [166, 176, 186]);
    // A breaker is fed from below: along the corridor, down beside the breaker (its box is not
    // measured here, so 18 units beside its port) and up into its input.
    assert.deepEqual(router.route(0)!.knots, [
      { x: 160, y: 100 },
      { x: 160, y: 122 },
      { x: 160, y: 166 },
      { x: 182, y: 166 },
      { x: 182, y: 294 },
      { x: 200, y: 294 },
      { x: 200, y: 268 },
    ]);
    assert.equal(router.route(0)!.auto, true);
  });

  test("a cable to a free lamp right of the board leaves on the right side, one lane out per cable", () => {
    const inst = mainsInstallation(
      [board, { id: "q1", type: "mcb", velBoardId: "db", velBoardRail: 0, velBoardSlot: 1 }, { id: "lamp", type: "lamp230" }],
      [["db.MAIN", "q1.IN"], ["lamp.IN", "db.MAIN"]],
    );
    const ports = { "db.MAIN": { x: 160, y: 100 }, "q1.IN": { x: 200, y: 268 }, "lamp.IN": { x: 900, y: 300 } };
    const route = new CableRouter(inst, geometry(ports, {})).route(1)!;
    // Stored from the lamp; the route still starts its lead at the board and is reversed.
    const knots = [...route.knots].reverse();
    const exit = 100 + 546 + 13 * 1;
    assert.deepEqual(knots, [
      { x: 160, y: 100 },
      { x: 160, y: 122 },
      { x: 160, y: 176 },
      { x: exit, y: 176 },
      { x: exit, y: 274 },
      { x: 900, y: 274 },
      { x: 900, y: 300 },
    ]);
    assert.deepEqual(route.p, { x: 900, y: 300 });
  });

  test("a cable from a breaker on the board to a free lamp turns into the lamp's port round a corner", () => {
    const inst = mainsInstallation(
      [board, { id: "q1", type: "mcb", velBoardId: "db", velBoardRail: 0, velBoardSlot: 1 }, { id: "lamp", type: "lamp230" }],
      [["db.MAIN", "q1.IN"], ["q1.OUT", "lamp.IN"]],
    );
    const ports = { "db.MAIN": { x: 160, y: 100 }, "q1.IN": { x: 200, y: 268 }, "q1.OUT": { x: 200, y: 190 }, "lamp.IN": { x: 900, y: 300 } };
    const route = new CableRouter(inst, geometry(ports, {})).route(1)!;
    assertOrthogonal(route.knots);
    // The last corner, above the lamp's port, is rounded; the drawn cable then drops straight in.
    assert.match(route.path, / Q900,274 900,\d+(\.\d+)? L900,300$/);
    const [before, end] = route.points.slice(-2);
    assert.deepEqual(end, { x: 900, y: 300 });
    assert.equal(before!.x, 900, "the last drawn segment is vertical");
    // Lane 1's corridor lies inside the breaker's 22-unit lead: the cable turns there, never
    // coming back down the lead.
    assert.deepEqual(route.knots.slice(0, 2), [{ x: 200, y: 190 }, { x: 200, y: 176 }]);
  });

  describe("between apparatus of one board", () => {
    // Rail 0 from y 190; breakers 78 high. Ports and boxes placed by hand.
    const apparatus = [
      { id: "q1", type: "mcb", slot: 1, box: { left: 188, top: 190, width: 24, height: 78 } },
      { id: "q2", type: "mcb", slot: 2, box: { left: 213, top: 190, width: 24, height: 78 } },
      { id: "ps", type: "power", slot: 4, box: { left: 240, top: 190, width: 96, height: 78 } },
      { id: "blk", type: "distributionBlock", slot: 8, box: { left: 340, top: 190, width: 120, height: 82 } },
      { id: "q3", type: "mcb", slot: 14, box: { left: 470, top: 190, width: 24, height: 78 } },
    ];
    const ports = {
      "db.MAIN": { x: 160, y: 100 },
      "q1.IN": { x: 200, y: 268 },
      "q2.IN": { x: 225, y: 268 },
      "q2.OUT": { x: 225, y: 190 },
      "ps.IN": { x: 288, y: 190 },
      "blk.IN": { x: 400, y: 190 },
      "blk.OUT1": { x: 360, y: 272 },
      "q3.IN": { x: 482, y: 268 },
      "q3.OUT": { x: 482, y: 190 },
    };
    const cables: Array<[string, string]> = [
      ["db.MAIN", "q1.IN"], // lane 0: the input under the breaker
      ["q2.OUT", "ps.IN"], // lane 1: corridor between the leads
      ["blk.OUT1", "q3.IN"], // lane 2: both ports under the rail
      ["db.MAIN", "blk.IN"], // lane 3: corridor below the rail's top edge
      ["q3.OUT", "q2.IN"], // lane 4: from the top of one breaker to the bottom of another
    ];
    const inst = mainsInstallation(
      [board, ...apparatus.map(({ id, type, slot }) => ({ id, type, velBoardId: "db", velBoardRail: 0, velBoardSlot: slot }))],
      cables,
    );
    const boxes = new Map(apparatus.map((a) => [a.id, a.box]));
    const router = new CableRouter(inst, geometry(ports, Object.fromEntries(boxes)));

    test("no route runs back over itself or across its own apparatus", () => {
      cables.forEach(([from, to], index) => {
        const knots = router.route(index)!.knots;
        const what = `${from} → ${to}: ${JSON.stringify(knots)}`;
        assertOrthogonal(knots, what);
        // Only the first and the last leg touch a box of the cable's own ends.
        for (const end of [from, to]) {
          const box = boxes.get(end.split(".")[0]!);
          if (!box) continue;
          for (let i = 1; i + 2 < knots.length; ++i) {
            assert.ok(!crossesBox(knots[i]!, knots[i + 1]!, box), `${what} crosses ${end}`);
          }
        }
      });
    });

    test("the routes", () => {
      // Down beside the breaker, 6 units off its box, and up into its input.
      assert.deepEqual(router.route(0)!.knots.slice(3), [{ x: 182, y: 166 }, { x: 182, y: 294 }, { x: 200, y: 294 }, { x: 200, y: 268 }]);
      assert.deepEqual(router.route(1)!.knots, [{ x: 225, y: 190 }, { x: 225, y: 176 }, { x: 288, y: 176 }, { x: 288, y: 190 }]);
      assert.deepEqual(router.route(2)!.knots, [{ x: 360, y: 272 }, { x: 360, y: 294 }, { x: 482, y: 294 }, { x: 482, y: 268 }]);
      // The corridor (y 196) is past the block's input: the feeder runs just above the rail.
      assert.deepEqual(router.route(3)!.knots, [{ x: 160, y: 100 }, { x: 160, y: 122 }, { x: 160, y: 164 }, { x: 400, y: 164 }, { x: 400, y: 190 }]);
      // Both ports face away from the corridor (y 206): each steps beside its own breaker.
      assert.deepEqual(router.route(4)!.knots, [
        { x: 482, y: 190 },
        { x: 482, y: 168 },
        { x: 464, y: 168 },
        { x: 464, y: 206 },
        { x: 243, y: 206 },
        { x: 243, y: 294 },
        { x: 225, y: 294 },
        { x: 225, y: 268 },
      ]);
    });
  });

  test("a free device feeding a mounted apparatus goes over the top and into the corridor", () => {
    const inst = mainsInstallation(
      [board, { id: "blk", type: "distributionBlock" }, { id: "ps", type: "power", velBoardId: "db", velBoardRail: 0, velBoardSlot: 5 }],
      [["blk.OUT1", "ps.IN"]],
    );
    const ports = { "blk.OUT1": { x: 20, y: 300 }, "ps.IN": { x: 300, y: 270 } };
    const knots = new CableRouter(inst, geometry(ports, {})).route(0)!.knots;
    const outer = Math.min(322, 244) - 18;
    assert.deepEqual(knots, [
      { x: 20, y: 300 },
      { x: 20, y: 322 },
      { x: 20, y: outer },
      { x: 100 - 26, y: outer },
      { x: 100 - 26, y: 166 },
      { x: 300, y: 166 },
      { x: 300, y: 244 },
      { x: 300, y: 270 },
    ]);
  });

  test("between free devices: round the boxes on the nearer side, breakers with their own stubs", () => {
    const inst = mainsInstallation(
      [{ id: "q", type: "mcb" }, { id: "r", type: "relay1" }, { id: "lamp", type: "lamp230" }, { id: "fan", type: "fan230" }],
      [["q.OUT", "r.IN"], ["r.OUT", "lamp.IN"], ["lamp.IN", "fan.IN"]],
    );
    const ports = {
      "q.OUT": { x: 44, y: 100 },
      "r.IN": { x: 300, y: 420 },
      "r.OUT": { x: 340, y: 420 },
      "lamp.IN": { x: 600, y: 400 },
      "fan.IN": { x: 800, y: 380 },
    };
    const boxes = {
      q: { left: 0, top: 100, width: 88, height: 160 },
      r: { left: 220, top: 100, width: 190, height: 300 },
      lamp: { left: 520, top: 200, width: 170, height: 180 },
      fan: { left: 720, top: 200, width: 178, height: 160 },
    };
    const router = new CableRouter(inst, geometry(ports, boxes));
    // Breaker: OUT leads up; the relay's input leads down. Margin 30 for the first cable.
    assert.deepEqual(router.route(0)!.knots, [
      { x: 44, y: 100 },
      { x: 44, y: 62 },
      { x: 44, y: 38 },
      { x: -30, y: 38 },
      { x: -30, y: 482 },
      { x: 300, y: 482 },
      { x: 300, y: 458 },
      { x: 300, y: 420 },
    ]);
    // Relay output (down) to the lamp's input (up): the right side is nearer; margin 38.
    assert.deepEqual(router.route(1)!.knots, [
      { x: 340, y: 420 },
      { x: 340, y: 458 },
      { x: 340, y: 480 },
      { x: 728, y: 480 },
      { x: 728, y: 340 },
      { x: 600, y: 340 },
      { x: 600, y: 362 },
      { x: 600, y: 400 },
    ]);
    // Two inputs pointing up meet above both boxes (margin 46).
    assert.deepEqual(router.route(2)!.knots, [
      { x: 600, y: 400 },
      { x: 600, y: 362 },
      { x: 600, y: 154 },
      { x: 800, y: 154 },
      { x: 800, y: 342 },
      { x: 800, y: 380 },
    ]);
  });

  test("a cable whose port is not drawn has no route", () => {
    const inst = mainsInstallation([{ id: "r", type: "relay1" }, { id: "lamp", type: "lamp230" }], [["r.OUT", "lamp.IN"]]);
    assert.equal(new CableRouter(inst, geometry({ "r.OUT": { x: 0, y: 0 } }, {})).route(0), null);
  });
});

describe("user routes", () => {
  test("leads of 20 at the board, 28 at the far end, 38 between other devices", () => {
    const inst = mainsInstallation(
      [{ id: "db", type: "distributionBoard", x: 0, y: 0 }, { id: "q", type: "mcb" }, { id: "lamp", type: "lamp230" }],
      [["db.MAIN", "lamp.IN"], ["q.OUT", "lamp.IN"]],
    );
    inst.powerCables[0]!.points = [{ x: 400, y: 200 }];
    inst.powerCables[1]!.points = [{ x: 300, y: 50 }];
    const ports = { "db.MAIN": { x: 60, y: 100 }, "lamp.IN": { x: 500, y: 300 }, "q.OUT": { x: 200, y: 120 } };
    const router = new CableRouter(inst, geometry(ports, {}));
    const first = router.route(0)!;
    assert.equal(first.auto, false);
    assert.deepEqual(first.knots, [
      { x: 60, y: 100 },
      { x: 60, y: 120 },
      { x: 400, y: 200 },
      { x: 500, y: 272 },
      { x: 500, y: 300 },
    ]);
    assert.deepEqual(router.route(1)!.knots.slice(0, 2), [{ x: 200, y: 120 }, { x: 200, y: 82 }]);
    assert.deepEqual(router.route(1)!.knots.at(-2), { x: 500, y: 262 });
  });

  test("a press on a cable inserts the point into the nearest segment", () => {
    const inst = mainsInstallation([{ id: "r", type: "relay1" }, { id: "lamp", type: "lamp230" }], [["r.OUT", "lamp.IN"]]);
    inst.powerCables[0]!.points = [{ x: 100, y: 200 }, { x: 300, y: 200 }];
    const ports = { "r.OUT": { x: 100, y: 100 }, "lamp.IN": { x: 300, y: 100 } };
    const route = new CableRouter(inst, geometry(ports, {})).route(0)!;
    // Knots: p, lead (100,138), (100,200), (300,200), lead (300,62)... the bottom run is nearest.
    const pressed = pointsWithPress(route, inst.powerCables[0]!.points, { x: 200, y: 203 });
    assert.deepEqual(pressed, { points: [{ x: 100, y: 200 }, { x: 200, y: 203 }, { x: 300, y: 200 }], index: 1 });
    const nearStart = pointsWithPress(route, inst.powerCables[0]!.points, { x: 99, y: 120 });
    assert.equal(nearStart.index, 0);

    inst.powerCables[0]!.points = [];
    const automatic = new CableRouter(inst, geometry(ports, { r: { left: 0, top: 0, width: 190, height: 90 }, lamp: { left: 250, top: 0, width: 170, height: 90 } })).route(0)!;
    const fromAuto = pointsWithPress(automatic, [], { x: 200, y: 5000 });
    assert.equal(fromAuto.points.length, automatic.knots.length - 1);
    assert.deepEqual(fromAuto.points[fromAuto.index], { x: 200, y: 5000 });
  });
});

test("the knots of every cable are rounded into one path", () => {
  const inst = mainsInstallation([{ id: "r", type: "relay1" }, { id: "lamp", type: "lamp230" }], [["r.OUT", "lamp.IN"]]);
  const route = new CableRouter(
    inst,
    geometry({ "r.OUT": { x: 0, y: 100 }, "lamp.IN": { x: 300, y: 100 } }, { r: { left: 0, top: 0, width: 100, height: 90 }, lamp: { left: 250, top: 0, width: 100, height: 90 } }),
  ).route(0)!;
  assert.match(route.path, /^M0,100 /);
  assert.ok(route.path.includes("Q"), "corners are rounded");
  assert.deepEqual(route.points.at(-1), { x: 300, y: 100 });
  assert.equal(device(inst, "r").type, "relay1");
});
