// The split between the board and the bus monitor: a handle on the monitor's top edge that
// drags the monitor taller or shorter, or moves it with the arrow keys (Home gives the
// smallest monitor, End the largest). The height holds for the session; a double click gives the
// starting height back. The board keeps a view of at least BOARD_VIEW_MIN.
import { T } from "../services/i18n.ts";
import { byId } from "./dom.ts";

const STORE_KEY = "knxlab.monitorHeight";
// The monitor's head, its tool row and two rows of telegrams.
const MONITOR_MIN = 120;
// The board's view keeps at least this much under the header and the board's tool bar.
const BOARD_VIEW_MIN = 200;
const KEY_STEP = 20; // a row

let height = 0;

// Whatever the header and the status bar take (they may wrap on a narrow window). Read
// before anything is written, so it costs no extra layout.
function largest(): number {
  const boardTop = document.getElementById("boardViewport")?.getBoundingClientRect().top ?? 0;
  const statusBar = document.getElementById("statusBar")?.getBoundingClientRect().height ?? 0;
  return Math.max(MONITOR_MIN, Math.floor(window.innerHeight - boardTop - statusBar - BOARD_VIEW_MIN));
}

// What the board leaves when it keeps half the window (at 1366 × 768 six rows under the
// tools), and on a tall window no more than about ten rows.
function startingHeight(): number {
  const boardTop = document.getElementById("boardViewport")?.getBoundingClientRect().top ?? 0;
  const statusBar = document.getElementById("statusBar")?.getBoundingClientRect().height ?? 0;
  return Math.round(Math.min(260, Math.max(MONITOR_MIN, window.innerHeight / 2 - boardTop - statusBar - 6)));
}

function clamp(value: number, most: number): number {
  return Math.round(Math.min(most, Math.max(MONITOR_MIN, value)));
}

function stored(): number | null {
  try {
    const value = Number(sessionStorage.getItem(STORE_KEY));
    return Number.isFinite(value) && value > 0 ? value : null;
  } catch {
    return null; // storage may be refused; the split then lasts as long as the page
  }
}

function remember(value: number | null): void {
  try {
    if (value === null) sessionStorage.removeItem(STORE_KEY);
    else sessionStorage.setItem(STORE_KEY, String(value));
  } catch {
    // as above
  }
}

// The height the user chose, kept within what the window allows now.
function apply(wanted: number): void {
  const most = largest();
  height = clamp(wanted, most);
  document.body.style.setProperty("--monitor-height", `${height}px`);
  const handle = document.getElementById("monitorSplit");
  if (!handle) return;
  handle.setAttribute("aria-valuenow", String(height));
  handle.setAttribute("aria-valuemin", String(MONITOR_MIN));
  handle.setAttribute("aria-valuemax", String(most));
}

export function relabelSplit(): void {
  const handle = byId("monitorSplit");
  const label = T("Wysokość monitora grupowego");
  if (handle.getAttribute("aria-label") !== label) {
    handle.setAttribute("aria-label", label);
    handle.title = label;
  }
}

export function installMonitorSplit(): void {
  const handle = byId("monitorSplit");
  apply(stored() ?? startingHeight());
  // Once the header and the tool bar are drawn the board's place is known for certain.
  requestAnimationFrame(() => apply(stored() ?? startingHeight()));
  window.addEventListener("resize", () => apply(stored() ?? startingHeight()));

  const choose = (value: number) => {
    apply(value);
    remember(height);
  };
  handle.addEventListener("pointerdown", (event) => {
    if (event.button !== 0) return;
    event.preventDefault();
    handle.setPointerCapture(event.pointerId);
    handle.classList.add("dragging");
    const startY = event.clientY;
    const startHeight = height;
    // One height per frame, however often the pointer reports.
    let wanted: number | null = null;
    const move = (e: PointerEvent) => {
      if (wanted === null) {
        requestAnimationFrame(() => {
          if (wanted !== null) choose(wanted);
          wanted = null;
        });
      }
      wanted = startHeight + (startY - e.clientY);
    };
    const end = () => {
      handle.classList.remove("dragging");
      handle.removeEventListener("pointermove", move);
      handle.removeEventListener("pointerup", end);
      handle.removeEventListener("pointercancel", end);
    };
    handle.addEventListener("pointermove", move);
    handle.addEventListener("pointerup", end);
    handle.addEventListener("pointercancel", end);
  });
  handle.addEventListener("dblclick", () => {
    remember(null);
    apply(startingHeight());
  });
  handle.addEventListener("keydown", (event) => {
    const steps: Record<string, number> = {
      ArrowUp: KEY_STEP,
      ArrowDown: -KEY_STEP,
      PageUp: 5 * KEY_STEP,
      PageDown: -5 * KEY_STEP,
      Home: -Infinity,
      End: Infinity,
    };
    const step = steps[event.key];
    if (step === undefined) return;
    event.preventDefault();
    choose(Number.isFinite(step) ? height + step : step > 0 ? largest() : MONITOR_MIN);
  });
}
