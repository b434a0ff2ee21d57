// The edit history: it observes the project instead of hooking every operation. A snapshot of
// the editable form is taken whenever something may have changed; when it differs from the
// one seen before, the earlier one becomes an undo step. Snapshots are kept as JSON text: the
// comparison is by text anyway, and text cannot be changed behind the history's back.
import { editableProjectText } from "../model/project_document.ts";
import { T } from "../services/i18n.ts";
import { clock, installation } from "./context.ts";
import { byId, isTextEntry, setText } from "./dom.ts";
import { onEdit } from "./edits.ts";
import { HistorySteps } from "./history_steps.ts";
import { flushRender } from "./render.ts";

export const HISTORY_LIMIT = 100;
const SAMPLE_MS = 500;

const history = new HistorySteps(HISTORY_LIMIT);
export const editHistory = history.steps;
let savedText = "";
let restoring = false;
let pointerEditing = false;
let closeAllowed = false;
let standalone = false;
let recordQueued = false;
// Puts a snapshot back on the board; the project files hand it over at start.
let restoreSnapshot: (document: unknown) => void = () => {};
// Told the board's snapshot and whether it is unsaved whenever either may have changed.
const stateListeners: ((current: string, dirty: boolean) => void)[] = [];

export function onProjectState(listener: (current: string, dirty: boolean) => void): void {
  stateListeners.push(listener);
}

// A render still to come may settle the model (junction slots, apparatus on their rails), so
// it runs first: a step never holds a state the board was not drawn in.
export function snapshotText(): string {
  flushRender();
  return editableProjectText(installation);
}

export function recordProjectEdit(): void {
  if (restoring) return;
  const current = snapshotText();
  const changed = history.observe(current);
  updateEditorStatus(current);
  if (changed) tellState(current);
}

function tellState(current: string = snapshotText()): void {
  const dirty = isProjectDirty(current);
  for (const listener of stateListeners) listener(current, dirty);
}

export function isProjectDirty(current: string = snapshotText()): boolean {
  if (standalone) return false;
  return current !== savedText;
}

// After a successful save: the text the save started from is what is on disk now.
export function markSaved(text: string): void {
  savedText = text;
  updateEditorStatus();
  tellState();
}

// After a project was opened (not an undo) and at start: nothing to undo, nothing unsaved.
export function resetHistory(): void {
  history.reset(snapshotText());
  savedText = history.observed;
  updateEditorStatus(history.observed);
  tellState(history.observed);
}

export function isRestoring(): boolean {
  return restoring;
}

// The page's own close command decided to quit: leaving needs no more confirmation.
export function allowClose(): void {
  closeAllowed = true;
}

export function undoProject(): void {
  stepThrough("undo");
}

export function redoProject(): void {
  stepThrough("redo");
}

// Both directions load a snapshot the way a file is opened. A pending change is recorded
// first: it becomes undoable, and as a new edit it ends what could be redone.
function stepThrough(direction: "undo" | "redo"): void {
  recordProjectEdit();
  const snapshot = direction === "undo" ? history.undo() : history.redo();
  if (snapshot === undefined) return;
  restoring = true;
  try {
    restoreSnapshot(JSON.parse(snapshot));
    history.observed = snapshotText();
  } catch (error) {
    // A snapshot the loader refuses cannot come from the page itself; keep the board and the
    // steps as they are.
    console.error(error);
    if (direction === "undo") history.redo();
    else history.undo();
    history.observed = snapshotText();
  } finally {
    restoring = false;
    updateEditorStatus();
    tellState();
  }
}

// `current` saves a second serialisation when the caller has just taken the snapshot.
export function updateEditorStatus(current?: string): void {
  const undo = document.getElementById("undoProject") as HTMLButtonElement | null;
  if (undo) undo.disabled = editHistory.length === 0;
  const redo = document.getElementById("redoProject") as HTMLButtonElement | null;
  if (redo) redo.disabled = history.redoSteps.length === 0;
  const label = document.getElementById("projectSaveState");
  if (!label) return;
  const dirty = isProjectDirty(current);
  setText(label, T(dirty ? "Niezapisane zmiany" : "Projekt zapisany"));
  label.classList.toggle("dirty", dirty);
}

// Records once, right after the event being handled has run its handlers.
function recordSoon(): void {
  if (recordQueued) return;
  recordQueued = true;
  clock().setTimeout(() => {
    recordQueued = false;
    if (!pointerEditing) recordProjectEdit();
  }, 0);
}

// Every modal of the page (decision, prompt, welcome, about, close question) is a backdrop.
function anyDialogOpen(): boolean {
  return document.querySelector(".dialogBackdrop:not([hidden])") !== null;
}

// Ctrl+Z undoes; Ctrl+Y and Ctrl+Shift+Z redo (Cmd on a Mac keyboard).
function historyKey(event: KeyboardEvent): "undo" | "redo" | null {
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return null;
  const key = event.key.toLowerCase();
  if (key === "z") return event.shiftKey ? "redo" : "undo";
  if (key === "y" && !event.shiftKey) return "redo";
  return null;
}

export function installEditHistory(options: { standalone: boolean; restore: (document: unknown) => void }): void {
  standalone = options.standalone;
  restoreSnapshot = options.restore;
  // Capture on the window: the press is seen before any board handler changes anything. Many
  // presses started in one task (a script pressing a row of buttons) are one gesture: the
  // state before the first is what an undo returns to, so it is taken once.
  let takenInThisTask = false;
  // Pressing a push-button's rocker changes only run-time state (objects, the last command),
  // never the project: no snapshot before it, and none after its release.
  let rockerPress = false;
  window.addEventListener(
    "pointerdown",
    (event) => {
      rockerPress = event.target instanceof Element && event.target.closest(".deviceFace [data-rocker][data-side]") !== null;
      if (!takenInThisTask && !rockerPress) {
        recordProjectEdit();
        takenInThisTask = true;
        queueMicrotask(() => {
          takenInThisTask = false;
        });
      }
      pointerEditing = true;
    },
    true,
  );
  const release = () => {
    pointerEditing = false;
    if (rockerPress) rockerPress = false;
    else recordSoon();
  };
  window.addEventListener("pointerup", release, true);
  window.addEventListener("pointercancel", release, true);
  for (const type of ["click", "change", "drop", "keyup"]) {
    window.addEventListener(type, () => {
      if (!pointerEditing) recordSoon();
    }, true);
  }
  onEdit(() => {
    if (!pointerEditing) recordSoon();
  });
  clock().setInterval(() => {
    if (!pointerEditing) recordProjectEdit();
  }, SAMPLE_MS);

  document.addEventListener("keydown", (event) => {
    const direction = historyKey(event);
    if (!direction || isTextEntry(event.target) || anyDialogOpen()) return;
    event.preventDefault();
    stepThrough(direction);
  });
  byId("undoProject").addEventListener("click", () => undoProject());
  byId("redoProject").addEventListener("click", () => redoProject());
  window.addEventListener("beforeunload", (event) => {
    if (standalone || closeAllowed || !isProjectDirty()) return;
    event.preventDefault();
    event.returnValue = "";
  });
  resetHistory();
}
