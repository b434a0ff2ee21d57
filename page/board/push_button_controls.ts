// The push-button faces on the board: pressing a rocker side starts a press, releasing the
// pointer anywhere in the window ends it; and the key chooser of the multi-key form. The stage
// policy lets face input through only in the run stage, so nothing here checks the stage.
import { cancelPress, pressEnd, pressStart } from "../devices/types/push_button_press.ts";
import { isPushButton } from "../devices/types/push_buttons.ts";
import { deviceById } from "../model/installation.ts";
import { installation } from "./context.ts";
import { byId, deviceBoxOf } from "./dom.ts";
import { onBoardCleared } from "./editing.ts";
import { invalidateBox, requestRender } from "./render.ts";
import { boardSim } from "./sim_host.ts";
import { chooseKey } from "./views/push_button_view.ts";

export function installPushButtonControls(): void {
  const layer = byId("deviceLayer");
  layer.addEventListener("pointerdown", (event) => {
    if (event.button !== 0) return;
    const side = (event.target as Element).closest<HTMLElement>(".deviceFace [data-rocker][data-side]");
    const device = deviceById(installation, deviceBoxOf(side)?.dataset.deviceId);
    if (!side || !device || !isPushButton(device)) return;
    // The press is the button's own: no focus ring, no text selection while held.
    event.preventDefault();
    pressStart(device, Number(side.dataset.rocker), side.dataset.side === "down" ? "down" : "up", boardSim());
  });
  // The face is redrawn while the side is held (held state, own status lamp), so the release
  // is taken from the window rather than from the element that was pressed. A window that
  // loses focus never sees the release, so that ends the press too.
  const release = () => pressEnd(boardSim());
  window.addEventListener("pointerup", release);
  window.addEventListener("pointercancel", release);
  window.addEventListener("blur", release);

  layer.addEventListener("change", (event) => {
    const chooser = event.target;
    if (!(chooser instanceof HTMLSelectElement) || !chooser.hasAttribute("data-key-choice")) return;
    const device = deviceById(installation, deviceBoxOf(chooser)?.dataset.deviceId);
    if (!device) return;
    // The chosen key is the face's own state, not the device record's.
    chooseKey(device.id, Number(chooser.value));
    invalidateBox(device.id);
    requestRender();
  });

  // A new board or project: the held press is forgotten and no stop telegram follows.
  onBoardCleared(() => cancelPress(boardSim()));
}
