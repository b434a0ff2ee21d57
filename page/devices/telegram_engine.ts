// The telegram engine: a group telegram goes from a sending object to every receive object on
// its group address that the bus and the couplers let it reach, is logged in the bus monitor,
// and may be followed by one status telegram. The flight along the drawn wires is the board's
// (a `Flood`); here is what decides who receives and when the telegram is done. No DOM.
import type { Device, GroupObject } from "../model/device.ts";
import type { Installation } from "../model/installation.ts";
import type { StageId } from "../model/stages.ts";
import { isValidIndividualAddress } from "../model/individual_address.ts";
import { busFedIds } from "../model/bus_live.ts";
import { traceFrom, traceSnapshot, type TelegramTrace, type TraceMains, type TraceSnapshot } from "../model/telegram_trace.ts";
import { hopCount, reachable, sameBus } from "../model/topology.ts";
import { MonitorLog, type MonitorRow } from "./monitor_log.ts";
import { behaviourOf } from "./registry.ts";
import type { Sim, TelegramMeta, TelegramOptions } from "./sim.ts";
import type { SimulationClock } from "./sim_clock.ts";
import { POWER_HOOKS } from "./type_lookups.ts";

export const POWER_GATE_TOAST = "Telegram nie został wysłany — urządzenie lub linia KNX nie ma zasilania.";
export const SENSOR_REFUSAL = "Sensor nie ma adresu lub połączenia z magistralą";
export const STATUS_DELAY_MS = 350;

// What the engine needs of the page around it.
export interface EngineEnv {
  installation: Installation;
  clock: SimulationClock;
  step(): StageId;
  isConnected(id: string): boolean;
  toast(text: string): void;
  render(): void;
  // Redraws a receiving device's face in place; `highlight` shows the fading ring.
  refreshFace(device: Device, highlight: boolean): void;
  // True when the run view hides wires and devices: telegrams then arrive at once.
  instantDelivery(): boolean;
  flood: Flood;
  // After each telegram (the power flow follows relays and dimmers).
  afterTelegram(): void;
  // The bus monitor's record; a fresh one when left out.
  monitor?: MonitorLog;
  // Runs work that only reads the installation with the bus and mains state taken once for
  // all of it (who is live is asked for every device of the trace). Absent: as it comes.
  steady?<T>(work: () => T): T;
  // When each telegram that passed its sender's check goes out. Absent: at once.
  pacer?: SendPacer;
}

// Spreads the start of a burst of telegrams over several tasks, in the order they were sent,
// so that the board keeps drawing frames while twenty buttons send at once. `drop` forgets the
// telegrams still waiting (a new board or project).
export interface SendPacer {
  submit(send: () => void): void;
  drop(): void;
}

// One telegram's flight over the drawn bus. `arrive` is called for each device the flood
// reaches (the board calls it when a leg ends); `done` once nothing is in flight any more.
export interface FloodRequest {
  senderId: string;
  ga: string;
  text: string; // "source → ga  ·  label"
  isStatus: boolean;
  arrive(deviceId: string): void;
  done(): void;
}

export interface Flood {
  start(request: FloodRequest): void;
}

// What the host link receives of every telegram of the simulated bus.
export interface BridgeTelegram {
  service: "write" | "response";
  source: string;
  ga: string;
  value: number;
  dpt: string;
  senderId: string;
  // The routing counter on arrival at the bus-live IP interface, read with the bus as the
  // telegram was sent; null when it does not get there.
  hopCount: number | null;
}

export function isStatusObject(object: GroupObject): boolean {
  return object.key.startsWith("status");
}

function timeText(clock: SimulationClock): string {
  const date = new Date(clock.dateNow());
  const two = (n: number) => String(n).padStart(2, "0");
  return `${two(date.getHours())}:${two(date.getMinutes())}:${two(date.getSeconds())}`;
}

// A telegram's trace, worked out once when first asked for; the status telegram that followed
// is noted whether or not it has been.
class LazyTrace {
  private snapshot: TraceSnapshot | null;
  private trace: TelegramTrace | null = null;
  private status: TelegramTrace["status"];

  constructor(snapshot: TraceSnapshot) {
    this.snapshot = snapshot;
  }

  get(): TelegramTrace {
    if (!this.trace) {
      this.trace = traceFrom(this.snapshot!);
      this.snapshot = null;
      if (this.status) this.trace.status = this.status;
    }
    return this.trace;
  }

  setStatus(status: NonNullable<TelegramTrace["status"]>): void {
    this.status = status;
    if (this.trace) this.trace.status = status;
  }
}

