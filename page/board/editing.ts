// Adding, deleting and clearing devices, and the example installation.
import { typeInfo } from "../model/catalogue.ts";
import type { Device } from "../model/device.ts";
import { clearBoard, deviceById, removeDevice } from "../model/installation.ts";
import { raise } from "../model/editor.ts";
import { placeDevice } from "../devices/device_record.ts";
import { buildExample, type ExampleId } from "../devices/example_installation.ts";
import { renewProjectRun } from "../model/project_run.ts";
import { T } from "../services/i18n.ts";
import { editor, installation, view } from "./context.ts";
import type { PlacedBox } from "../model/placement.ts";
import { boxElement, knownBoxSize } from "./box_geometry.ts";
import { deviceScale } from "./device_box.ts";
import { edit } from "./edits.ts";
import { boardMonitor } from "./sim_host.ts";
import { setStep } from "./stages.ts";
import { toast } from "./toast.ts";
import { forgetTopologyWarning } from "./topology_warning.ts";

type DeviceHook = (device: Device) => void;
const removalHooks: DeviceHook[] = [];
const clearHooks: Array<() => void> = [];

// Behaviours stop a device's timers (dimmer ramp, blind travel, captions) before it goes.
export function onDeviceRemoved(hook: DeviceHook): void {
  removalHooks.push(hook);
}
// Everything that runs on the board stops when it is cleared or replaced.
export function onBoardCleared(hook: () => void): void {
  clearHooks.push(hook);
}
// Runs the hooks above: a project about to replace the board stops the same work.
export function stopBoardWork(): void {
  for (const hook of clearHooks) hook();
}

// Every box on the board as drawn, its terminal row below it included; a box not laid out yet
// counts with its catalogue width and a folded card's height.
function drawnBoxes(): PlacedBox[] {
  return installation.devices.map((device) => {
    const box = boxElement(device.id);
    const size = box ? knownBoxSize(box) : null;
    const scale = deviceScale(device);
    return {
      x: device.x,
      y: device.y,
      width: (size?.width || typeInfo(device.type).width || 150) * scale,
      height: ((size?.height || 220) + 30) * scale,
    };
  });
}

// Adds a device where the caller says (board units) or at the next free place. Stage gates
// are the caller's; the example installation builds past them.
export function addDevice(type: string, x?: number, y?: number): Device | undefined {
  const result = placeDevice(installation, type, { board: view.extent, occupied: drawnBoxes(), x, y, translate: T });
  if ("refusal" in result) {
    toast(result.refusal);
    return undefined;
  }
  const device = result.device;
  edit("add", () => {
    editor.selected = device.id;
    raise(editor, device.id);
  });
  toast(T("Dodano: {1}", T(typeInfo(type).name)));
  return device;
}

export function deleteSelectedDevice(): void {
  const device = deviceById(installation, editor.selected);
  if (!device) return;
  for (const hook of removalHooks) hook(device);
  edit("delete", () => {
    removeDevice(installation, device.id);
    forgetTopologyWarning();
    editor.selected = null;
    editor.multiSelection = editor.multiSelection.filter((id) => id !== device.id);
    editor.zOrder.delete(device.id);
  });
  toast("Usunięto zaznaczone urządzenie");
}

// "↺ Nowa plansza": empties the board and keeps the group addresses.
export function newBoard(): void {
  for (const hook of clearHooks) hook();
  edit("board", () => {
    clearBoard(installation);
    boardMonitor().clear();
    renewProjectRun();
    editor.selected = null;
    editor.multiSelection = [];
    editor.zOrder.clear();
  });
  setStep("devices");
}

// "Wczytaj przykład": a power supply, an IP interface, a push-button switching a dimmer, and
// the 230 V side that feeds them.
export function loadExample(id: ExampleId = "lighting"): void {
  for (const hook of clearHooks) hook();
  edit("board", () => {
    clearBoard(installation);
    // The example is a project of its own: the last one's telegrams do not belong to it.
    boardMonitor().clear();
    editor.selected = null;
    editor.multiSelection = [];
    editor.zOrder.clear();
    buildExample(id, installation, {
      board: view.extent,
      translate: T,
      placed: (device) => raise(editor, device.id),
    });
  });
  setStep("bus");
}
