// The text prompt: a modal dialog with a title, one prefilled text field, a confirm and a cancel
// button. Enter confirms, Escape cancels; a second request while one is open takes over the
// same dialog and the first request's answer is then null.
import { T } from "../services/i18n.ts";
import { byId, isTextEntry } from "./dom.ts";
import { hideDialog, showDialog } from "./dialog_stack.ts";

export interface PromptOptions {
  title: string;
  value: string;
  confirm?: string; // default "OK"
  cancel?: string; // default "Anuluj"
}

let pending: ((answer: string | null) => void) | null = null;

export function isPromptOpen(): boolean {
  return pending !== null;
}

// The entered text, or null when cancelled.
export function promptText(options: PromptOptions): Promise<string | null> {
  if (pending) pending(null);
  byId("promptTitle").textContent = T(options.title);
  byId("promptConfirm").textContent = T(options.confirm ?? "OK");
  byId("promptCancel").textContent = T(options.cancel ?? "Anuluj");
  const input = byId<HTMLInputElement>("promptInput");
  input.value = options.value;
  showDialog(byId("promptDialog"), input);
  input.select();
  return new Promise((resolve) => {
    pending = (answer) => {
      pending = null;
      hideDialog(byId("promptDialog"));
      resolve(answer);
    };
  });
}

export function installPromptDialog(): void {
  const dialog = byId("promptDialog");
  const input = byId<HTMLInputElement>("promptInput");
  byId("promptForm").addEventListener("submit", (event) => {
    event.preventDefault();
    pending?.(input.value);
  });
  byId("promptCancel").addEventListener("click", () => pending?.(null));
  // While the prompt is open the board behind it takes no keys: Escape cancels, and Delete
  // outside the text field must not delete the selected device.
  document.addEventListener(
    "keydown",
    (event) => {
      if (!pending) return;
      if (event.key === "Escape") {
        event.preventDefault();
        event.stopPropagation();
        pending(null);
      } else if ((event.key === "Delete" || event.key === "Del") && !isTextEntry(event.target)) {
        event.stopPropagation();
      }
    },
    true,
  );
  // Focus stays in the dialog.
  document.addEventListener("focusin", (event) => {
    if (pending && event.target instanceof Node && !dialog.contains(event.target)) input.focus();
  });
}
