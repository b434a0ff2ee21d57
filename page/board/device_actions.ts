// The controls on device boxes: the parameter popover, parameter inputs, the individual
// address field, the programming button and the group addresses of each object.
import { setParam } from "../devices/params.ts";
import type { Device, GroupObject } from "../model/device.ts";
import { dptName, dptSize } from "../model/dpt_catalog.ts";
import { deviceById } from "../model/installation.ts";
import { editor, installation } from "./context.ts";
import { decide } from "./dialog.ts";
import { byId, deviceBoxOf } from "./dom.ts";
import { editMade } from "./edits.ts";
import { render } from "./render.ts";
import { toast } from "./toast.ts";

function objectOf(device: Device, key: string | undefined): GroupObject | undefined {
  return device.objects.find((object) => object.key === key);
}

function toggleParams(device: Device): void {
  for (const other of installation.devices) if (other !== device) other.paramsOpen = false;
  device.paramsOpen = !device.paramsOpen;
  editor.selected = device.id;
  render();
}

async function linkAddress(object: GroupObject, ga: string): Promise<void> {
  const group = installation.groups.find((g) => g.ga === ga);
  if (!group || object.gas.includes(ga) || dptSize(group.dpt) !== dptSize(object.dpt)) return;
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
      render();
      return;
    }
    object.gas.push(ga);
    render();
    toast("Adres przypisany mimo różnicy typu DPT");
    editMade("address");
    return;
  }
  object.gas.push(ga);
  render();
  editMade("address");
}

function moveAddress(object: GroupObject, index: number, delta: number): void {
  const to = index + delta;
  if (index < 0 || index >= object.gas.length || to < 0 || to >= object.gas.length) return;
  const [ga] = object.gas.splice(index, 1);
  object.gas.splice(to, 0, ga!);
  render();
  editMade("address");
}

function removeAddress(object: GroupObject, index: number): void {
  if (index < 0 || index >= object.gas.length) return;
  object.gas.splice(index, 1);
  render();
  editMade("address");
}

// Area and line 0–15, device 0–255, not 0.0.0, unique on the board.
function enterIndividualAddress(device: Device, text: string): void {
  const match = /^(\d{1,2})\.(\d{1,2})\.(\d{1,3})$/.exec(text.trim());
  const [area, line, member] = match ? [Number(match[1]), Number(match[2]), Number(match[3])] : [NaN, NaN, NaN];
  const valid = match && area <= 15 && line <= 15 && member <= 255 && area + line + member > 0;
  if (!valid) {
    toast("Wpisz adres w formacie 1.1.10");
    render();
    return;
  }
  const normalised = `${area}.${line}.${member}`;
  if (installation.devices.some((d) => d !== device && d.ia === normalised)) {
    toast("Ten adres indywidualny jest już używany");
    render();
    return;
  }
  device.ia = normalised;
  device.program = false;
  render();
  editMade("address");
}

function applyParam(device: Device, control: HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement): void {
  const key = control.dataset.param;
  if (!key) return;
  const value = control instanceof HTMLInputElement && control.type === "checkbox" ? control.checked : control.value;
  const result = setParam(device, key, value);
  render();
  // Some parameters save silently.
  if (result.toast) toast(result.toast);
  if (result.changed) editMade("param");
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
        render();
        break;
      case "program":
        device.program = !device.program;
        render();
        editMade("address");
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