interface Receiver {
  device: Device;
  object: GroupObject;
}

// A telegram on its way out: from `object` of `sender`, on `ga`.
interface Outgoing {
  sender: Device;
  object: GroupObject;
  ga: string;
  value: number;
  label: string | undefined;
  options: TelegramOptions;
}

export class TelegramEngine {
  private readonly env: EngineEnv;
  // Flights that a new board or project cuts short; each one writes its row when cut.
  private readonly flying = new Set<() => void>();
  private bridgeForward: ((telegram: BridgeTelegram) => void) | null = null;
  readonly sim: Sim;
  readonly monitor: MonitorLog;

  constructor(env: EngineEnv, sim: (engine: TelegramEngine) => Sim) {
    this.env = env;
    this.monitor = env.monitor ?? new MonitorLog();
    this.sim = sim(this);
  }

  // The host link registers here; until then telegrams stay on the simulated bus.
  setBridgeForward(forward: ((telegram: BridgeTelegram) => void) | null): void {
    this.bridgeForward = forward;
  }

  private get installation(): Installation {
    return this.env.installation;
  }

  // The bus-live IP interface with a valid address on the sender's bus that the couplers let
  // this group address reach.
  private ipInterfaceFor(sender: Device, ga: string): Device | undefined {
    const ip = this.installation.devices.find(
      (d) => d.type === "ipInterface" && isValidIndividualAddress(d.ia) && this.env.isConnected(d.id),
    );
    if (!ip || !sameBus(this.installation, sender.id, ip.id)) return undefined;
    return reachable(this.installation, sender.id, ip.id, ga) ? ip : undefined;
  }

  // The receive objects a telegram on `ga` reaches, and what its trace needs of the bus as it
  // stands (recorded from the same bus state the delivery works on).
  private whoHears(sender: Device, ga: string): { receivers: Receiver[]; trace: TraceSnapshot } {
    const env = this.env;
    const receivers: Receiver[] = [];
    const carriers = new Set<Device>();
    for (const device of this.installation.devices) {
      for (const candidate of device.objects) {
        if (candidate.direction !== "receive" || !candidate.gas.includes(ga)) continue;
        carriers.add(device);
        if (!env.isConnected(device.id)) continue;
        if (device !== sender && !reachable(this.installation, sender.id, device.id, ga)) continue;
        receivers.push({ device, object: candidate });
      }
    }
    const trace = traceSnapshot(this.installation, sender.id, ga, (id) => env.isConnected(id), this.traceMains(), (d) => carriers.has(d));
    return { receivers, trace };
  }

  // The mains as the trace asks for them; which devices a supply feeds is walked once, and
  // only when an actuator off the bus for want of its own 230 V needs telling apart.
  private traceMains(): TraceMains {
    let fed: Set<string> | null = null;
    return {
      powered: (device) => this.sim.devicePowered(device),
      busFed: (id) => (fed ??= busFedIds(this.installation, POWER_HOOKS)).has(id),
    };
  }

  // Runs `work` with the bus and mains state taken once for all of it.
  private steady<T>(work: () => T): T {
    return this.env.steady ? this.env.steady(work) : work();
  }

  // What the first telegrams of the run stage will ask, worked out ahead one sending device
  // at a time (the board steps through it while idle): who hears each sending object and
  // whether the IP interface does. Only reads; the ways over the bus are kept with the bus
  // state, and the code that asks them is warm when a learner's first press comes.
  *preparation(): Generator<void, void, void> {
    for (const device of [...this.installation.devices]) {
      if (this.env.step() !== "run") return;
      const gas = new Set<string>();
      for (const object of device.objects) if (object.direction === "send") for (const ga of object.gas) gas.add(ga);
      if (gas.size === 0) continue;
      this.steady(() => {
        for (const ga of gas) {
          this.whoHears(device, ga);
          this.ipInterfaceFor(device, ga);
        }
      });
      yield;
    }
  }

  sendTelegram(sender: Device, object: GroupObject, ga: string, value: number, label?: string, options: TelegramOptions = {}): void {
    this.send({ sender, object, ga, value, label, options }, () => true);
  }

  // `gate` is the caller's own check: it answers at once. With a pacer the telegram then goes
  // out when the pacer lets it, and everything it reads of the bus is read then.
  private send(telegram: Outgoing, gate: () => boolean): boolean {
    const pacer = this.env.pacer;
    if (!pacer) return this.sendNow(telegram, gate);
    if (!this.steady(gate)) return false;
    pacer.submit(() => this.sendNow(telegram, () => true));
    return true;
  }

