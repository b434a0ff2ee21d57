import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { bus, device } from "../../tests/support/bus_fixture.ts";
import { parseFilterTable, renameCouplers } from "./couplers.ts";
import { wireKey } from "./installation.ts";
import {
  busGraph,
  completeCouplerSides,
  connectedIpInterface,
  couplerSideOf,
  hopCount,
  isValidCoupler,
  nodeKey,
  route,
  sameBus,
  topologyIssues,
} from "./topology.ts";

const keys = (path: ReturnType<typeof route>) => path?.map(nodeKey) ?? null;

describe("bus graph", () => {
  test("a coupler splits the bus into its primary and secondary segment", () => {
    const installation = bus("pw:power a:switch1@1.0.1 c:coupler@1.1.0 r:relay1@1.1.5 pw2:power", [
      "pw-a",
      "a-c.P",
      "c.S-r",
      "r-pw2",
    ]);
    const graph = busGraph(installation);
    assert.deepEqual(
      graph.segments.map((s) => [s.nodes.map(nodeKey), s.labels, s.powered]),
      [
        [["pw", "a", "c:P"], ["1.0"], true],
        [["c:S", "r", "pw2"], ["1.1"], true],
      ],
    );
    assert.equal(graph.segmentOf({ deviceId: "c", side: "S" }), graph.segmentOf({ deviceId: "r", side: null }));
  });

  test("labels are met breadth first from the first device, each once", () => {
    const installation = bus("j:junction a:switch1@1.2.1 b:switch1@1.1.1 d:switch1@1.2.2", ["j-b", "j-a", "a-d"]);
    assert.deepEqual(busGraph(installation).segments[0]!.labels, ["1.1", "1.2"]);
  });

  test("a coupler without a valid address gives no label; supplies and junctions none ever", () => {
    const installation = bus("pw:power@1.1.1 j:junction@1.2.1 c:coupler@1.1.5", ["pw-j", "j-c.P"]);
    assert.deepEqual(busGraph(installation).segments[0]!.labels, []);
  });

  test("a wire set that is not the installation's can be evaluated", () => {
    const installation = bus("a:switch1@1.1.1 b:switch1@1.2.1");
    const graph = busGraph(installation, { connections: [["a", "b"]], couplerPorts: {} });
    assert.deepEqual(graph.segments[0]!.labels, ["1.1", "1.2"]);
    assert.equal(busGraph(installation).segments.length, 2);
  });

  test("a coupler wire without a recorded side joins the primary side but is drawn at the secondary", () => {
    const installation = bus("pw:power c:coupler", ["pw-c"]);
    assert.equal(busGraph(installation).segmentOf({ deviceId: "c", side: "P" })!.nodes.length, 2);
    assert.equal(couplerSideOf(installation, 0, "c"), "S");
    assert.equal(couplerSideOf(installation, 0, "c", "P"), "P");
  });
});

describe("coupler validity", () => {
  const cases: Array<[string, string, string[], boolean]> = [
    ["both sides powered and matching", "pw:power c:coupler@1.1.0 pw2:power", ["pw-c.P", "c.S-pw2"], true],
    ["without an address", "pw:power c:coupler pw2:power", ["pw-c.P", "c.S-pw2"], false],
    ["with a device address", "pw:power c:coupler@1.1.1 pw2:power", ["pw-c.P", "c.S-pw2"], false],
    ["sides on one segment", "pw:power c:coupler@1.1.0 j:junction", ["pw-c.P", "c.S-j", "j-pw"], false],
    ["unpowered secondary side", "pw:power c:coupler@1.1.0 r:relay1", ["pw-c.P", "c.S-r"], false],
    ["primary side on another line", "pw:power a:switch1@1.2.1 c:coupler@1.1.0 pw2:power", ["pw-a", "a-c.P", "c.S-pw2"], false],
    ["secondary side on another line", "pw:power c:coupler@1.1.0 pw2:power r:relay1@1.2.1", ["pw-c.P", "c.S-pw2", "pw2-r"], false],
    [
      "secondary side carrying two lines",
      "pw:power c:coupler@1.1.0 pw2:power r:relay1@1.1.1 s:relay1@1.2.1",
      ["pw-c.P", "c.S-pw2", "pw2-r", "r-s"],
      false,
    ],
    ["area coupler", "pw:power a:switch1@0.0.1 c:coupler@1.0.0 pw2:power r:relay1@1.0.5", ["pw-a", "a-c.P", "c.S-pw2", "pw2-r"], true],
  ];
  for (const [name, devices, wires, valid] of cases) {
    test(name, () => assert.equal(isValidCoupler(bus(devices, wires), "c"), valid));
  }
});

