// The climate and weather faces on the board: the controller's mode buttons and − / +, and the
// weather station's anemometer, pressed in rhythm or held to spin the wind up. While the wind
// moves, the rotor is turned on every frame of the simulation clock from the wind model's
// angle (the face itself is refreshed only every 90 ms), and stands still with the clock when
// the simulation is frozen. The stage policy lets face input through only in the run stage,
// so nothing here checks the stage.
import type { Device } from "../model/device.ts";
import { deviceById } from "../model/installation.ts";
import { selectThermostatMode, stepThermostatSetpoint } from "../devices/types/thermostat.ts";
import { pressAnemometer, windMoving, windState } from "../devices/types/weather_station.ts";
import type { TimerHandle } from "../devices/sim_clock.ts";
import { clock, installation } from "./context.ts";
import { byId, deviceBoxOf } from "./dom.ts";
import { onBoardCleared, onDeviceRemoved } from "./editing.ts";
import { boardSim } from "./sim_host.ts";
import { rotorTransform } from "./views/weather_view.ts";

// A held anemometer repeats its press, each gap a little shorter than the one before, so the
// wind picks up like under a steady push; a quick click never repeats.
const HOLD_FIRST_GAP_MS = 450;
const HOLD_GAP_FACTOR = 0.9;
const HOLD_MIN_GAP_MS = 180;

function faceDevice(control: Element | null, type: string): Device | undefined {
  if (!control) return undefined;
  const device = deviceById(installation, deviceBoxOf(control)?.dataset.deviceId);
  return device?.type === type ? device : undefined;
}

// --- The thermostat's buttons ---

function onThermostatClick(event: MouseEvent): void {
  const target = event.target as Element;
  const modeButton = target.closest<HTMLElement>(".deviceFace [data-hvac-mode]");
  const modeDevice = faceDevice(modeButton, "thermostat");
  if (modeButton && modeDevice) {
    // A controller off the bus ignores its buttons, as a real one without bus voltage would.
    selectThermostatMode(modeDevice, Number(modeButton.dataset.hvacMode), boardSim());
    return;
  }
  const stepButton = target.closest<HTMLElement>(".deviceFace [data-setpoint-step]");
  const stepDevice = faceDevice(stepButton, "thermostat");
  if (stepButton && stepDevice) stepThermostatSetpoint(stepDevice, stepButton.dataset.setpointStep === "-1" ? -1 : 1, boardSim());
}

// --- The rotor, turned every frame while any wind moves ---

let rotorFrame: TimerHandle | null = null;

function rotorOf(device: Device): SVGGElement | null {
  return byId("deviceLayer").querySelector<SVGGElement>(`.device[data-device-id="${CSS.escape(device.id)}"] .windRotor`);
}

function turnRotors(): void {
  rotorFrame = null;
  let moving = false;
  for (const device of installation.devices) {
    if (device.type !== "weather" || !windMoving(device)) continue;
    moving = true;
    // The face is redrawn every 90 ms, so the element is looked up on every frame.
    rotorOf(device)?.setAttribute("transform", rotorTransform(windState(device).rotorAngle));
  }
  // Calm everywhere: the last face refresh drew the rotor where it stopped.
  if (moving) rotorFrame = clock().requestFrame(turnRotors);
}

// Requested after the wind model's own frame, so each frame draws the angle just computed.
function keepRotorsTurning(): void {
  rotorFrame ??= clock().requestFrame(turnRotors);
}

function stopRotors(): void {
  clock().cancelFrame(rotorFrame);
  rotorFrame = null;
}

// --- Pressing and holding the anemometer ---

interface Hold {
  device: Device;
  timer: TimerHandle;
  gap: number;
}

let hold: Hold | null = null;

function press(device: Device): boolean {
  if (!pressAnemometer(device, boardSim())) return false;
  keepRotorsTurning();
  return true;
}

function repeatHeld(): void {
  if (!hold) return;
  if (!installation.devices.includes(hold.device) || !press(hold.device)) {
    endHold();
    return;
  }
  hold.gap = Math.max(HOLD_MIN_GAP_MS, hold.gap * HOLD_GAP_FACTOR);
  hold.timer = clock().setTimeout(repeatHeld, hold.gap);
}

function startHold(device: Device): void {
  endHold();
  // A station off the bus does not turn.
  if (!press(device)) return;
  hold = { device, gap: HOLD_FIRST_GAP_MS, timer: clock().setTimeout(repeatHeld, HOLD_FIRST_GAP_MS) };
}

function endHold(): void {
  if (hold) clock().clearTimer(hold.timer);
  hold = null;
}

export function installClimateControls(): void {
  const layer = byId("deviceLayer");
  layer.addEventListener("click", (event) => {
    onThermostatClick(event);
    // Enter or Space on the focused anemometer is one press (a pointer press was counted on
    // its way down).
    if (event.detail !== 0) return;
    const device = faceDevice((event.target as Element).closest(".deviceFace [data-anemometer]"), "weather");
    if (device) press(device);
  });
  layer.addEventListener("pointerdown", (event) => {
    if (event.button !== 0) return;
    const device = faceDevice((event.target as Element).closest(".deviceFace [data-anemometer]"), "weather");
    if (!device) return;
    // The press is the rotor's own: no focus ring, no text selection while held.
    event.preventDefault();
    startHold(device);
  });
  // The face is redrawn while held, so the release is taken from the window; a window that
  // loses focus never sees it, so that ends the hold too.
  window.addEventListener("pointerup", endHold);
  window.addEventListener("pointercancel", endHold);
  window.addEventListener("blur", endHold);

  onDeviceRemoved((device) => {
    if (hold?.device === device) endHold();
  });
  // A new board or project: the wind has calmed (the station's own stop) and nobody holds.
  onBoardCleared(() => {
    endHold();
    stopRotors();
  });
}
