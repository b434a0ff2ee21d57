// The lesson panel: a tab beside the configuration panel, shown only while the project carries
// a lesson. The learner sees the title, the introduction and the tasks with their state; the
// state follows every change of the project (throttled), the checks that run the installation
// follow later (debounced, on a copy), and "Sprawdź" evaluates everything at once and counts
// the planted faults that remain. The teacher's view (lesson_teacher.ts) edits the same lesson.
// Every text of the panel is written through T() in the current language; the panel is kept
// out of the document's own translation, which would take a text with values back to Polish.
import { LESSON_LOOKUPS } from "../devices/lesson_run_check.ts";
import { evaluateTask, remainingFaults, type Lesson, type LessonMessage, type TaskResult } from "../model/lesson.ts";
import { I18N_ENTRIES, T } from "../services/i18n.ts";
import { onLanguageChange } from "../services/localization.ts";
import { installation } from "./context.ts";
import { byId, esc } from "./dom.ts";
import { isRestoring, onProjectState, snapshotText } from "./edit_history.ts";
import { installLessonMarks, redrawLessonMarks } from "./lesson_pick.ts";
import { installLessonTeacher, lessonTeacherHtml, resetTeacherForm, teacherFormKey } from "./lesson_teacher.ts";
import { onProjectLoaded } from "./project_files.ts";
import { onStageChanged } from "./stages.ts";

// How often the cheap checks follow changes at most, and how long the project must rest
// before the running checks (a telegram engine on a copy) are run again.
const THROTTLE_MS = 250;
const RUN_REST_MS = 900;

type Tab = "lesson" | "config";

interface Verdict {
  remaining: number;
  planted: number;
  done: number;
  total: number;
}

const state = {
  tab: "lesson" as Tab,
  teacher: false,
  // Per task: its last result, null while a running check waits for its turn.
  results: [] as (TaskResult | null)[],
  // The running checks' results and the project text they were taken for.
  runFor: "",
  runResults: new Map<number, TaskResult>(),
  // Set by "Sprawdź": the task details are shown and the verdict below the button.
  verdict: null as Verdict | null,
  verdictFor: "", // the project text the verdict was given for

  hints: new Set<number>(),
};

let throttle: number | null = null;
let runTimer: number | null = null;

export function currentLesson(): Lesson | null {
  return installation.lesson ?? null;
}

export function isTeacherView(): boolean {
  return state.teacher && currentLesson() !== null;
}

// A teacher-written text is shown as written: only a text the table knows whole (the shipped
// lessons) is translated, never a teacher's sentence piece by piece.
export function lessonText(text: string): string {
  return Object.prototype.hasOwnProperty.call(I18N_ENTRIES, text) ? T(text) : text;
}

function messageText(message: LessonMessage): string {
  return T(message.text, ...message.values.map((value) => lessonText(value)));
}

// Tasks whose check runs the installation (alone or as a part of a combined check).
function isRunTask(lesson: Lesson, index: number): boolean {
  const check = lesson.tasks[index]?.check;
  if (!check) return false;
  return check.kind === "run" || (check.kind === "allOf" && check.checks.some((part) => part.kind === "run"));
}

// The cheap checks at once; the running checks from their cache while it fits the project.
function evaluateNow(): void {
  const lesson = currentLesson();
  if (!lesson) {
    drawPanel();
    return;
  }
  const hasRunTasks = lesson.tasks.some((_task, index) => isRunTask(lesson, index));
  const runFits = hasRunTasks && state.runFor === snapshotText();
  state.results = lesson.tasks.map((task, index) => {
    if (!isRunTask(lesson, index)) return evaluateTask(installation, task, { power: LESSON_LOOKUPS.power });
    return runFits ? (state.runResults.get(index) ?? null) : null;
  });
  if (hasRunTasks && !runFits) scheduleRunChecks();
  drawPanel();
}

function runChecks(): void {
  const lesson = currentLesson();
  if (!lesson) return;
  state.runFor = snapshotText();
  state.runResults.clear();
  lesson.tasks.forEach((task, index) => {
    if (isRunTask(lesson, index)) state.runResults.set(index, evaluateTask(installation, task, LESSON_LOOKUPS));
  });
}

function scheduleRunChecks(): void {
  if (runTimer !== null) window.clearTimeout(runTimer);
  runTimer = window.setTimeout(() => {
    runTimer = null;
    runChecks();
    evaluateNow();
  }, RUN_REST_MS);
}

// After a change of the project (the edit history's snapshot) or of the stage: the next
// evaluation, at most every THROTTLE_MS.
export function scheduleLessonEvaluation(): void {
  if (throttle !== null) return;
  throttle = window.setTimeout(() => {
    throttle = null;
    evaluateNow();
  }, THROTTLE_MS);
}

