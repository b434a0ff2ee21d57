// The toast: a one-line notice at the bottom of the page for 1,600 ms, also copied into the
// status bar's message field. The usual way an operation reports a refusal or a result.
// The status bar keeps the notice a little longer, so it can still be read after the toast
// has gone, but never so long that it describes something long past ("Dodano: …" through a
// whole wiring session); a change of stage clears it at once.
import { clock } from "./context.ts";
import { byId, setText } from "./dom.ts";
import { flushRender } from "./render.ts";
import { T } from "../services/i18n.ts";

const SHOWN_MS = 1600;
const STATUS_KEPT_MS = 6000;
let hideTimer: number | null = null;
let statusTimer: number | null = null;

// `text` is Polish; it is translated here.
export function toast(text: string): void {
  // A notice reports a result: the board shows that result by the time the notice appears.
  flushRender();
  const shown = T(text);
  const element = byId("toast");
  // Every telegram reports itself, mostly with the notice already shown: an unchanged text is
  // left alone, so the page is not laid out and painted again for it.
  setText(element, shown);
  if (!element.classList.contains("visible")) element.classList.add("visible");
  setText(byId("statusMessage"), shown);
  clock().clearTimer(statusTimer);
  statusTimer = clock().setTimeout(clearStatusMessage, STATUS_KEPT_MS);
  clock().clearTimer(hideTimer);
  hideTimer = clock().setTimeout(() => {
    element.classList.remove("visible");
    hideTimer = null;
  }, SHOWN_MS);
}

export function clearStatusMessage(): void {
  clock().clearTimer(statusTimer);
  statusTimer = null;
  setText(byId("statusMessage"), "");
}
