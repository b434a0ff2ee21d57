import assert from "node:assert/strict";
import { test } from "node:test";

import { createInstallation } from "../model/installation.ts";
import { placeDevice } from "../devices/device_record.ts";
import { editableProjectText, loadProjectData } from "../model/project_document.ts";
import { HistorySteps } from "./history_steps.ts";
import { TYPE_LOOKUPS } from "../devices/type_lookups.ts";

test("101 moves keep the last 100 undo steps", () => {
  const installation = createInstallation();
  const placed = placeDevice(installation, "relay1", { board: { width: 900, height: 600 }, x: 0, y: 0, translate: (t) => t });
  assert.ok("device" in placed);
  const history = new HistorySteps(100);
  history.reset(editableProjectText(installation));
  for (let move = 1; move <= 101; move++) {
    installation.devices[0]!.x = move * 10;
    assert.equal(history.observe(editableProjectText(installation)), true);
    // Sampling again without a change adds nothing.
    assert.equal(history.observe(editableProjectText(installation)), false);
  }
  assert.equal(history.steps.length, 100);
  let last: string | undefined;
  for (let undo = 0; undo < 100; undo++) {
    last = history.takeLast();
    assert.ok(last !== undefined);
    loadProjectData(installation, JSON.parse(last), TYPE_LOOKUPS, { resetRuntime: true });
  }
  assert.equal(history.takeLast(), undefined);
  // The oldest state (x 0) is gone; the earliest one left is after the first move.
  assert.equal(installation.devices[0]!.x, 10);
});

test("run-time state is no step: a relay switched on changes nothing", () => {
  const installation = createInstallation();
  placeDevice(installation, "relay1", { board: { width: 900, height: 600 }, translate: (t) => t });
  const history = new HistorySteps();
  history.reset(editableProjectText(installation));
  installation.devices[0]!.output = true;
  installation.devices[0]!.objects[0]!.state = 1;
  assert.equal(history.observe(editableProjectText(installation)), false);
});
