import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { busFedIds, busLiveIds } from "../model/bus_live.ts";
import { createInstallation, wireKey, type Installation } from "../model/installation.ts";
import {
  checkLessonData,
  createLesson,
  evaluateCheck,
  lessonToData,
  LESSON_TEXTS,
  plantFault,
  remainingFaults,
  removeFault,
  type Lesson,
  type LessonCheck,
  type PlantedFault,
} from "../model/lesson.ts";
import { flowCounts } from "../model/power_flow.ts";
import { editableProject, LESSON_DROPPED, loadProjectData, projectData } from "../model/project_document.ts";
import { devicePowered } from "../model/supply.ts";
import { reachable } from "../model/topology.ts";
import { buildExampleInstallation, type ExampleDevices } from "./example_installation.ts";
import { sampleInstallation } from "./fixtures/sample_installation.ts";
import { LESSON_LOOKUPS } from "./lesson_run_check.ts";
import { POWER_HOOKS, TYPE_LOOKUPS } from "./type_lookups.ts";

const OPTIONS = { board: { width: 1200, height: 800 }, translate: (t: string) => t };

function lessonBoard(): { installation: Installation; d: ExampleDevices; lesson: Lesson } {
  const installation = createInstallation();
  const d = buildExampleInstallation(installation, OPTIONS);
  const lesson = createLesson("Usterki");
  lesson.tasks = [{ text: "Działa", check: { kind: "busWired" } }];
  installation.lesson = lesson;
  return { installation, d, lesson };
}

const runUp = (d: ExampleDevices): LessonCheck => ({ kind: "run", button: { id: d.button.id }, side: "up", lamp: { id: d.lamp.id }, lit: true, withinMs: 2000 });
const reload = (document: unknown) => {
  const next = createInstallation();
  const result = loadProjectData(next, JSON.parse(JSON.stringify(document)), TYPE_LOOKUPS);
  return { next, result };
};

describe("a dead bus wire", () => {
  test("stops telegrams and bus power but is drawn and saved as an intact wire", () => {
    const { installation, d, lesson } = lessonBoard();
    const drawn = JSON.stringify({ connections: installation.connections, routes: installation.busRoutes, ports: installation.couplerPorts });
    assert.ok(busLiveIds(installation, POWER_HOOKS).has(d.dimmer.id));
    assert.equal(plantFault(installation, lesson, { kind: "deadWire", a: d.dimmer.id, b: d.button.id }), null);

    // Only the hidden mark differs; the wire itself is as it was.
    assert.equal(JSON.stringify({ connections: installation.connections, routes: installation.busRoutes, ports: installation.couplerPorts }), drawn);
    assert.deepEqual(lesson.marks.deadWires, [wireKey(d.button.id, d.dimmer.id)]);
    const saved = projectData(installation, TYPE_LOOKUPS);
    assert.deepEqual(saved.connections, installation.connections);

    assert.equal(busFedIds(installation, POWER_HOOKS).has(d.dimmer.id), false, "no bus power past it");
    assert.equal(busLiveIds(installation, POWER_HOOKS).has(d.dimmer.id), false);
    assert.equal(busLiveIds(installation, POWER_HOOKS).has(d.button.id), true, "the near side stays live");
    assert.equal(reachable(installation, d.button.id, d.dimmer.id, "1/0/1"), false, "no telegram passes it");
    assert.equal(evaluateCheck(installation, runUp(d), LESSON_LOOKUPS).done, false);
  });

  test("deleting and redrawing it is the repair", () => {
    const { installation, d, lesson } = lessonBoard();
    plantFault(installation, lesson, { kind: "deadWire", a: d.button.id, b: d.dimmer.id });
    assert.equal(remainingFaults(installation, lesson, POWER_HOOKS).length, 1);
    const wire = installation.connections.find(([a, b]) => wireKey(a, b) === wireKey(d.button.id, d.dimmer.id))!;
    installation.connections = installation.connections.filter((w) => w !== wire);
    busLiveIds(installation, POWER_HOOKS); // the render after the deletion
    installation.connections.push([d.dimmer.id, d.button.id]);
    assert.equal(remainingFaults(installation, lesson, POWER_HOOKS).length, 0);
    assert.deepEqual(lesson.marks.deadWires, []);
    assert.ok(busLiveIds(installation, POWER_HOOKS).has(d.dimmer.id));
    assert.equal(evaluateCheck(installation, runUp(d), LESSON_LOOKUPS).done, true);
  });
});

