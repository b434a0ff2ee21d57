// Starts the board: the clock first, then the registries' completeness checks, the document's
// static parts, the listeners, and the first render.
import { assertBehaviourComplete, behaviourOf } from "../devices/registry.ts";
import { typeInfo } from "../model/catalogue.ts";
import { renameCouplers } from "../model/couplers.ts";
import { allows } from "../model/stage_rules.ts";
import { isStageId } from "../model/stages.ts";
import { completeCouplerSides } from "../model/topology.ts";
import { clock, editor, installation, setClock, view } from "./context.ts";
import { startBrowserClock } from "./browser_clock.ts";
import { installBoxGeometry, onBoxesResized } from "./box_geometry.ts";
import { installBusTools } from "./bus/bus_tools.ts";
import { installMains } from "./mains/install.ts";
import { installBusMonitor, renderMonitor } from "./bus_monitor.ts";
import { installFreezeControl } from "./freeze_control.ts";
import { installLayoutTools } from "./layout_tools.ts";
import { installPresentation } from "./presentation.ts";
import { installToolbarOverflow } from "./toolbar_overflow.ts";
import { installViewControls } from "./view_controls.ts";
import { onBoardCleared, onDeviceRemoved } from "./editing.ts";
import { boardMonitor, boardSim, telegramEngine } from "./sim_host.ts";
import { clearFlights } from "./telegram_animation.ts";
import { refreshChecklist, setChecklistSources } from "./props_panel.ts";
import { installFieldCommit } from "./field_commit.ts";
import { installDeviceTicks } from "./device_ticks.ts";
import { installDecisionDialog } from "./dialog.ts";
import { installCouplerActions } from "./coupler_actions.ts";
import { installDeviceActions } from "./device_actions.ts";
import { byId } from "./dom.ts";
import { addDevice, newBoard } from "./editing.ts";
import { installExampleChooser } from "./example_chooser.ts";
import { installGroupManager } from "./group_manager.ts";
import { installEditHistory } from "./edit_history.ts";
import { installAutosave } from "./autosave.ts";
import { installKeyboard } from "./keyboard.ts";
import { PALETTE_DRAG_TYPE, renderPalette, toggleGroup } from "./palette.ts";
import { installPointerTools } from "./pointer_tools.ts";
import { installLabelResize } from "./label_resize.ts";
import { installLessonPanel } from "./lesson_panel.ts";
import { morphContent } from "./morph.ts";
import { installProjectFiles, replaceProject } from "./project_files.ts";
import { readBootGlobals } from "../services/boot_globals.ts";
import { beforeLanguageChange, onLanguageChange } from "../services/localization.ts";
import { installPushButtonControls } from "./push_button_controls.ts";
import { installClimateControls } from "./climate_controls.ts";
import { installSensorControls } from "./sensor_controls.ts";
import { installOperatorControls } from "./operator_controls.ts";
import { renderProps } from "./props_panel.ts";
import { emptyHintHtml, installRenderAfterInput, onRender, renderNow, requestRender } from "./render.ts";
import { resizeBoard, toBoard } from "./board_view.ts";
import { installScaleField, syncScaleField } from "./scale_field.ts";
import { applyStagePolicy, installStagePolicy } from "./stage_policy.ts";
import { refreshStageNav, setStep, showStageTexts, stageNavHtml } from "./stages.ts";
import { updateStatus } from "./status.ts";
import { installTopologyChecklist } from "./topology_warning.ts";
import { assertViewsComplete } from "./views/registry.ts";
import { redrawWires } from "./wire_layer.ts";

function installPalette(): void {
  const palette = byId("palette");
  palette.addEventListener("click", (event) => {
    const target = event.target as Element;
    const header = target.closest<HTMLElement>("[data-palette-group]");
    if (header) {
      toggleGroup(header.dataset.paletteGroup!);
      return;
    }
    const entry = target.closest<HTMLElement>("[data-palette-type]");
    if (entry && allows(editor.step, "addDevices")) addDevice(entry.dataset.paletteType!);
  });
  palette.addEventListener("keydown", (event) => {
    const entry = (event.target as Element).closest<HTMLElement>("[data-palette-type]");
    if (entry && (event.key === "Enter" || event.key === " ")) {
      event.preventDefault();
      entry.click();
    }
  });
  palette.addEventListener("dragstart", (event) => {
    const entry = (event.target as Element).closest<HTMLElement>("[data-palette-type]");
    if (!entry || !event.dataTransfer) return;
    event.dataTransfer.setData(PALETTE_DRAG_TYPE, entry.dataset.paletteType!);
    event.dataTransfer.effectAllowed = "copy";
  });

  const viewport = byId("boardViewport");
  viewport.addEventListener("dragover", (event) => {
    if (event.dataTransfer?.types.includes(PALETTE_DRAG_TYPE) && allows(editor.step, "addDevices")) {
      event.preventDefault();
      event.dataTransfer.dropEffect = "copy";
    }
  });
  viewport.addEventListener("drop", (event) => {
    const type = event.dataTransfer?.getData(PALETTE_DRAG_TYPE);
    if (!type || !allows(editor.step, "addDevices")) return;
    event.preventDefault();
    const point = toBoard(event.clientX, event.clientY);
    // A drop near or below the board's lower or right edge grows the board, so the device
    // lands where it was dropped instead of being pushed back inside.
    view.extent = {
      width: Math.max(view.extent.width, point.x + typeInfo(type).width / 2 + 8),
      height: Math.max(view.extent.height, point.y + 95),
    };
    // The head's centre lands under the pointer; a junction's centre does.
    if (type === "junction") addDevice(type, point.x - 31, point.y - 25);
    else addDevice(type, point.x - typeInfo(type).width / 2, point.y - 55);
  });
}

