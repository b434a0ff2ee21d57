// The chooser beside "Wczytaj przykład": the button itself loads the first example, the arrow
// opens the list of every example. Escape, a second press on the arrow or a press elsewhere
// closes the list.
import { EXAMPLES, type ExampleId } from "../devices/example_installation.ts";
import { T } from "../services/i18n.ts";
import { byId, esc } from "./dom.ts";
import { installDropMenu } from "./drop_menu.ts";
import { askBeforeReplacing } from "./app_dialogs.ts";
import { loadExample } from "./editing.ts";
import { isLessonExample, lessonMenuHtml, loadLessonExample } from "./lesson_open.ts";
import { createLessonHere } from "./lesson_teacher.ts";

// The example replaces the board (as an undoable edit); unsaved work is asked about first.
async function offerExample(id?: ExampleId): Promise<void> {
  if (await askBeforeReplacing("example")) loadExample(id);
}

async function offerLesson(id: string | undefined): Promise<void> {
  if (isLessonExample(id) && (await askBeforeReplacing("example"))) loadLessonExample(id);
}

function menuHtml(): string {
  return EXAMPLES.map(
    (example) =>
      `<button type="button" class="exampleEntry" role="menuitem" data-example="${esc(example.id)}">` +
      `<b>${esc(T(example.title))}</b><span>${esc(T(example.subtitle))}</span></button>`,
  ).join("") + lessonMenuHtml();
}

export function installExampleChooser(): void {
  const button = byId("exampleMenuButton");
  const menu = byId("exampleMenu");
  const setOpen = installDropMenu(button, menu, { fill: () => (menu.innerHTML = menuHtml()), firstEntry: ".exampleEntry" });
  byId("loadExample").addEventListener("click", () => {
    setOpen(false);
    void offerExample();
  });
  menu.addEventListener("click", (event) => {
    const lesson = (event.target as Element).closest<HTMLElement>("[data-lesson-example], [data-lesson-create]");
    if (lesson) {
      setOpen(false);
      if (lesson.dataset.lessonExample) void offerLesson(lesson.dataset.lessonExample);
      else createLessonHere();
      return;
    }
    const entry = (event.target as Element).closest<HTMLElement>("[data-example]");
    if (!entry) return;
    setOpen(false);
    void offerExample(entry.dataset.example as ExampleId);
  });
}
