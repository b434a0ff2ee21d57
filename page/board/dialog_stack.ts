// Modal dialogs share one stacking order: the dialog opened last is drawn above every other
// one and takes the focus, whatever its place in the document. A failure reported while the
// close question is still open must never hide underneath it; when the top dialog closes, the
// one beneath gets the focus back.
const BASE_LAYER = 900;
let lastLayer = BASE_LAYER;
const open: HTMLElement[] = [];

function firstControl(backdrop: HTMLElement): HTMLElement | null {
  return backdrop.querySelector<HTMLElement>("[autofocus], button:not([disabled]):not([hidden]), input, select, textarea");
}

export function showDialog(backdrop: HTMLElement, focus?: HTMLElement | null): void {
  const index = open.indexOf(backdrop);
  if (index >= 0) open.splice(index, 1);
  open.push(backdrop);
  lastLayer += 1;
  backdrop.style.zIndex = String(lastLayer);
  backdrop.hidden = false;
  (focus ?? firstControl(backdrop))?.focus();
}

export function hideDialog(backdrop: HTMLElement): void {
  backdrop.hidden = true;
  const index = open.indexOf(backdrop);
  if (index < 0) return;
  const wasTop = index === open.length - 1;
  open.splice(index, 1);
  const below = open[open.length - 1];
  if (wasTop && below && !below.hidden && !below.contains(document.activeElement)) firstControl(below)?.focus();
}