describe("routes through a line coupler", () => {
  // Primary line 1.0: supply, push-button a. Secondary line 1.1: supply, relay r.
  const line = (params: Record<string, string>) =>
    bus("pw:power a:switch1@1.0.1 c:coupler@1.1.0 pw2:power r:relay1@1.1.5", ["pw-a", "a-c.P", "c.S-pw2", "pw2-r"], {
      c: { filterGroups: "1/0/1", ...params },
    });
  const table: Array<[string, Record<string, string>, string, string, string | undefined, boolean]> = [
    ["filter, address in table, downwards", { filterModePtoS: "filter" }, "a", "r", "1/0/1", true],
    ["filter, address not in table, downwards", { filterModePtoS: "filter" }, "a", "r", "1/0/2", false],
    ["filter, no group address", { filterModePtoS: "filter" }, "a", "r", undefined, true],
    ["all passes anything downwards", { filterModePtoS: "all" }, "a", "r", "1/0/2", true],
    ["block stops an address in the table", { filterModePtoS: "block" }, "a", "r", "1/0/1", false],
    ["block stops any address", { filterModePtoS: "block" }, "a", "r", "3/3/3", false],
    ["block still joins one bus", { filterModePtoS: "block" }, "a", "r", undefined, true],
    ["upwards all passes what the table lacks", { filterModeStoP: "all", filterModePtoS: "block" }, "r", "a", "1/0/2", true],
    ["upwards filter uses the same table", { filterModeStoP: "filter" }, "r", "a", "1/0/1", true],
    ["upwards filter stops what the table lacks", { filterModeStoP: "filter" }, "r", "a", "1/0/2", false],
    ["downwards mode does not act upwards", { filterModePtoS: "all", filterModeStoP: "block" }, "r", "a", "1/0/1", false],
    ["an unknown mode from a file counts as filter", { filterModePtoS: "sometimes" }, "a", "r", "1/0/2", false],
    ["the table's own spelling does not matter", { filterGroups: "01/00/001" }, "a", "r", "1/0/1", true],
    ["a malformed table blocks in filter mode", { filterGroups: "1/0/1\n1/9/1" }, "a", "r", "1/0/1", false],
  ];
  for (const [name, params, from, to, ga, passes] of table) {
    test(name, () => assert.equal(route(line(params), from, to, ga) !== null, passes));
  }

  test("the path runs node by node across both sides of the coupler", () => {
    assert.deepEqual(keys(route(line({}), "a", "r", "1/0/1")), ["a", "c:P", "c:S", "pw2", "r"]);
    assert.deepEqual(keys(route(line({}), "r", "a", "1/0/1")), ["r", "pw2", "c:S", "c:P", "a"]);
  });

  test("a coupler given by its id starts and ends on its secondary side", () => {
    assert.deepEqual(keys(route(line({}), "c", "r")), ["c:S", "pw2", "r"]);
    assert.deepEqual(keys(route(line({}), "a", "c")), ["a", "c:P", "c:S"]);
  });

  test("an invalid coupler forwards nothing", () => {
    const installation = line({ filterModePtoS: "all" });
    device(installation, "r").ia = "1.2.5";
    assert.equal(route(installation, "a", "r"), null);
  });
});

describe("route choice and power", () => {
  test("of equal paths the one whose wires come first wins", () => {
    const devices = "pw:power a:switch1 b:switch1 c:switch1 d:switch1";
    assert.deepEqual(keys(route(bus(devices, ["pw-a", "a-b", "a-c", "b-d", "c-d"]), "a", "d")), ["a", "b", "d"]);
    assert.deepEqual(keys(route(bus(devices, ["pw-a", "a-c", "a-b", "b-d", "c-d"]), "a", "d")), ["a", "c", "d"]);
  });

  test("the shortest path wins over an earlier longer one", () => {
    const installation = bus("pw:power a:switch1 b:switch1 c:switch1 d:switch1", ["pw-a", "a-b", "b-c", "c-d", "a-d"]);
    assert.deepEqual(keys(route(installation, "a", "d")), ["a", "d"]);
  });

  test("a device reaches itself", () => {
    assert.deepEqual(keys(route(bus("a:switch1"), "a", "a", "1/0/1")), ["a"]);
  });

  test("a segment without a supply stops every route", () => {
    const unpowered = bus("a:switch1 b:relay1", ["a-b"]);
    assert.equal(route(unpowered, "a", "b"), null);
    assert.equal(route(unpowered, "b", "a", "1/0/1"), null);
    const behindCoupler = bus("pw:power a:switch1 c:coupler@1.1.0 r:relay1", ["pw-a", "a-c.P", "c.S-r"], {
      c: { filterModePtoS: "all", filterModeStoP: "all" },
    });
    assert.equal(route(behindCoupler, "a", "r", "1/0/1"), null);
    assert.equal(route(behindCoupler, "r", "a", "1/0/1"), null);
  });

  test("wires to devices that no longer exist are ignored", () => {
    const installation = bus("pw:power a:switch1 b:relay1", ["pw-a", "a-b"]);
    installation.connections.push(["a", "gone"]);
    assert.deepEqual(keys(route(installation, "a", "b")), ["a", "b"]);
    assert.equal(route(installation, "a", "gone"), null);
  });

  test("same bus: joined by wires or couplers, whatever they filter", () => {
    const installation = bus("pw:power a:switch1 c:coupler@1.1.0 pw2:power r:relay1 o:relay1", ["pw-a", "a-c.P", "c.S-pw2", "pw2-r"], {
      c: { filterModePtoS: "block", filterModeStoP: "block" },
    });
    assert.equal(sameBus(installation, "a", "r"), true);
    assert.equal(sameBus(installation, "r", "a"), true);
    assert.equal(sameBus(installation, "a", "o"), false);
  });
});

