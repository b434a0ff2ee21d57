// The lesson check that needs the installation running: a push-button press must switch a lamp.
// It runs on a copy of the installation with a telegram engine of its own on a private
// simulation clock, driven synchronously; the learner's board, its clock, its monitor and its
// host link never see any of it.
import type { Device } from "../model/device.ts";
import type { Installation } from "../model/installation.ts";
import { busLiveIds } from "../model/bus_live.ts";
import { resolveDevices, LESSON_TEXTS, type LessonCheck, type LessonLookups, type TaskResult } from "../model/lesson.ts";
import { devicePowered } from "../model/supply.ts";
import type { Sim } from "./sim.ts";
import { SimulationClock } from "./sim_clock.ts";
import { TelegramEngine } from "./telegram_engine.ts";
import { POWER_HOOKS } from "./type_lookups.ts";
import { RockerPresses } from "./types/push_button_press.ts";
import { rockerOf } from "./types/push_buttons.ts";

type RunCheck = Extract<LessonCheck, { kind: "run" }>;

// How long a telegram takes over the drawn bus in the copy (the board animates about as long).
export const RUN_FLIGHT_MS = 300;
// The press itself: a short press, released before any long action.
const PRESS_MS = 100;
const STEP_MS = 10;

// Timers and other live handles stay with the board's records; the copy starts without them.
const isHandleKey = (key: string) => /Timer$/.test(key) || key === "paramsOpen";

export function copyInstallation(installation: Installation): Installation {
  const text = JSON.stringify(installation, (key, value: unknown) => (isHandleKey(key) || typeof value === "function" ? undefined : value));
  return JSON.parse(text) as Installation;
}

interface Rig {
  installation: Installation;
  sim: Sim;
  advance(ms: number, until?: () => boolean): boolean;
}

function rig(installation: Installation): Rig {
  let now = 0;
  const clock = new SimulationClock({ monotonic: () => now, wallClock: () => Date.UTC(2026, 0, 1, 12, 0, 0) });
  const live = () => busLiveIds(installation, POWER_HOOKS);
  const engine = new TelegramEngine(
    {
      installation,
      clock,
      step: () => "run",
      isConnected: (id) => live().has(id),
      toast: () => {},
      render: () => {},
      refreshFace: () => {},
      instantDelivery: () => false,
      flood: {
        start(request) {
          clock.setTimeout(() => {
            for (const device of installation.devices) request.arrive(device.id);
            request.done();
          }, RUN_FLIGHT_MS);
        },
      },
      afterTelegram: () => {},
    },
    (self): Sim => ({
      installation,
      clock,
      step: () => "run",
      isConnected: (id) => live().has(id),
      devicePowered: (device) => devicePowered(installation, device, POWER_HOOKS),
      sendTelegram: (...args) => self.sendTelegram(...args),
      transmit: (...args) => self.transmit(...args),
      objectReady: (device, key) => self.objectReady(device, key),
      toast: () => {},
      refreshFace: () => {},
      render: () => {},
    }),
  );
  // Moves the clock on in small steps until `until` holds or `ms` have passed.
  const advance = (ms: number, until: () => boolean = () => false): boolean => {
    for (let left = ms; left > 0; left -= STEP_MS) {
      now += Math.min(STEP_MS, left);
      clock.tick();
      if (until()) return true;
    }
    return until();
  };
  return { installation, sim: engine.sim, advance };
}

function press(r: Rig, presses: RockerPresses, button: Device, rocker: number, side: "up" | "down"): void {
  presses.start(button, rocker, side, r.sim);
  r.advance(PRESS_MS);
  presses.end(r.sim);
}

// One button and one lamp, on a fresh copy.
function tryPair(installation: Installation, check: RunCheck, buttonId: string, lampId: string): TaskResult {
  const r = rig(copyInstallation(installation));
  const button = r.installation.devices.find((d) => d.id === buttonId)!;
  const lamp = r.installation.devices.find((d) => d.id === lampId)!;
  const rocker = check.rocker ?? 0;
  const presses = new RockerPresses();
  const lit = () => devicePowered(r.installation, lamp, POWER_HOOKS);
  const wanted = () => lit() === check.lit;
  const seconds = String(check.withinMs / 1000);
  // The lamp must be in the other state before the press; the other side gets it there.
  if (wanted()) {
    press(r, presses, button, rocker, check.side === "up" ? "down" : "up");
    if (!r.advance(check.withinMs, () => !wanted())) {
      return { done: false, detail: { text: check.lit ? LESSON_TEXTS.runAlreadyLit : LESSON_TEXTS.runAlreadyDark, values: [] } };
    }
    r.advance(2 * RUN_FLIGHT_MS); // the status answers settle
  }
  presses.start(button, rocker, check.side, r.sim);
  let done = r.advance(PRESS_MS, wanted);
  presses.end(r.sim);
  done = done || r.advance(Math.max(0, check.withinMs - PRESS_MS), wanted);
  if (done) return { done: true };
  return { done: false, detail: { text: check.lit ? LESSON_TEXTS.runNotLit : LESSON_TEXTS.runNotDark, values: [seconds] } };
}

// Holds when some push-button the check names switches some lamp it names.
export function evaluateRunCheck(installation: Installation, check: RunCheck): TaskResult {
  const buttons = resolveDevices(installation, check.button).filter((d) => rockerOf(d, check.rocker ?? 0) !== undefined);
  const lamps = resolveDevices(installation, check.lamp);
  if (buttons.length === 0) return { done: false, detail: { text: LESSON_TEXTS.runNoButton, values: [] } };
  if (lamps.length === 0) return { done: false, detail: { text: LESSON_TEXTS.runNoLamp, values: [] } };
  let first: TaskResult | null = null;
  for (const button of buttons) {
    for (const lamp of lamps) {
      const result = tryPair(installation, check, button.id, lamp.id);
      if (result.done) return result;
      first ??= result;
    }
  }
  return first!;
}

// The lookups the lesson checks take: the 230 V hooks and the running check.
export const LESSON_LOOKUPS: LessonLookups = { power: POWER_HOOKS, runCheck: evaluateRunCheck };
