// The page's single installation and editor state, shared by the board modules. Created once;
// loading or clearing changes their contents, never the objects.
import { createEditorState } from "../model/editor.ts";
import { createInstallation } from "../model/installation.ts";
import type { BoardSize } from "../model/placement.ts";
import type { SimulationClock } from "../devices/sim_clock.ts";

export const installation = createInstallation();
export const editor = createEditorState();

// The board's view: unscaled extent in board units, the zoom factor and whether the zoom
// follows the installation ("Dopasuj widok").
export const view = {
  zoom: 1,
  fit: false,
  extent: { width: 900, height: 580 } as BoardSize,
};

let clockInstance: SimulationClock | null = null;

export function setClock(clock: SimulationClock): void {
  clockInstance = clock;
}

// The simulation clock; installed before anything else runs.
export function clock(): SimulationClock {
  if (!clockInstance) throw new Error("the simulation clock is not installed");
  return clockInstance;
}
