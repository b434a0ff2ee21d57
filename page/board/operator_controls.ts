// The faces of the devices the learner operates by value and time: the value slider (dragging
// moves its label, letting go sends), the scene's run button, and the half-second clock check
// that shows the time on every clock face and fires the clocks' operations. The stage policy
// lets face input through only in the run stage; the clock check asks the stage itself.
import type { Device } from "../model/device.ts";
import { deviceById } from "../model/installation.ts";
import { CLOCK_CHECK_MS, checkClocks } from "../devices/types/clock.ts";
import { runScene } from "../devices/types/scene.ts";
import { dragSlider, releaseSlider } from "../devices/types/value_slider.ts";
import { clock, installation } from "./context.ts";
import { byId, deviceBoxOf } from "./dom.ts";
import { T } from "../services/i18n.ts";
import { boardSim } from "./sim_host.ts";

function faceDevice(control: Element | null, type: string): Device | undefined {
  if (!control) return undefined;
  const device = deviceById(installation, deviceBoxOf(control)?.dataset.deviceId);
  return device?.type === type ? device : undefined;
}

function sliderOf(event: Event): { input: HTMLInputElement; device: Device } | undefined {
  const input = event.target;
  if (!(input instanceof HTMLInputElement) || !input.matches(".deviceFace [data-slider]")) return undefined;
  const device = faceDevice(input, "valueSlider");
  return device ? { input, device } : undefined;
}

export function installOperatorControls(): void {
  const layer = byId("deviceLayer");
  // While dragging only the label follows: redrawing the face would take the slider out from
  // under the pointer.
  layer.addEventListener("input", (event) => {
    const slider = sliderOf(event);
    if (!slider) return;
    const readout = dragSlider(slider.device, slider.input.value);
    const label = slider.input.closest(".deviceFace")?.querySelector("[data-slider-label]");
    if (label) label.textContent = T(readout.label);
  });
  layer.addEventListener("change", (event) => {
    const slider = sliderOf(event);
    if (slider) releaseSlider(slider.device, slider.input.value, boardSim());
  });
  layer.addEventListener("click", (event) => {
    const device = faceDevice((event.target as Element).closest(".deviceFace [data-scene-run]"), "scene");
    if (device) runScene(device, boardSim());
  });
  clock().setInterval(() => checkClocks(boardSim()), CLOCK_CHECK_MS);
}
