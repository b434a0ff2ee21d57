// The page's link to its host: the gateway is active exactly while the run stage is shown,
// every telegram of the simulated bus goes to the KNX tools, their telegrams come back through
// the event queue and are played on the board, and the host always knows the device list.
// Every request goes to the page's own origin and has a time-out; failures only change the
// state line, never open a dialog.
import type { Device, GroupObject } from "../model/device.ts";
import { isValidIndividualAddress } from "../model/individual_address.ts";
import { projectRun } from "../model/project_run.ts";
import { filterModeOf, formatFilterTable, filterTableOf } from "../model/couplers.ts";
import { connectedIpInterface, hopCount, reachable } from "../model/topology.ts";
import { setBridgeForward, type BridgeTelegram } from "../devices/telegram_engine.ts";
import { clock, editor, installation } from "../board/context.ts";
import { liveDeviceIds } from "../board/render.ts";
import { telegramEngine } from "../board/sim_host.ts";
import { flightsInProgress } from "../board/telegram_animation.ts";
import { onRender } from "../board/render.ts";
import { onStageChanged } from "../board/stages.ts";
import { readBootGlobals } from "./boot_globals.ts";
import { T } from "./i18n.ts";

export const POLL_GAP_MS = 700;
export const DEVICE_PUSH_MS = 500;
const RETRY_MS = 150;
const STORAGE_KEY = "knxBridgeIp";

export const link = {
  bridgeConnected: false,
  bridgeUrl: "",
  bridgeLastEvent: 0,
  bridgePollTimer: null as number | null,
  syncingDevices: false,
  lastActivation: null as boolean | null,
  stateText: "Bridge niepołączony",
};

type StateListener = () => void;
const stateListeners: StateListener[] = [];

// The connection panel and the IP interface labels follow the link state.
export function onLinkState(listener: StateListener): void {
  stateListeners.push(listener);
}

export function updateBridgeState(connected: boolean, text = ""): void {
  link.bridgeConnected = connected;
  link.stateText = text || (connected ? "Bridge połączony — oczekiwanie na aplikację" : "Bridge niepołączony");
  for (const listener of stateListeners) listener();
}

export function bridgeIp(): string {
  try {
    return localStorage.getItem(STORAGE_KEY) ?? "";
  } catch {
    return "";
  }
}

function rememberIp(ip: string): void {
  try {
    localStorage.setItem(STORAGE_KEY, ip);
  } catch {
    // A browser without storage keeps the address for this page only.
  }
}

let fieldIp = bridgeIp();
export function currentBridgeIp(): string {
  return fieldIp;
}
export function setBridgeIp(ip: string): void {
  fieldIp = ip;
}

// One request with a time-out on the simulation clock's scheduler.
async function request(path: string, init: RequestInit, timeoutMs: number): Promise<unknown> {
  const controller = new AbortController();
  const timer = clock().setTimeout(() => controller.abort(), timeoutMs);
  try {
    const response = await fetch(`${link.bridgeUrl || location.origin}${path}`, {
      ...init,
      cache: "no-store",
      signal: controller.signal,
    });
    if (!response.ok) throw new Error(`HTTP ${response.status}`);
    return await response.json();
  } finally {
    clock().clearTimer(timer);
  }
}

function cancelPoll(): void {
  clock().clearTimer(link.bridgePollTimer);
  link.bridgePollTimer = null;
}

function schedulePoll(): void {
  cancelPoll();
  link.bridgePollTimer = clock().setTimeout(() => void pollBridge(), POLL_GAP_MS);
}

// The check button, pressed once at page start.
export async function checkBridge(): Promise<void> {
  cancelPoll();
  link.bridgeUrl = location.origin;
  updateBridgeState(false, "Łączenie…");
  try {
    const health = (await request("/health", { method: "GET" }, 4000)) as Record<string, unknown>;
    if (health.ok !== true) throw new Error("not ok");
    if (health.knx_ready !== true) {
      updateBridgeState(false, "Port KNX 3671 jest zajęty — zamknij inny Bridge");
      return;
    }
    const ip = typeof health.ip === "string" ? health.ip : "";
    setBridgeIp(ip);
    rememberIp(ip);
    updateBridgeState(true, `${T("Bridge połączony · KNXnet/IP ")}${ip}:3671`);
    schedulePoll();
  } catch {
    updateBridgeState(false, "Brak odpowiedzi — sprawdź Bridge i Zaporę Windows");
  }
}

