// The 230 V layer of the board: distribution boards and their rails, cabling, the panel, and
// the power flow that decides which KNX devices work.
import { mirrorBlindMotors } from "../../model/blind_motors.ts";
import { layoutAllMounted } from "../../model/din_rails.ts";
import type { Sim } from "../../devices/sim.ts";
import type { Device } from "../../model/device.ts";
import { allows, REFUSED_IN_STAGE } from "../../model/stage_rules.ts";
import { clock, editor, installation } from "../context.ts";
import { byId } from "../dom.ts";
import { deviceById } from "../../model/installation.ts";
import { onBoardCleared } from "../editing.ts";
import { edit } from "../edits.ts";
import { onEmptyBoardPress } from "../pointer_tools.ts";
import { onRender, requestRender } from "../render.ts";
import { boardSim, onTelegramDone } from "../sim_host.ts";
import { onStageChanged, onStageLeave } from "../stages.ts";
import { toast } from "../toast.ts";
import { onDrawWires } from "../wire_layer.ts";
import { drawCables } from "./cable_drawing.ts";
import { cableState, dropCableWork } from "./cable_state.ts";
import { installCableTools } from "./cable_tools.ts";
import { installMainsPanel } from "./mains_panel.ts";
import { mainsNow } from "./mains_now.ts";
import { followMains } from "./mains_watch.ts";
import { advanceCurrentFlow, CURRENT_STEP_MS } from "./current_style.ts";
import { MOTOR_REPAINT_MS, REFRESH_MS, refreshBadges, refreshPowerFlow, repaintBlindMotors } from "./power_refresh.ts";
import { installRailDrags } from "./rail_drags.ts";
import { inspectWires, keepInspectedMark } from "./wire_tester.ts";

// The behaviours' mains hooks run inside a render (or right before one): their own render
// requests would only repeat it.
function quietSim(): Sim {
  return Object.create(boardSim(), { render: { value: () => {} } }) as Sim;
}

function supplyNow(): (device: Device) => boolean {
  const state = mainsNow();
  return (device) => state.powered.get(device.id) === true;
}

function actuatorsFollowMains(): boolean {
  return followMains(installation, supplyNow, quietSim());
}

const LEVER_EVENTS = ["click", "dblclick", "pointerdown", "pointerup", "mousedown", "mouseup"];

// The breaker lever works only while the installation runs; in the layout stage it ignores
// the pointer altogether, elsewhere a click says why nothing happens.
function guardLever(event: Event): void {
  const lever = (event.target as Element | null)?.closest?.("[data-breaker-lever]");
  if (!lever || allows(editor.step, "breakerLever")) return;
  event.stopPropagation();
  event.stopImmediatePropagation();
  if (event.cancelable) event.preventDefault();
  if (event.type === "click" && editor.step !== "layout") toast(REFUSED_IN_STAGE);
}

function onLeverClick(event: MouseEvent): void {
  const lever = (event.target as Element).closest<HTMLElement>("[data-breaker-lever]");
  if (!lever || !allows(editor.step, "breakerLever")) return;
  const breaker = deviceById(installation, lever.dataset.breakerLever);
  if (breaker?.type !== "mcb") return;
  breaker.params.closed = breaker.params.closed === false;
  edit("param");
  refreshPowerFlow();
}

export function installMains(): void {
  installCableTools();
  installMainsPanel();
  installRailDrags();

  for (const type of LEVER_EVENTS) document.addEventListener(type, guardLever, true);
  document.getElementById("deviceLayer")?.addEventListener("click", onLeverClick);

  onRender("before", () => {
    layoutAllMounted(installation);
    mirrorBlindMotors(installation);
    actuatorsFollowMains();
  });
  onRender("after", () => {
    refreshPowerFlow();
    refreshBadges();
  });
  onDrawWires(() => {
    drawCables();
    keepInspectedMark();
  });
  onEmptyBoardPress(inspectWires);
  // A telegram may switch a relay that feeds another actuator: that one follows its mains.
  // Telegrams landing together (twenty presses, a scene) are followed once, in the next frame.
  let followPending = false;
  onTelegramDone(() => {
    if (followPending) return;
    followPending = true;
    requestAnimationFrame(() => {
      followPending = false;
      if (actuatorsFollowMains()) {
        requestRender();
        return;
      }
      repaintBlindMotors();
      refreshPowerFlow();
      refreshBadges();
    });
  });
  onStageLeave(() => {
    cableState.inspected = null;
  });
  onStageChanged(() => refreshPowerFlow());
  onBoardCleared(() => {
    dropCableWork();
    cableState.routeMode = false;
    cableState.inspected = null;
  });
  clock().setInterval(refreshPowerFlow, REFRESH_MS);
  clock().setInterval(() => advanceCurrentFlow(byId("wireLayer"), clock().now()), CURRENT_STEP_MS);
  clock().setInterval(() => {
    if (installation.devices.some((d) => d.type === "blindMotor230")) repaintBlindMotors();
  }, MOTOR_REPAINT_MS);
}
