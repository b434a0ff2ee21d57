// The sensor faces on the board: the presence sensor's lens and the temperature sensor's
// measurement button. The stage policy lets face input through only in the run stage, so
// nothing here checks the stage.
import type { Device } from "../model/device.ts";
import { deviceById } from "../model/installation.ts";
import { detectPresence } from "../devices/types/presence.ts";
import { sendMeasurement } from "../devices/types/temperature.ts";
import { installation } from "./context.ts";
import { byId, deviceBoxOf } from "./dom.ts";
import { boardSim, telegramEngine } from "./sim_host.ts";

function faceDevice(control: Element | null, type: string): Device | undefined {
  if (!control) return undefined;
  const device = deviceById(installation, deviceBoxOf(control)?.dataset.deviceId);
  return device?.type === type ? device : undefined;
}

export function installSensorControls(): void {
  byId("deviceLayer").addEventListener("click", (event) => {
    const target = event.target as Element;
    const lensOf = faceDevice(target.closest(".deviceFace [data-presence-detect]"), "presence");
    if (lensOf) {
      detectPresence(lensOf, boardSim());
      return;
    }
    const measuring = faceDevice(target.closest(".deviceFace [data-send-measurement]"), "temperature");
    if (measuring) sendMeasurement(measuring, (device, objectId) => telegramEngine().sendObject(device, objectId));
  });
}
