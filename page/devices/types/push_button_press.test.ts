import assert from "node:assert/strict";
import { beforeEach, describe, test } from "node:test";

import type { Params } from "../../model/device.ts";
import { busHarness, type BusHarness } from "./bus_harness.ts";
import { rampDirection } from "./dimmer_ramp.ts";
import { lastCommandOf, RockerPresses, valueTelegram } from "./push_button_press.ts";

let h: BusHarness;
// Every test presses on a board of its own.
let presses: RockerPresses;

beforeEach(() => {
  presses = new RockerPresses();
});

// A push-button on 1.1.10 with the given rocker parameters.
function button(params: Params = {}, type = "switch1") {
  return h.add(type, "1.1.10", params);
}

const sent = () => h.transmitted.map((t) => [t.at, t.key, t.value, t.label]);

describe("switching", () => {
  test("holding a side for 2 s sends exactly one telegram, at the release", () => {
    const cases = [
      ["up", 1, "1 · Załącz", true],
      ["down", 0, "0 · Wyłącz", false],
    ] as const;
    for (const [side, value, label, last] of cases) {
      h = busHarness();
      const b = button();
      h.link(b, "command", "1/0/1");
      presses.start(b, 0, side, h.sim);
      assert.equal(presses.heldSide(b, 0), side);
      h.advance(2000);
      assert.equal(h.transmitted.length, 0, "nothing while held");
      presses.end(h.sim);
      assert.deepEqual(sent(), [[2000, "command", value, label]]);
      assert.equal(presses.heldSide(b, 0), null);
      assert.equal(lastCommandOf(b, 0), last);
      h.advance(2000);
      assert.equal(h.transmitted.length, 1);
    }
  });

  test("an object without an address refuses with its name; nothing is sent and the caption stays", () => {
    h = busHarness();
    const b = button();
    presses.start(b, 0, "up", h.sim);
    presses.end(h.sim);
    assert.equal(h.toasts.at(-1), "Przypisz adres do obiektu: Krótkie: przełączanie");
    assert.equal(h.flights.length, 0);
    assert.equal(lastCommandOf(b, 0), undefined);
  });

  test("a push-button without an individual address or off the bus refuses", () => {
    h = busHarness();
    const noAddress = h.add("switch1", "");
    h.link(noAddress, "command", "1/0/1");
    const offBus = button();
    h.link(offBus, "command", "1/0/1");
    h.offBus.add(offBus.id);
    for (const b of [noAddress, offBus]) {
      presses.start(b, 0, "up", h.sim);
      presses.end(h.sim);
      assert.equal(h.toasts.at(-1), "Sensor nie ma adresu lub połączenia z magistralą");
    }
    assert.equal(h.flights.length, 0);
  });

  test("a press on another rocker first releases the one held", () => {
    h = busHarness();
    const b = button({ keyCount: 2 }, "multiSwitch");
    h.link(b, "k0_command", "1/0/1");
    h.link(b, "k1_command", "1/0/2");
    presses.start(b, 0, "up", h.sim);
    presses.start(b, 1, "down", h.sim);
    assert.deepEqual(sent(), [[0, "k0_command", 1, "1 · Załącz"]]);
    assert.equal(presses.heldSide(b, 0), null);
    assert.equal(presses.heldSide(b, 1), "down");
    presses.end(h.sim);
    assert.deepEqual(h.transmitted.map((t) => t.ga), ["1/0/1", "1/0/2"]);
    assert.deepEqual([lastCommandOf(b, 0), lastCommandOf(b, 1)], [true, false]);
    assert.equal(b.lastCommandState, undefined, "a multi-key button keeps its sides per key");
  });
});

