// Opening the shipped lessons from the example chooser, and a new lesson for the board as it
// stands. A shipped lesson replaces the board the way an example does (one undoable edit).
import { buildLessonExample, LESSON_EXAMPLES, type LessonExampleId } from "../devices/lesson_examples.ts";
import { raise } from "../model/editor.ts";
import { clearBoard } from "../model/installation.ts";
import { T } from "../services/i18n.ts";
import { editor, installation, view } from "./context.ts";
import { esc } from "./dom.ts";
import { stopBoardWork } from "./editing.ts";
import { edit } from "./edits.ts";
import { lessonOpened } from "./lesson_panel.ts";
import { boardMonitor } from "./sim_host.ts";
import { setStep } from "./stages.ts";

export function isLessonExample(id: string | undefined): id is LessonExampleId {
  return LESSON_EXAMPLES.some((example) => example.id === id);
}

export function loadLessonExample(id: LessonExampleId): void {
  stopBoardWork();
  edit("board", () => {
    clearBoard(installation);
    delete installation.lesson;
    boardMonitor().clear();
    editor.selected = null;
    editor.multiSelection = [];
    editor.zOrder.clear();
    buildLessonExample(id, installation, { board: view.extent, translate: T, placed: (device) => raise(editor, device.id) });
  });
  // The first lesson starts where devices are placed; the fault hunt on a running board.
  setStep(id === "faultFinding" ? "run" : "devices");
  lessonOpened();
}

// The chooser's part below the examples: the lessons, then a lesson for the current board.
export function lessonMenuHtml(): string {
  const entries = LESSON_EXAMPLES.map(
    (lesson) =>
      `<button type="button" class="lessonEntry" role="menuitem" data-lesson-example="${esc(lesson.id)}">` +
      `<b>${esc(T(lesson.title))}</b><span>${esc(T(lesson.subtitle))}</span></button>`,
  ).join("");
  const create = installation.lesson
    ? ""
    : `<button type="button" class="lessonEntry" role="menuitem" data-lesson-create>` +
      `<b>${esc(T("Nowa lekcja w tym projekcie"))}</b><span>${esc(T("Otwiera widok nauczyciela dla bieżącej planszy"))}</span></button>`;
  return `<div class="exampleMenuCaption" role="presentation">${esc(T("LEKCJE"))}</div>${entries}${create}`;
}