function installHeader(): void {
  const nav = byId("stageNav");
  nav.innerHTML = stageNavHtml();
  nav.addEventListener("click", (event) => {
    const button = (event.target as Element).closest<HTMLElement>("[data-stage]");
    if (button && isStageId(button.dataset.stage)) setStep(button.dataset.stage);
  });
  installExampleChooser();
  byId("newBoard").addEventListener("click", () => newBoard());
  byId<HTMLInputElement>("expandAll").addEventListener("change", (event) => {
    editor.expandAll = (event.target as HTMLInputElement).checked;
    requestRender();
  });
}

// The stage buttons take their new labels in place: a button that has the keyboard focus
// keeps it. Their marks (active, done) are set again at once.
function relabelStageNav(): void {
  morphContent(byId("stageNav"), stageNavHtml());
  refreshStageNav();
}

export function startBoard(): void {
  setClock(startBrowserClock());
  installFieldCommit();
  assertBehaviourComplete();
  assertViewsComplete();

  byId("emptyHint").innerHTML = emptyHintHtml();
  installBoxGeometry();
  renderPalette();
  installHeader();
  installPalette();
  installStagePolicy();
  installPointerTools();
  installLabelResize();
  installDeviceActions();
  installPushButtonControls();
  installClimateControls();
  installSensorControls();
  installOperatorControls();
  installCouplerActions();
  installKeyboard();
  installScaleField();
  installDecisionDialog();
  installGroupManager();
  installBusTools();
  installMains();
  installBusMonitor();
  installFreezeControl();
  installLayoutTools();
  installViewControls();
  installPresentation();
  installToolbarOverflow();
  installDeviceTicks();
  installProjectFiles();
  installLessonPanel();
  // A new board or project ends every telegram in flight and every device's running work.
  onBoardCleared(() => {
    clearFlights();
    telegramEngine().cutAllFlights();
    for (const device of installation.devices) behaviourOf(device.type).stop?.(device, boardSim());
  });
  onDeviceRemoved((device) => behaviourOf(device.type).stop?.(device, boardSim()));
  setChecklistSources({ telegramSent: () => boardMonitor().logs.length > 0 });
  boardMonitor().onChange(refreshChecklist);

  onRender("after", () => {
    redrawWires();
    renderProps();
    updateStatus();
    resizeBoard();
    syncScaleField();
    refreshStageNav();
    applyStagePolicy();
  });
  // Boxes laid out at a new size: the board's extent and the wires to them follow before the
  // frame is painted.
  onBoxesResized(() => {
    resizeBoard();
    redrawWires();
  });
  // The board always fills its viewport, also when the header or the monitor change the
  // viewport's size without a window resize.
  new ResizeObserver(() => resizeBoard()).observe(byId("boardViewport"));
  // A far box laid out for the first time (scrolled into view) moves its terminals: the wires
  // to it follow on the next frame.
  let redrawQueued = false;
  byId("deviceLayer").addEventListener(
    "contentvisibilityautostatechange",
    () => {
      if (redrawQueued) return;
      redrawQueued = true;
      clock().requestFrame(() => {
        redrawQueued = false;
        resizeBoard();
        redrawWires();
      });
    },
    true,
  );

  // A new language redraws what the board builds itself; the boxes were translated in place
  // (their markup is Polish in every language), the render only brings in those that changed.
  // The monitor's scroll position is read before the switch writes the page (an empty record
  // has nothing to scroll, and the picker's new value would already cost a layout).
  let monitorScroll = 0;
  beforeLanguageChange(() => {
    monitorScroll = boardMonitor().logs.length > 0 ? byId("monitorRows").scrollTop : 0;
  });
  onLanguageChange(() => {
    byId("emptyHint").innerHTML = emptyHintHtml();
    renderPalette();
    relabelStageNav();
    showStageTexts();
    renderMonitor(monitorScroll);
    renderNow();
  });
  installTopologyChecklist();
  completeCouplerSides(installation);
  renameCouplers(installation);
  showStageTexts();
  // The first picture stands before the page is handed to the learner.
  renderNow();
  // The empty board of a fresh page counts as saved.
  installEditHistory({
    standalone: readBootGlobals().autonomous,
    restore: (document) => replaceProject(document, { restoring: true }),
  });
  installAutosave({ standalone: readBootGlobals().autonomous });
  // After every other listener of the window.
  installRenderAfterInput();
}