// "Sprawdź": every task now, the running ones included, and the faults that remain.
export function checkLesson(): void {
  const lesson = currentLesson();
  if (!lesson) return;
  runChecks();
  evaluateNow();
  const done = state.results.filter((result) => result?.done).length;
  state.verdictFor = state.runFor;
  state.verdict = {
    remaining: remainingFaults(installation, lesson, LESSON_LOOKUPS.power).length,
    planted: lesson.faults.length,
    done,
    total: lesson.tasks.length,
  };
  drawPanel();
}

function verdictHtml(verdict: Verdict): string {
  const allDone = verdict.done === verdict.total;
  if (allDone && verdict.remaining === 0) {
    const text = verdict.planted > 0 ? "Gratulacje! Wszystkie zadania wykonane, wszystkie usterki usunięte." : "Gratulacje! Wszystkie zadania wykonane.";
    return `<div class="lessonVerdict success" role="status">${esc(T(text))}</div>`;
  }
  const rows = [`<div>${esc(T("Wykonano zadań: {1} z {2}", verdict.done, verdict.total))}</div>`];
  if (verdict.planted > 0) rows.push(`<div class="lessonFaultCount">${esc(T("Pozostało usterek: {1}", verdict.remaining))}</div>`);
  return `<div class="lessonVerdict" role="status">${rows.join("")}</div>`;
}

function taskHtml(lesson: Lesson, index: number): string {
  const task = lesson.tasks[index]!;
  const result = state.results[index];
  const status = result === null || result === undefined ? "pending" : result.done ? "done" : "open";
  const mark = { done: "✓", open: "○", pending: "…" }[status];
  const statusText = { done: "wykonane", open: "do zrobienia", pending: "sprawdzanie…" }[status];
  const detail =
    state.verdict && result && !result.done && result.detail ? `<div class="lessonTaskDetail">${esc(messageText(result.detail))}</div>` : "";
  const hint = task.hint
    ? `<button type="button" class="lessonHintButton" data-lesson-hint="${index}" aria-expanded="${state.hints.has(index)}">${esc(T("Podpowiedź"))}</button>` +
      (state.hints.has(index) ? `<div class="lessonHint" translate="no">${esc(lessonText(task.hint))}</div>` : "")
    : "";
  return (
    `<li class="lessonTask ${status}" data-lesson-task="${index}">` +
    `<span class="lessonMark" title="${esc(T(statusText))}" aria-label="${esc(T(statusText))}">${mark}</span>` +
    `<div class="lessonTaskBody"><div class="lessonTaskText" translate="no">${esc(lessonText(task.text))}</div>${detail}${hint}</div></li>`
  );
}

function learnerHtml(lesson: Lesson): string {
  const intro = lesson.intro.trim() ? `<p class="lessonIntro" translate="no">${esc(lessonText(lesson.intro))}</p>` : "";
  return (
    `<h2 class="lessonTitle" translate="no">${esc(lessonText(lesson.title))}</h2>${intro}` +
    `<div class="panelCaption">${esc(T("ZADANIA"))}</div>` +
    `<ol class="lessonTasks">${lesson.tasks.map((_task, index) => taskHtml(lesson, index)).join("")}</ol>` +
    // Kept in sight at the panel's foot while a long task list scrolls.
    `<div class="lessonCheckArea"><button type="button" id="lessonCheck" class="lessonCheckButton">${esc(T("Sprawdź"))}</button>` +
    (state.verdict ? verdictHtml(state.verdict) : "") +
    `</div>`
  );
}

function headHtml(): string {
  return (
    `<div class="lessonHead"><span class="panelHeading">${esc(T("LEKCJA"))}</span>` +
    `<label class="lessonTeacherToggle"><input type="checkbox" id="lessonTeacherToggle"${state.teacher ? " checked" : ""}>` +
    `<span>${esc(T("Widok nauczyciela"))}</span></label></div>`
  );
}

// What the panel was last written from: it is written again only when that changes, so a
// running installation's renders leave it (and the focus in the teacher's fields) alone.
let drawnKey = "";

