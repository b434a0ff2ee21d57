// The KNX power supply has a fixed front and nothing to set.
import type { DeviceView } from "./view.ts";

export const powerView: DeviceView = {
  type: "power",
  faceHtml: () =>
    `<div class="facePower"><div class="facePowerBrand">KNX</div>` +
    `<div class="facePowerValues"><span>29 V DC</span><span>640 mA</span></div>` +
    `<div class="facePowerLed"><span class="led on"></span>POWER</div></div>`,
  paramsHtml: () => "",
};
