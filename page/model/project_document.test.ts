import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, test } from "node:test";

import { createInstallation, wireKey, type Installation } from "./installation.ts";
import {
  editableProject,
  loadProjectData,
  LAYOUT_VERSION,
  MESSAGES,
  placeMountedDevices,
  ProjectLoadError,
  projectData,
  type TypeLookups,
} from "./project_document.ts";
import { motionOf } from "./blind_motors.ts";
import { projectRun } from "./project_run.ts";
import { NO_ROOM_ON_RAIL } from "./din_rails.ts";
import { placeDevice } from "../devices/device_record.ts";
import { sampleInstallation } from "../devices/fixtures/sample_installation.ts";
import { TYPE_LOOKUPS } from "../devices/type_lookups.ts";

const fixture = (name: string) => readFileSync(join(import.meta.dirname, "fixtures", name), "utf8");

const loaded = (document: unknown): Installation => {
  const installation = createInstallation();
  loadProjectData(installation, document, TYPE_LOOKUPS);
  return installation;
};

const saved = (installation: Installation, types: TypeLookups = TYPE_LOOKUPS) => projectData(installation, types);
const saveText = (installation: Installation) => JSON.stringify(saved(installation), null, 2);
const editable = (installation: Installation) => JSON.stringify(editableProject(installation));
// The same content whatever the key order (the host writes keys sorted).
const canonical = (value: unknown): string =>
  JSON.stringify(value, (_key, v: unknown) =>
    v && typeof v === "object" && !Array.isArray(v)
      ? Object.fromEntries(Object.entries(v as Record<string, unknown>).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)))
      : v,
  );

// A minimal valid document with the given devices and extras.
const doc = (devices: unknown[] = [], extra: Record<string, unknown> = {}) => ({
  format: "MFKNX",
  groups: [],
  connections: [],
  devices,
  velVersion: LAYOUT_VERSION,
  ...extra,
});
const dev = (id: string, type: string, extra: Record<string, unknown> = {}) => ({
  id, type, name: id, ia: "", x: 10, y: 10, program: false, ...extra,
});
const points = (n: number) => Array.from({ length: n }, (_, i) => ({ x: i, y: i }));

