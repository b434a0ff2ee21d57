// The exported simulation: the page boots straight into the project it carries and stays in
// the run stage as a locked, full-window view of the board with the bus monitor and the status
// bar below it. Nothing of the editor can be reached: its chrome is hidden, the controls that
// would change the installation are stopped before their own handlers, and the locks are laid
// again after every redraw, so no later render can bring anything back.
import { readBootGlobals } from "../services/boot_globals.ts";
import { busState, dropHalfMadeConnection } from "./bus/bus_state.ts";
import { resizeBoard, viewportMetrics } from "./board_view.ts";
import { onBoxesResized } from "./box_geometry.ts";
import { editor, view } from "./context.ts";
import { byId, isTextEntry } from "./dom.ts";
import { cableState, dropCableWork } from "./mains/cable_state.ts";
import { startCarriedProject } from "./project_files.ts";
import { onRender } from "./render.ts";
import { lockStages, setStep } from "./stages.ts";
import { redrawWires } from "./wire_layer.ts";

// The page counts as autonomous by the host's flag, or once its body carries the class.
export function isAutonomous(): boolean {
  return readBootGlobals().autonomous || document.body.classList.contains("autonomous");
}

// Clicks on these change the installation, a stage or a parameter, or open the editor.
const STOPPED_CLICKS = [
  "#appHeader", "#stageNav", "#leftColumn", "#palette", "#propsPanel", "#toolbar", "#appConnectPanel",
  "[data-stage]", "[data-param]", "[data-gm-action]",
  ".deviceDelete", ".paramsButton", ".paramsPopover", "[data-action='toggleParams']", "[data-action='closeParams']",
  ".resizeGrip", "[data-grip='resize']", ".labelGripDots",
  ".iaInput", "[data-action='individualAddress']", ".gaChooser",
  "[data-action='linkAddress']", "[data-action='addressUp']", "[data-action='addressDown']", "[data-action='addressRemove']",
].join(",");
// Inline editors change their values by typing and choosing, not only by clicks.
const STOPPED_EDITS = "[data-param], .iaInput, [data-action='individualAddress'], .gaChooser, [data-gm-action]";
// Save, open, undo, redo.
const COMMAND_KEYS = new Set(["s", "o", "z", "y"]);

function swallow(event: Event): void {
  event.stopPropagation();
  event.stopImmediatePropagation();
  if (event.cancelable) event.preventDefault();
}

function stopIn(selector: string): (event: Event) => void {
  return (event) => {
    const target = event.target;
    if (target instanceof Element && target.closest(selector)) swallow(event);
  };
}

function stopKeys(event: KeyboardEvent): void {
  const command = (event.ctrlKey || event.metaKey) && COMMAND_KEYS.has(event.key.toLowerCase());
  const deleting = (event.key === "Delete" || event.key === "Del" || event.key === "Backspace") && !isTextEntry(event.target);
  if (command || deleting) swallow(event);
}

// On the window in the capture phase: ahead of the stage policy, the board's tools and the
// edit history, which all listen on the document or below.
function installGuards(): void {
  const clicks = stopIn(STOPPED_CLICKS);
  for (const type of ["click", "dblclick", "pointerdown", "mousedown"]) window.addEventListener(type, clicks, true);
  const edits = stopIn(STOPPED_EDITS);
  for (const type of ["input", "change"]) window.addEventListener(type, edits, true);
  for (const type of ["dragstart", "dragover", "drop"]) window.addEventListener(type, swallow, true);
  window.addEventListener("keydown", stopKeys, true);
}

// The board fills the viewport: the view's own fit, which scales a larger installation down
// until all of it shows (never enlarged).
function fitBoard(): void {
  const before = view.zoom;
  view.fit = true;
  resizeBoard();
  if (view.zoom !== before) redrawWires();
}

// The locks, after every redraw and once after load.
export function applyAutonomousLocks(): void {
  document.body.classList.add("autonomous", "autonomousLocked");
  editor.selected = null;
  editor.multiSelection = [];
  busState.manual = false;
  busState.routeMode = false;
  busState.selectedWire = -1;
  dropHalfMadeConnection();
  cableState.routeMode = false;
  dropCableWork();
  if (editor.step !== "run") setStep("run");
  fitBoard();
  // The run-only layout stands: the boot-time cover of the editor's chrome can go.
  document.documentElement.classList.remove("autonomousBoot");
}

// Once the page has loaded, when the host (or the HTML export) marked it autonomous.
export function startAutonomousMode(): boolean {
  if (!readBootGlobals().autonomous) return false;
  startCarriedProject();
  document.body.classList.add("autonomous");
  editor.selected = null;
  // Only the run stage may be shown; every other request is refused.
  lockStages((requested) => (requested === "run" ? "run" : null));
  setStep("run");
  installGuards();
  onRender("after", applyAutonomousLocks);
  onBoxesResized(fitBoard);
  window.addEventListener("resize", fitBoard);
  // The viewport also changes size when the layout first applies, without a window resize.
  viewportMetrics();
  new ResizeObserver(fitBoard).observe(byId("boardViewport"));
  applyAutonomousLocks();
  if (document.readyState !== "complete") window.addEventListener("load", applyAutonomousLocks, { once: true });
  return true;
}
