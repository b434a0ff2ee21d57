// A value typed into a field counts as entered as soon as the learner turns to something else,
// with or without Enter. The field is committed (blurred, so its change event runs) before any
// board handler sees the press: a press on another device would otherwise change the
// selection first, and the typed value would be lost or land on the device just pressed.
import { isTextEntry } from "./dom.ts";

export function installFieldCommit(): void {
  window.addEventListener(
    "pointerdown",
    (event) => {
      const active = document.activeElement;
      if (!(active instanceof HTMLElement) || !isTextEntry(active) || active.isContentEditable) return;
      if (event.target instanceof Node && active.contains(event.target)) return;
      active.blur();
    },
    true,
  );
}
