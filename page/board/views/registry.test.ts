import assert from "node:assert/strict";
import { test } from "node:test";

import { newDeviceRecord } from "../../devices/device_record.ts";
import { assertBehaviourComplete, behaviourOf } from "../../devices/registry.ts";
import { TYPE_IDS } from "../../model/catalogue.ts";
import { createInstallation } from "../../model/installation.ts";
import { portsOf } from "../../model/ports.ts";
import { PALETTE } from "../palette.ts";
import { assertViewsComplete, viewOf } from "./registry.ts";

// A type is described once, in its catalogue entry; what runs is its behaviour, what is drawn
// its view. A type added with one of the pieces forgotten fails here.
test("every catalogue type has its behaviour with matching 230 V hooks, its view and its palette entry", () => {
  assert.doesNotThrow(() => assertBehaviourComplete());
  assert.doesNotThrow(() => assertViewsComplete());
  const offered = PALETTE.flatMap((group) => group.entries.map((entry) => entry.type));
  assert.deepEqual([...offered].sort(), [...TYPE_IDS].sort(), "the palette offers every type once");

  const context = { step: "power230" as const, T: (text: string) => text, installation: createInstallation() };
  for (const type of TYPE_IDS) {
    assert.equal(behaviourOf(type).type, type);
    const view = viewOf(type);
    assert.equal(view.type, type);
    // A view that draws its whole box draws the type's ports itself; the others get them from
    // the board's box frame.
    if (!view.boxHtml) continue;
    const markup = view.boxHtml(newDeviceRecord(type, "d1", type, 0, 0), context);
    for (const def of portsOf(type)) assert.ok(markup.includes(`data-port="${def.id}"`), `${type} draws its port ${def.id}`);
  }
});

test("the view check names what is missing, unknown or doubled", () => {
  const views = TYPE_IDS.map((type) => viewOf(type));
  assert.throws(() => assertViewsComplete(views.filter((v) => v.type !== "blind4")), /missing \[blind4\]/);
  assert.throws(() => assertViewsComplete([...views, { ...viewOf("lamp230"), type: "hologram" }]), /unknown \[hologram\]/);
  assert.throws(() => assertViewsComplete([...views, viewOf("relay1")]), /doubled \[relay1\]/);
});
