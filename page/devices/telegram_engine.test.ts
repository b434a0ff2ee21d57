import assert from "node:assert/strict";
import { describe, test } from "node:test";

import type { Device, GroupObject } from "../model/device.ts";
import { createInstallation, wireKey, type Installation } from "../model/installation.ts";
import { traceTelegram } from "../model/telegram_trace.ts";
import { newDeviceRecord } from "./device_record.ts";
import { syncObjects } from "./objects.ts";
import { SimulationClock } from "./sim_clock.ts";
import type { Sim } from "./sim.ts";
import { TelegramEngine, type BridgeTelegram, type FloodRequest, type SendPacer } from "./telegram_engine.ts";

// A small line: supply, push-button, relay and dimmer on one segment, all live unless a test
// says otherwise; the flood delivers to every target after `flightMs`.
function harness(options: { live?: (id: string) => boolean; flightMs?: number; pacer?: SendPacer } = {}) {
  let real = 0;
  const clock = new SimulationClock({ monotonic: () => real, wallClock: () => Date.UTC(2026, 0, 1, 12, 0, 0) });
  const installation: Installation = createInstallation();
  const add = (type: string, ia: string) => {
    const id = `d${installation.devices.length + 1}`;
    const device = newDeviceRecord(type, id, id, 0, 0);
    device.ia = ia;
    installation.devices.push(device);
    return device;
  };
  const power = add("power", "");
  const button = add("switch1", "1.1.10");
  const relay = add("relay1", "1.1.20");
  const dimmer = add("dimmer", "1.1.30");
  for (const [a, b] of [[power.id, button.id], [button.id, relay.id], [relay.id, dimmer.id]] as const) {
    installation.connections.push([a, b]);
    installation.couplerPorts[wireKey(a, b)] = {};
  }
  const toasts: string[] = [];
  const faces: string[] = [];
  const floods: FloodRequest[] = [];
  const flightMs = options.flightMs ?? 300;
  const engine = new TelegramEngine(
    {
      installation,
      clock,
      step: () => "run",
      isConnected: options.live ?? (() => true),
      toast: (text) => toasts.push(text),
      render: () => {},
      refreshFace: (device) => faces.push(device.id),
      instantDelivery: () => false,
      flood: {
        start(request) {
          floods.push(request);
          clock.setTimeout(() => {
            for (const device of installation.devices) request.arrive(device.id);
            request.done();
          }, flightMs);
        },
      },
      afterTelegram: () => {},
      pacer: options.pacer,
    },
    (self): Sim => ({
      installation,
      clock,
      step: () => "run",
      isConnected: () => true,
      devicePowered: () => true,
      sendTelegram: (...args) => self.sendTelegram(...args),
      transmit: (...args) => self.transmit(...args),
      objectReady: (...args) => self.objectReady(...args),
      toast: (text) => toasts.push(text),
      refreshFace: () => {},
      render: () => {},
    }),
  );
  const advance = (ms: number) => {
    for (let left = ms; left > 0; left -= 16) {
      real += Math.min(16, left);
      clock.tick();
    }
  };
  const object = (device: Device, key: string): GroupObject => device.objects.find((o) => o.key === key)!;
  return { installation, clock, engine, toasts, faces, floods, advance, object, power, button, relay, dimmer };
}