describe("dimming", () => {
  function dimSetup(flightMs = 300, rocker: Params = {}) {
    h = busHarness({ flightMs });
    const b = button({ fn: "dim", ...rocker });
    h.link(b, "shortSwitch", "1/0/1");
    h.link(b, "dim", "1/0/2");
    const dimmer = h.add("dimmer", "1.1.20");
    h.link(dimmer, "switch", "1/0/1");
    h.link(dimmer, "relative", "1/0/2");
    return { b, dimmer };
  }

  test("a short press switches on the short object only", () => {
    const { b, dimmer } = dimSetup();
    presses.start(b, 0, "up", h.sim);
    h.advance(640);
    presses.end(h.sim);
    assert.deepEqual(sent(), [[640, "shortSwitch", 1, "1 · Załącz"]]);
    assert.equal(lastCommandOf(b, 0), true);
    h.advance(300);
    assert.equal(dimmer.level, 100);
  });

  test("held: 15 at 650 ms without status feedback, the ramp starts at once, stop after release", () => {
    const { b, dimmer } = dimSetup();
    presses.start(b, 0, "up", h.sim);
    h.advance(640);
    assert.equal(h.transmitted.length, 0);
    assert.equal(rampDirection(dimmer), 0);
    h.advance(10);
    assert.deepEqual(sent(), [[650, "dim", 15, "Rozjaśnij · 1111"]]);
    assert.equal(h.transmitted[0]!.options.skipStatus, true);
    assert.equal(h.transmitted[0]!.options.previewRamp, true);
    assert.equal(rampDirection(dimmer), 1, "ramping before the telegram has flown");
    h.advance(500);
    assert.equal(dimmer.level, 5);
    assert.equal(h.object(dimmer, "relative").state, 15, "the arriving telegram only records its value");
    presses.end(h.sim);
    assert.equal(rampDirection(dimmer), 0);
    assert.deepEqual(sent()[1], [1150, "dim", 0, "Stop · 0000"]);
    assert.equal(h.transmitted[1]!.options.previewRamp, true);
    assert.equal(h.transmitted[1]!.options.skipStatus, undefined, "status feedback follows the stop");
    h.advance(1000);
    assert.equal(dimmer.level, 5);
    assert.equal(h.object(dimmer, "relative").state, 0);
    assert.equal(h.transmitted.length, 2);
    assert.equal(lastCommandOf(b, 0), undefined, "a long press leaves the caption as it was");
  });

  test("released before the long telegram arrived: the ramp stops at once, the stop waits for the delivery", () => {
    const { b, dimmer } = dimSetup(1000);
    presses.start(b, 0, "up", h.sim);
    h.advance(850);
    presses.end(h.sim);
    assert.equal(rampDirection(dimmer), 0);
    const level = dimmer.level;
    assert.equal(level, 2);
    h.advance(790);
    assert.equal(h.transmitted.length, 1, "still waiting for 15 to arrive");
    h.advance(20);
    assert.deepEqual(sent()[1], [1650, "dim", 0, "Stop · 0000"]);
    h.advance(2000);
    assert.equal(dimmer.level, level, "neither telegram moved the dimmer again");
    assert.equal(h.transmitted.length, 2);
  });

  test("the lower side dims towards the minimum with 7", () => {
    const { b, dimmer } = dimSetup();
    dimmer.level = 14;
    presses.start(b, 0, "down", h.sim);
    h.advance(650);
    assert.deepEqual(sent(), [[650, "dim", 7, "Ściemnij · 0111"]]);
    h.advance(2000);
    assert.equal(dimmer.level, 10);
    presses.end(h.sim);
    assert.equal(sent()[1]![2], 0);
  });

  test("the press time is the rocker's own; 0 means 650 ms", () => {
    for (const [longMs, at] of [[1200, 1200], [0, 650], ["", 650]] as const) {
      const { b } = dimSetup(300, { longMs });
      presses.start(b, 0, "up", h.sim);
      h.advance(1500);
      presses.end(h.sim);
      assert.equal(h.transmitted[0]!.at, at, String(longMs));
    }
  });

  test("only live dimmers the telegram reaches, whose relative object listens, ramp", () => {
    const { b, dimmer } = dimSetup();
    const offBus = h.add("dimmer", "1.1.21");
    h.link(offBus, "relative", "1/0/2");
    h.offBus.add(offBus.id);
    const otherAddress = h.add("dimmer", "1.1.22");
    h.link(otherAddress, "relative", "1/0/9");
    const onlySwitch = h.add("dimmer", "1.1.23");
    h.link(onlySwitch, "switch", "1/0/2");
    presses.start(b, 0, "up", h.sim);
    h.advance(650);
    assert.deepEqual([dimmer, offBus, otherAddress, onlySwitch].map(rampDirection), [1, 0, 0, 0]);
    presses.end(h.sim);
  });

  test("a long press that cannot be sent starts no ramp and sends no stop", () => {
    const { b, dimmer } = dimSetup();
    b.ia = "";
    presses.start(b, 0, "up", h.sim);
    h.advance(650);
    assert.equal(h.toasts.at(-1), "Sensor nie ma adresu lub połączenia z magistralą");
    assert.equal(rampDirection(dimmer), 0);
    presses.end(h.sim);
    h.advance(1000);
    assert.equal(h.flights.length, 0);

    const second = dimSetup();
    h.object(second.b, "dim").gas = [];
    presses.start(second.b, 0, "up", h.sim);
    h.advance(650);
    assert.equal(h.toasts.at(-1), "Przypisz adres do obiektu: Długie: rozjaśnij / ściemnij / stop");
    presses.end(h.sim);
    assert.equal(h.flights.length, 0, "and no short telegram either");
  });

  test("a cleared board forgets the stop that was still to come", () => {
    const { b } = dimSetup(1000);
    presses.start(b, 0, "up", h.sim);
    h.advance(700);
    presses.end(h.sim);
    presses.cancel(h.sim);
    h.advance(2000);
    assert.equal(h.transmitted.length, 1);
  });
});

