// Every editing operation reports itself here when it is done; the edit history listens.
export type EditKind = "add" | "move" | "delete" | "param" | "address" | "scale" | "selection" | "board";

const listeners: Array<(kind: EditKind) => void> = [];

export function onEdit(listener: (kind: EditKind) => void): void {
  listeners.push(listener);
}

export function editMade(kind: EditKind): void {
  for (const listener of listeners) listener(kind);
}
