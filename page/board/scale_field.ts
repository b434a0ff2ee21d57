// The device scale field "Skala urządzenia": enabled while a device is selected, in percent.
import { deviceById } from "../model/installation.ts";
import { clock, editor, installation } from "./context.ts";
import { deviceScale } from "./device_box.ts";
import { byId } from "./dom.ts";
import { edit } from "./edits.ts";

export function syncScaleField(): void {
  const input = byId<HTMLInputElement>("deviceScale");
  const device = deviceById(installation, editor.selected);
  input.disabled = !device;
  const value = String(Math.round(100 * (device ? deviceScale(device) : 1)));
  if (input.value !== value && document.activeElement !== input) input.value = value;
}

export function installScaleField(): void {
  const input = byId<HTMLInputElement>("deviceScale");
  input.addEventListener("change", () => {
    const device = deviceById(installation, editor.selected);
    if (!device) return;
    const value = Number.parseFloat(input.value);
    edit("scale", () => {
      device.scale = Number.isFinite(value) ? Math.min(3, Math.max(0.15, value / 100)) : 1;
    });
    input.value = String(Math.round(100 * deviceScale(device)));
    input.blur();
  });
  // Keep the field honest even while the clock is frozen.
  clock().onPauseChange(() => syncScaleField());
}