describe("hidden 230 V faults", () => {
  test("a lamp without 230 V stays dark behind a cable that looks intact; a redrawn cable feeds it", () => {
    const { installation, d, lesson } = lessonBoard();
    const cable = installation.powerCables.find((c) => c.b.deviceId === d.lamp.id)!;
    assert.equal(plantFault(installation, lesson, { kind: "noMains", device: d.lamp.id, cable: cable.id }), null);
    assert.ok(installation.powerCables.includes(cable));
    assert.equal(evaluateCheck(installation, runUp(d), LESSON_LOOKUPS).done, false);
    d.dimmer.level = 100; // switched on: still nothing reaches the lamp, and no current is drawn
    assert.equal(devicePowered(installation, d.lamp, POWER_HOOKS), false);
    assert.equal(flowCounts(installation, POWER_HOOKS).get(cable.id) ?? 0, 0);
    d.dimmer.level = 0;
    assert.equal(remainingFaults(installation, lesson, POWER_HOOKS).length, 1);

    installation.powerCables = installation.powerCables.filter((c) => c !== cable);
    installation.cableCounter += 1;
    installation.powerCables.push({ ...cable, id: `pc${installation.cableCounter}` });
    assert.equal(remainingFaults(installation, lesson, POWER_HOOKS).length, 0);
    assert.equal(evaluateCheck(installation, runUp(d), LESSON_LOOKUPS).done, true);
  });

  test("a miswired breaker shows closed but feeds nothing until it is replaced", () => {
    const { installation, d, lesson } = lessonBoard();
    plantFault(installation, lesson, { kind: "breakerMiswired", device: d.qf2.id });
    assert.equal(d.qf2.params.closed, true);
    assert.equal(devicePowered(installation, d.power, POWER_HOOKS), false);
    assert.equal(busLiveIds(installation, POWER_HOOKS).has(d.button.id), false, "the bus has no supply");
    removeFault(installation, lesson, { kind: "breakerMiswired", device: d.qf2.id });
    assert.equal(devicePowered(installation, d.power, POWER_HOOKS), true);
  });
});

// State faults: planted, they remain; the learner's repair ends them.
const STATE_FAULTS: Array<[string, (i: Installation) => PlantedFault, (i: Installation) => void]> = [
  ["a tripped breaker", (i) => ({ kind: "breakerTripped", device: byType(i, "mcb").id }), (i) => void (byType(i, "mcb").params.closed = true)],
  ["a duplicate address", (i) => ({ kind: "duplicateAddress", device: byType(i, "dimmer").id, ia: "1.1.10" }), (i) => void (byType(i, "dimmer").ia = "1.1.21")],
  ["a missing filter entry", (i) => ({ kind: "missingFilter", coupler: byType(i, "coupler").id, ga: "1/0/2" }), (i) => void (byType(i, "coupler").params.filterGroups = "1/0/2")],
  ["a wrong parameter", (i) => ({ kind: "wrongParameter", device: byType(i, "dimmer").id, param: "onLevel", value: 0, correct: 100 }), (i) => void (byType(i, "dimmer").params.onLevel = 100)],
];

function byType(installation: Installation, type: string) {
  return installation.devices.find((d) => d.type === type)!;
}

