// Small DOM helpers shared by the board modules.

// Escapes text for use inside HTML markup and attribute values.
export function esc(value: unknown): string {
  return String(value ?? "")
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;")
    .replace(/'/g, "&#39;");
}

// The element with this id; throws when the document shell lacks it (a build fault).
export function byId<T extends HTMLElement = HTMLElement>(id: string): T {
  const element = document.getElementById(id);
  if (!element) throw new Error(`#${id} is missing from the page`);
  return element as T;
}

// Writes a text only when it differs: writing even the same text replaces the text node and
// sends the page through layout again, and the status texts are written on every render.
export function setText(element: Element, text: string): void {
  if (element.textContent !== text) element.textContent = text;
}

// The nearest device box around an event target, with its device id.
export function deviceBoxOf(target: EventTarget | null): HTMLElement | null {
  return target instanceof Element ? target.closest<HTMLElement>(".device[data-device-id]") : null;
}

// True when the target is a control that takes its own input (so board gestures leave it be).
export function isControl(target: EventTarget | null): boolean {
  return (
    target instanceof Element &&
    target.closest("button, input, select, textarea, a, label, [contenteditable=''], [contenteditable='true']") !== null
  );
}

export function isTextEntry(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.isContentEditable || target.matches("input, select, textarea");
}
