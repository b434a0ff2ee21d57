// The bus monitor under the board: every telegram of the simulated bus, newest first, with
// the counters "Telegramy" and "Błędy" and the button "Wyczyść".
import { T } from "../services/i18n.ts";
import { clock } from "./context.ts";
import { byId, esc } from "./dom.ts";
import { boardMonitor } from "./sim_host.ts";

// Rows beyond this many are kept in the record but not drawn (the list scrolls anyway).
const DRAWN_ROWS = 300;

export function renderMonitor(): void {
  const monitorLog = boardMonitor();
  byId("telegramCount").textContent = String(monitorLog.logs.length);
  byId("errorCount").textContent = String(monitorLog.errors);
  const rows = byId("monitorRows");
  if (monitorLog.logs.length === 0) {
    rows.innerHTML = `<div class="monitorEmpty">${esc(T("Uruchom instalację i naciśnij przycisk KNX."))}</div>`;
    return;
  }
  rows.innerHTML = monitorLog.logs
    .slice(0, DRAWN_ROWS)
    .map(
      (row) =>
        `<div class="monitorRow${row.isStatus ? " status" : ""}${row.ok ? "" : " nack"}">` +
        `<span class="mTime">${esc(row.time)}</span><span class="mSource">${esc(row.ia)}</span>` +
        `<span class="mGa">${esc(row.ga)}</span><span class="mKind">${row.isStatus ? "Status" : "Write"}</span>` +
        `<span class="mDesc">${esc(T(row.desc))}${esc(T(" · wartość "))}${esc(row.val)}</span>` +
        `<span class="mAck">${row.ok ? "ACK" : "NACK"}</span></div>`,
    )
    .join("");
}

// Many telegrams may end in one frame; the monitor is drawn once for all of them.
let drawQueued = false;
function queueMonitor(): void {
  // Frames wait while the simulation is frozen; a change then (clearing) is drawn at once.
  if (clock().paused) {
    renderMonitor();
    return;
  }
  if (drawQueued) return;
  drawQueued = true;
  clock().requestFrame(() => {
    drawQueued = false;
    renderMonitor();
  });
}

export function installBusMonitor(): void {
  byId("clearMonitor").addEventListener("click", () => boardMonitor().clear());
  boardMonitor().onChange(queueMonitor);
  renderMonitor();
}