describe("state faults are counted until they are fixed", () => {
  for (const [name, fault, fix] of STATE_FAULTS) {
    test(name, () => {
      const installation = sampleInstallation();
      const lesson = createLesson("Usterki");
      lesson.tasks = [{ text: "x", check: { kind: "busWired" } }];
      installation.lesson = lesson;
      assert.equal(plantFault(installation, lesson, fault(installation)), null);
      assert.equal(remainingFaults(installation, lesson, POWER_HOOKS).length, 1);
      // The planted state survives a save and a reload.
      const { next } = reload(projectData(installation, TYPE_LOOKUPS));
      assert.equal(remainingFaults(next, next.lesson!, POWER_HOOKS).length, 1);
      fix(installation);
      assert.equal(remainingFaults(installation, lesson, POWER_HOOKS).length, 0);
    });
  }

  test("the count falls fault by fault", () => {
    const { installation, d, lesson } = lessonBoard();
    const cable = installation.powerCables.find((c) => c.b.deviceId === d.lamp.id)!;
    plantFault(installation, lesson, { kind: "deadWire", a: d.button.id, b: d.dimmer.id });
    plantFault(installation, lesson, { kind: "wrongParameter", device: d.dimmer.id, param: "onLevel", value: 0, correct: 100 });
    plantFault(installation, lesson, { kind: "deadCable", cable: cable.id });
    const counts = [remainingFaults(installation, lesson, POWER_HOOKS).length];
    d.dimmer.params.onLevel = 100;
    counts.push(remainingFaults(installation, lesson, POWER_HOOKS).length);
    installation.powerCables = installation.powerCables.filter((c) => c !== cable);
    counts.push(remainingFaults(installation, lesson, POWER_HOOKS).length);
    installation.connections = installation.connections.filter(([a, b]) => wireKey(a, b) !== wireKey(d.button.id, d.dimmer.id));
    counts.push(remainingFaults(installation, lesson, POWER_HOOKS).length);
    assert.deepEqual(counts, [3, 2, 1, 0]);
    assert.equal(lesson.faults.length, 3, "what was planted stays on record");
  });

  test("a fault that names nothing fitting is refused", () => {
    const { installation, d, lesson } = lessonBoard();
    for (const fault of [
      { kind: "deadWire", a: d.lamp.id, b: d.ip.id },
      { kind: "breakerTripped", device: d.dimmer.id },
      { kind: "noMains", device: d.dimmer.id, cable: installation.powerCables.find((c) => c.b.deviceId === d.lamp.id)!.id },
      { kind: "missingFilter", coupler: d.dimmer.id, ga: "1/0/1" },
      { kind: "wrongParameter", device: d.dimmer.id, param: "nothing", value: 1, correct: 2 },
    ] as PlantedFault[]) {
      assert.ok(plantFault(installation, lesson, fault), fault.kind);
    }
    assert.deepEqual(lesson.faults, []);
  });
});

describe("the lesson in the project file", () => {
  test("save → load keeps the lesson, its marks and a planted duplicate address", () => {
    const { installation, d, lesson } = lessonBoard();
    lesson.intro = "Wstęp";
    lesson.tasks.push({ text: "Zapal", hint: "Podpowiedź", check: runUp(d) });
    plantFault(installation, lesson, { kind: "deadWire", a: d.button.id, b: d.dimmer.id });
    plantFault(installation, lesson, { kind: "duplicateAddress", device: d.dimmer.id, ia: d.button.ia });
    const document = projectData(installation, TYPE_LOOKUPS);
    assert.equal((document.devices.find((x) => x.id === d.dimmer.id) as { ia: string }).ia, "", "every loader refuses duplicates");

    const { next } = reload(document);
    assert.deepEqual(lessonToData(next.lesson!), lessonToData(lesson));
    assert.equal(next.devices.find((x) => x.id === d.dimmer.id)!.ia, d.button.ia);
    assert.equal(busLiveIds(next, POWER_HOOKS).has(d.dimmer.id), false, "the dead wire is dead again");
    assert.deepEqual(JSON.parse(JSON.stringify(projectData(next, TYPE_LOOKUPS, new Date(0)))), JSON.parse(JSON.stringify(projectData(installation, TYPE_LOOKUPS, new Date(0)))));

    // Undo restores the editable form, lesson included.
    const { next: restored } = reload(editableProject(installation));
    assert.deepEqual(lessonToData(restored.lesson!), lessonToData(lesson));
  });

  test("a project without a lesson writes no lesson member and loads none", () => {
    const { installation } = lessonBoard();
    delete installation.lesson;
    const document = projectData(installation, TYPE_LOOKUPS);
    assert.equal("lesson" in document, false);
    assert.equal("lesson" in editableProject(installation), false);
    const { next, result } = reload(document);
    assert.equal(next.lesson, undefined);
    assert.equal(result.lessonProblems, undefined);
  });

  test("a malformed lesson is dropped with its problem, the installation loads", () => {
    const { installation } = lessonBoard();
    const document = projectData(installation, TYPE_LOOKUPS) as unknown as Record<string, unknown>;
    document.lesson = { title: "Zła", tasks: [{ text: "x", check: { kind: "teleport" } }] };
    const target = createInstallation();
    target.lesson = createLesson("poprzednia");
    const result = loadProjectData(target, document, TYPE_LOOKUPS);
    assert.equal(target.devices.length, installation.devices.length);
    assert.equal(target.lesson, undefined, "no lesson of an earlier project stays either");
    assert.ok(result.notices.includes(LESSON_DROPPED));
    assert.deepEqual(result.lessonProblems, [{ text: LESSON_TEXTS.checkKind, values: ["1"] }]);
  });
});