  // Whether the sender is live, the receivers, the trace and the IP interface are read with
  // the bus and mains state worked out once, together with `gate`; the delivery (which may
  // switch the mains) runs outside it.
  private sendNow(telegram: Outgoing, gate: () => boolean): boolean {
    const { sender, object, ga, value, label, options } = telegram;
    const env = this.env;
    const read = this.steady(() => {
      if (!gate()) return "refused";
      if (env.step() !== "run") return "idle";
      if (!env.isConnected(sender.id) && !options.fromBridge && !options.forwarded) return "no-power";
      if (env.clock.paused) return "paused";
      const ip = this.ipInterfaceFor(sender, ga);
      return { ...this.whoHears(sender, ga), ip, hops: ip ? hopCount(this.installation, sender.id, ip.id, ga) : null };
    });
    if (read === "refused") return false;
    if (read === "idle") return true;
    if (read === "no-power") {
      env.toast(POWER_GATE_TOAST);
      env.render();
      return true;
    }
    if (read === "paused") {
      env.clock.setTimeout(() => this.sendTelegram(sender, object, ga, value, label, options), 0);
      return true;
    }
    const { receivers, trace: snapshot, ip, hops } = read;
    const text = label ?? String(value);
    const trace = new LazyTrace(snapshot);
    const targets: Device[] = [];
    for (const { device } of receivers) if (!targets.includes(device)) targets.push(device);
    if (ip && ip !== sender && !targets.includes(ip)) targets.push(ip);
    const acknowledged = receivers.length > 0 || ip !== undefined;

    const source = options.sourceIa ?? (sender.ia || "—");
    if (!options.fromBridge && !options.forwarded && this.bridgeForward) {
      const dpt = this.installation.groups.find((g) => g.ga === ga)?.dpt ?? object.dpt;
      this.bridgeForward({ service: options.response ? "response" : "write", source, ga, value, dpt, senderId: sender.id, hopCount: hops });
    }

    const status = isStatusObject(object);
    const meta: TelegramMeta = { ga, source, label: text, chain: options.chain };
    const instant = env.instantDelivery();
    const delivered = new Set<string>();
    const deliver = (deviceId: string) => {
      if (delivered.has(deviceId)) return;
      const target = targets.find((d) => d.id === deviceId);
      if (!target) return;
      delivered.add(deviceId);
      for (const receiver of receivers) {
        if (receiver.device !== target) continue;
        const { object: received } = receiver;
        received.state = value;
        const preview =
          options.previewObjects?.has(received.id) === true ||
          (options.previewRamp === true && behaviourOf(target.type).rampPreviewKey === received.key);
        if (!preview) behaviourOf(target.type).applyTelegram?.(target, received, value, meta, this.sim);
      }
      env.refreshFace(target, !instant);
    };

    let finished = false;
    const finish = () => {
      if (finished) return;
      finished = true;
      this.flying.delete(cutShort);
      const row: MonitorRow = {
        time: timeText(env.clock),
        ia: source,
        ga,
        val: text,
        ok: acknowledged,
        desc: acknowledged ? (options.response ? "GroupValueResponse" : "GroupValueWrite") : "Brak odbiorcy",
        isStatus: status,
        service: options.response ? "response" : "write",
        senderId: sender.id,
        senderName: options.fromBridge ? "KNXnet/IP" : sender.name,
        gaName: this.groupName(ga),
        dpt: this.installation.groups.find((g) => g.ga === ga)?.dpt ?? object.dpt,
        value,
        hopCount: 6,
      };
      // The trace is worked out from what was read at sending when someone looks at it.
      Object.defineProperty(row, "trace", { get: () => trace.get(), enumerable: true, configurable: true });
      this.monitor.addRow(row);
      env.toast(status ? "Telegram statusu potwierdzony" : acknowledged ? "Telegram potwierdzony" : "Telegram bez potwierdzenia");
      env.afterTelegram();
      options.onDone?.();
      if (!options.skipStatus) this.statusFeedback(targets, trace);
    };
    const cutShort = () => finish();
    this.flying.add(cutShort);

    if (instant) {
      for (const target of targets) deliver(target.id);
      finish();
      return true;
    }
    env.flood.start({
      senderId: sender.id,
      ga,
      text: `${source} → ${ga}  ·  ${text}`,
      isStatus: status,
      arrive: deliver,
      done: finish,
    });
    return true;
  }

  private groupName(ga: string): string {
    return this.installation.groups.find((g) => g.ga === ga)?.name ?? "";
  }

