// A small running installation for the behaviour tests: a KNX supply with every added device
// wired to it, the real telegram engine in the run stage, and a flight that delivers to every
// target `flightMs` after sending. Time moves only when the test advances the simulation clock.
import type { Device, GroupObject } from "../../model/device.ts";
import type { StageId } from "../../model/stages.ts";
import { createInstallation, wireKey, type Installation } from "../../model/installation.ts";
import { newDeviceRecord } from "../device_record.ts";
import { syncObjects } from "../objects.ts";
import type { Sim, TelegramOptions } from "../sim.ts";
import { SimulationClock } from "../sim_clock.ts";
import { TelegramEngine, type FloodRequest } from "../telegram_engine.ts";

// One telegram the push-button side handed to `transmit` (and that was accepted).
export interface Transmitted {
  at: number;
  sender: string;
  key: string;
  ga: string;
  value: number;
  label: string;
  options: TelegramOptions;
}

// One telegram that took off (push-buttons, status feedback, anything).
export interface Flight {
  at: number;
  sender: string;
  ga: string;
  label: string;
  isStatus: boolean;
}

export interface BusHarness {
  installation: Installation;
  clock: SimulationClock;
  engine: TelegramEngine;
  sim: Sim;
  toasts: string[];
  transmitted: Transmitted[];
  flights: Flight[];
  // Devices cut off the bus, and devices whose own 230 V input is not fed (not live either).
  offBus: Set<string>;
  unpowered: Set<string>;
  add(type: string, ia?: string, params?: Device["params"]): Device;
  object(device: Device, key: string): GroupObject;
  link(device: Device, key: string, ga: string): GroupObject;
  // Moves real time on in steps of `stepMs` (10 ms unless given), one scheduler wake-up each.
  advance(ms: number, stepMs?: number): void;
}

export interface BusHarnessOptions {
  flightMs?: number;
  // The stage shown, asked on every telegram and tick (the run stage unless given).
  step?: () => StageId;
  // The wall-clock time at which the simulation clock starts, ms since 1970.
  wallClock?: number;
}

export function busHarness(options: BusHarnessOptions = {}): BusHarness {
  let real = 0;
  const wallClock = options.wallClock ?? Date.UTC(2026, 0, 1, 12, 0, 0);
  const clock = new SimulationClock({ monotonic: () => real, wallClock: () => wallClock });
  const step = options.step ?? ((): StageId => "run");
  const installation = createInstallation();
  const offBus = new Set<string>();
  const unpowered = new Set<string>();
  const toasts: string[] = [];
  const transmitted: Transmitted[] = [];
  const flights: Flight[] = [];
  const flightMs = options.flightMs ?? 300;
  const live = (id: string) => !offBus.has(id) && !unpowered.has(id);

  const engine = new TelegramEngine(
    {
      installation,
      clock,
      step,
      isConnected: live,
      toast: (text) => toasts.push(text),
      render: () => {},
      refreshFace: () => {},
      instantDelivery: () => false,
      flood: {
        start(request: FloodRequest) {
          const label = request.text.split("  ·  ").slice(1).join("  ·  ");
          flights.push({ at: clock.now(), sender: request.senderId, ga: request.ga, label, isStatus: request.isStatus });
          clock.setTimeout(() => {
            for (const device of installation.devices) request.arrive(device.id);
            request.done();
          }, flightMs);
        },
      },
      afterTelegram: () => {},
    },
    (self): Sim => ({
      installation,
      clock,
      step,
      isConnected: live,
      devicePowered: (device) => !unpowered.has(device.id),
      sendTelegram: (...args) => self.sendTelegram(...args),
      transmit(device, object, value, label, telegramOptions) {
        const sent = self.transmit(device, object, value, label, telegramOptions);
        if (sent) {
          transmitted.push({
            at: clock.now(),
            sender: device.id,
            key: object.key,
            ga: object.gas[0]!,
            value,
            label: label ?? String(value),
            options: telegramOptions ?? {},
          });
        }
        return sent;
      },
      objectReady: (device, key) => self.objectReady(device, key),
      toast: (text) => toasts.push(text),
      refreshFace: () => {},
      render: () => {},
    }),
  );

  const power = newDeviceRecord("power", "d1", "power", 0, 0);
  installation.devices.push(power);

  const add = (type: string, ia = "", params: Device["params"] = {}) => {
    const id = `d${installation.devices.length + 1}`;
    const device = newDeviceRecord(type, id, id, 0, 0);
    Object.assign(device.params, params);
    syncObjects(device);
    device.ia = ia;
    installation.devices.push(device);
    installation.connections.push([power.id, id]);
    installation.couplerPorts[wireKey(power.id, id)] = {};
    return device;
  };
  const object = (device: Device, key: string) => {
    const found = device.objects.find((o) => o.key === key);
    if (!found) throw new Error(`${device.type} has no object ${key}`);
    return found;
  };
  const link = (device: Device, key: string, ga: string) => {
    const found = object(device, key);
    found.gas.push(ga);
    return found;
  };
  const advance = (ms: number, stepMs = 10) => {
    for (let left = ms; left > 0; left -= stepMs) {
      real += Math.min(stepMs, left);
      clock.tick();
    }
  };
  return { installation, clock, engine, sim: engine.sim, toasts, transmitted, flights, offBus, unpowered, add, object, link, advance };
}
