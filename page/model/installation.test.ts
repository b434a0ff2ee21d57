import assert from "node:assert/strict";
import { test } from "node:test";

import { clearBoard, createInstallation, removeDevice, wireKey } from "./installation.ts";
import type { Device } from "./device.ts";

const device = (id: string, type: string, extra: Partial<Device> = {}): Device => ({
  id, type, name: id, ia: "", x: 0, y: 0, program: false, params: {}, objects: [], ...extra,
});

test("wire keys sort the ids as text", () => {
  assert.equal(wireKey("d9", "d10"), "d10|d9");
  assert.equal(wireKey("d10", "d9"), "d10|d9");
});

test("removing a device takes its wires, their tables and its cables, and frees mounted apparatus", () => {
  const installation = createInstallation();
  installation.devices.push(
    device("d1", "distributionBoard"),
    device("d2", "mcb", { velBoardId: "d1", velBoardRail: 0, velBoardSlot: 1 }),
    device("d3", "power"),
    device("d4", "relay1"),
  );
  installation.connections.push(["d3", "d4"], ["d4", "d1"]);
  installation.busRoutes[wireKey("d3", "d4")] = [{ x: 1, y: 2 }];
  installation.powerCables.push(
    { id: "pc1", a: { deviceId: "d1", port: "MAIN" }, b: { deviceId: "d2", port: "IN" }, points: [], cableType: "", cores: "" },
    { id: "pc2", a: { deviceId: "d2", port: "OUT" }, b: { deviceId: "d3", port: "IN" }, points: [], cableType: "", cores: "" },
  );
  removeDevice(installation, "d1");
  assert.deepEqual(installation.devices.map((d) => d.id), ["d2", "d3", "d4"]);
  assert.deepEqual(installation.connections, [["d3", "d4"]]);
  assert.deepEqual(installation.powerCables.map((c) => c.id), ["pc2"]);
  assert.equal(installation.devices[0]!.velBoardId, undefined);

  removeDevice(installation, "d4");
  assert.deepEqual(installation.connections, []);
  assert.deepEqual(installation.busRoutes, {});
});

test("a new board keeps the group addresses and empties the rest", () => {
  const installation = createInstallation();
  installation.devices.push(device("d1", "relay1"));
  installation.deviceCounter = 1;
  installation.groups.push({ ga: "2/0/1", name: "x", dpt: "1.001" });
  clearBoard(installation);
  assert.deepEqual(installation.groups.map((g) => g.ga), ["1/0/1", "1/0/2", "0/0/1", "2/0/1"]);
  assert.equal(installation.devices.length, 0);
  assert.equal(installation.deviceCounter, 0);
});
