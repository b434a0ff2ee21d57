// How blinds move, and the 230 V blind motor, which has no logic of its own: it shows what the
// actuator output feeding it does. Its driver is the far end of the first cable that ends at
// the motor's input.
import type { Device } from "./device.ts";
import { deviceById, type Installation } from "./installation.ts";
import { outputNumber } from "./ports.ts";

export type CoverType = "blind" | "roller";

// How a blind, a channel of a 4-channel blind actuator or a blind motor moves: "other" is
// any movement that is no travel up or down (slats turning, a return after a wind alarm). The
// behaviour keeps it in `motion` beside the caption, which is for display only; a record
// without it stands still.
export type BlindMotion = "up" | "down" | "other" | "stopped";

export const STOPPED: BlindMotion = "stopped";

export function motionOf(record: unknown): BlindMotion {
  const motion = record && typeof record === "object" ? (record as { motion?: unknown }).motion : undefined;
  return motion === "up" || motion === "down" || motion === "other" ? motion : STOPPED;
}

export function isMoving(record: unknown): boolean {
  return motionOf(record) !== STOPPED;
}

const STOPPED_WORDS = ["STOP", "ZATRZYMANA", "ZATRZYMANY", "PARADO", "GESTOPPT"];

// The motion a caption stands for, for a project saved before the motion was kept: moving
// while the caption is set and says nothing of stopping.
export function motionFromCaption(caption: unknown): BlindMotion {
  if (typeof caption !== "string" || caption === "") return STOPPED;
  const upper = caption.toUpperCase();
  if (STOPPED_WORDS.some((word) => upper.includes(word))) return STOPPED;
  if (upper === "RUCH W GÓRĘ" || upper === "MOVING UP") return "up";
  if (upper === "RUCH W DÓŁ" || upper === "MOVING DOWN") return "down";
  return "other";
}

interface MotorState {
  coverType: CoverType;
  position: number;
  slatAngle: number;
  moving: string;
  motion: BlindMotion;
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
    const n = outputNumber(far.port);
    if (n === null) return null;
    const channel = (Array.isArray(driver.channels155) ? driver.channels155[n - 1] : undefined) as
      | { position?: unknown; slatAngle?: unknown; moving?: unknown }
      | undefined;
    return {
      coverType: driver.params[`mode${n}`] === "roller" ? "roller" : "blind",
      position: number(channel?.position, 0),
      slatAngle: number(channel?.slatAngle, 50),
      moving: typeof channel?.moving === "string" ? channel.moving : "",
      motion: motionOf(channel),
    };
  }
  if (driver.type === "blind" && far.port === "OUT") {
    return {
      coverType: driver.params.mode === "roller" ? "roller" : "blind",
      position: number(driver.position, 50),
      slatAngle: number(driver.slatAngle, 0),
      moving: typeof driver.moving === "string" ? driver.moving : "",
      motion: motionOf(driver),
    };
  }
  return null;
}

const pictureOf = (motor: Device) =>
  `${motor.params.coverType}|${motor.position}|${motor.slatAngle}|${motor.moving}|${motionOf(motor)}`;

// Copies each motor's state from its driver. Returns the motors whose picture changed.
export function mirrorBlindMotors(installation: Installation): Device[] {
  const changed: Device[] = [];
  for (const motor of installation.devices) {
    if (motor.type !== "blindMotor230") continue;
    const state = driverState(installation, motor);
    if (state === null) continue;
    const before = pictureOf(motor);
    if (state === "stopped") {
      motor.moving = "";
      motor.motion = STOPPED;
    } else {
      motor.params.coverType = state.coverType;
      motor.position = state.position;
      motor.slatAngle = state.slatAngle;
      motor.moving = state.moving;
      motor.motion = state.motion;
    }
    if (pictureOf(motor) !== before) changed.push(motor);
  }
  return changed;
}