describe("checkLessonData refuses what is no lesson, with the first problem", () => {
  const task = { text: "Zadanie", check: { kind: "busWired" } };
  const CASES: Array<[unknown, string, string[]]> = [
    [null, LESSON_TEXTS.notObject, []],
    [[task], LESSON_TEXTS.notObject, []],
    [{ tasks: [task] }, LESSON_TEXTS.title, []],
    [{ title: "  ", tasks: [task] }, LESSON_TEXTS.title, []],
    [{ title: "T", intro: 5, tasks: [task] }, LESSON_TEXTS.intro, []],
    [{ title: "T", tasks: [] }, LESSON_TEXTS.tasks, []],
    [{ title: "T", tasks: Array(51).fill(task) }, LESSON_TEXTS.tooManyTasks, ["50"]],
    [{ title: "T", tasks: [task, { check: task.check }] }, LESSON_TEXTS.taskText, ["2"]],
    [{ title: "T", tasks: [{ text: "x" }] }, LESSON_TEXTS.checkKind, ["1"]],
    [{ title: "T", tasks: [{ text: "x", check: { kind: "deviceExists", type: "toaster" } }] }, LESSON_TEXTS.checkField, ["1", "type"]],
    [{ title: "T", tasks: [{ text: "x", check: { kind: "deviceExists", type: "relay1", count: 0 } }] }, LESSON_TEXTS.checkField, ["1", "count"]],
    [{ title: "T", tasks: [{ text: "x", check: { kind: "address", line: "1.1.1" } }] }, LESSON_TEXTS.checkField, ["1", "line"]],
    [{ title: "T", tasks: [{ text: "x", check: { kind: "address", address: "1.1.1" } }] }, LESSON_TEXTS.checkField, ["1", "address"]],
    [{ title: "T", tasks: [{ text: "x", check: { kind: "groupAddress", device: { id: "d1" }, object: "command", ga: "1/9/999" } }] }, LESSON_TEXTS.checkField, ["1", "ga"]],
    [{ title: "T", tasks: [{ text: "x", check: { kind: "groupAddress", device: { id: "d1", type: "relay1" }, object: "c" } }] }, LESSON_TEXTS.checkField, ["1", "device"]],
    [{ title: "T", tasks: [{ text: "x", check: { kind: "run", button: { id: "d1" }, side: "left", lamp: { id: "d2" }, lit: true, withinMs: 1 } }] }, LESSON_TEXTS.checkField, ["1", "side"]],
    [{ title: "T", tasks: [{ text: "x", check: { kind: "run", button: { id: "d1" }, side: "up", lamp: { id: "d2" }, lit: true, withinMs: 0 } }] }, LESSON_TEXTS.checkField, ["1", "withinMs"]],
    [{ title: "T", tasks: [{ text: "x", check: { kind: "allOf", checks: [{ kind: "allOf", checks: [] }] } }] }, LESSON_TEXTS.checkField, ["1", "checks"]],
    [{ title: "T", tasks: [task], faults: {} }, LESSON_TEXTS.faults, []],
    [{ title: "T", tasks: [task], faults: [{ kind: "gremlin" }] }, LESSON_TEXTS.faultKind, ["1"]],
    [{ title: "T", tasks: [task], faults: [{ kind: "deadWire", a: "d1", b: "d1" }] }, LESSON_TEXTS.faultField, ["1", "b"]],
    [{ title: "T", tasks: [task], faults: [{ kind: "duplicateAddress", device: "d1", ia: "1.1" }] }, LESSON_TEXTS.faultField, ["1", "ia"]],
    [{ title: "T", tasks: [task], marks: { deadWires: ["d1"] } }, LESSON_TEXTS.marks, []],
  ];
  for (const [value, text, values] of CASES) {
    test(`${JSON.stringify(value)?.slice(0, 90)} → ${text}`, () => {
      const result = checkLessonData(value);
      assert.equal(result.lesson, null);
      assert.deepEqual(result.problems, [{ text, values }]);
    });
  }

  test("a sound lesson comes back as it was written", () => {
    const data = {
      title: "T",
      intro: "I",
      tasks: [task, { text: "y", hint: "h", check: { kind: "parameter", device: { type: "dimmer" }, param: "onLevel", value: [1, { a: null }] } }],
      faults: [{ kind: "wrongParameter", device: "d1", param: "onLevel", value: 0, correct: 100 }],
      marks: { deadWires: ["d2|d1"], deadCables: ["pc1"], deadBreakers: [] },
    };
    const { lesson, problems } = checkLessonData(data);
    assert.deepEqual(problems, []);
    assert.deepEqual(lessonToData(lesson!), { ...data, marks: { ...data.marks, deadWires: ["d1|d2"] } });
  });
});
