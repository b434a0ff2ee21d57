// The periodic device work: every 100 ms each device's behaviour gets its tick, in device
// order, in every stage — a blind started in the run stage finishes its travel wherever the
// learner goes next; what may only happen while running (thermostats sending, the wind
// watch) checks the stage itself. On the simulation clock, so a frozen simulation holds it.
// Entering the layout stage stops all running work.
import { behaviourOf } from "../devices/registry.ts";
import { clock, installation } from "./context.ts";
import { boardSim, setRunPeriodSource } from "./sim_host.ts";
import { onEnterRunning, onStageChanged } from "./stages.ts";

export const DEVICE_TICK_MS = 100;

// How many times the running stages were entered from another stage: work kept for one
// running period only starts afresh when it changes.
let runPeriod = 0;

export function currentRunPeriod(): number {
  return runPeriod;
}

export function installDeviceTicks(): void {
  setRunPeriodSource(currentRunPeriod);
  onEnterRunning(() => {
    runPeriod += 1;
  });
  // Arranging the layout stops whatever still moves: dimmer ramps, blind travel, wind.
  onStageChanged((next, previous) => {
    if (next !== "layout" || previous === "layout") return;
    const sim = boardSim();
    for (const device of [...installation.devices]) behaviourOf(device.type).stop?.(device, sim);
  });
  clock().setInterval(() => {
    const sim = boardSim();
    for (const device of [...installation.devices]) behaviourOf(device.type).tick?.(device, sim);
  }, DEVICE_TICK_MS);
}
