// The one way an editing operation changes the installation: `edit` applies the change, asks
// for the render of the next frame and reports the edit, which the edit history records as
// one step (several edits in one frame still render once).
import { requestRender } from "./render.ts";

export type EditKind = "add" | "move" | "delete" | "param" | "address" | "scale" | "selection" | "board";

// "render": the board is drawn again in the next frame. "drawn": the operation already drew
// what it changed in place (a drag that moved its boxes and wires), so no render follows.
export type Redraw = "render" | "drawn";

const listeners: Array<(kind: EditKind) => void> = [];

export function onEdit(listener: (kind: EditKind) => void): void {
  listeners.push(listener);
}

export function edit(kind: EditKind, change?: () => void, redraw: Redraw = "render"): void {
  change?.();
  if (redraw === "render") requestRender();
  for (const listener of listeners) listener(kind);
}