  // A read request sent by `sender` (the monitor sends one from the IP interface): its row, then
  // the answers of every device that carries the address, one after the other.
  sendRead(sender: Device, ga: string): void {
    if (this.env.step() !== "run") return;
    const answers = this.readAnswers(ga);
    this.monitor.addRow({
      time: timeText(this.env.clock),
      ia: sender.ia || "—",
      ga,
      val: "—",
      ok: answers.length > 0,
      desc: "GroupValueRead",
      isStatus: false,
      service: "read",
      senderId: sender.id,
      senderName: sender.name,
      gaName: this.groupName(ga),
      dpt: this.installation.groups.find((g) => g.ga === ga)?.dpt ?? "",
      value: 0,
      hopCount: 6,
    });
    this.playResponses(answers, ga);
  }

  // One status telegram follows: from the first target with an addressed status object.
  private statusFeedback(targets: readonly Device[], trace: LazyTrace): void {
    for (const target of targets) {
      if (behaviourOf(target.type).ownStatusReports) continue;
      const object = target.objects.find((o) => o.direction === "send" && isStatusObject(o) && o.gas.length > 0);
      if (!object) continue;
      trace.setStatus({ deviceId: target.id, ga: object.gas[0]! });
      this.env.clock.setTimeout(() => {
        const value = behaviourOf(target.type).statusValue?.(target, object) ?? object.state;
        this.sendTelegram(target, object, object.gas[0]!, value, String(value));
      }, STATUS_DELAY_MS);
      return;
    }
  }

  transmit(device: Device, object: GroupObject, value: number, label?: string, options?: TelegramOptions): boolean {
    const ga = object.gas[0];
    return this.send({ sender: device, object, ga: ga ?? "", value, label, options: options ?? {} }, () => {
      if (!this.env.isConnected(device.id) || !device.ia) {
        this.env.toast(SENSOR_REFUSAL);
        return false;
      }
      return ga !== undefined;
    });
  }

  objectReady(device: Device, key: string): GroupObject | undefined {
    const object = device.objects.find((o) => o.key === key);
    if (object && object.gas.length > 0) return object;
    this.env.toast(`Przypisz adres do obiektu: ${object?.name ?? key}`);
    return undefined;
  }

  // The send action of a device face (a sensor's measurement button).
  sendObject(device: Device, objectId: string): void {
    const refuse = (desc: string) =>
      this.monitor.addRow({ time: timeText(this.env.clock), ia: device.ia || "—", ga: "—", val: "—", ok: false, desc, isStatus: false });
    if (!this.env.isConnected(device.id)) return refuse("Brak połączenia");
    if (!device.ia) return refuse("Brak adresu indywidualnego");
    const object = device.objects.find((o) => o.id === objectId);
    if (!object || object.direction !== "send" || object.gas.length === 0) return refuse("Brak adresu grupowego");
    this.sendTelegram(device, object, object.gas[0]!, object.state, String(object.state));
  }

  // The answers to a read request of a KNX tool: every device on the IP interface's bus with
  // an individual address that the group address reaches, from its first object carrying it.
  readAnswers(ga: string): Array<{ device: Device; object: GroupObject; value: number }> {
    const ip = this.installation.devices.find((d) => d.type === "ipInterface" && this.env.isConnected(d.id));
    if (!ip) return [];
    const answers: Array<{ device: Device; object: GroupObject; value: number }> = [];
    for (const device of this.installation.devices) {
      if (device === ip || !device.ia || !this.env.isConnected(device.id)) continue;
      if (!reachable(this.installation, ip.id, device.id, ga)) continue;
      const object = device.objects.find((o) => o.gas.includes(ga));
      if (!object) continue;
      const value = behaviourOf(device.type).readValue?.(device, object) ?? object.state ?? 0;
      answers.push({ device, object, value });
    }
    return answers;
  }

  // Plays answers on the board one after the other, each once the previous one arrived.
  playResponses(answers: ReadonlyArray<{ device: Device; object: GroupObject; value: number }>, ga: string): void {
    const [first, ...rest] = answers;
    if (!first) return;
    this.sendTelegram(first.device, first.object, ga, first.value, String(first.value), {
      response: true,
      forwarded: true,
      skipStatus: true,
      onDone: () => this.playResponses(rest, ga),
    });
  }

  // A new board or project: every flight ends at once (its row is still written), and
  // telegrams that have not started yet are forgotten.
  cutAllFlights(): void {
    this.env.pacer?.drop();
    for (const cut of [...this.flying]) cut();
  }
}
