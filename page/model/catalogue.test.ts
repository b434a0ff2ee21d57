import assert from "node:assert/strict";
import { test } from "node:test";

import { TYPE_IDS, typeInfo } from "./catalogue.ts";

// The facts of one entry that only make sense together; a new type that gets one of them
// wrong fails here, naming itself.
test("every catalogue entry describes its 230 V side, its DIN size and its palette place consistently", () => {
  for (const type of TYPE_IDS) {
    const info = typeInfo(type);
    const ports = info.ports ?? [];
    const inputs = ports.filter((def) => def.role === "in");
    const at = (what: string) => `${type}: ${what}`;

    assert.equal(new Set(ports.map((def) => def.id)).size, ports.length, at("port ids are unique"));
    assert.ok(inputs.length <= 1, at("one 230 V input at most"));
    for (const def of inputs) {
      assert.equal(def.id, "IN", at("the input is IN"));
      assert.equal(def.feeds, undefined, at("an input feeds nothing"));
    }
    for (const def of ports.filter((d) => d.role === "out")) assert.ok(def.feeds, at(`${def.id} says what it carries`));

    if (info.mains) assert.equal(info.bus, false, at("230 V equipment is no bus device"));
    if (info.distribution) assert.ok(info.mains, at("distribution equipment belongs to the 230 V layer"));
    if (info.needsOwnMains || info.singleCableInput || info.loadSide) assert.equal(inputs.length, 1, at("has the input its flags speak of"));
    if (info.loadSide) assert.ok(!info.distribution, at("a load is no distribution equipment"));
    if (info.singleCableTerminals) assert.ok(ports.length > 0, at("has the terminals that take one cable"));
    if (info.drawnWidth !== undefined) assert.ok(info.mains, at("only 230 V boxes are drawn wider than placed"));

    if (info.din) {
      assert.ok(Number.isInteger(info.din.modules) && info.din.modules >= 1, at("occupies whole modules"));
      assert.ok(info.din.height > 0, at("has a mounted height"));
      // KNX apparatus are drawn as module fronts; the 230 V apparatus draw themselves.
      assert.equal(info.din.front !== undefined, info.bus !== false, at("a KNX apparatus on a rail has a module front"));
      if (info.din.front?.marks === "outputs") assert.ok(ports.some((def) => def.feeds === "switched"), at("marks switched outputs"));
    }

    assert.ok(info.palette.title && info.palette.subtitle, at("the palette entry has a title and a subtitle"));
  }
});
