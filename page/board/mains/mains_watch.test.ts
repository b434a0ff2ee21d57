import assert from "node:assert/strict";
import { test } from "node:test";

import type { DeviceBehaviour } from "../../devices/behaviour.ts";
import type { Sim } from "../../devices/sim.ts";
import type { Device } from "../../model/device.ts";
import { device, mainsInstallation } from "../../model/mains_fixture.ts";
import { devicePowered } from "../../model/supply.ts";
import { POWER_HOOKS } from "../../devices/type_lookups.ts";
import { followMains } from "./mains_watch.ts";

// A relay that goes dark on loss and restores its output on return, recording each call.
function fakeRelays(calls: string[]): (type: string) => DeviceBehaviour {
  const relay: DeviceBehaviour = {
    type: "relay1",
    defaults: () => ({}),
    objectDefs: () => [],
    mainsChanged(d, powered, sim) {
      calls.push(`${d.id}:${powered}:${sim.step()}`);
      if (!powered) {
        d.remembered = d.output;
        d.output = false;
      } else if (d.params.powerRestore === "previous") d.output = d.remembered === true;
    },
  };
  return (type) => (type === "relay1" ? relay : { type, defaults: () => ({}), objectDefs: () => [] });
}

const sim = { step: () => "run" } as unknown as Sim;

test("a relay goes dark when its breaker opens and comes back as it was", () => {
  const inst = mainsInstallation(
    [
      { id: "db", type: "distributionBoard" },
      { id: "q", type: "mcb", params: { closed: true } },
      { id: "r", type: "relay1", output: true, params: { powerRestore: "previous" } },
      { id: "lamp", type: "lamp230" },
    ],
    [["db.MAIN", "q.IN"], ["q.OUT", "r.IN"], ["r.OUT", "lamp.IN"]],
  );
  const calls: string[] = [];
  const powered = () => (d: Device) => devicePowered(inst, d, POWER_HOOKS);
  const follow = () => followMains(inst, powered, sim, fakeRelays(calls));

  assert.equal(follow(), false, "fed as before: nothing to do");
  device(inst, "q").params.closed = false;
  assert.equal(follow(), true);
  assert.equal(device(inst, "r").output, false);
  assert.equal(follow(), false, "the loss is reported once");
  device(inst, "q").params.closed = true;
  assert.equal(follow(), true);
  assert.equal(device(inst, "r").output, true);
  assert.equal(devicePowered(inst, device(inst, "lamp"), POWER_HOOKS), true);
  assert.deepEqual(calls, ["r:false:run", "r:true:run"]);
});

test("a relay that starts without supply goes dark at once; losses cascade through outputs", () => {
  const inst = mainsInstallation(
    [
      { id: "db", type: "distributionBoard" },
      { id: "q", type: "mcb", params: { closed: true } },
      { id: "r1", type: "relay1", output: true, params: {} },
      { id: "r2", type: "relay1", output: true, params: {} },
      { id: "lone", type: "relay1", output: true, params: {} },
    ],
    [["db.MAIN", "q.IN"], ["q.OUT", "r1.IN"], ["r1.OUT", "r2.IN"]],
  );
  const calls: string[] = [];
  const follow = () => followMains(inst, () => (d) => devicePowered(inst, d, POWER_HOOKS), sim, fakeRelays(calls));
  follow();
  assert.deepEqual(calls, ["lone:false:run"]);
  device(inst, "q").params.closed = false;
  follow();
  // r2 hangs on r1's output: when r1 goes dark r2 loses its supply in the same pass.
  assert.deepEqual(calls, ["lone:false:run", "r1:false:run", "r2:false:run"]);
  assert.deepEqual([device(inst, "r1").output, device(inst, "r2").output], [false, false]);
});
