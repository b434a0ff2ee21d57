// Climate and weather devices: radiator and air conditioner here; the room temperature
// controller and the weather station have their own modules and are listed from here.
import type { Device, ObjectDef } from "../../model/device.ts";
import { clamp, PERCENT_SCALE } from "./climate_shared.ts";
import type { TypeBehaviour } from "./type_behaviour.ts";

export { thermostat } from "./thermostat.ts";
export { weather } from "./weather_station.ts";

export const CONTROL_TYPE_TOAST = "Zmieniono typ sterowania — sprawdź przypisanie adresu grupowego.";

// Above this level the device draws current from its 230 V input.
const RUNNING_LEVEL = 0.1;

// How hard the device works, 0–100 %.
export function climateLevel(device: Device): number {
  const level = device.level;
  return typeof level === "number" && Number.isFinite(level) ? clamp(level, 0, 100) : 0;
}

function isBinary(device: Device): boolean {
  return device.params.controlMode === "binary";
}

// The state caption of the face: "n%", or "WŁ." / "WYŁ." under on/off control.
export function climateLevelText(device: Device): string {
  const level = climateLevel(device);
  if (isBinary(device)) return level > 0 ? "WŁ." : "WYŁ.";
  return `${Math.round(level)}%`;
}

// The quantities of the face's animation for a level: glow and snow grow with the energy, the
// waves (or the snow) move faster the harder the device works, and stand still at 0.
export interface ClimateAnimation {
  energy: number; // 0–1
  glowOpacity: number;
  strongGlowOpacity: number;
  snow: number; // air conditioner only
  periodSeconds: number;
  snowPeriodSeconds: number;
  paused: boolean;
}

export function climateAnimation(level: number): ClimateAnimation {
  const energy = clamp(level, 0, 100) / 100;
  const running = level > 0;
  const periodSeconds = running ? Math.max(0.24, 1.8 - level / 78) : 1.8;
  return {
    energy,
    glowOpacity: 0.02 + 0.73 * energy,
    strongGlowOpacity: 0.04 + 0.96 * energy,
    snow: Math.max(0, (energy - 0.35) * 1.35),
    periodSeconds,
    snowPeriodSeconds: periodSeconds * 1.9,
    paused: !running,
  };
}

// A heating or cooling device driven either by a 5.001 percentage or by a 1.001 on/off signal.
// It works on the bus without its 230 V (its valve or fan is not what the lesson is about);
// fed, it draws current while it works. Its level is run-time state: a saved or loaded device
// stands still.
function levelDevice(type: "radiator" | "aircon", percentName: string, binaryName: string): TypeBehaviour {
  return {
    type,
    defaults: () => ({ controlMode: "percent" }),
    objectDefs(device): ObjectDef[] {
      return isBinary(device)
        ? [{ key: "level", name: binaryName, dpt: "1.001", direction: "receive" }]
        : [{ key: "level", name: percentName, dpt: "5.001", direction: "receive" }];
    },
    // The object changes DPT and loses its addresses; the learner is told to check them.
    setParam(device, key, value) {
      if (key !== "controlMode") return undefined;
      device.params.controlMode = value;
      device.level = 0;
      return { kind: "done", toast: CONTROL_TYPE_TOAST };
    },
    applyTelegram(device, object, value) {
      if (object.key !== "level") return;
      device.level = isBinary(device)
        ? value !== 0 ? 100 : 0
        : clamp(Math.round(value / PERCENT_SCALE), 0, 100);
    },
    activeTarget: (device) => climateLevel(device) > RUNNING_LEVEL,
    // `level` is a field of every KNX record; here it holds run-time state, so a file gets 0.
    savedForm(saved) {
      saved.level = 0;
    },
    repair(device) {
      device.level = 0;
    },
  };
}

export const radiator = levelDevice("radiator", "Moc grzania", "Grzanie ON/OFF");
export const aircon = levelDevice("aircon", "Moc chłodzenia", "Chłodzenie ON/OFF");
