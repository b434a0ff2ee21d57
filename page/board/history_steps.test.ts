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
    last = history.undo();
    assert.ok(last !== undefined);
    loadProjectData(installation, JSON.parse(last), TYPE_LOOKUPS, { resetRuntime: true });
  }
  assert.equal(history.undo(), undefined);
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

// Each row: a sequence of edits (a letter is the new board state), undos (<) and redos (>),
// then the state on the board, what is left to undo (oldest first) and to redo (next first).
const SEQUENCES: { steps: string; board: string; undo: string; redo: string }[] = [
  { steps: "ab<", board: "a", undo: "0", redo: "b" },
  { steps: "abc<<<", board: "0", undo: "", redo: "abc" },
  { steps: "abc<<<>>", board: "b", undo: "0a", redo: "c" },
  { steps: "abc<<<>>>>", board: "c", undo: "0ab", redo: "" },
  // An undo or redo with nothing left changes nothing.
  { steps: "<<>", board: "0", undo: "", redo: "" },
  // An edit after an undo drops what was undone.
  { steps: "abc<<d", board: "d", undo: "0a", redo: "" },
  { steps: "abc<<d>", board: "d", undo: "0a", redo: "" },
  { steps: "ab<b", board: "b", undo: "0a", redo: "" },
  // Sampling the board again without a change keeps the redo steps.
  { steps: "ab<a>", board: "b", undo: "0a", redo: "" },
  { steps: "abcd<<<>", board: "b", undo: "0a", redo: "cd" },
];

test("undo, redo and edits over a table of sequences", () => {
  for (const row of SEQUENCES) {
    const history = new HistorySteps(100);
    history.reset("0");
    for (const step of row.steps) {
      if (step === "<") history.undo();
      else if (step === ">") history.redo();
      else history.observe(step);
    }
    const got = { board: history.observed, undo: history.steps.join(""), redo: [...history.redoSteps].reverse().join("") };
    assert.deepEqual(got, { board: row.board, undo: row.undo, redo: row.redo }, row.steps);
  }
});

test("redo steps are bounded by the same limit as undo steps", () => {
  const history = new HistorySteps(3);
  history.reset("0");
  for (const state of "abcde") history.observe(state);
  assert.deepEqual(history.steps, ["b", "c", "d"]);
  while (history.undo() !== undefined);
  assert.equal(history.observed, "b");
  assert.deepEqual([...history.redoSteps].reverse(), ["c", "d", "e"]);
  history.reset("x");
  assert.deepEqual([history.steps.length, history.redoSteps.length], [0, 0]);
});
