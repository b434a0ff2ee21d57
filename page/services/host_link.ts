// The page's link to its host, protocol side: the gateway is active exactly while the run stage
// is shown, every telegram of the simulated bus goes to the KNX tools, their telegrams come back
// through the event queue, and the host always knows the device list. Every request goes to the
// page's own origin and has a time-out; failures only change the state line, never open a
// dialog. Nothing here touches the board: the board side (board/host_link_board.ts) says what
// the device list is and plays the tools' telegrams.
import type { Device } from "../model/device.ts";
import { isValidIndividualAddress } from "../model/individual_address.ts";
import type { Installation } from "../model/installation.ts";
import { hopCount, reachable } from "../model/topology.ts";

export const POLL_GAP_MS = 700;
// A host that offers it holds the event request open until a tool's telegram arrives (at most
// this long), so the telegram reaches the board at once; the next request follows straight away.
// A host that does not answers at once without "wait", and the page keeps the gap above.
export const POLL_WAIT_MS = 25000;
// The time-out of a waiting request: the host's bound plus the time-out of a plain one.
export const POLL_WAIT_TIMEOUT_MS = POLL_WAIT_MS + 4000;
export const DEVICE_PUSH_MS = 500;
// A poll that failed is tried again later and later, up to this gap, for as long as the gateway
// should be active: a busy moment of the host never cuts the tools off for good.
export const POLL_GAP_MAX_MS = 5000;
// Telegrams to the host travel one after another, in the order the bus sent them; one that
// fails is tried again a few times before it is given up.
export const FORWARD_TRIES = 3;
export const FORWARD_RETRY_MS = 500;
export const FORWARD_TIMEOUT_MS = 3000;
// Far more than any burst on the board; beyond it the oldest waiting telegrams are dropped.
export const FORWARD_QUEUE_LIMIT = 2000;
const STORAGE_KEY = "knxBridgeIp";

export interface LinkClock {
  setTimeout(callback: () => void, delay: number): number;
  clearTimer(handle: number | null | undefined): void;
  setInterval(callback: () => void, period: number): number;
}

export interface LinkResponse {
  ok: boolean;
  status: number;
  json(): Promise<unknown>;
}

export interface HostLinkDeps {
  clock: () => LinkClock;
  fetch: (url: string, init: RequestInit) => Promise<LinkResponse>;
  origin: () => string;
  // An exported simulation keeps the gateway active whatever the stage.
  autonomous: () => boolean;
  // Whether the run stage is shown.
  running: () => boolean;
  deviceList: () => unknown;
  // One event of the host's queue, to be played on the simulated bus.
  playEvent: (event: Record<string, unknown>) => void;
  translate: (text: string) => string;
  storage?: { get(key: string): string | null; set(key: string, value: string): void };
}

export interface LinkState {
  bridgeConnected: boolean;
  bridgeUrl: string;
  bridgeLastEvent: number;
  bridgePollTimer: number | null;
  syncingDevices: boolean;
  lastActivation: boolean | null;
  stateText: string;
}

export interface TelegramBody {
  source: string;
  ga: string;
  value: number;
  dpt: string;
  service: "write" | "response";
  hopCount: number;
}

// What the host is told of a page telegram, or null when it does not go to the tools: the
// couplers block the path to the IP interface, there is no IP interface, or the hop count is
// spent.
export function telegramBody(
  installation: Installation,
  sender: Device,
  ip: Device | undefined,
  ga: string,
  value: number,
  dpt: string,
  service: "write" | "response",
): TelegramBody | null {
  if (!ip) return null;
  if (!reachable(installation, sender.id, ip.id, ga)) return null;
  return telegramBodyWithHops(sender, ga, value, dpt, service, hopCount(installation, sender.id, ip.id, ga));
}

// The same, for a telegram whose routing counter on arrival at the IP interface is known
// (null: it does not get there).
export function telegramBodyWithHops(
  sender: Device,
  ga: string,
  value: number,
  dpt: string,
  service: "write" | "response",
  hops: number | null,
): TelegramBody | null {
  if (hops === null || hops < 0) return null;
  return { source: isValidIndividualAddress(sender.ia) ? sender.ia : "1.1.250", ga, value, dpt, service, hopCount: hops };
}

// The value of a tool's telegram as the board plays it: raw16 for 7.001, booleans as 1/0.
export function eventValue(installation: Installation, event: Record<string, unknown>, ga: string): number {
  const dpt = installation.groups.find((g) => g.ga === ga)?.dpt;
  if (dpt === "7.001" && typeof event.raw16 === "number" && Number.isFinite(event.raw16)) return event.raw16;
  const value = event.value;
  if (value === true) return 1;
  if (value === false) return 0;
  const number = Number(value);
  return Number.isFinite(number) ? number : 0;
}

export class HostLink {
  readonly link: LinkState = {
    bridgeConnected: false,
    bridgeUrl: "",
    bridgeLastEvent: 0,
    bridgePollTimer: null,
    syncingDevices: false,
    lastActivation: null,
    stateText: "Bridge niepołączony",
  };
  // Telegrams given up or dropped because the host did not take them (shown nowhere but kept
  // for tests and the console).
  lostTelegrams = 0;