// The gateway is active exactly while the run stage is shown (always for an exported
// simulation).
export async function syncActivation(): Promise<void> {
  const active = readBootGlobals().autonomous || editor.step === "run";
  link.lastActivation = active;
  try {
    const reply = (await request(
      "/knx/active",
      { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ active }) },
      2500,
    )) as Record<string, unknown>;
    if (!active) {
      cancelPoll();
      updateBridgeState(false, "Bridge nieaktywny poza etapem Uruchomienie");
      return;
    }
    if (reply.ready === true && reply.active === true) {
      link.bridgeUrl = location.origin;
      cancelPoll();
      const clients = typeof reply.clients === "number" ? reply.clients : 0;
      updateBridgeState(true, clients > 0 ? `${T("Bridge połączony · klientów KNX: ")}${clients}` : "Bridge połączony — ETS6 aktywny");
      void syncDiagnosticDevices();
      schedulePoll();
    }
  } catch {
    if (active) {
      updateBridgeState(false, "Nie udało się aktywować ETS6 Bridge");
    } else {
      cancelPoll();
      updateBridgeState(false, "Bridge nieaktywny poza etapem Uruchomienie");
    }
  }
}

export async function pollBridge(): Promise<void> {
  link.bridgePollTimer = null;
  if (!link.bridgeConnected) return;
  try {
    const reply = (await request(`/events?since=${link.bridgeLastEvent}`, { method: "GET" }, 4000)) as {
      ok?: boolean;
      events?: Array<Record<string, unknown>>;
      clients?: number;
    };
    if (reply.ok === true) {
      for (const event of reply.events ?? []) {
        const id = Number(event.id);
        if (Number.isFinite(id) && id > link.bridgeLastEvent) link.bridgeLastEvent = id;
        receiveBridgeEvent(event);
      }
      const clients = reply.clients ?? 0;
      updateBridgeState(true, clients > 0 ? `${T("Bridge połączony · klientów KNX: ")}${clients}` : "Bridge połączony");
    }
  } catch {
    updateBridgeState(false, "Utracono połączenie z Bridge");
  }
  schedulePoll();
}

function eventValue(event: Record<string, unknown>, ga: string): number {
  const dpt = installation.groups.find((g) => g.ga === ga)?.dpt;
  if (dpt === "7.001" && typeof event.raw16 === "number" && Number.isFinite(event.raw16)) return event.raw16;
  const value = event.value;
  if (value === true) return 1;
  if (value === false) return 0;
  const number = Number(value);
  return Number.isFinite(number) ? number : 0;
}

function ipInterface(): Device | undefined {
  const live = liveDeviceIds();
  return connectedIpInterface(installation, (id) => live.has(id));
}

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
  const value = eventValue(event, ga);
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

function dptOf(ga: string, object: GroupObject): string {
  return installation.groups.find((g) => g.ga === ga)?.dpt ?? object.dpt;
}

// A telegram of the simulated bus, on its way to the KNX tools.
function forwardTelegram(sender: Device, ga: string, value: number, dpt: string, service: "write" | "response"): void {
  const ip = ipInterface();
  if (ip && !reachable(installation, sender.id, ip.id, ga)) return;
  if (!link.bridgeConnected || !ip) return;
  const hops = hopCount(installation, sender.id, ip.id, ga);
  if (hops < 0) return;
  const body = {
    source: isValidIndividualAddress(sender.ia) ? sender.ia : "1.1.250",
    ga,
    value,
    dpt,
    service,
    hopCount: hops,
  };
  void request("/telegram", { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body) }, 3000).catch(
    () => updateBridgeState(false, "Bridge niepołączony"),
  );
}

export function bridgeForward(telegram: BridgeTelegram): void {
  const sender = installation.devices.find((d) => d.id === telegram.senderId);
  if (sender) forwardTelegram(sender, telegram.ga, telegram.value, telegram.dpt, telegram.service);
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

export async function syncDiagnosticDevices(): Promise<void> {
  if (link.syncingDevices) return;
  link.syncingDevices = true;
  try {
    await request(
      "/devices",
      { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(deviceListDocument()) },
      3000,
    );
  } catch {
    // The next push comes in 500 ms.
  } finally {
    link.syncingDevices = false;
  }
}

export function initBridge(): void {
  setBridgeForward(bridgeForward);
  onStageChanged(() => void syncActivation());
  onRender("after", () => {
    for (const listener of stateListeners) listener();
  });
  clock().setInterval(() => void syncDiagnosticDevices(), DEVICE_PUSH_MS);
  void checkBridge().then(() => syncActivation());
}
