// The editor's own state beside the installation: the stage, the selection and the stacking
// of device boxes. None of it is saved with a project.
import type { StageId } from "./stages.ts";

export interface EditorState {
  step: StageId;
  stageChanged: boolean; // false until the first stage change (the toolbar shows start texts)
  selected: string | null; // the device the properties panel and the Delete key act on
  multiSelection: string[]; // ordered set of device ids, only for moving groups
  zOrder: Map<string, number>; // device id → stacking number
  zCounter: number;
  expandAll: boolean; // "Rozwiń pola wszystkich urządzeń"
}

export function createEditorState(): EditorState {
  return {
    step: "devices",
    stageChanged: false,
    selected: null,
    multiSelection: [],
    zOrder: new Map(),
    zCounter: 30,
    expandAll: false,
  };
}

// Gives the device the next stacking number, so it lies above every device pressed before.
export function raise(editor: EditorState, id: string): void {
  editor.zCounter += 1;
  editor.zOrder.set(id, editor.zCounter);
}