function drawPanel(): void {
  const lesson = currentLesson();
  const panel = byId("lessonPanel");
  updateTabs(lesson);
  if (!lesson) {
    if (drawnKey !== "") panel.innerHTML = "";
    drawnKey = "";
    redrawLessonMarks();
    return;
  }
  const key = state.teacher
    ? `t|${teacherFormKey(lesson)}`
    : `l|${JSON.stringify([lesson.title, lesson.intro, lesson.tasks, state.results, state.verdict, [...state.hints]])}`;
  if (key === drawnKey) return;
  // A field with the focus keeps it, with what is typed in it, across the rewrite.
  const focused = document.activeElement;
  const kept =
    focused instanceof HTMLElement && panel.contains(focused) && focused.dataset.focusPath
      ? { path: focused.dataset.focusPath, text: textOf(focused) }
      : null;
  drawnKey = key;
  panel.innerHTML = headHtml() + (state.teacher ? lessonTeacherHtml(lesson) : learnerHtml(lesson));
  if (kept) {
    const again = panel.querySelector<HTMLElement>(`[data-focus-path="${CSS.escape(kept.path)}"]`);
    if (again instanceof HTMLInputElement || again instanceof HTMLTextAreaElement) {
      if (kept.text !== null && again.type !== "number") again.value = kept.text;
    }
    again?.focus();
  }
  redrawLessonMarks();
}

function textOf(element: HTMLElement): string | null {
  return element instanceof HTMLInputElement || element instanceof HTMLTextAreaElement ? element.value : null;
}

// The form already shows what a typed field committed: the panel takes the new lesson as drawn
// instead of writing itself again (a rewrite between the press and the release of a button
// would swallow the button's click).
export function adoptLessonPanel(): void {
  const lesson = currentLesson();
  if (lesson && state.teacher) drawnKey = `t|${teacherFormKey(lesson)}`;
  updateTabs(lesson);
}

// Draws the panel again at once (after a teacher's edit, a language change).
export function redrawLessonPanel(): void {
  drawnKey = "";
  drawPanel();
}

function doneCount(lesson: Lesson): number {
  return lesson.tasks.filter((_task, index) => state.results[index]?.done).length;
}

function updateTabs(lesson: Lesson | null): void {
  const panel = byId("propsPanel");
  const tabs = byId("panelTabs");
  tabs.hidden = lesson === null;
  const showLesson = lesson !== null && state.tab === "lesson";
  panel.classList.toggle("showLesson", showLesson);
  byId("lessonPanel").hidden = !showLesson;
  for (const tab of tabs.querySelectorAll<HTMLElement>("[data-panel-tab]")) {
    const selected = tab.dataset.panelTab === (showLesson ? "lesson" : "config");
    tab.classList.toggle("active", selected);
    tab.setAttribute("aria-selected", String(selected));
  }
  const count = lesson ? `${doneCount(lesson)}/${lesson.tasks.length}` : "";
  const counter = byId("lessonTabCount");
  if (counter.textContent !== count) counter.textContent = count;
}

export function showLessonTab(): void {
  state.tab = "lesson";
  drawPanel();
}

export function setTeacherView(on: boolean): void {
  if (!on) resetTeacherForm();
  state.teacher = on;
  state.tab = "lesson";
  redrawLessonPanel();
}

// Another project: its lesson starts unchecked, in the learner's view. A step of the history
// keeps what the panel shows.
function projectOpened(): void {
  if (isRestoring()) {
    scheduleLessonEvaluation();
    return;
  }
  lessonOpened();
}

export function lessonOpened(): void {
  resetTeacherForm();
  state.tab = "lesson";
  state.teacher = false;
  state.verdict = null;
  state.hints.clear();
  state.runFor = "";
  state.results = [];
  if (currentLesson()) evaluateNow();
  else drawPanel();
}

export function installLessonPanel(): void {
  byId("panelTabs").addEventListener("click", (event) => {
    const tab = (event.target as Element).closest<HTMLElement>("[data-panel-tab]");
    if (!tab) return;
    state.tab = tab.dataset.panelTab === "config" ? "config" : "lesson";
    drawPanel();
  });
  const panel = byId("lessonPanel");
  panel.addEventListener("click", (event) => {
    const target = event.target as Element;
    if (target.closest("#lessonCheck")) {
      checkLesson();
      return;
    }
    const hint = target.closest<HTMLElement>("[data-lesson-hint]");
    if (hint) {
      const index = Number(hint.dataset.lessonHint);
      if (!state.hints.delete(index)) state.hints.add(index);
      drawPanel();
    }
  });
  panel.addEventListener("change", (event) => {
    if ((event.target as Element).id === "lessonTeacherToggle") setTeacherView((event.target as HTMLInputElement).checked);
  });
  installLessonTeacher({ redraw: redrawLessonPanel, adopt: adoptLessonPanel, setTeacherView });
  installLessonMarks(isTeacherView);
  onProjectLoaded(projectOpened);
  // A verdict speaks of the project as it was checked: the next change takes it away.
  onProjectState((current) => {
    if (state.verdict && current !== state.verdictFor) state.verdict = null;
    scheduleLessonEvaluation();
  });
  onStageChanged(() => scheduleLessonEvaluation());
  onLanguageChange(() => redrawLessonPanel());
  // A lesson taken away (a new board, an undo past its making) hides the panel.
  drawPanel();
}