describe("blind", () => {
  function blindSetup() {
    h = busHarness({ flightMs: 500 });
    const b = button({ fn: "blind" });
    h.link(b, "move", "2/0/1");
    h.link(b, "step", "2/0/2");
    const blind = h.add("blind", "1.1.30");
    h.link(blind, "move", "2/0/1");
    h.link(blind, "step", "2/0/2");
    const blind4 = h.add("blind4", "1.1.31");
    h.link(blind4, "move3", "2/0/1");
    return { b, blind, blind4 };
  }

  test("long press: up/down on the move object; the blinds take the value as it is sent", () => {
    const { b, blind, blind4 } = blindSetup();
    presses.start(b, 0, "down", h.sim);
    h.advance(650);
    assert.deepEqual(sent(), [[650, "move", 1, "Dół · 1"]]);
    assert.equal(h.object(blind, "move").state, 1, "before the telegram has flown");
    assert.equal(h.object(blind4, "move3").state, 1);
    assert.deepEqual([...h.transmitted[0]!.options.previewObjects!], [`${blind.id}omove`, `${blind4.id}omove3`]);
    presses.end(h.sim);
    assert.equal(h.transmitted.length, 1, "release after a long press sends nothing");

    presses.start(b, 0, "up", h.sim);
    h.advance(700);
    presses.end(h.sim);
    assert.deepEqual(sent()[1]!.slice(1), ["move", 0, "Góra · 0"]);
  });

  test("short press: step/stop", () => {
    const cases = [
      ["up", 0, "Stop / krok w górę · 0"],
      ["down", 1, "Stop / krok w dół · 1"],
    ] as const;
    for (const [side, value, label] of cases) {
      const { b, blind } = blindSetup();
      presses.start(b, 0, side, h.sim);
      presses.end(h.sim);
      assert.deepEqual(sent(), [[0, "step", value, label]]);
      assert.equal(h.object(blind, "step").state, value);
      assert.equal(lastCommandOf(b, 0), undefined);
    }
  });

  test("while the simulation is frozen the blinds wait for the telegram", () => {
    const { b, blind } = blindSetup();
    h.clock.set(true);
    presses.start(b, 0, "down", h.sim);
    presses.end(h.sim);
    assert.equal(h.object(blind, "step").state, 0);
    assert.equal(h.transmitted[0]!.options.previewObjects, undefined);
    h.clock.set(false);
    h.advance(520);
    assert.equal(h.object(blind, "step").state, 1);
  });
});

describe("value", () => {
  test("the key values as sent on the bus, with their labels", () => {
    const cases: Array<[Params, "up" | "down", number, string]> = [
      [{ commandDpt: "5.001", commandUp: 50 }, "up", 128, "128"],
      [{ commandDpt: "5.001", commandUp: 90 }, "up", 230, "230"],
      [{ commandDpt: "5.001" }, "up", 255, "255"],
      [{ commandDpt: "5.001" }, "down", 0, "0"],
      [{ commandDpt: "9.001" }, "up", 22, "22"],
      [{ commandDpt: "9.001" }, "down", 18, "18"],
      [{ commandDpt: "9.001", commandDown: "19,5" }, "down", 19.5, "19.5"],
      [{ commandDpt: "5.003", commandUp: 180 }, "up", 128, "128"],
      [{ commandDpt: "7.001" }, "up", 65535, "65535"],
      [{ commandDpt: "20.102", commandUp: 3 }, "up", 3, "3 · ECONOMY"],
      [{ commandDpt: "20.102", commandDown: 9 }, "down", 4, "4 · BUILDING PROTECTION"],
      [{ commandDpt: "3.007", commandUp: 11 }, "up", 11, "11"],
      [{}, "up", 1, "1"],
      [{ commandDpt: "5.010", commandUp: "dużo" }, "up", 0, "0"],
    ];
    for (const [rocker, side, value, label] of cases) {
      assert.deepEqual(valueTelegram(rocker, side), { value, label }, JSON.stringify([rocker, side]));
    }
  });

  test("a press sends the key value on the command object and sets the caption", () => {
    h = busHarness();
    const b = button({ fn: "value", commandDpt: "5.001", commandUp: 50 });
    h.link(b, "command", "3/0/1");
    presses.start(b, 0, "up", h.sim);
    h.advance(1000);
    presses.end(h.sim);
    assert.deepEqual(sent(), [[1000, "command", 128, "128"]]);
    assert.equal(lastCommandOf(b, 0), true);
  });
});
