// The temperature sensor: it "measures" the temperature the learner set, sends it on a press of
// its face button and, with cyclic sending on, every period while the installation runs.
import type { Device } from "../../model/device.ts";
import type { Sim } from "../sim.ts";
import { canSendNow, isRunningStage, objectOf } from "./climate_shared.ts";
import { clampToRange, isOn, parseNumber } from "./param_values.ts";
import type { ParamRange, TypeBehaviour } from "./type_behaviour.ts";

const DEFAULT_TEMPERATURE = 21.5;
const DEFAULT_CYCLE_S = 10;
const CYCLE_RANGE: ParamRange = { min: 1, max: 86400, step: 1 };

export function simulatedTemperature(device: Device): number {
  return parseNumber(device.params.temperature) ?? DEFAULT_TEMPERATURE;
}

export function cyclePeriodMs(device: Device): number {
  return clampToRange(parseNumber(device.params.cycleSeconds) ?? DEFAULT_CYCLE_S, CYCLE_RANGE) * 1000;
}

// The cyclic sending schedule, kept on the record as `temperatureSchedule` and never saved.
export interface TemperatureSchedule {
  period: number; // ms
  due: number; // simulation time of the next telegram
  runPeriod: number; // the running period it was made in
}

function scheduleOf(device: Device): TemperatureSchedule | undefined {
  const schedule = device.temperatureSchedule;
  return typeof schedule === "object" && schedule !== null ? (schedule as TemperatureSchedule) : undefined;
}

// Every 100 ms. A new schedule (cyclic sending just switched on, a new period, a new running
// period, a new record) waits one whole period; a due telegram that cannot go out (no group
// address, no individual address, off the bus) is skipped, not retried.
function cyclicTick(device: Device, sim: Sim): void {
  if (!isOn(device.params.cyclic) || !isRunningStage(sim.step())) {
    delete device.temperatureSchedule;
    return;
  }
  const now = sim.clock.now();
  const period = cyclePeriodMs(device);
  const runPeriod = sim.runPeriod?.() ?? 0;
  const schedule = scheduleOf(device);
  if (!schedule || schedule.period !== period || schedule.runPeriod !== runPeriod) {
    device.temperatureSchedule = { period, due: now + period, runPeriod } satisfies TemperatureSchedule;
    return;
  }
  if (now < schedule.due) return;
  schedule.due = now + period;
  const object = objectOf(device, "temperature");
  if (!object || object.gas.length === 0 || !canSendNow(device, sim)) return;
  const value = simulatedTemperature(device);
  object.state = value;
  sim.sendTelegram(device, object, object.gas[0]!, value, `${value} °C`);
}

// The face button "Wyślij pomiar": the measurement goes out through the engine's send action
// of a device face, which writes a refused row in the monitor when the sensor cannot send.
export function sendMeasurement(device: Device, sendObject: (device: Device, objectId: string) => void): void {
  const object = objectOf(device, "temperature");
  if (object) object.state = simulatedTemperature(device);
  sendObject(device, object?.id ?? `${device.id}otemperature`);
}

export const temperature: TypeBehaviour = {
  type: "temperature",
  defaults: () => ({ temperature: DEFAULT_TEMPERATURE }),
  objectDefs: () => [{ key: "temperature", name: "Wartość temperatury", dpt: "9.001", direction: "send" }],
  // The simulated temperature keeps the precision entered.
  paramRanges: {
    temperature: { min: -30, max: 80 },
    cycleSeconds: CYCLE_RANGE,
  },
  readValue: (device) => simulatedTemperature(device),
  tick: cyclicTick,
  stop(device) {
    delete device.temperatureSchedule;
  },
  repair(device) {
    delete device.temperatureSchedule;
  },
  unsavedFields: ["temperatureSchedule"],
};