describe("writing the document", () => {
  test("keys come in their order and run-time fields stay out", () => {
    const document = projectData(sampleInstallation(), TYPE_LOOKUPS, new Date("2026-12-31T06:00:00Z"));
    assert.deepEqual(Object.keys(document), [
      "format", "version", "savedAt", "groups", "connections", "devices", "background", "busRoutes",
      "couplerPorts", "junctionSlots", "installation230", "simulator", "velVersion", "visualLayout176",
    ]);
    assert.equal(document.savedAt, "2026-12-31T06:00:00.000Z");
    const dimmer = document.devices.find((d) => d.type === "dimmer")!;
    assert.equal(dimmer.paramsOpen, undefined);
    assert.equal(dimmer.level, 40);
    const blind4 = document.devices.find((d) => d.type === "blind4")!;
    assert.equal(blind4.blindTimer, undefined);
    assert.deepEqual(blind4.channels155, [
      { position: 30, slatAngle: 50, moving: "" },
      { position: 60, slatAngle: 20, moving: "" },
      { position: 0, slatAngle: 50, moving: "" },
      { position: 100, slatAngle: 90, moving: "" },
    ]);
    // One coupler entry per wire, routes and slots only of existing wires.
    assert.equal(Object.keys(document.couplerPorts).length, 6);
    assert.deepEqual(document.installation230.seq, 5);
    assert.deepEqual(document.visualLayout176, { technicalTransparency: 35, graphicalTransparency: 10 });
  });

  test("fields a behaviour declares as working state are not written", () => {
    const installation = sampleInstallation();
    const dimmer = installation.devices.find((d) => d.type === "dimmer")!;
    dimmer.measuredTemperature = 21.5;
    const savedDimmer = (types: TypeLookups) => saved(installation, types).devices.find((d) => d.id === dimmer.id)!;
    assert.equal(savedDimmer(TYPE_LOOKUPS).measuredTemperature, 21.5);
    const declaring: TypeLookups = {
      ...TYPE_LOOKUPS,
      unsavedFields: (type) => (type === "dimmer" ? ["measuredTemperature"] : TYPE_LOOKUPS.unsavedFields(type)),
    };
    assert.equal("measuredTemperature" in savedDimmer(declaring), false);
    assert.equal(savedDimmer(TYPE_LOOKUPS).measuredTemperature, 21.5, "another document's lookups change nothing here");
  });

  test("a blind's motion is run-time state: the caption goes into the file, the motion does not", () => {
    const installation = sampleInstallation();
    const blind = placeDevice(installation, "blind", { board: { width: 1400, height: 900 }, translate: (t) => t });
    if ("refusal" in blind) throw new Error(blind.refusal);
    blind.device.moving = "RUCH W GÓRĘ";
    blind.device.motion = "up";
    const record = saved(installation).devices.find((d) => d.id === blind.device.id)!;
    assert.equal(record.moving, "RUCH W GÓRĘ");
    assert.equal("motion" in record, false);
    assert.equal(editable(installation).includes('"motion"'), false, "undo snapshots carry no motion either");
  });

  test("the document shares nothing with the installation", () => {
    const installation = sampleInstallation();
    const document = saved(installation);
    (document.devices[5]!.params as Record<string, unknown>).min = 99;
    document.groups[0]!.name = "x";
    document.installation230.cables[1]!.points[0]!.x = -5;
    assert.notEqual(installation.devices[5]!.params.min, 99);
    assert.notEqual(installation.groups[0]!.name, "x");
    assert.equal(installation.powerCables[1]!.points[0]!.x, 555);
  });

  test("routes and slots of vanished wires and bad slots are not written", () => {
    const installation = sampleInstallation();
    installation.busRoutes["d1|d99"] = [{ x: 1, y: 1 }];
    installation.busRoutes[wireKey("d4", "d7")] = [];
    installation.junctionSlots["d1|d99"] = { d1: "J1" };
    installation.junctionSlots[wireKey("d10", "d11")] = { d10: "J9" };
    const document = saved(installation);
    assert.deepEqual(Object.keys(document.busRoutes).sort(), ["d4|d5", "d6|d7"]);
    assert.deepEqual(Object.keys(document.junctionSlots), [wireKey("d9", "d10")]);
  });

  test("the editable form has no run-time state", () => {
    const installation = sampleInstallation();
    const before = editable(installation);
    const relay = installation.devices.find((d) => d.type === "relay1")!;
    relay.output = true;
    relay.objects[0]!.state = 0;
    relay.program = true;
    installation.devices.find((d) => d.type === "dimmer")!.level = 80;
    assert.equal(editable(installation), before);
    const form = editableProject(installation);
    assert.equal("savedAt" in form, false);
    const button = form.devices.find((d) => d.type === "switch1")!;
    assert.deepEqual(Object.keys(button), ["id", "type", "name", "ia", "x", "y", "params", "objects", "scale"]);
    assert.equal(button.scale, 1.4);
    const mounted = form.devices.find((d) => d.type === "power")!;
    assert.deepEqual([mounted.velBoardId, mounted.velBoardRail, mounted.velBoardSlot], ["d1", 0, 5]);
  });
});

describe("round trip", () => {
  test("the example survives save and open unchanged", () => {
    const installation = sampleInstallation();
    // Mounted apparatus lie where their rail puts them, as after every render.
    placeMountedDevices(installation.devices);
    const reopened = loaded(JSON.parse(saveText(installation)));
    assert.equal(editable(reopened), editable(installation));
    assert.equal(reopened.deviceCounter, installation.deviceCounter);
    assert.equal(reopened.cableCounter, installation.cableCounter);
  });

  test("the page's file and the host's file of one project load to the same installation", () => {
    const page = fixture("example.mfknx");
    const host = fixture("example-host.mfknx");
    assert.notEqual(page, host);
    assert.ok(host.includes("\\u003csalon\\u003e \\u0026 kuchnia"));
    const fromHost = editableProject(loaded(JSON.parse(host)));
    const fromPage = editableProject(loaded(JSON.parse(page)));
    assert.equal(canonical(fromHost), canonical(fromPage));
    assert.equal(fromHost.devices.length, 13);
  });
});

