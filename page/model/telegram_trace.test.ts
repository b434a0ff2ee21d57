import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { bus, device } from "../../tests/support/bus_fixture.ts";
import type { Installation } from "./installation.ts";
import { traceTelegram, type DeviceOutcome } from "./telegram_trace.ts";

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
});
