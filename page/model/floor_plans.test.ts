import assert from "node:assert/strict";
import { describe, test } from "node:test";

import {
  BACKGROUND_ERROR,
  FLOOR_PLANS,
  backgroundSize,
  floorPlanSvg,
  resizedBackground,
  shownBackgroundWidth,
  uploadedBackground,
  validateBackground,
} from "./floor_plans.ts";

const PNG = "data:image/png;base64,iVBORw0KGgo=";

describe("floor plans", () => {
  test("every room of a plan lies inside its picture and rooms do not overlap", () => {
    for (const plan of FLOOR_PLANS) {
      for (const room of plan.rooms) {
        assert.ok(room.x >= 0 && room.y >= 0 && room.x + room.width <= plan.width && room.y + room.height <= plan.height, `${plan.id}: ${room.label}`);
      }
      plan.rooms.forEach((a, i) =>
        plan.rooms.slice(i + 1).forEach((b) => {
          const apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
          assert.ok(apart, `${plan.id}: ${a.label} / ${b.label}`);
        }),
      );
    }
    assert.deepEqual(
      FLOOR_PLANS.map((plan) => [plan.id, plan.width, plan.height, plan.rooms.length]),
      [["room", 1200, 850, 1], ["studio", 1600, 1050, 4], ["apartment", 2100, 1400, 7], ["house", 2500, 1700, 8], ["office", 3000, 1800, 10]],
    );
  });

  test("a plan's picture names its rooms in the interface language", () => {
    const svg = floorPlanSvg(FLOOR_PLANS[1]!, (text) => (text === "Kuchnia" ? "Kitchen" : text));
    assert.match(svg, /width="1600" height="1050"/);
    assert.match(svg, />Kitchen</);
    assert.equal(svg.match(/<text /g)?.length, 4);
  });
});

describe("backgrounds", () => {
  test("sizes and the width shown for each kind", () => {
    assert.deepEqual(backgroundSize({ kind: "grid" }), { width: 0, height: 0 });
    assert.deepEqual(backgroundSize({ kind: "preset", id: "house" }), { width: 2500, height: 1700 });
    assert.equal(shownBackgroundWidth({ kind: "grid" }), 1200);
    assert.equal(shownBackgroundWidth({ kind: "preset", id: "office" }), 3000);
  });

  test("an uploaded picture lies 1600 wide and keeps its proportions when resized", () => {
    const uploaded = uploadedBackground(PNG, 4000, 1000);
    assert.ok("background" in uploaded);
    assert.deepEqual({ ...uploaded.background, data: "" }, { kind: "image", data: "", width: 1600, height: 400 });
    assert.deepEqual(resizedBackground(uploaded.background, 800), { kind: "image", data: PNG, width: 800, height: 200 });
    for (const width of [99, 10_001, Number.NaN]) assert.equal(resizedBackground(uploaded.background, width), null);
    assert.equal(resizedBackground({ kind: "preset", id: "room" }, 800), null);
    assert.deepEqual(uploadedBackground(PNG, 0, 10), { error: BACKGROUND_ERROR });
  });

  test("validation accepts the three kinds and refuses anything else", () => {
    const accepted: Array<[unknown, string]> = [
      [undefined, "grid"],
      [{ kind: "grid" }, "grid"],
      [{ kind: "preset", id: "studio" }, "preset"],
      [{ kind: "image", data: PNG, width: 100, height: 20_000 }, "image"],
    ];
    for (const [record, kind] of accepted) {
      const checked = validateBackground(record);
      assert.ok("background" in checked && checked.background.kind === kind, JSON.stringify(record));
    }
    const refused: unknown[] = [
      { kind: "preset", id: "castle" },
      { kind: "image", data: "data:image/gif;base64,R0lG", width: 800, height: 600 },
      { kind: "image", data: "data:image/png;base64,<svg>", width: 800, height: 600 },
      { kind: "image", data: PNG, width: 99, height: 600 },
      { kind: "image", data: PNG, width: 800, height: 0 },
      { kind: "image", data: `data:image/png;base64,${"A".repeat(7_000_000)}`, width: 800, height: 600 },
      "grid",
    ];
    for (const record of refused) assert.deepEqual(validateBackground(record), { error: BACKGROUND_ERROR }, JSON.stringify(record).slice(0, 80));
  });
});
