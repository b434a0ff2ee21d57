// The welcome and About dialogs, and the close command with its question about unsaved work.
import { readBootGlobals } from "../services/boot_globals.ts";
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

function closeCommand(): void {
  if (!keeping.isDirty()) {
    void closeProject();
    return;
  }
  open("closeDialog");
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
  byId("closeProgram").addEventListener("click", closeCommand);
  byId("closeCancel").addEventListener("click", () => close("closeDialog"));
  byId("closeWithoutSaving").addEventListener("click", () => void closeProject());
  byId("closeSaving").addEventListener("click", async () => {
    setCloseButtons(true);
    try {
      if (await keeping.save()) await closeProject();
    } finally {
      setCloseButtons(false);
    }
  });
}

// The welcome dialog greets the learner when the editor starts (never in a standalone export).
export function showWelcome(): void {
  if (!readBootGlobals().autonomous) open("welcomeDialog");
}