describe("hop count to the IP interface", () => {
  // Backbone 0.0 with the IP interface, main line 1.0 behind area coupler 1.0.0, line 1.1
  // behind line coupler 1.1.0.
  const areas = () =>
    bus(
      "pw0:power ip:ipInterface@0.0.250 ac:coupler@1.0.0 pw1:power m:switch1@1.0.1 lc:coupler@1.1.0 pw2:power b:switch1@1.1.1 ip2:ipInterface@1.0.250",
      ["pw0-ip", "ip-ac.P", "ac.S-pw1", "pw1-m", "m-lc.P", "lc.S-pw2", "pw2-b", "pw1-ip2"],
      { ac: { filterModeStoP: "all" }, lc: { filterModeStoP: "all" } },
    );
  const table: Array<[string, string, string, number]> = [
    ["same line", "pw0", "ip", 6],
    ["one coupler", "m", "ip", 5],
    ["two couplers", "b", "ip", 4],
    ["one coupler to an interface on the main line", "b", "ip2", 5],
    ["no interface", "b", "nothing", 6],
  ];
  for (const [name, sender, ip, hops] of table) {
    test(name, () => assert.equal(hopCount(areas(), sender, ip, "1/0/1"), hops));
  }

  test("no route for the group address counts as 6", () => {
    const installation = areas();
    device(installation, "lc").params.filterModeStoP = "filter";
    assert.equal(hopCount(installation, "b", "ip", "1/0/1"), 6);
  });
});

describe("topology issues", () => {
  test("two lines on one segment give one issue with every device of the segment", () => {
    const installation = bus("pw:power a:switch1@1.1.10 j:junction b:relay1@1.2.10 lone:switch1@1.3.1", ["pw-a", "a-j", "j-b"]);
    assert.deepEqual(topologyIssues(installation), [{ labels: ["1.1", "1.2"], devices: ["pw", "a", "j", "b"] }]);
  });

  test("a coupler with an address that is no coupler address", () => {
    const installation = bus("c:coupler@1.1.5 d:coupler@0.1.0 e:coupler@1.1.0 f:coupler");
    device(installation, "c").name = "Sprzęgło liniowe";
    assert.deepEqual(topologyIssues(installation), [
      { labels: ["niepoprawny adres sprzęgła"], devices: ["Sprzęgło liniowe (1.1.5)"] },
      { labels: ["niepoprawny adres sprzęgła"], devices: ["d (0.1.0)"] },
    ]);
  });

  test("segment issues come before coupler issues; a coupler appears once with both its sides", () => {
    const installation = bus("c:coupler@1.1.1 a:switch1@1.0.1 b:switch1@1.1.1", ["a-c.P", "c.S-b", "a-b"]);
    const issues = topologyIssues(installation);
    assert.deepEqual(issues.map((issue) => issue.labels), [["1.0", "1.1"], ["niepoprawny adres sprzęgła"]]);
  });

  test("a correct two-line installation has none", () => {
    const installation = bus("pw:power a:switch1@1.0.1 c:coupler@1.1.0 pw2:power r:relay1@1.1.5", ["pw-a", "a-c.P", "c.S-pw2", "pw2-r"]);
    assert.deepEqual(topologyIssues(installation), []);
  });
});

