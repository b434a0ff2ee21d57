// Adding, deleting and clearing devices, and the example installation.
import { typeInfo, isMainsType } from "../devices/catalogue.ts";
import type { Device } from "../model/device.ts";
import { clearBoard, deviceById, removeDevice } from "../model/installation.ts";
import { raise } from "../model/editor.ts";
import { layoutAllMounted, mountDevice } from "../model/din_rails.ts";
import { placeDevice } from "../model/placement.ts";
import { clearMonitor } from "../devices/monitor_log.ts";
import { renewProjectRun } from "../model/project_run.ts";
import { T } from "../services/i18n.ts";
import { editor, installation, view } from "./context.ts";
import { editMade } from "./edits.ts";
import { render } from "./render.ts";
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

// Adds a device where the caller says (board units) or at the next free place. Stage gates
// are the caller's; the example installation builds past them.
export function addDevice(type: string, x?: number, y?: number): Device | undefined {
  const result = placeDevice(installation, type, { board: view.extent, x, y, translate: T });
  if ("refusal" in result) {
    toast(result.refusal);
    return undefined;
  }
  const device = result.device;
  editor.selected = device.id;
  raise(editor, device.id);
  render();
  if (isMainsType(type)) toast(`${T("Dodano")}: ${T(typeInfo(type).name)}`);
  else toast(`${T("Dodano: ")}${T(typeInfo(type).name)}`);
  editMade("add");
  return device;
}

export function deleteSelectedDevice(): void {
  const device = deviceById(installation, editor.selected);
  if (!device) return;
  for (const hook of removalHooks) hook(device);
  removeDevice(installation, device.id);
  forgetTopologyWarning();
  editor.selected = null;
  editor.multiSelection = editor.multiSelection.filter((id) => id !== device.id);
  editor.zOrder.delete(device.id);
  render();
  toast("Usunięto zaznaczone urządzenie");
  editMade("delete");
}

// "↺ Nowa plansza": empties the board and keeps the group addresses.
export function newBoard(): void {
  for (const hook of clearHooks) hook();
  clearBoard(installation);
  clearMonitor();
  renewProjectRun();
  editor.selected = null;
  editor.multiSelection = [];
  editor.zOrder.clear();
  editMade("board");
  setStep("devices");
}

// "Wczytaj przykład": a power supply, an IP interface, a push-button switching a dimmer, and
// the 230 V side that feeds them.
export function loadExample(): void {
  for (const hook of clearHooks) hook();
  clearBoard(installation);
  // The example is a project of its own: the last one's telegrams do not belong to it.
  clearMonitor();
  installation.groups = [{ ga: "1/0/1", name: "Światło sufitowe", dpt: "1.001" }];
  editor.selected = null;
  editor.multiSelection = [];
  editor.zOrder.clear();

  // The example is laid out for a board of at least 1100 × 700 units; a narrow window would
  // otherwise push its devices on top of each other (the board grows to hold them anyway).
  const room = { width: Math.max(view.extent.width, 1100), height: Math.max(view.extent.height, 700) };
  const place = (type: string, x: number, y: number) => {
    const result = placeDevice(installation, type, { board: room, x, y, translate: T });
    if ("refusal" in result) throw new Error(result.refusal);
    raise(editor, result.device.id);
    return result.device;
  };
  const board = place("distributionBoard", 30, 30);
  const qf1 = place("mcb", 120, 180);
  const qf2 = place("mcb", 170, 180);
  const power = place("power", 240, 180);
  const ip = place("ipInterface", 360, 180);
  const dimmer = place("dimmer", 610, 110);
  const button = place("switch1", 820, 100);
  const lamp = place("lamp230", 790, 410);
  // The breakers and the supply clip onto the upper rail, the IP interface onto the lower one.
  mountDevice(qf1, board, 0, 1);
  mountDevice(qf2, board, 0, 3);
  mountDevice(power, board, 0, 5);
  mountDevice(ip, board, 1, 2);
  layoutAllMounted(installation);

  ip.ia = "1.1.250";
  button.ia = "1.1.10";
  dimmer.ia = "1.1.20";
  button.objects.find((o) => o.key === "command")?.gas.push("1/0/1");
  dimmer.objects.find((o) => o.key === "switch")?.gas.push("1/0/1");
  installation.connections.push([power.id, ip.id], [power.id, button.id], [button.id, dimmer.id]);
  const cable = (a: string, portA: string, b: string, portB: string, points: Array<[number, number]> = []) => {
    installation.cableCounter += 1;
    installation.powerCables.push({
      id: `pc${installation.cableCounter}`,
      a: { deviceId: a, port: portA },
      b: { deviceId: b, port: portB },
      points: points.map(([x, y]) => ({ x, y })),
      cableType: "3x1.5-LNPE",
      cores: "L,N,PE",
    });
  };
  cable(board.id, "MAIN", qf1.id, "IN");
  cable(qf1.id, "OUT", dimmer.id, "IN", [[555, 340], [690, 340]]);
  cable(dimmer.id, "OUT", lamp.id, "IN", [[700, 310], [700, 455]]);
  cable(board.id, "MAIN", qf2.id, "IN");
  cable(qf2.id, "OUT", power.id, "IN");
  editor.selected = null;
  editMade("board");
  setStep("bus");
}
