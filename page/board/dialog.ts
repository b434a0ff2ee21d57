// The decision dialog: a modal question with an icon, a title, a text, a confirm button and an
// optional cancel button. It closes only through its buttons (no Escape, no click outside);
// a second request while one is open takes over the same dialog, and the first request's
// answer is then false.
import { byId, esc } from "./dom.ts";
import { hideDialog, showDialog } from "./dialog_stack.ts";
import { T } from "../services/i18n.ts";

export interface DecisionOptions {
  icon?: string;
  title: string;
  text: string;
  confirm?: string; // default "Rozumiem"
  cancel?: string; // empty or absent: no cancel button
}

let pending: ((answer: boolean) => void) | null = null;

export function isDecisionOpen(): boolean {
  return pending !== null;
}

export function decide(options: DecisionOptions): Promise<boolean> {
  const dialog = byId("decisionDialog");
  if (pending) pending(false);
  byId("decisionIcon").textContent = options.icon ?? "!";
  byId("decisionTitle").textContent = T(options.title);
  byId("decisionText").innerHTML = esc(T(options.text)).replace(/\n/g, "<br>");
  const confirm = byId<HTMLButtonElement>("decisionConfirm");
  const cancel = byId<HTMLButtonElement>("decisionCancel");
  confirm.textContent = T(options.confirm ?? "Rozumiem");
  cancel.textContent = options.cancel ? T(options.cancel) : "";
  cancel.hidden = !options.cancel;
  showDialog(dialog, confirm);
  return new Promise((resolve) => {
    pending = (answer) => {
      pending = null;
      hideDialog(dialog);
      resolve(answer);
    };
  });
}

export function installDecisionDialog(): void {
  byId("decisionConfirm").addEventListener("click", () => pending?.(true));
  byId("decisionCancel").addEventListener("click", () => pending?.(false));
}
