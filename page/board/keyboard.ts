// Keys of the board: Delete removes the selected device.
import { isDecisionOpen } from "./dialog.ts";
import { isTextEntry } from "./dom.ts";
import { deleteSelectedDevice } from "./editing.ts";

type KeyHandler = (event: KeyboardEvent) => boolean;
const deleteHandlers: KeyHandler[] = [];

// A tool that owns a selection of its own (a selected bus wire) may take the Delete key first;
// it returns true when it did.
export function onDeleteKey(handler: KeyHandler): void {
  deleteHandlers.push(handler);
}

export function installKeyboard(): void {
  document.addEventListener("keydown", (event) => {
    if (event.key !== "Delete" && event.key !== "Del") return;
    if (isTextEntry(event.target) || isDecisionOpen()) return;
    if (document.querySelector(".aboutDialog:not([hidden])")) return;
    for (const handler of deleteHandlers) if (handler(event)) return;
    deleteSelectedDevice();
  });
}
