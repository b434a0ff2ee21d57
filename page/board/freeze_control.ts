// The freeze frame of the run stage: "❚❚ Stopklatka" holds the whole simulation (telegrams in
// flight, ramps, timers, animations); "▶ Wznów symulację" lets it go on without a jump.
import { T } from "../services/i18n.ts";
import { clock, editor } from "./context.ts";
import { byId, esc } from "./dom.ts";
import { requestRender } from "./render.ts";
import { onStageChanged } from "./stages.ts";

function draw(): void {
  const bar = byId("runTools");
  const paused = clock().paused;
  bar.innerHTML = `<button type="button" id="freezeButton" class="${paused ? "on" : ""}">${esc(
    T(paused ? "▶ Wznów symulację" : "❚❚ Stopklatka"),
  )}</button>`;
}

export function installFreezeControl(): void {
  const bar = document.createElement("div");
  bar.id = "runTools";
  bar.className = "stageToolbar";
  bar.dataset.toolsStage = "run";
  byId("stageTools").append(bar);
  bar.addEventListener("click", (event) => {
    if (!(event.target as Element).closest("#freezeButton") || editor.step !== "run") return;
    clock().set(!clock().paused);
    if (!clock().paused) requestRender();
  });
  clock().onPauseChange(draw);
  onStageChanged(draw);
  draw();
}
