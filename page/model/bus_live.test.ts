import assert from "node:assert/strict";
import { test } from "node:test";

import { POWER_HOOKS } from "../devices/type_lookups.ts";
import type { Device } from "./device.ts";
import { busLiveIds } from "./bus_live.ts";
import { createInstallation, wireKey, type Installation } from "./installation.ts";

// A board with a distribution board feeding the listed mains inputs directly.
function build(
  devices: Array<Partial<Device> & { id: string; type: string }>,
  wires: Array<[string, string, ("P" | "S")?, ("P" | "S")?]>,
  fed: string[],
): Installation {
  const installation = createInstallation();
  installation.devices = [{ id: "db", type: "distributionBoard" }, ...devices].map((d) => ({
    name: d.id, ia: "", x: 0, y: 0, program: false, params: {}, objects: [], ...d,
  }));
  for (const [a, b, sideA, sideB] of wires) {
    installation.connections.push([a, b]);
    installation.couplerPorts[wireKey(a, b)] = { [a]: sideA ?? null, [b]: sideB ?? null };
  }
  fed.forEach((id, i) => {
    installation.powerCables.push({
      id: `pc${i + 1}`, a: { deviceId: "db", port: "MAIN" }, b: { deviceId: id, port: "IN" },
      points: [], cableType: "3x1.5-LNPE", cores: "L,N,PE",
    });
  });
  return installation;
}

const live = (installation: Installation) => [...busLiveIds(installation, POWER_HOOKS)].sort();

test("a device is live on a segment whose supply has 230 V; mains actuators need their own", () => {
  const devices = [
    { id: "ps", type: "power" },
    { id: "btn", type: "switch1", ia: "1.1.10" },
    { id: "rel", type: "relay1", ia: "1.1.20" },
    { id: "lamp", type: "lamp230" },
    { id: "note", type: "textLabel" },
    { id: "lone", type: "switch1" },
  ];
  const wires: Array<[string, string]> = [["ps", "btn"], ["btn", "rel"]];
  assert.deepEqual(live(build(devices, wires, [])), ["db", "lamp", "note"], "a supply without 230 V feeds nothing");
  assert.deepEqual(live(build(devices, wires, ["ps"])), ["btn", "db", "lamp", "note", "ps"]);
  assert.deepEqual(live(build(devices, wires, ["ps", "rel"])), ["btn", "db", "lamp", "note", "ps", "rel"]);
});

test("a coupler is live only when valid; devices behind an invalid one are not on a powered segment", () => {
  const devices = [
    { id: "ps1", type: "power" },
    { id: "ps2", type: "power" },
    { id: "cpl", type: "coupler", ia: "1.1.0" },
    { id: "top", type: "switch1", ia: "1.0.5" },
    { id: "low", type: "switch1", ia: "1.1.5" },
  ];
  const wires: Array<[string, string, ("P" | "S")?, ("P" | "S")?]> = [
    ["ps1", "top"], ["top", "cpl", undefined, "P"], ["cpl", "low", "S"], ["low", "ps2"],
  ];
  assert.deepEqual(live(build(devices, wires, ["ps1", "ps2"])), ["cpl", "db", "low", "ps1", "ps2", "top"]);
  const badAddress = build(devices, wires, ["ps1", "ps2"]);
  badAddress.devices.find((d) => d.id === "cpl")!.ia = "1.1.7";
  assert.ok(!busLiveIds(badAddress, POWER_HOOKS).has("cpl"));
  // The secondary line has no supply of its own: its segment is not powered.
  const noSecondSupply = build(devices, wires.slice(0, 3), ["ps1"]);
  assert.ok(!busLiveIds(noSecondSupply, POWER_HOOKS).has("low"));
  assert.ok(!busLiveIds(noSecondSupply, POWER_HOOKS).has("cpl"));
});

test("actuators that switch mains are live only with their own 230 V; heating and cooling without", () => {
  const cases: Array<[string, boolean]> = [
    ["relay1", true],
    ["relay4", true],
    ["dimmer", true],
    ["blind", true],
    ["blind4", true],
    ["radiator", false],
    ["aircon", false],
    ["switch1", false],
  ];
  for (const [type, needsOwn] of cases) {
    const devices = [{ id: "ps", type: "power" }, { id: "act", type, ia: "1.1.20" }];
    const wires: Array<[string, string]> = [["ps", "act"]];
    assert.ok(busLiveIds(build(devices, wires, ["ps", "act"]), POWER_HOOKS).has("act"), `${type} with its own 230 V`);
    assert.equal(busLiveIds(build(devices, wires, ["ps"]), POWER_HOOKS).has("act"), !needsOwn, `${type} without its own 230 V`);
  }
});
