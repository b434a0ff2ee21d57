// The board's side of the host link: which IP interface carries the tools' telegrams, the
// device list the host keeps, and the playing of the tools' telegrams and read requests on the
// simulated bus. The protocol and polling live in services/host_link.ts.
import type { Device, GroupObject } from "../model/device.ts";
import { filterModeOf, formatFilterTable, filterTableOf } from "../model/couplers.ts";
import { projectRun } from "../model/project_run.ts";
import { connectedIpInterface } from "../model/topology.ts";
import type { BridgeTelegram } from "../devices/telegram_engine.ts";
import { readBootGlobals } from "../services/boot_globals.ts";
import { eventValue, HostLink, telegramBody, telegramBodyWithHops, type TelegramBody } from "../services/host_link.ts";
import { T } from "../services/i18n.ts";
import { clock, editor, installation } from "./context.ts";
import { liveDeviceIds } from "./live_now.ts";
import { onRender } from "./render.ts";
import { telegramEngine } from "./sim_host.ts";
import { onStageChanged } from "./stages.ts";
import { flightsInProgress } from "./telegram_animation.ts";

// A tool's telegram waits in steps of this long while another one is in flight on the board.
const RETRY_MS = 150;

function ipInterface(): Device | undefined {
  const live = liveDeviceIds();
  return connectedIpInterface(installation, (id) => live.has(id));
}

function dptOf(ga: string, object: GroupObject): string {
  return installation.groups.find((g) => g.ga === ga)?.dpt ?? object.dpt;
}

// The device list the host keeps for the gateway (and the diagnostics download).
export function deviceListDocument(): Record<string, unknown> {
  const live = liveDeviceIds();
  return {
    project: projectRun.diagnosticProject,
    groups: installation.groups.map((g) => ({ ga: g.ga, dpt: g.dpt, name: g.name ?? "" })),
    connections: installation.connections,
    couplerPorts: installation.couplerPorts,
    devices: installation.devices.map((d) => {
      const entry: Record<string, unknown> = {
        id: d.id,
        type: d.type,
        ia: d.ia,
        name: d.name,
        program: d.program,
        powered: live.has(d.id),
      };
      if (d.type === "coupler") {
        entry.params = {
          filterGroups: formatFilterTable(filterTableOf(d)),
          filterModePtoS: filterModeOf(d, "PtoS"),
          filterModeStoP: filterModeOf(d, "StoP"),
        };
      }
      return entry;
    }),
  };
}

const browserStorage = {
  get: (key: string) => localStorage.getItem(key),
  set: (key: string, value: string) => localStorage.setItem(key, value),
};

export const hostLink = new HostLink({
  clock: () => clock(),
  fetch: (url, init) => fetch(url, init),
  origin: () => location.origin,
  autonomous: () => readBootGlobals().autonomous,
  running: () => editor.step === "run",
  deviceList: deviceListDocument,
  playEvent: (event) => receiveBridgeEvent(event),
  translate: T,
  storage: browserStorage,
});
export const link = hostLink.link;

// One event of the host's queue: a tool's telegram or read request.
export function receiveBridgeEvent(event: Record<string, unknown>): void {
  const ga = typeof event.ga === "string" ? event.ga : "";
  if (!ga) return;
  if (event.type === "groupRead") {
    if (event.project !== projectRun.diagnosticProject || !ipInterface()) return;
    const engine = telegramEngine();
    const answers = engine.readAnswers(ga);
    for (const answer of answers) forwardTelegram(answer.device, ga, answer.value, dptOf(ga, answer.object), "response");
    const run = projectRun.diagnosticProject;
    const playNext = (index: number) => {
      if (index >= answers.length || run !== projectRun.diagnosticProject) return;
      if (flightsInProgress()) {
        clock().setTimeout(() => playNext(index), RETRY_MS);
        return;
      }
      const { device, object, value } = answers[index]!;
      engine.sendTelegram(device, object, ga, value, String(value), {
        response: true,
        forwarded: true,
        skipStatus: true,
        onDone: () => playNext(index + 1),
      });
    };
    playNext(0);
    return;
  }
  if (flightsInProgress()) {
    clock().setTimeout(() => receiveBridgeEvent(event), RETRY_MS);
    return;
  }
  const ip = ipInterface();
  if (event.project !== projectRun.diagnosticProject || !ip) return;
  const value = eventValue(installation, event, ga);
  const source = typeof event.source === "string" && event.source ? event.source : "KNX Brevanta Visu";
  // The tool's telegram enters the bus at the IP interface, through an object of its own.
  const object: GroupObject = {
    id: `${ip.id}obridge`,
    key: "bridge",
    name: "KNXnet/IP",
    dpt: installation.groups.find((g) => g.ga === ga)?.dpt ?? "1.001",
    direction: "send",
    gas: [ga],
    state: value,
  };
  const label = typeof event.value === "boolean" ? String(value) : String(event.value ?? value);
  telegramEngine().sendTelegram(ip, object, ga, value, label, { fromBridge: true, sourceIa: source });
}

// Telegrams of the simulated bus on their way to the KNX tools, handed to the host link
// together once the task that sent them is over: a burst of presses sends twenty in one task,
// and the link's bookkeeping and first request need not lengthen it.
const outgoing: TelegramBody[] = [];

function enqueue(body: TelegramBody | null): void {
  if (!body) return;
  outgoing.push(body);
  if (outgoing.length === 1) setTimeout(flushOutgoing, 0);
}

function flushOutgoing(): void {
  for (const body of outgoing.splice(0)) hostLink.forward(body);
}

// A telegram of the simulated bus, on its way to the KNX tools.
function forwardTelegram(sender: Device, ga: string, value: number, dpt: string, service: "write" | "response"): void {
  enqueue(telegramBody(installation, sender, ipInterface(), ga, value, dpt, service));
}

// The engine read the way to the IP interface when it sent the telegram.
export function bridgeForward(telegram: BridgeTelegram): void {
  const sender = installation.devices.find((d) => d.id === telegram.senderId);
  if (sender) enqueue(telegramBodyWithHops(sender, telegram.ga, telegram.value, telegram.dpt, telegram.service, telegram.hopCount));
}

export function syncDiagnosticDevices(): Promise<void> {
  return hostLink.syncDiagnosticDevices();
}

export function initBridge(): void {
  telegramEngine().setBridgeForward(bridgeForward);
  onStageChanged(() => void hostLink.syncActivation());
  onRender("after", () => hostLink.notifyState());
  hostLink.start();
}
