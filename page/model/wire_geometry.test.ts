import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { insertRoutePoint, roundedBus, splitKnots, wireKnots, type WireRouteInput } from "./wire_geometry.ts";

const base: WireRouteInput = {
  p: { x: 100, y: 200 },
  q: { x: 300, y: 150 },
  aJunction: false,
  bJunction: false,
  storedReversed: false,
  listIndex: 0,
  boardHeight: 1000,
};
const xy = (points: Array<{ x: number; y: number }>) => points.map((p) => [p.x, p.y]);

describe("wire knots", () => {
  const cases: Array<[string, Partial<WireRouteInput>, number[][]]> = [
    ["automatic, first wire: lane 34 below the lower end", {}, [[100, 200], [100, 234], [300, 234], [300, 150]]],
    ["automatic, list index 3: lane 27 lower", { listIndex: 3 }, [[100, 200], [100, 261], [300, 261], [300, 150]]],
    ["lane kept 22 above the board's bottom", { boardHeight: 240 }, [[100, 200], [100, 218], [300, 218], [300, 150]]],
    [
      "lane above the first end: a lead goes down first",
      { boardHeight: 200 },
      [[100, 200], [100, 234], [100, 178], [300, 178], [300, 150]],
    ],
    [
      "stored route gets leads at both ends",
      { stored: [{ x: 200, y: 300 }] },
      [[100, 200], [100, 234], [200, 300], [300, 184], [300, 150]],
    ],
    [
      "stored route from the other end is reversed",
      { stored: [{ x: 300, y: 400 }, { x: 100, y: 400 }], storedReversed: true },
      [[100, 200], [100, 400], [300, 400], [300, 150]],
    ],
    ["junction at the first end: lane 34 below the other end", { aJunction: true }, [[100, 200], [100, 184], [300, 184], [300, 150]]],
    ["junctions at both ends: lane halfway", { aJunction: true, bJunction: true }, [[100, 200], [100, 175], [300, 175], [300, 150]]],
    [
      "junction with a stored route: only the other end gets its lead",
      { bJunction: true, stored: [{ x: 200, y: 300 }] },
      [[100, 200], [100, 234], [200, 300], [300, 150]],
    ],
  ];
  for (const [name, change, expected] of cases) {
    test(name, () => assert.deepEqual(xy(wireKnots({ ...base, ...change })), expected));
  }
});

describe("rounded path", () => {
  test("corners are rounded with radius 24 and sampled in 12 steps", () => {
    const { path, points } = roundedBus([{ x: 0, y: 0 }, { x: 0, y: 100 }, { x: 100, y: 100 }]);
    assert.equal(path, "M0,0 L0,76 Q0,100 24,100 L100,100");
    assert.equal(points.length, 1 + 1 + 12 + 1);
    assert.deepEqual(xy([points[1]!, points[13]!, points[14]!]), [[0, 76], [24, 100], [100, 100]]);
    const middle = points[7]!; // t = 6/12 on the curve
    assert.ok(Math.abs(middle.x - 6) < 1e-9 && Math.abs(middle.y - 94) < 1e-9);
  });

  test("short legs shrink the radius to a third; zero-length legs are skipped", () => {
    assert.equal(roundedBus([{ x: 0, y: 0 }, { x: 0, y: 30 }, { x: 30, y: 30 }]).path, "M0,0 L0,20 Q0,30 10,30 L30,30");
    assert.equal(roundedBus([{ x: 0, y: 0 }, { x: 0, y: 0 }, { x: 30, y: 0 }]).path, "M0,0 L30,0");
  });
});

test("a pressed point goes into the nearest segment and the stored route keeps its orientation", () => {
  const knots = [{ x: 0, y: 0 }, { x: 0, y: 100 }, { x: 200, y: 100 }, { x: 200, y: 0 }];
  const forward = insertRoutePoint(knots, { x: 80, y: 104 }, false);
  assert.deepEqual(xy(forward.route), [[0, 100], [80, 104], [200, 100]]);
  assert.equal(forward.index, 1);
  const reversed = insertRoutePoint(knots, { x: 199, y: 10 }, true);
  assert.deepEqual(xy(reversed.route), [[199, 10], [200, 100], [0, 100]]);
  assert.equal(reversed.index, 0);
});

test("a junction cuts the route: each half keeps its own corners, an empty half gets a midpoint", () => {
  const knots = [{ x: 0, y: 0 }, { x: 0, y: 100 }, { x: 200, y: 100 }, { x: 200, y: 0 }];
  const middle = splitKnots(knots, { x: 120, y: 96 });
  assert.deepEqual(xy(middle.first), [[0, 100]]);
  assert.deepEqual(xy(middle.second), [[200, 100]]);
  assert.deepEqual(xy([middle.cut]), [[120, 100]]);
  const nearStart = splitKnots(knots, { x: 4, y: 40 });
  assert.deepEqual(xy(nearStart.first), [[2, 20]]);
  assert.deepEqual(xy(nearStart.second), [[0, 100], [200, 100]]);
});