describe("refusals", () => {
  const refusals: Array<[string, unknown, string]> = [
    ["junction table not an object", doc([], { junctionSlots: { "d1|d2": "J1" } }), MESSAGES.junctionTable],
    ["junction table null", doc([], { junctionSlots: { "d1|d2": null } }), MESSAGES.junctionTable],
    ["junction slot J9", doc([], { junctionSlots: { "d1|d2": { d1: "J9" } } }), MESSAGES.junctionSlot],
    ["coupler ports an array", doc([], { couplerPorts: [] }), MESSAGES.couplerTable],
    ["coupler entry null", doc([], { couplerPorts: { "d1|d2": null } }), MESSAGES.couplerTable],
    ["coupler terminal X", doc([], { couplerPorts: { "d1|d2": { d1: "X" } } }), MESSAGES.couplerTerminal],
    ["route with 101 points", doc([], { busRoutes: { "d1|d2": points(101) } }), MESSAGES.route],
    ["route point x -1", doc([], { busRoutes: { "d1|d2": [{ x: -1, y: 5 }] } }), MESSAGES.route],
    ["route point y over 100000", doc([], { busRoutes: { "d1|d2": [{ x: 1, y: 100001 }] } }), MESSAGES.route],
    ["route not a list", doc([], { busRoutes: { "d1|d2": { x: 1, y: 1 } } }), MESSAGES.route],
    ["background kind unknown", doc([], { background: { kind: "photo" } }), MESSAGES.background],
    ["background preset unknown", doc([], { background: { kind: "preset", id: "castle" } }), MESSAGES.background],
    ["background image as gif", doc([], { background: { kind: "image", data: "data:image/gif;base64,AAAA", width: 500, height: 400 } }), MESSAGES.background],
    ["background image too narrow", doc([], { background: { kind: "image", data: "data:image/png;base64,AAAA", width: 99, height: 400 } }), MESSAGES.background],
    ["background scale 5", doc([], { background: { kind: "grid", scale131: 5 } }), MESSAGES.backgroundScale],
    ["background scale 0.05", doc([], { background: { kind: "grid", scale131: 0.05 } }), MESSAGES.backgroundScale],
    ["a number", 42, MESSAGES.file],
    ["a text", "MFKNX", MESSAGES.file],
    ["null", null, MESSAGES.file],
    ["an array", [], MESSAGES.file],
    ["another format", doc([], { format: "ETS" }), MESSAGES.file],
    ["devices not a list", doc([], { devices: {} }), MESSAGES.file],
    ["connections missing", { format: "MFKNX", groups: [], devices: [] }, MESSAGES.file],
    ["groups not a list", doc([], { groups: "1/0/1" }), MESSAGES.file],
    ["unknown type", doc([dev("d1", "teleporter")]), MESSAGES.deviceIds],
    ["duplicate id", doc([dev("d1", "relay1"), dev("d1", "dimmer")]), MESSAGES.deviceIds],
    ["duplicate id among 230 V equipment", doc([dev("d1", "lamp230"), dev("d1", "fan230")]), MESSAGES.deviceIds],
    ["id with markup", doc([dev('d1"><img>', "relay1")]), MESSAGES.deviceIds],
    ["id not a text", doc([dev("d1", "relay1", { id: 7 })]), MESSAGES.deviceIds],
    ["device not an object", doc([null]), MESSAGES.deviceIds],
    ["1.1.1 and 1.1.001", doc([dev("d1", "relay1", { ia: "1.1.1" }), dev("d2", "dimmer", { ia: "1.1.001" })]), MESSAGES.address],
    ["address 0.0.0", doc([dev("d1", "relay1", { ia: "0.0.0" })]), MESSAGES.address],
    ["address 16.1.1", doc([dev("d1", "relay1", { ia: "16.1.1" })]), MESSAGES.address],
    ["address not a text", doc([dev("d1", "relay1", { ia: 5 })]), MESSAGES.address],
    ["two IP interfaces", doc([dev("d1", "ipInterface"), dev("d2", "ipInterface")]), MESSAGES.ipInterface],
  ];

  for (const [name, document, message] of refusals) {
    test(`${name}: "${message}", the installation untouched`, () => {
      const installation = sampleInstallation();
      const before = saveText(installation);
      const run = projectRun.diagnosticProject;
      assert.throws(
        () => loadProjectData(installation, document, TYPE_LOOKUPS),
        (error: unknown) => error instanceof ProjectLoadError && error.message === message,
      );
      assert.equal(saveText(installation).replace(/"savedAt": "[^"]*"/, ""), before.replace(/"savedAt": "[^"]*"/, ""));
      assert.equal(projectRun.diagnosticProject, run);
    });
  }

  test("checks come in their order: junction slots before the format", () => {
    assert.throws(() => loaded({ junctionSlots: { k: 1 } }), { message: MESSAGES.junctionTable });
    assert.throws(() => loaded({ format: "x", couplerPorts: 3 }), { message: MESSAGES.couplerTable });
  });

  for (const [name, seedStart] of [["example.mfknx", 20261231], ["example-host.mfknx", 7]] as const)
  test(`randomly damaged copies of ${name} either load or leave the installation exactly as it was`, () => {
    const original = fixture(name);
    let seed: number = seedStart;
    const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
    const alphabet = ['"', "{", "}", "[", "]", ",", ":", "0", "-", "x", "null", "J9", "1e9"];
    let refused = 0;
    let accepted = 0;
    for (let round = 0; round < 300; round++) {
      const chars = [...original];
      const edits = 1 + Math.floor(random() * 4);
      for (let e = 0; e < edits; e++) {
        const at = Math.floor(random() * chars.length);
        if (random() < 0.5) chars.splice(at, 1 + Math.floor(random() * 20));
        else chars.splice(at, 0, alphabet[Math.floor(random() * alphabet.length)]!);
      }
      let document: unknown;
      try {
        document = JSON.parse(chars.join(""));
      } catch {
        continue; // the file opener reports the parser's error; the loader never sees it
      }
      const installation = sampleInstallation();
      const before = saveText(installation);
      try {
        loadProjectData(installation, document, TYPE_LOOKUPS);
        accepted++;
        // Whatever was accepted must be a board the page can write again.
        JSON.parse(saveText(installation));
      } catch (error) {
        assert.ok(error instanceof ProjectLoadError, String(error));
        refused++;
        assert.equal(saveText(installation).replace(/"savedAt": "[^"]*"/, ""), before.replace(/"savedAt": "[^"]*"/, ""));
      }
    }
    assert.ok(refused > 0 && accepted > 0, `refused ${refused}, accepted ${accepted}`);
  });
});

