import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { bus, device } from "../../tests/support/bus_fixture.ts";
import { busFedIds, busLiveIds } from "./bus_live.ts";
import type { Device } from "./device.ts";
import type { Installation } from "./installation.ts";
import { devicePowered, type PowerHooks } from "./supply.ts";
import { traceFrom, traceSnapshot, traceTelegram, type DeviceOutcome } from "./telegram_trace.ts";

// A push-button on backbone line 1.0, a line coupler 1.1.0 and line 1.1 with its own supply:
// relay r behind the coupler carries 1/0/1, relay q beside the button carries nothing.
function lines(coupler: Record<string, string>): Installation {
  const installation = bus(
    "pw:power a:switch1@1.0.1 q:relay1@1.0.7 c:coupler@1.1.0 pw2:power r:relay1@1.1.5",
    ["pw-a", "a-q", "a-c.P", "c.S-pw2", "pw2-r"],
    { c: coupler },
  );
  device(installation, "r").objects = [
    { id: "r1", key: "command", name: "Załącz / wyłącz", dpt: "1.001", direction: "receive", gas: ["1/0/1"], state: 0 },
  ];
  return installation;
}

const byDevice = (outcomes: DeviceOutcome[]) => Object.fromEntries(outcomes.map((o) => [o.deviceId, o]));