describe("telegram engine", () => {
  test("a write reaches the linked receive objects when the flight arrives, then one row is logged", () => {
    const h = harness();
    const command = h.object(h.button, "command");
    command.gas.push("1/0/1");
    h.object(h.relay, "command").gas.push("1/0/1");
    h.object(h.dimmer, "switch").gas.push("1/0/1");
    h.engine.sendTelegram(h.button, command, "1/0/1", 1, "1 · Załącz");
    assert.equal(h.object(h.relay, "command").state, 0, "nothing before the flight arrives");
    h.advance(320);
    assert.equal(h.object(h.relay, "command").state, 1);
    assert.equal(h.object(h.dimmer, "switch").state, 1);
    assert.deepEqual(h.faces, [h.relay.id, h.dimmer.id]);
    assert.equal(h.engine.monitor.logs.length, 1);
    const { seq, service, senderId, senderName, gaName, dpt, value, hopCount, trace, ...columns } = h.engine.monitor.logs[0]!;
    assert.deepEqual(
      { ...columns, time: "" },
      { time: "", ia: "1.1.10", ga: "1/0/1", val: "1 · Załącz", ok: true, desc: "GroupValueWrite", isStatus: false },
    );
    // What the monitor's detail pane and filters read besides the columns.
    assert.deepEqual(
      { seq, service, senderId, senderName, gaName: typeof gaName, dpt, value, hopCount },
      { seq: 1, service: "write", senderId: h.button.id, senderName: h.button.name, gaName: "string", dpt: "1.001", value: 1, hopCount: 6 },
    );
    // The trace names the devices that received it; both carry 1/0/1.
    const received = trace!.devices.filter((d) => d.kind === "received").map((d) => d.deviceId);
    assert.deepEqual(received.sort(), [h.relay.id, h.dimmer.id].sort());
    assert.equal(h.toasts.at(-1), "Telegram potwierdzony");
  });

  test("a row's trace, looked at after the wires changed, is the one of the moment it was sent", () => {
    const h = harness();
    const command = h.object(h.button, "command");
    command.gas.push("1/0/1");
    h.object(h.dimmer, "switch").gas.push("1/0/1");
    const sent = traceTelegram(h.installation, h.button.id, "1/0/1", () => true, { powered: () => true, busFed: () => true });
    h.engine.sendTelegram(h.button, command, "1/0/1", 1);
    h.advance(320);
    // The dimmer's wire goes and the relay takes the address before anyone opens the row.
    h.installation.connections = h.installation.connections.filter(([, b]) => b !== h.dimmer.id);
    h.object(h.relay, "command").gas.push("1/0/1");
    assert.deepEqual(h.engine.monitor.logs[0]!.trace, sent);
    assert.deepEqual(sent.devices, [{ kind: "no-object", deviceId: h.relay.id }, { kind: "received", deviceId: h.dimmer.id }]);
  });

  test("without a receiver or IP interface the telegram is not acknowledged and counts as an error", () => {
    const h = harness();
    const command = h.object(h.button, "command");
    command.gas.push("1/0/9");
    h.engine.sendTelegram(h.button, command, "1/0/9", 1);
    h.advance(320);
    assert.equal(h.engine.monitor.logs[0]!.desc, "Brak odbiorcy");
    assert.equal(h.engine.monitor.logs[0]!.ok, false);
    assert.equal(h.engine.monitor.errors, 1);
    assert.equal(h.toasts.at(-1), "Telegram bez potwierdzenia");
  });

  test("only the first target with an addressed status object reports, 350 ms after delivery", () => {
    const h = harness();
    const command = h.object(h.button, "command");
    command.gas.push("1/0/1");
    h.relay.params.status = true;
    h.dimmer.params.status = true;
    h.dimmer.params.statusSwitch = true;
    syncObjects(h.relay);
    syncObjects(h.dimmer);
    h.object(h.relay, "command").gas.push("1/0/1");
    h.object(h.dimmer, "switch").gas.push("1/0/1");
    h.object(h.dimmer, "statusSwitch").gas.push("1/0/11");
    h.object(h.relay, "status").gas.push("1/0/10");
    h.engine.sendTelegram(h.button, command, "1/0/1", 1);
    h.advance(300);
    assert.equal(h.floods.length, 1);
    h.advance(340);
    assert.equal(h.floods.length, 1, "not before 350 ms");
    h.advance(32);
    assert.equal(h.floods.length, 2);
    assert.equal(h.floods[1]!.senderId, h.relay.id);
    assert.equal(h.floods[1]!.isStatus, true);
    h.advance(400);
    assert.equal(h.engine.monitor.logs.length, 2);
    assert.equal(h.engine.monitor.logs[0]!.isStatus, true);
    assert.equal(h.floods.length, 2, "a status telegram is followed by no other");
    // The write's trace names the status telegram that followed it; the status's own, none.
    assert.deepEqual(h.engine.monitor.logs[1]!.trace!.status, { deviceId: h.relay.id, ga: "1/0/10" });
    assert.equal(h.engine.monitor.logs[0]!.trace!.status, undefined);
  });

  test("a sender off the bus is stopped by the power gate; sensors need an address", () => {
    const h = harness({ live: (id) => id !== "d2" });
    const command = h.object(h.button, "command");
    command.gas.push("1/0/1");
    h.engine.sendTelegram(h.button, command, "1/0/1", 1);
    assert.equal(h.toasts.at(-1), "Telegram nie został wysłany — urządzenie lub linia KNX nie ma zasilania.");
    assert.equal(h.floods.length, 0);
    assert.equal(h.engine.transmit(h.button, command, 1), false);
    assert.equal(h.toasts.at(-1), "Sensor nie ma adresu lub połączenia z magistralą");
    assert.equal(h.engine.objectReady(h.relay, "status"), undefined);
    assert.equal(h.toasts.at(-1), "Przypisz adres do obiektu: status");
  });

  test("a frozen simulation postpones new telegrams and holds flights; they go on after resuming", () => {
    const h = harness({ flightMs: 600 });
    const command = h.object(h.button, "command");
    command.gas.push("1/0/1");
    h.object(h.relay, "command").gas.push("1/0/1");
    h.engine.sendTelegram(h.button, command, "1/0/1", 1);
    h.advance(300);
    h.clock.set(true);
    h.advance(5000);
    assert.equal(h.object(h.relay, "command").state, 0, "held half way");
    h.engine.sendTelegram(h.button, command, "1/0/1", 0);
    assert.equal(h.floods.length, 1, "postponed while frozen");
    h.clock.set(false);
    h.advance(16);
    assert.equal(h.floods.length, 2);
    h.advance(300);
    assert.equal(h.object(h.relay, "command").state, 1, "the first flight used only its remaining time");
  });

  test("with a pacer the sender's check answers at once, and each telegram reads the bus when it starts", () => {
    const waiting: Array<() => void> = [];
    const pacer: SendPacer = { submit: (send) => waiting.push(send), drop: () => (waiting.length = 0) };
    const h = harness({ live: (id) => id !== h.dimmer.id || dimmerLive, pacer });
    let dimmerLive = false;
    const command = h.object(h.button, "command");
    command.gas.push("1/0/1");
    h.object(h.dimmer, "switch").gas.push("1/0/1");
    assert.equal(h.engine.transmit(h.button, command, 1, "first"), true);
    assert.equal(h.engine.transmit(h.button, command, 0, "second"), true);
    const unaddressed = h.object(h.relay, "command");
    assert.equal(h.engine.transmit(h.relay, unaddressed, 1), false, "no group address: refused at once");
    assert.equal(waiting.length, 2, "the refused one never waits");
    assert.equal(h.floods.length, 0, "nothing starts before the pacer lets it");
    // The dimmer comes on the bus while the telegrams wait: they go out to the bus as it is then.
    dimmerLive = true;
    waiting.shift()!();
    waiting.shift()!();
    assert.deepEqual(h.floods.map((f) => f.text.split("·")[1]!.trim()), ["first", "second"], "in the order sent");
    h.advance(320);
    assert.equal(h.object(h.dimmer, "switch").state, 0, "the second telegram's value came last");
    assert.equal(h.engine.monitor.logs[0]!.trace!.devices.find((d) => d.deviceId === h.dimmer.id)?.kind, "received");
    // A new board or project forgets the telegrams still waiting.
    h.engine.transmit(h.button, command, 1);
    h.engine.cutAllFlights();
    assert.equal(waiting.length, 0);
  });

  test("telegrams of the board go to the host link, those of the host link do not go back", () => {
    const h = harness();
    const seen: BridgeTelegram[] = [];
    h.engine.setBridgeForward((telegram) => seen.push(telegram));
    const command = h.object(h.button, "command");
    command.gas.push("1/0/1");
    h.engine.sendTelegram(h.button, command, "1/0/1", 1);
    h.engine.sendTelegram(h.button, command, "1/0/1", 0, undefined, { fromBridge: true, sourceIa: "1.1.243" });
    assert.deepEqual(seen.map((t) => [t.service, t.source, t.ga, t.value, t.dpt]), [["write", "1.1.10", "1/0/1", 1, "1.001"]]);
  });

  test("a coupler that blocks the address keeps the telegram on its line; passing it reaches the other", () => {
    for (const [mode, reached] of [["filter", 0], ["block", 0], ["all", 1]] as const) {
      const h = harness();
      // Line coupler 1.1.0: primary line 1.0 above it, the line 1.1 of the harness below it.
      const coupler = newDeviceRecord("coupler", "d5", "d5", 0, 0);
      coupler.ia = "1.1.0";
      coupler.params.filterModeStoP = mode;
      const supply = newDeviceRecord("power", "d6", "d6", 0, 0);
      const upper = newDeviceRecord("switch1", "d7", "d7", 0, 0);
      upper.ia = "1.0.7";
      upper.params.led = true;
      syncObjects(upper);
      h.installation.devices.push(coupler, supply, upper);
      for (const [a, b, sides] of [
        [h.dimmer.id, "d5", { d5: "S" }],
        ["d5", "d6", { d5: "P" }],
        ["d6", "d7", {}],
      ] as const) {
        h.installation.connections.push([a, b]);
        h.installation.couplerPorts[wireKey(a, b)] = { ...sides };
      }
      const command = h.object(h.button, "command");
      command.gas.push("1/0/1");
      h.object(upper, "led").gas.push("1/0/1");
      h.object(h.relay, "command").gas.push("1/0/1");
      h.engine.sendTelegram(h.button, command, "1/0/1", 1);
      h.advance(320);
      assert.equal(h.object(h.relay, "command").state, 1, `${mode}: the own line receives`);
      assert.equal(h.object(upper, "led").state, reached, `${mode}: behind the coupler`);
    }
  });
});