describe("repairs on load", () => {
  test("a document without format but with the three lists loads", () => {
    const installation = loaded({ groups: [], connections: [], devices: [dev("d1", "relay1")] });
    assert.equal(installation.devices.length, 1);
  });

  test("ids d7 and x-3 give the next new device d8", () => {
    const installation = loaded(doc([dev("d7", "relay1"), dev("x-3", "dimmer")]));
    assert.equal(installation.deviceCounter, 7);
    const result = placeDevice(installation, "switch1", { board: { width: 900, height: 600 }, translate: (t) => t });
    assert.ok("device" in result && result.device.id === "d8");
  });

  test("the cable counter is the largest of seq, 0 and the digits of every cable id", () => {
    const cable = (id: string) => ({ id, a: { deviceId: "d1", port: "OUT" }, b: { deviceId: "d2", port: "IN" } });
    const installation = loaded(doc([dev("d1", "mcb"), dev("d2", "lamp230")], {
      installation230: { version: 5, seq: 4, cables: [cable("pc1a2"), cable("pc3")] },
    }));
    assert.equal(installation.cableCounter, 12);
    assert.equal(loaded(doc([], { installation230: { seq: -3, cables: [] } })).cableCounter, 0);
  });

  test("a route of 100 points loads", () => {
    const installation = loaded(doc([dev("d1", "power"), dev("d2", "relay1")], {
      connections: [["d1", "d2"]],
      busRoutes: { "d1|d2": points(100) },
    }));
    assert.equal(installation.busRoutes["d1|d2"]!.length, 100);
  });

  test("a power supply loses its address and programming and gets its name; 1.1.1 may then repeat", () => {
    const installation = loaded(doc([
      dev("d1", "power", { ia: "1.1.1", program: true, name: "Mój zasilacz" }),
      dev("d2", "relay1", { ia: "1.1.1" }),
    ]));
    const power = installation.devices[0]!;
    assert.deepEqual([power.name, power.ia, power.program], ["Zasilacz KNX", "", false]);
  });

  test("scene channels become exactly ten", () => {
    const channel = (i: number) => ({ dpt: "1.001", value: i });
    for (const [count, kept] of [[12, 10], [3, 3]] as const) {
      const installation = loaded(doc([dev("d1", "scene", { params: { sceneChannels: Array.from({ length: count }, (_, i) => channel(i)) } })]));
      const channels = installation.devices[0]!.params.sceneChannels as Array<{ dpt: string; value: number }>;
      assert.equal(channels.length, 10);
      assert.deepEqual(channels.slice(0, kept), Array.from({ length: kept }, (_, i) => channel(i)));
      assert.deepEqual(channels.slice(kept), Array.from({ length: 10 - kept }, () => ({ dpt: "", value: 0 })));
    }
  });

  test("parameters: defaults, presence slave, blind wind actions, coupler modes", () => {
    const installation = loaded(doc([
      dev("d1", "relay1"),
      dev("d2", "presence", { params: { slaveEnabled: "yes" } }),
      dev("d3", "blind", { params: { mode: "roller" } }),
      dev("d4", "coupler", { params: { filterModePtoS: "all", filterModeStoP: "open" } }),
      dev("d5", "coupler", { ia: "2.0.0", params: {} }),
    ]));
    const [relay, presence, blind, c1, c2] = installation.devices;
    assert.ok(Object.keys(relay!.params).length > 0);
    assert.equal(presence!.params.slaveEnabled, false);
    assert.deepEqual([blind!.params.windAlarmAction, blind!.params.windClearAction], ["up", "stay"]);
    assert.deepEqual([c1!.params.filterModePtoS, c1!.params.filterModeStoP], ["all", "filter"]);
    assert.deepEqual([c1!.name, c2!.name], ["Sprzęgło liniowe/obszarowe", "Sprzęgło obszarowe 2"]);
  });

  test("an object whose DPT no longer matches loses its addresses; names come from the type", () => {
    const installation = loaded(doc([
      dev("d1", "dimmer", {
        objects: [
          { id: "d1oswitch", key: "switch", name: "Stara nazwa", dpt: "1.001", direction: "receive", gas: ["1/0/1", 7], state: 1 },
          { id: "d1orelative", key: "relative", name: "x", dpt: "5.001", direction: "send", gas: ["1/0/2"], state: 3 },
          { id: "d1ogone", key: "gone", name: "x", dpt: "1.001", direction: "send", gas: ["1/0/3"], state: 0 },
        ],
      }),
    ]));
    const objects = installation.devices[0]!.objects;
    const sw = objects.find((o) => o.key === "switch")!;
    assert.deepEqual(sw.gas, ["1/0/1"]);
    assert.equal(sw.state, 1);
    assert.notEqual(sw.name, "Stara nazwa");
    assert.deepEqual(objects.find((o) => o.key === "relative")!.gas, []);
    assert.equal(objects.some((o) => o.key === "gone"), false);
  });

  test("coupler sides and junction slots are completed", () => {
    const installation = loaded(doc([dev("d1", "power"), dev("d2", "coupler", { ia: "1.1.0" }), dev("d3", "junction"), dev("d4", "relay1"), dev("d5", "relay1")], {
      connections: [["d1", "d2"], ["d2", "d3"], ["d3", "d4"], ["d3", "d5"]],
      junctionSlots: { "d3|d4": { d3: "J2" } },
    }));
    assert.deepEqual(installation.couplerPorts["d1|d2"], { d2: "P", d1: null });
    assert.deepEqual(installation.junctionSlots["d2|d3"], { d3: "J1" });
    assert.deepEqual(installation.junctionSlots["d3|d4"], { d3: "J2" });
    assert.deepEqual(installation.junctionSlots["d3|d5"], { d3: "J3" });
  });

  test("230 V equipment gets its defaults under the saved values and cables are read leniently", () => {
    const installation = loaded(doc([dev("d1", "mcb", { params: { ratedA: 10 } }), dev("d2", "lamp230", { objects: [{ key: "x" }] }), dev("d3", "relay1")], {
      installation230: {
        cables: [
          { id: "pc1", a: { deviceId: "d1", port: "OUT" }, b: { deviceId: "d2", port: "IN" }, points: [{ x: 1, y: 2 }, { x: "a", y: 1 }, { x: null, y: 3 }, ...points(120)] },
          { id: "pc2", a: { deviceId: "d1", port: "OUT" }, b: { deviceId: "d2", port: "IN" }, cableType: "9x9-XX" },
          "not a cable",
        ],
      },
    }));
    // The list keeps the file's order (it decides the stacking of boxes).
    assert.deepEqual(installation.devices.map((d) => d.type), ["mcb", "lamp230", "relay1"]);
    const mcb = installation.devices[0]!;
    assert.deepEqual([mcb.params.ratedA, mcb.params.closed, mcb.params.curve], [10, true, "B"]);
    assert.deepEqual(installation.devices[1]!.objects, []);
    const [pc1, pc2] = installation.powerCables;
    assert.deepEqual([pc1!.cableType, pc1!.cores, pc1!.points.length, pc1!.points[0]], ["3x1.5-LNPE", "L,N,PE", 100, { x: 1, y: 2 }]);
    assert.deepEqual([pc2!.cableType, pc2!.cores, pc2!.points], ["9x9-XX", "L,N,PE", []]);
    assert.equal(installation.powerCables.length, 2);
    assert.deepEqual(loaded(doc([], { installation230: "broken" })).powerCables, []);
  });

  test("mounted apparatus take the nearest free slot or are unmounted", () => {
    const mount = (id: string, type: string, slot: number, rail = 0) => dev(id, type, { velBoardId: "d1", velBoardRail: rail, velBoardSlot: slot });
    const installation = createInstallation();
    const result = loadProjectData(installation, doc([
      dev("d1", "distributionBoard", { params: { rails: 1, modules: 6 }, x: 100, y: 50 }),
      mount("d2", "power", 4, 3), // clamped to slot 2, rail 0
      mount("d3", "ipInterface", 2), // 2 is taken: 3, 1, 4 overlap, 0 is free
      mount("d4", "mcb", 0), // the rail is full
      mount("d5", "relay1", 0), // not DIN apparatus
    ]), TYPE_LOOKUPS);
    const [, power, ip, mcb, relay] = installation.devices;
    assert.deepEqual([power!.velBoardRail, power!.velBoardSlot, ip!.velBoardSlot], [0, 2, 0]);
    assert.deepEqual([mcb!.velBoardId, relay!.velBoardId], [undefined, undefined]);
    assert.deepEqual(result.notices, [NO_ROOM_ON_RAIL]);
    assert.equal(power!.x, 100 + 38 + 2 * (442 / 6));
    assert.equal(power!.y, 50 + 150);
  });

  test("without velVersion cable points and bus routes at mounted apparatus are dropped", () => {
    const installation = sampleInstallation();
    const document = JSON.parse(saveText(installation));
    delete document.velVersion;
    const reopened = loaded(document);
    assert.ok(reopened.powerCables.every((cable) => cable.points.length === 0));
    assert.equal(reopened.busRoutes["d4|d5"], undefined); // the power supply and IP interface are mounted
    assert.deepEqual(reopened.busRoutes["d6|d7"], [{ x: 700, y: 90 }, { x: 700, y: 130.5 }]);
    const current = loaded(JSON.parse(saveText(installation)));
    assert.ok(current.powerCables.some((cable) => cable.points.length > 0));
    assert.ok(current.busRoutes["d4|d5"]);
  });

  test("transparencies are clamped, missing or not numbers read 0; a new run id", () => {
    const run = projectRun.diagnosticProject;
    const a = loaded(doc([], { visualLayout176: { technicalTransparency: 140, graphicalTransparency: "50" } }));
    assert.notEqual(projectRun.diagnosticProject, run);
    assert.deepEqual(a.visualLayout, { technicalTransparency: 100, graphicalTransparency: 0 });
    assert.deepEqual(loaded(doc([], { visualLayout176: null })).visualLayout, { technicalTransparency: 0, graphicalTransparency: 0 });
  });

  test("group address records that are not records are dropped; missing texts become empty", () => {
    const installation = loaded(doc([], { groups: [null, "1/0/1", { ga: 5 }, { ga: "1/0/1", name: 3 }, { ga: "2/0/1", name: "x", dpt: "1.001", o18: 1 }] }));
    assert.deepEqual(installation.groups, [
      { ga: "1/0/1", name: "", dpt: "" },
      { ga: "2/0/1", name: "x", dpt: "1.001", o18: 1 },
    ]);
  });

  test("unknown top-level keys are ignored and not written back; bad bus cables are dropped", () => {
    const installation = loaded(doc([dev("d1", "power"), dev("d2", "relay1")], {
      extra: { anything: 1 },
      connections: [["d1", "d2"], ["d1", "d9"], ["d1"], "d1|d2", ["d2", "d2"]],
    }));
    assert.deepEqual(installation.connections, [["d1", "d2"]]);
    assert.equal("extra" in saved(installation), false);
  });

  test("a blind saved while travelling moves on after loading; loaded for undo it stands still", () => {
    const document = doc([
      dev("d1", "blind", { moving: "RUCH W DÓŁ" }),
      dev("d2", "blindMotor230", { moving: "RUCH W DÓŁ" }),
      dev("d3", "blind4", { channels155: [{ position: 10, slatAngle: 50, moving: "RUCH W GÓRĘ" }, {}] }),
    ]);
    const [blind, motor, blind4] = loaded(document).devices;
    const channels = blind4!.channels155 as unknown[];
    assert.deepEqual([motionOf(blind), motionOf(motor), motionOf(channels[0]), motionOf(channels[1])], ["down", "down", "up", "stopped"]);
    const rest = createInstallation();
    loadProjectData(rest, document, TYPE_LOOKUPS, { resetRuntime: true });
    assert.deepEqual(rest.devices.slice(0, 2).map(motionOf), ["stopped", "stopped"]);
  });

  test("an undo snapshot loads with every device at rest", () => {
    const installation = sampleInstallation();
    const snapshot = JSON.parse(editable(installation));
    const target = createInstallation();
    loadProjectData(target, snapshot, TYPE_LOOKUPS, { resetRuntime: true });
    const dimmer = target.devices.find((d) => d.type === "dimmer")!;
    assert.deepEqual([dimmer.level, dimmer.position, dimmer.slatAngle, dimmer.moving, dimmer.program], [0, 50, 0, "ŻALUZJA ZATRZYMANA", false]);
    assert.ok(target.devices.every((d) => d.objects.every((o) => o.state === 0)));
    assert.equal(editable(target), editable(loaded(snapshot)));
  });
});