describe("the trace of a telegram", () => {
  const cases: Array<[string, Record<string, string>, boolean, string]> = [
    ["a coupler filtering with the address in its table passes it", { filterModePtoS: "filter", filterGroups: "1/0/1" }, true, "in-table"],
    ["a coupler filtering without the address blocks it", { filterModePtoS: "filter", filterGroups: "1/0/2" }, false, "not-in-table"],
    ["a coupler set to pass everything", { filterModePtoS: "all" }, true, "all"],
    ["a coupler set to block everything", { filterModePtoS: "block" }, false, "block"],
  ];
  for (const [name, params, passed, reason] of cases) {
    test(name, () => {
      const trace = traceTelegram(lines(params), "a", "1/0/1", () => true);
      assert.deepEqual(trace.couplers, [{ couplerId: "c", direction: "PtoS", passed, reason }]);
      const outcomes = byDevice(trace.devices);
      assert.deepEqual(outcomes.r, passed ? { kind: "received", deviceId: "r" } : { kind: "blocked", deviceId: "r", couplerId: "c" });
      assert.deepEqual(outcomes.q, { kind: "no-object", deviceId: "q" }, "a device on the sender's line without the address ignores it");
      assert.ok(trace.wires.includes("a|q") || trace.wires.includes("q|a"), trace.wires.join(" "));
      assert.equal(trace.wires.some((w) => w.includes("r")), passed, "the wires beyond a blocking coupler are not travelled");
    });
  }

  test("a device whose line has no power is not reached, and says which line", () => {
    const trace = traceTelegram(lines({ filterModePtoS: "all" }), "a", "1/0/1", (id) => id !== "r" && id !== "pw2");
    assert.deepEqual(byDevice(trace.devices).r, { kind: "unpowered", deviceId: "r", line: "1.1" });
  });

  test("a device without any bus connection to the sender", () => {
    const installation = lines({ filterModePtoS: "all" });
    installation.connections = installation.connections.filter(([a, b]) => !(a === "pw2" && b === "r"));
    installation.devices.push({ ...device(installation, "pw"), id: "pw3" });
    installation.connections.push(["pw3", "r"]);
    assert.deepEqual(byDevice(traceTelegram(installation, "a", "1/0/1", () => true).devices).r, { kind: "no-bus", deviceId: "r" });
  });

  // The mains as the board works them out: the distribution board's main terminals feed the
  // KNX supplies and whichever devices are cabled to them directly.
  const NO_SWITCHING: PowerHooks = { outputOn: () => false, activeTarget: () => false };
  function withMains(fed: readonly string[], coupler: Record<string, string> = { filterModePtoS: "all" }): Installation {
    const installation = lines(coupler);
    installation.devices.push({ ...device(installation, "pw"), id: "db", type: "distributionBoard", ia: "" });
    installation.devices.push({ ...device(installation, "pw"), id: "h", type: "radiator", ia: "1.0.9" });
    device(installation, "h").objects = [
      { id: "h1", key: "heating", name: "Moc grzania", dpt: "5.001", direction: "receive", gas: ["1/0/1"], state: 0 },
    ];
    installation.connections.push(["a", "h"]);
    installation.powerCables = fed.map((id, n) => ({
      id: `pc${n + 1}`,
      a: { deviceId: "db", port: "MAIN" },
      b: { deviceId: id, port: "IN" },
      points: [],
      cableType: "YDY 3x1.5",
      cores: "L,N,PE",
    }));
    return installation;
  }
  function withoutLineSupply(installation: Installation): Installation {
    installation.devices = installation.devices.filter((d) => d.id !== "pw2");
    installation.connections = installation.connections.filter(([a, b]) => a !== "pw2" && b !== "pw2");
    installation.connections.push(["c", "r"]);
    installation.couplerPorts["c|r"] = { c: "S", r: null };
    return installation;
  }
  function traceWithMains(installation: Installation) {
    const live = busLiveIds(installation, NO_SWITCHING);
    const fed = busFedIds(installation, NO_SWITCHING);
    return traceTelegram(installation, "a", "1/0/1", (id) => live.has(id), {
      powered: (d) => devicePowered(installation, d, NO_SWITCHING),
      busFed: (id) => fed.has(id),
    });
  }

  const mainsCases: Array<[string, Installation, DeviceOutcome["kind"], DeviceOutcome["kind"]]> = [
    ["relay and heater with their 230 V receive it", withMains(["pw", "pw2", "r", "h"]), "received", "received"],
    ["a relay without its own 230 V is off the bus on a sound line, and a heater without it cannot heat", withMains(["pw", "pw2"]), "no-mains", "no-mains"],
    ["a relay on a line without a KNX supply is not reached, whatever its own feed", withoutLineSupply(withMains(["pw", "h"])), "unpowered", "received"],
    ["a coupler that blocks the address says so before the relay's missing 230 V", withMains(["pw", "pw2", "h"], { filterModePtoS: "block" }), "blocked", "received"],
  ];
  for (const [name, installation, relay, heater] of mainsCases) {
    test(name, () => {
      const trace = traceWithMains(installation);
      const outcomes = byDevice(trace.devices);
      assert.equal(outcomes.r?.kind, relay);
      assert.equal(outcomes.h?.kind, heater);
      // A telegram that reached an unfed device still travelled the wires to it.
      assert.equal(trace.wires.some((w) => w.split("|").includes("r")), relay === "received" || relay === "no-mains", trace.wires.join(" "));
    });
  }

  // The monitor works a trace out when its row is looked at: from what was read at sending,
  // so whatever changed on the board since leaves it as it was.
  const later: Array<[string, (installation: Installation) => void]> = [
    ["the coupler is set to block everything", (i) => (device(i, "c").params.filterModePtoS = "block")],
    ["the line supply's wire is cut", (i) => (i.connections = i.connections.filter(([a, b]) => !(a === "pw2" && b === "r")))],
    ["the relay loses its address", (i) => (device(i, "r").objects[0]!.gas = [])],
    ["the relay's and the heater's 230 V cables go", (i) => (i.powerCables = i.powerCables.filter((c) => c.b.deviceId !== "r" && c.b.deviceId !== "h"))],
    ["the device beside the button is removed and the relay readdressed", (i) => {
      i.devices = i.devices.filter((d) => d.id !== "q");
      i.connections = i.connections.filter(([a, b]) => a !== "q" && b !== "q");
      device(i, "r").ia = "1.2.5";
    }],
  ];
  for (const [name, change] of later) {
    test(`a trace read later is the one of the moment it was sent: ${name}`, () => {
      const installation = withMains(["pw", "pw2", "r", "h"], { filterModePtoS: "filter", filterGroups: "1/0/1" });
      const mainsNow = () => {
        const live = busLiveIds(installation, NO_SWITCHING);
        const fed = busFedIds(installation, NO_SWITCHING);
        const mains = { powered: (d: Device) => devicePowered(installation, d, NO_SWITCHING), busFed: (id: string) => fed.has(id) };
        return [(id: string) => live.has(id), mains] as const;
      };
      const snapshot = traceSnapshot(installation, "a", "1/0/1", ...mainsNow());
      const eager = traceTelegram(installation, "a", "1/0/1", ...mainsNow());
      change(installation);
      // The change matters to a trace worked out afresh.
      assert.notDeepEqual(traceTelegram(installation, "a", "1/0/1", ...mainsNow()), eager);
      assert.deepEqual(traceFrom(snapshot), eager);
    });
  }
});
