// Which 230 V ports carry mains: walked from the distribution board's main terminals through
// cables, closed breakers, terminal blocks and switched actuator outputs. What each port is
// comes from the catalogue; whether a switched output is switched through now, from the
// device behaviours, handed in as `PowerHooks`. Derived on demand, never stored.
import type { Device } from "./device.ts";
import type { Installation, PortRef } from "./installation.ts";
import { hasMainsInput, isMainsSourceType, portDef } from "./ports.ts";
import { isDeadBreaker, isDeadCable } from "./lesson_marks.ts";

// What the mains need of the device behaviours, provided by the layer that knows them
// (devices/power_hooks.ts): the model may not import the behaviours itself.
export interface PowerHooks {
  // Whether a switched output (a breaker, an actuator output) is switched through now.
  outputOn(device: Device, port: string): boolean;
  // Whether the device draws current now, when a path leads it to a board.
  activeTarget(device: Device): boolean;
}

const refKey = (ref: PortRef) => `${ref.deviceId}:${ref.port}`;

// Whether a port passes on what the device's own input gets: a terminal block's outputs
// always, a breaker's output or an actuator's output while it is switched through. Mains run
// only this way, from input to output; an input never feeds anything.
export function passesFromInput(device: Device, port: string, hooks: PowerHooks): boolean {
  const feeds = portDef(device.type, port)?.feeds;
  if (feeds === "always") return true;
  return feeds === "switched" && hooks.outputOn(device, port);
}

// The board's main terminals, which carry mains whatever else is cabled.
export const isMainsSource = (device: Device, port: string) => portDef(device.type, port)?.feeds === "source";

class SupplyWalk {
  // Built on the first step over a cable: most ports asked about have none, and a board's
  // supply check asks about every device.
  private devices: Map<string, Device> | null = null;

  constructor(
    private readonly installation: Installation,
    private readonly hooks: PowerHooks,
  ) {}

  // A port is supplied when a cable ending at it has a powering port at its other end; a port
  // met again on the same path counts as not supplied, so cable loops end.
  supplied(ref: PortRef, path: Set<string>): boolean {
    const key = refKey(ref);
    if (path.has(key)) return false;
    path.add(key);
    try {
      for (const cable of this.installation.powerCables) {
        if (isDeadCable(this.installation, cable.id)) continue;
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
    this.devices ??= new Map(this.installation.devices.map((d) => [d.id, d]));
    const device = this.devices.get(ref.deviceId);
    if (!device) return false;
    if (isMainsSource(device, ref.port)) return true;
    if (!passesFromInput(device, ref.port, this.hooks) || isDeadBreaker(this.installation, device.id)) return false;
    path.add(key);
    try {
      return this.supplied({ deviceId: device.id, port: "IN" }, path);
    } finally {
      path.delete(key);
    }
  }
}

export function portSupplied(installation: Installation, ref: PortRef, hooks: PowerHooks): boolean {
  return new SupplyWalk(installation, hooks).supplied(ref, new Set());
}

// Powered: the distribution board always; a device with a 230 V input while that input is
// supplied; nothing else.
export function devicePowered(installation: Installation, device: Device, hooks: PowerHooks): boolean {
  if (isMainsSourceType(device.type)) return true;
  if (!hasMainsInput(device.type)) return false;
  return portSupplied(installation, { deviceId: device.id, port: "IN" }, hooks);
}
