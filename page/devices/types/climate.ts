// Climate and weather devices: radiator, air conditioner, room temperature controller and
// weather station.
import type { ObjectDef } from "../../model/device.ts";
import type { ParamOutcome } from "../behaviour.ts";
import type { ParamRange, TypeBehaviour } from "./type_behaviour.ts";

// A heating or cooling device driven either by a 5.001 percentage or by a 1.001 on/off signal.
// Changing the control type changes the object's DPT, so its addresses are dropped; the
// learner is told to check them.
function levelDevice(type: "radiator" | "aircon", percentName: string, binaryName: string): TypeBehaviour {
  return {
    type,
    defaults: () => ({ controlMode: "percent" }),
    objectDefs(device): ObjectDef[] {
      return device.params.controlMode === "binary"
        ? [{ key: "level", name: binaryName, dpt: "1.001", direction: "receive" }]
        : [{ key: "level", name: percentName, dpt: "5.001", direction: "receive" }];
    },
    setParam(device, key, value): ParamOutcome | undefined {
      if (key !== "controlMode") return undefined;
      device.params.controlMode = value;
      return { kind: "done", toast: "Zmieniono typ sterowania — sprawdź przypisanie adresu grupowego." };
    },
  };
}

export const radiator = levelDevice("radiator", "Moc grzania", "Grzanie ON/OFF");
export const aircon = levelDevice("aircon", "Moc chłodzenia", "Chłodzenie ON/OFF");

// Setpoints, offsets and bands are kept in tenths of a kelvin (or degree).
const tenths = (min: number, max: number): ParamRange => ({ min, max, step: 0.1 });

export const thermostat: TypeBehaviour = {
  type: "thermostat",
  defaults: () => ({
    comfortSetpoint: 22,
    standbyOffset: 2,
    economyOffset: 4,
    protectionHeat: 8,
    protectionCool: 35,
    deadband: 0.5,
    proportionalBand: 3,
    outputMode: "percent",
    setpointStep: 0.5,
    modeShift: { 0: 0, 1: 0, 2: 0, 3: 0, 4: 0 },
  }),
  objectDefs(device) {
    const binary = device.params.outputMode === "binary";
    const outputDpt = binary ? "1.001" : "5.001";
    const outputKind = binary ? "1 bit ON/OFF" : "1 bajt (%)";
    return [
      { key: "temperature", name: "Temperatura zmierzona", dpt: "9.001", direction: "receive" },
      { key: "mode", name: "Tryb pracy HVAC", dpt: "20.102", direction: "receive" },
      { key: "setpoint", name: "Nastawa temperatury — odbiór", dpt: "9.001", direction: "receive" },
      { key: "setpointTx", name: "Nastawa temperatury — +/- / status", dpt: "9.001", direction: "send" },
      { key: "heating", name: `Wyjście grzania — ${outputKind}`, dpt: outputDpt, direction: "send" },
      { key: "cooling", name: `Wyjście chłodzenia — ${outputKind}`, dpt: outputDpt, direction: "send" },
      { key: "modeStatus", name: "Tryb pracy — status", dpt: "20.102", direction: "send" },
    ];
  },
  paramRanges: {
    comfortSetpoint: tenths(5, 35),
    setpointStep: tenths(0.1, 5),
    deadband: tenths(0, 5),
    proportionalBand: tenths(0.2, 20),
    standbyOffset: tenths(0, 10),
    economyOffset: tenths(0, 15),
    protectionHeat: tenths(-20, 20),
    protectionCool: tenths(20, 50),
  },
  // Both outputs change DPT with the output type and lose their addresses.
  setParam(device, key, value) {
    if (key !== "outputMode") return undefined;
    device.params.outputMode = value;
    return { kind: "done", toast: "Zmieniono typ wyjść regulatora — sprawdź przypisanie adresów grupowych." };
  },
};

export const weather: TypeBehaviour = {
  type: "weather",
  defaults: () => ({ windThreshold: 12, cycleSeconds: 2 }),
  objectDefs: () => [{ key: "windAlarm", name: "Alarm wiatrowy", dpt: "1.005", direction: "send" }],
  paramRanges: {
    windThreshold: { min: 1, max: 50, step: 0.1 },
    cycleSeconds: { min: 1, max: 120, step: 1 },
  },
};