  private readonly deps: HostLinkDeps;
  private readonly stateListeners: Array<() => void> = [];
  private fieldIp: string;
  private readonly forwardQueue: TelegramBody[] = [];
  private forwarding = false;
  private failedPolls = 0;
  private pollInFlight = false;
  // Whether the last answer showed that the host holds event requests open.
  private hostWaits = false;

  constructor(deps: HostLinkDeps) {
    this.deps = deps;
    this.fieldIp = this.storedIp();
  }

  // The connection panel and the IP interface labels follow the link state.
  onLinkState(listener: () => void): void {
    this.stateListeners.push(listener);
  }

  notifyState(): void {
    for (const listener of this.stateListeners) listener();
  }

  updateBridgeState(connected: boolean, text = ""): void {
    this.link.bridgeConnected = connected;
    this.link.stateText = text || (connected ? "Bridge połączony — oczekiwanie na aplikację" : "Bridge niepołączony");
    this.notifyState();
  }

  currentBridgeIp(): string {
    return this.fieldIp;
  }

  setBridgeIp(ip: string): void {
    this.fieldIp = ip;
  }

  // One request with a time-out on the simulation clock's scheduler.
  async request(path: string, init: RequestInit, timeoutMs: number): Promise<unknown> {
    const controller = new AbortController();
    const clock = this.deps.clock();
    const timer = clock.setTimeout(() => controller.abort(), timeoutMs);
    try {
      const response = await this.deps.fetch(`${this.link.bridgeUrl || this.deps.origin()}${path}`, {
        ...init,
        cache: "no-store",
        signal: controller.signal,
      });
      if (!response.ok) throw new Error(`HTTP ${response.status}`);
      return await response.json();
    } finally {
      clock.clearTimer(timer);
    }
  }

  // The check button, pressed once at page start.
  async checkBridge(): Promise<void> {
    this.cancelPoll();
    this.link.bridgeUrl = this.deps.origin();
    this.updateBridgeState(false, "Łączenie…");
    try {
      const health = (await this.request("/health", { method: "GET" }, 4000)) as Record<string, unknown>;
      if (health.ok !== true) throw new Error("not ok");
      if (health.knx_ready !== true) {
        this.updateBridgeState(false, "Port KNX 3671 jest zajęty — zamknij inny Bridge");
        return;
      }
      const ip = typeof health.ip === "string" ? health.ip : "";
      this.setBridgeIp(ip);
      this.rememberIp(ip);
      this.updateBridgeState(true, `${this.deps.translate("Bridge połączony · KNXnet/IP ")}${ip}:3671`);
      this.schedulePoll(POLL_GAP_MS);
    } catch {
      this.updateBridgeState(false, "Brak odpowiedzi — sprawdź Bridge i Zaporę Windows");
    }
  }

