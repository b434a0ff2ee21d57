// The running installation on the board: the telegram engine wired to the board's bus drawing,
// faces, toasts and monitor, and the Sim that device behaviours act through.
import { devicePowered } from "../model/supply.ts";
import { POWER_HOOKS } from "../devices/type_lookups.ts";
import type { Device } from "../model/device.ts";
import type { Sim } from "../devices/sim.ts";
import type { MonitorLog } from "../devices/monitor_log.ts";
import { TelegramEngine } from "../devices/telegram_engine.ts";
import { clock, editor, installation } from "./context.ts";
import { refreshFace } from "./face_refresh.ts";
import { liveDeviceIds, withSteadyMains } from "./live_now.ts";
import { requestRender } from "./render.ts";
import { onStageChanged } from "./stages.ts";
import { boardFlood, wirePointWarming } from "./telegram_animation.ts";
import { hideTelegramCanvas, prepareTelegramCanvas } from "./telegram_canvas.ts";
import { boardPacer } from "./send_pacer.ts";
import { toast } from "./toast.ts";
import { T } from "../services/i18n.ts";

type Hook = () => void;
const afterTelegramHooks: Hook[] = [];

// The power-flow drawing follows relays and dimmers after each telegram.
export function onTelegramDone(hook: Hook): void {
  afterTelegramHooks.push(hook);
}

// Whether a device is live right now (known once per state of the bus and the mains).
function isLive(id: string): boolean {
  return liveDeviceIds().has(id);
}

let engine: TelegramEngine | null = null;
// The device ticks count the running periods; until they are installed the page's whole life
// is one period.
let runPeriodSource: () => number = () => 0;

export function setRunPeriodSource(source: () => number): void {
  runPeriodSource = source;
}

function create(): TelegramEngine {
  return new TelegramEngine(
    {
      installation,
      clock: clock(),
      step: () => editor.step,
      isConnected: isLive,
      toast,
      render: requestRender,
      refreshFace,
      instantDelivery: () => {
        const layout = installation.visualLayout;
        return (
          (editor.step === "layout" || editor.step === "run") &&
          layout.technicalTransparency >= 99.5 &&
          layout.graphicalTransparency >= 99.5
        );
      },
      flood: boardFlood,
      afterTelegram: () => {
        for (const hook of afterTelegramHooks) hook();
      },
      steady: withSteadyMains,
      pacer: boardPacer,
    },
    (self): Sim => ({
      installation,
      clock: clock(),
      step: () => editor.step,
      isConnected: isLive,
      devicePowered: (device: Device) => devicePowered(installation, device, POWER_HOOKS),
      sendTelegram: (sender, object, ga, value, label, options) => self.sendTelegram(sender, object, ga, value, label, options),
      transmit: (device, object, value, label, options) => self.transmit(device, object, value, label, options),
      objectReady: (device, key) => self.objectReady(device, key),
      toast,
      refreshFace: (device) => refreshFace(device, false),
      render: requestRender,
      runPeriod: () => runPeriodSource(),
      translate: T,
    }),
  );
}

export function telegramEngine(): TelegramEngine {
  if (!engine) {
    engine = create();
    onStageChanged(prepareWhenIdle);
  }
  return engine;
}

// Entering the run stage, the engine works out in idle time what the first presses will ask,
// a few senders per idle slice, and the flights' canvas is put in place; leaving the stage
// ends it and puts the canvas away.
function prepareWhenIdle(): void {
  if (typeof window === "undefined") return;
  if (editor.step !== "run") {
    hideTelegramCanvas();
    return;
  }
  if (typeof window.requestIdleCallback !== "function") return;
  const steps = (function* () {
    prepareTelegramCanvas();
    yield;
    yield* telegramEngine().preparation();
    yield* wirePointWarming();
  })();
  const slice = (deadline: IdleDeadline) => {
    do {
      if (steps.next().done) return;
    } while (deadline.timeRemaining() > 2);
    window.requestIdleCallback(slice, { timeout: 1000 });
  };
  window.requestIdleCallback(slice, { timeout: 1000 });
}

// The bus monitor's record of the board's telegrams.
export function boardMonitor(): MonitorLog {
  return telegramEngine().monitor;
}

export function boardSim(): Sim {
  return telegramEngine().sim;
}
