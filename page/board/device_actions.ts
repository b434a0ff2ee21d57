// The controls on device boxes: the parameter popover, parameter inputs, the individual
// address field, the programming button and the group addresses of each object.
import { setParam } from "../devices/params.ts";
import { renameCoupler } from "../model/couplers.ts";
import type { Device, GroupObject } from "../model/device.ts";
import { dptName, dptSize, sameDptSize } from "../model/dpt_catalog.ts";
import { checkEnteredAddress } from "../model/individual_address.ts";
import { deviceById } from "../model/installation.ts";
import { allows } from "../model/stage_rules.ts";
import { editor, installation } from "./context.ts";
import { decide } from "./dialog.ts";
import { byId, deviceBoxOf } from "./dom.ts";
import { edit } from "./edits.ts";
import { requestRender } from "./render.ts";
import { boardMonitor } from "./sim_host.ts";
import { toast } from "./toast.ts";
import { runTopologyCheck } from "./topology_warning.ts";

function objectOf(device: Device, key: string | undefined): GroupObject | undefined {
  return device.objects.find((object) => object.key === key);
}

function toggleParams(device: Device): void {
  for (const other of installation.devices) if (other !== device) other.paramsOpen = false;
  device.paramsOpen = !device.paramsOpen;
  editor.selected = device.id;
  requestRender();
}

async function linkAddress(object: GroupObject, ga: string): Promise<void> {
  const group = installation.groups.find((g) => g.ga === ga);
  if (!group || object.gas.includes(ga) || !sameDptSize(group.dpt, object.dpt)) return;
  if (group.dpt !== object.dpt) {
    const text =
      `Obiekt „${object.name}” ma typ ${dptName(object.dpt)}, a adres ${ga} ma typ ${dptName(group.dpt)}. ` +
      `Wielkość obu obiektów jest taka sama (${dptSize(object.dpt)}), ale znaczenie wartości jest inne. ` +
      `Czy na pewno chcesz wykonać to połączenie?`;
    const yes = await decide({
      title: "Inny typ danych DPT",
      text,
      confirm: "Tak, przypisz adres",
      cancel: "Nie, anuluj",
    });
    if (!yes) {
      // The chooser goes back to its prompt.
      requestRender();
      return;
    }
    edit("address", () => object.gas.push(ga));
    toast("Adres przypisany mimo różnicy typu DPT");
    return;
  }
  edit("address", () => object.gas.push(ga));
}

function moveAddress(object: GroupObject, index: number, delta: number): void {
  const to = index + delta;
  if (index < 0 || index >= object.gas.length || to < 0 || to >= object.gas.length) return;
  edit("address", () => {
    const [ga] = object.gas.splice(index, 1);
    object.gas.splice(to, 0, ga!);
  });
}

function removeAddress(object: GroupObject, index: number): void {
  if (index < 0 || index >= object.gas.length) return;
  edit("address", () => object.gas.splice(index, 1));
}

// The field keeps what was typed while it has focus, whatever the render brings; after an
// entry it must show the address actually stored.
function showStoredAddress(device: Device): void {
  const input = byId("deviceLayer").querySelector<HTMLInputElement>(
    `.device[data-device-id="${CSS.escape(device.id)}"] .iaInput`,
  );
  if (input) input.value = device.ia;
}

// The address takes effect at once (there is no separate download). Writing it ends the
// device's programming mode; a refusal leaves address and programming LED as they were.
function enterIndividualAddress(device: Device, text: string): void {
  if (!allows(editor.step, "addressing")) return;
  const check = checkEnteredAddress(installation, device.id, text.trim());
  if (!check.ok) {
    boardMonitor().countError();
    toast(check.message);
    requestRender();
    showStoredAddress(device);
    return;
  }
  edit("address", () => {
    device.ia = check.ia;
    device.program = false;
    renameCoupler(installation, device.id);
  });
  showStoredAddress(device);
  runTopologyCheck();
}

function applyParam(device: Device, control: HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement): void {
  const key = control.dataset.param;
  if (!key) return;
  const value = control instanceof HTMLInputElement && control.type === "checkbox" ? control.checked : control.value;
  const result = setParam(device, key, value);
  // Some parameters save silently; the form is drawn again either way.
  if (result.changed) edit("param");
  else requestRender();
  if (result.toast) toast(result.toast);
}

export function installDeviceActions(): void {
  const layer = byId("deviceLayer");
  layer.addEventListener("click", (event) => {
    const control = (event.target as Element).closest<HTMLElement>("button[data-action]");
    const device = deviceById(installation, deviceBoxOf(control)?.dataset.deviceId);
    if (!control || !device) return;
    const object = objectOf(device, control.dataset.object);
    const index = Number(control.dataset.index);
    switch (control.dataset.action) {
      case "toggleParams":
        toggleParams(device);
        break;
      case "closeParams":
        device.paramsOpen = false;
        requestRender();
        break;
      case "program":
        edit("address", () => {
          device.program = !device.program;
        });
        break;
      case "addressUp":
        if (object) moveAddress(object, index, -1);
        break;
      case "addressDown":
        if (object) moveAddress(object, index, 1);
        break;
      case "addressRemove":
        if (object) removeAddress(object, index);
        break;
    }
  });
  layer.addEventListener("change", (event) => {
    const target = event.target as HTMLElement;
    const device = deviceById(installation, deviceBoxOf(target)?.dataset.deviceId);
    if (!device) return;
    if (target instanceof HTMLSelectElement && target.dataset.action === "linkAddress") {
      const object = objectOf(device, target.dataset.object);
      if (object && target.value) void linkAddress(object, target.value);
      return;
    }
    if (target instanceof HTMLInputElement && target.dataset.action === "individualAddress") {
      enterIndividualAddress(device, target.value);
      return;
    }
    if (
      (target instanceof HTMLInputElement || target instanceof HTMLSelectElement || target instanceof HTMLTextAreaElement) &&
      target.dataset.param
    ) {
      applyParam(device, target);
    }
  });
}