  // The gateway is active exactly while the run stage is shown (always for an exported
  // simulation).
  async syncActivation(): Promise<void> {
    const active = this.deps.autonomous() || this.deps.running();
    this.link.lastActivation = active;
    try {
      const reply = (await this.request(
        "/knx/active",
        { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ active }) },
        2500,
      )) as Record<string, unknown>;
      if (!active) {
        this.cancelPoll();
        this.dropForwarding();
        this.updateBridgeState(false, "Bridge nieaktywny poza etapem Uruchomienie");
        return;
      }
      if (reply.ready === true && reply.active === true) {
        this.link.bridgeUrl = this.deps.origin();
        this.cancelPoll();
        this.failedPolls = 0;
        const clients = typeof reply.clients === "number" ? reply.clients : 0;
        this.updateBridgeState(
          true,
          clients > 0 ? `${this.deps.translate("Bridge połączony · klientów KNX: ")}${clients}` : "Bridge połączony — ETS6 aktywny",
        );
        void this.syncDiagnosticDevices();
        this.schedulePoll(POLL_GAP_MS);
      }
    } catch {
      if (active) {
        this.updateBridgeState(false, "Nie udało się aktywować ETS6 Bridge");
        // The gateway should be active: ask again, later and later, until the host answers
        // (the pending poll's slot holds the retry, so a stage change cancels it).
        this.failedPolls += 1;
        this.cancelPoll();
        this.link.bridgePollTimer = this.deps.clock().setTimeout(() => void this.syncActivation(), this.retryGap());
      } else {
        this.cancelPoll();
        this.updateBridgeState(false, "Bridge nieaktywny poza etapem Uruchomienie");
      }
    }
  }

  // Whether the gateway should be active now, so that polls and forwarding go on even after
  // a failed request. Before the first activation the link check decides.
  private wanted(): boolean {
    return this.link.lastActivation ?? this.link.bridgeConnected;
  }

  async pollBridge(): Promise<void> {
    this.link.bridgePollTimer = null;
    if (!this.wanted()) return;
    // One request at a time: a waiting one that is still open schedules the next itself.
    if (this.pollInFlight) return;
    this.pollInFlight = true;
    let waited = false;
    try {
      // Until a host has shown that it waits, it is asked to wait a millisecond only: a host that
      // does not know the request answers at once anyway, one that does says so.
      const wait = this.hostWaits ? POLL_WAIT_MS : 1;
      const reply = (await this.request(
        `/events?since=${this.link.bridgeLastEvent}&wait=${wait}`,
        { method: "GET" },
        this.hostWaits ? POLL_WAIT_TIMEOUT_MS : 4000,
      )) as {
        ok?: boolean;
        events?: Array<Record<string, unknown>>;
        clients?: number;
        wait?: boolean;
      };
      if (reply.ok === true) {
        waited = reply.wait === true;
        this.hostWaits = waited;
        for (const event of reply.events ?? []) {
          const id = Number(event.id);
          if (Number.isFinite(id) && id > this.link.bridgeLastEvent) this.link.bridgeLastEvent = id;
          this.deps.playEvent(event);
        }
        this.failedPolls = 0;
        const clients = reply.clients ?? 0;
        this.updateBridgeState(
          true,
          clients > 0 ? `${this.deps.translate("Bridge połączony · klientów KNX: ")}${clients}` : "Bridge połączony",
        );
        // Telegrams that waited while the host did not answer go now.
        this.pumpForwarding();
      }
    } catch {
      this.failedPolls += 1;
      this.hostWaits = false;
      this.updateBridgeState(false, "Utracono połączenie z Bridge");
    } finally {
      this.pollInFlight = false;
    }
    if (this.wanted()) this.schedulePoll(this.failedPolls > 0 ? this.retryGap() : waited ? 0 : POLL_GAP_MS);
  }

  private retryGap(): number {
    return Math.min(POLL_GAP_MAX_MS, POLL_GAP_MS * 2 ** Math.max(1, this.failedPolls));
  }

  private cancelPoll(): void {
    this.deps.clock().clearTimer(this.link.bridgePollTimer);
    this.link.bridgePollTimer = null;
  }

  private schedulePoll(delay: number): void {
    this.cancelPoll();
    this.link.bridgePollTimer = this.deps.clock().setTimeout(() => void this.pollBridge(), delay);
  }

  // A telegram of the simulated bus, on its way to the KNX tools.
  forward(body: TelegramBody): void {
    if (!this.link.bridgeConnected && !this.wanted()) return;
    if (this.forwardQueue.length >= FORWARD_QUEUE_LIMIT) {
      this.forwardQueue.shift();
      this.lostTelegrams += 1;
    }
    this.forwardQueue.push(body);
    this.pumpForwarding();
  }

  // Telegrams waiting for the host (tests and the console).
  get waitingTelegrams(): number {
    return this.forwardQueue.length;
  }

  private dropForwarding(): void {
    this.forwardQueue.length = 0;
  }

  private pumpForwarding(): void {
    if (this.forwarding || this.forwardQueue.length === 0) return;
    this.forwarding = true;
    void this.drainForwarding().finally(() => {
      this.forwarding = false;
    });
  }

  private async drainForwarding(): Promise<void> {
    let tries = 0;
    while (this.forwardQueue.length > 0) {
      const body = this.forwardQueue[0]!;
      try {
        await this.request(
          "/telegram",
          { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body) },
          FORWARD_TIMEOUT_MS,
        );
        if (this.forwardQueue[0] === body) this.forwardQueue.shift();
        tries = 0;
      } catch {
        tries += 1;
        if (tries >= FORWARD_TRIES) {
          if (this.forwardQueue[0] === body) this.forwardQueue.shift();
          this.lostTelegrams += 1;
          tries = 0;
          // The state line tells; the polls keep going and bring the link back up.
          this.updateBridgeState(false, "Bridge niepołączony");
        } else {
          await new Promise<void>((resolve) => this.deps.clock().setTimeout(resolve, FORWARD_RETRY_MS));
        }
      }
    }
  }

  // The device list the host keeps for the gateway (and the diagnostics download); at most one
  // push in flight.
  async syncDiagnosticDevices(): Promise<void> {
    if (this.link.syncingDevices) return;
    this.link.syncingDevices = true;
    try {
      await this.request(
        "/devices",
        { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(this.deps.deviceList()) },
        3000,
      );
    } catch {
      // The next push comes in 500 ms.
    } finally {
      this.link.syncingDevices = false;
    }
  }

  // The device list every 500 ms, the link check and then the activation at page start.
  start(): void {
    this.deps.clock().setInterval(() => void this.syncDiagnosticDevices(), DEVICE_PUSH_MS);
    void this.checkBridge().then(() => this.syncActivation());
  }

  private storedIp(): string {
    try {
      return this.deps.storage?.get(STORAGE_KEY) ?? "";
    } catch {
      return "";
    }
  }

  private rememberIp(ip: string): void {
    try {
      this.deps.storage?.set(STORAGE_KEY, ip);
    } catch {
      // A browser without storage keeps the address for this page only.
    }
  }
}
