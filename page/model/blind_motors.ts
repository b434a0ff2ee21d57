// A 230 V blind motor has no logic of its own: it shows what the actuator output feeding it
// does. Its driver is the far end of the first cable that ends at the motor's input.
import type { Device } from "./device.ts";
import { deviceById, type Installation } from "./installation.ts";

export type CoverType = "blind" | "roller";

interface MotorState {
  coverType: CoverType;
  position: number;
  slatAngle: number;
  moving: string;
}

const number = (value: unknown, fallback: number) => (typeof value === "number" && Number.isFinite(value) ? value : fallback);

// What the motor copies from its driver; null when the driver is no blind output (the motor
// then keeps its last state) and "stopped" when nothing feeds it.
function driverState(installation: Installation, motor: Device): MotorState | null | "stopped" {
  const cable = installation.powerCables.find(
    (c) => (c.a.deviceId === motor.id && c.a.port === "IN") || (c.b.deviceId === motor.id && c.b.port === "IN"),
  );
  if (!cable) return "stopped";
  const far = cable.a.deviceId === motor.id && cable.a.port === "IN" ? cable.b : cable.a;
  const driver = deviceById(installation, far.deviceId);
  if (!driver) return null;
  if (driver.type === "blind4") {
    const match = /^OUT([1-4])$/.exec(far.port);
    if (!match) return null;
    const n = Number(match[1]);
    const channel = (Array.isArray(driver.channels155) ? driver.channels155[n - 1] : undefined) as
      | { position?: unknown; slatAngle?: unknown; moving?: unknown }
      | undefined;
    return {
      coverType: driver.params[`mode${n}`] === "roller" ? "roller" : "blind",
      position: number(channel?.position, 0),
      slatAngle: number(channel?.slatAngle, 50),
      moving: typeof channel?.moving === "string" ? channel.moving : "",
    };
  }
  if (driver.type === "blind" && far.port === "OUT") {
    return {
      coverType: driver.params.mode === "roller" ? "roller" : "blind",
      position: number(driver.position, 50),
      slatAngle: number(driver.slatAngle, 0),
      moving: typeof driver.moving === "string" ? driver.moving : "",
    };
  }
  return null;
}

// Copies each motor's state from its driver. Returns the motors whose picture changed.
export function mirrorBlindMotors(installation: Installation): Device[] {
  const changed: Device[] = [];
  for (const motor of installation.devices) {
    if (motor.type !== "blindMotor230") continue;
    const state = driverState(installation, motor);
    if (state === null) continue;
    const before = `${motor.params.coverType}|${motor.position}|${motor.slatAngle}|${motor.moving}`;
    if (state === "stopped") {
      motor.moving = "";
    } else {
      motor.params.coverType = state.coverType;
      motor.position = state.position;
      motor.slatAngle = state.slatAngle;
      motor.moving = state.moving;
    }
    if (`${motor.params.coverType}|${motor.position}|${motor.slatAngle}|${motor.moving}` !== before) changed.push(motor);
  }
  return changed;
}
