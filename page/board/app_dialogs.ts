// The welcome and About dialogs, and the question about unsaved work that comes before
// quitting, opening another project file or loading an example.
import { readBootGlobals } from "../services/boot_globals.ts";
import { T } from "../services/i18n.ts";
import { clock } from "./context.ts";
import { byId } from "./dom.ts";
import { hideDialog, showDialog } from "./dialog_stack.ts";

interface ProjectKeeping {
  isDirty(): boolean;
  save(): Promise<boolean>; // true when the project was saved
  allowLeaving(): void; // the window may close without the leave-page question
}

// The project files register how to tell and keep unsaved work.
let keeping: ProjectKeeping = { isDirty: () => false, save: async () => false, allowLeaving: () => {} };

export function setProjectKeeping(next: ProjectKeeping): void {
  keeping = next;
}

function open(id: string): void {
  showDialog(byId(id));
}
function close(id: string): void {
  hideDialog(byId(id));
}

async function closeProject(): Promise<void> {
  keeping.allowLeaving();
  const token = readBootGlobals().quitToken;
  if (token) {
    try {
      await fetch("/quit", { method: "POST", headers: { "X-KNX-Quit-Token": token }, cache: "no-store" });
    } catch {
      // The host may already be gone.
    }
  }
  window.close();
  clock().setTimeout(() => {
    close("closeDialog");
    open("closedNotice");
  }, 200);
}

// What replaces the project on the board, and the words the question uses for it.
export type Replacing = "close" | "open" | "example";

const QUESTIONS: Record<Replacing, { text: string; save: string; discard: string }> = {
  close: { text: "Czy zapisać projekt przed zamknięciem?", save: "Zapisz i zamknij", discard: "Zamknij bez zapisu" },
  open: { text: "Czy zapisać projekt przed otwarciem innego?", save: "Zapisz i otwórz", discard: "Otwórz bez zapisu" },
  example: { text: "Czy zapisać projekt przed wczytaniem przykładu?", save: "Zapisz i wczytaj", discard: "Wczytaj bez zapisu" },
};

let asked: { purpose: Replacing; answer: (proceed: boolean) => void } | null = null;

// Yields true when the project may be replaced: it had nothing unsaved, it was saved, or the
// user chose to drop it. "Anuluj" yields false. A failed or cancelled save keeps the question
// open, so nothing is lost behind the user's back.
export function askBeforeReplacing(purpose: Replacing): Promise<boolean> {
  if (!keeping.isDirty()) return Promise.resolve(true);
  asked?.answer(false);
  const words = QUESTIONS[purpose];
  byId("closeQuestion").textContent = T(words.text);
  byId("closeSaving").textContent = T(words.save);
  byId("closeWithoutSaving").textContent = T(words.discard);
  open("closeDialog");
  return new Promise((resolve) => {
    asked = { purpose, answer: resolve };
  });
}

// The quit keeps its question on screen until the window is gone or the notice replaces it.
function answer(proceed: boolean): void {
  const current = asked;
  if (!current) return;
  asked = null;
  if (!proceed || current.purpose !== "close") close("closeDialog");
  current.answer(proceed);
}

async function closeCommand(): Promise<void> {
  if (await askBeforeReplacing("close")) await closeProject();
}

function setCloseButtons(disabled: boolean): void {
  for (const id of ["closeCancel", "closeWithoutSaving", "closeSaving"]) byId<HTMLButtonElement>(id).disabled = disabled;
}

export function installAppDialogs(): void {
  const welcomeClose = () => {
    close("welcomeDialog");
    byId("aboutButton").focus();
  };
  byId("welcomeClose").addEventListener("click", welcomeClose);
  byId("aboutButton").addEventListener("click", () => open("aboutDialog"));
  byId("aboutClose").addEventListener("click", () => close("aboutDialog"));
  document.addEventListener("keydown", (event) => {
    if (event.key !== "Escape") return;
    if (!byId("welcomeDialog").hidden) welcomeClose();
    else if (!byId("aboutDialog").hidden) close("aboutDialog");
  });
  byId("closeProgram").addEventListener("click", () => void closeCommand());
  byId("closeCancel").addEventListener("click", () => answer(false));
  byId("closeWithoutSaving").addEventListener("click", () => answer(true));
  byId("closeSaving").addEventListener("click", async () => {
    setCloseButtons(true);
    try {
      if (await keeping.save()) answer(true);
    } finally {
      setCloseButtons(false);
    }
  });
}

// The welcome dialog greets the learner when the editor starts (never in a standalone export).
export function showWelcome(): void {
  if (!readBootGlobals().autonomous) open("welcomeDialog");
}