describe("completing coupler sides", () => {
  const sides = (installation: ReturnType<typeof bus>) =>
    Object.fromEntries(installation.connections.map(([a, b]) => [wireKey(a, b), installation.couplerPorts[wireKey(a, b)]]));

  test("segments go to the side whose line their addresses name", () => {
    const installation = bus("s:relay1@1.1.4 c:coupler@1.1.0 p:switch1@1.0.1", ["s-c", "c-p"]);
    completeCouplerSides(installation);
    assert.deepEqual(sides(installation), { "c|s": { c: "S", s: null }, "c|p": { c: "P", p: null } });
  });

  test("without lines the first segment is primary and later ones secondary; a segment keeps its side", () => {
    const installation = bus("c:coupler x:switch1 y:switch1 z:switch1", ["c-x", "c-y", "x-z", "c-z"]);
    completeCouplerSides(installation);
    assert.deepEqual(sides(installation), {
      "c|x": { c: "P", x: null },
      "c|y": { c: "S", y: null },
      "x|z": undefined,
      "c|z": { c: "P", z: null },
    });
  });

  test("recorded sides stay and decide their segment", () => {
    const installation = bus("c:coupler@1.1.0 x:switch1 z:switch1", ["c.S-x", "x-z", "c-z"]);
    completeCouplerSides(installation);
    assert.deepEqual(installation.couplerPorts[wireKey("c", "x")], { c: "S", x: null });
    assert.deepEqual(installation.couplerPorts[wireKey("c", "z")], { c: "S", z: null });
  });

  test("a wire between two couplers gets a side at each end", () => {
    const installation = bus("pw:power@ a:coupler@1.0.0 l:coupler@1.1.0 r:relay1@1.1.1 m:switch1@1.0.1", ["a-l", "l-r", "a-m"]);
    completeCouplerSides(installation);
    assert.deepEqual(installation.couplerPorts[wireKey("a", "l")], { a: "P", l: "P" });
    assert.deepEqual(installation.couplerPorts[wireKey("a", "m")], { a: "S", m: null });
    assert.deepEqual(installation.couplerPorts[wireKey("l", "r")], { l: "S", r: null });
  });
});

describe("couplers", () => {
  test("names follow the address kind and the place among couplers", () => {
    const installation = bus("c1:coupler@1.0.0 x:switch1 c2:coupler@1.1.0 c3:coupler c4:coupler@1.1.5");
    renameCouplers(installation);
    assert.deepEqual(
      installation.devices.map((d) => d.name),
      ["Sprzęgło obszarowe", "x", "Sprzęgło liniowe 2", "Sprzęgło liniowe/obszarowe 3", "Sprzęgło liniowe/obszarowe 4"],
    );
  });

  const tables: Array<[unknown, string[]]> = [
    ["1/0/1, 1/0/2;1/0/1\n01/0/003", ["1/0/1", "1/0/2", "1/0/3"]],
    ["  1/0/1\r\n\r\n 31/7/255 ", ["1/0/1", "31/7/255"]],
    ["1/0/1 32/0/0", []],
    ["1/8/0", []],
    ["1/0/256", []],
    ["1/0", []],
    ["", []],
    [42, []],
  ];
  for (const [text, entries] of tables) {
    test(`filter table ${JSON.stringify(text)}`, () => assert.deepEqual(parseFilterTable(text), entries));
  }
});

describe("the IP interface reached by KNX tools", () => {
  const live = (ids: string[]) => (id: string) => ids.includes(id);
  const lines = (ipAddress: string) =>
    bus(`pw:power ip:ipInterface@${ipAddress} c:coupler@1.1.0 pw2:power r:relay1@1.1.5 o:relay1`, ["pw-ip", "ip-c.P", "c.S-pw2", "pw2-r"], {
      c: { filterModePtoS: "block", filterModeStoP: "block" },
    });
  const all = live(["pw", "ip", "c", "pw2", "r"]);
  const cases: Array<[string, string, (id: string) => boolean, string | undefined, string | undefined]> = [
    ["valid and bus-live", "1.0.250", all, undefined, "ip"],
    ["without an address", "", all, undefined, undefined],
    ["with 0.0.0", "0.0.0", all, undefined, undefined],
    ["not bus-live", "1.0.250", live(["pw"]), undefined, undefined],
    ["source behind a coupler that blocks everything", "1.0.250", all, "r", "ip"],
    ["source on another bus", "1.0.250", all, "o", undefined],
  ];
  for (const [name, ia, isConnected, source, expected] of cases) {
    test(name, () => assert.equal(connectedIpInterface(lines(ia), isConnected, source)?.id, expected));
  }

  test("the first usable interface in device order", () => {
    const installation = bus("pw:power a:ipInterface b:ipInterface@1.1.2", ["pw-a", "a-b"]);
    assert.equal(connectedIpInterface(installation, () => true)?.id, "b");
  });
});
