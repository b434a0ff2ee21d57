// Which 230 V ports carry mains: walked from the distribution board's main terminals through
// cables, closed breakers, terminal blocks and switched actuator outputs. Derived on demand
// from the model, never stored.
import type { Device } from "./device.ts";
import type { Installation, PortRef } from "./installation.ts";

// Types with a 230 V input port `IN`.
const MAINS_FED = new Set([
  "power", "relay1", "dimmer", "blind", "radiator", "aircon", "relay4", "blind4",
  "lamp230", "fan230", "blindMotor230", "mcb", "distributionBlock",
]);

const STOPPED_WORDS = ["STOP", "ZATRZYMANA", "ZATRZYMANY", "PARADO", "GESTOPPT"];

// A blind is moving while its motion caption is set and says nothing of stopping.
export function isMovingCaption(caption: unknown): boolean {
  if (typeof caption !== "string" || caption === "") return false;
  const upper = caption.toUpperCase();
  return !STOPPED_WORDS.some((word) => upper.includes(word));
}

export function hasMainsInput(type: string): boolean {
  return MAINS_FED.has(type);
}

const refKey = (ref: PortRef) => `${ref.deviceId}:${ref.port}`;

// Output n (1-based) of a 4-channel device, from its `OUTn` port id.
function channelOf(port: string): number | null {
  const match = /^OUT([1-4])$/.exec(port);
  return match ? Number(match[1]) : null;
}

function outputOn(device: Device, port: string): boolean {
  switch (device.type) {
    case "relay1":
      return port === "OUT" && device.output === true;
    case "dimmer":
      return port === "OUT" && typeof device.level === "number" && device.level > 0.2;
    case "blind":
      return port === "OUT" && isMovingCaption(device.moving);
    case "relay4": {
      const n = channelOf(port);
      return n !== null && Array.isArray(device.outputs) && device.outputs[n - 1] === true;
    }
    case "blind4": {
      const n = channelOf(port);
      const channels = device.channels155;
      return n !== null && Array.isArray(channels) && isMovingCaption((channels[n - 1] as { moving?: unknown })?.moving);
    }
    default:
      return false;
  }
}

// Whether a port passes on what the device's own input gets: a closed breaker's output, a
// terminal block's outputs, an actuator output while it is switched on. Mains runs only this
// way, from input to output; an input never feeds anything.
export function passesFromInput(device: Device, port: string): boolean {
  switch (device.type) {
    case "mcb":
      return port === "OUT" && device.params.closed !== false;
    case "distributionBlock":
      return channelOf(port) !== null;
    default:
      return outputOn(device, port);
  }
}

// The board's main terminals, which carry mains whatever else is cabled.
export const isMainsSource = (device: Device, port: string) => device.type === "distributionBoard" && port === "MAIN";

class SupplyWalk {
  private readonly devices: Map<string, Device>;

  constructor(private readonly installation: Installation) {
    this.devices = new Map(installation.devices.map((d) => [d.id, d]));
  }

  // A port is supplied when a cable ending at it has a powering port at its other end; a port
  // met again on the same path counts as not supplied, so cable loops end.
  supplied(ref: PortRef, path: Set<string>): boolean {
    const key = refKey(ref);
    if (path.has(key)) return false;
    path.add(key);
    try {
      for (const cable of this.installation.powerCables) {
        let other: PortRef | null = null;
        if (cable.a.deviceId === ref.deviceId && cable.a.port === ref.port) other = cable.b;
        else if (cable.b.deviceId === ref.deviceId && cable.b.port === ref.port) other = cable.a;
        if (other && this.provides(other, path)) return true;
      }
      return false;
    } finally {
      path.delete(key);
    }
  }

  provides(ref: PortRef, path: Set<string>): boolean {
    const key = refKey(ref);
    if (path.has(key)) return false;
    const device = this.devices.get(ref.deviceId);
    if (!device) return false;
    const input = () => {
      path.add(key);
      try {
        return this.supplied({ deviceId: device.id, port: "IN" }, path);
      } finally {
        path.delete(key);
      }
    };
    if (device.type === "distributionBoard") return isMainsSource(device, ref.port);
    return passesFromInput(device, ref.port) && input();
  }
}

export function portSupplied(installation: Installation, ref: PortRef): boolean {
  return new SupplyWalk(installation).supplied(ref, new Set());
}

// Powered: the distribution board always; a device with a 230 V input while that input is
// supplied; nothing else.
export function devicePowered(installation: Installation, device: Device): boolean {
  if (device.type === "distributionBoard") return true;
  if (!hasMainsInput(device.type)) return false;
  return portSupplied(installation, { deviceId: device.id, port: "IN" });
}
