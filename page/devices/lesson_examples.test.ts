import assert from "node:assert/strict";
import { test } from "node:test";

import { createInstallation, wireKey, type Installation } from "../model/installation.ts";
import { evaluateLesson, lessonToData, remainingFaults } from "../model/lesson.ts";
import { loadProjectData, projectData } from "../model/project_document.ts";
import { cabler, placer } from "./example_installation.ts";
import { buildLessonExample, LESSON_EXAMPLES } from "./lesson_examples.ts";
import { LESSON_LOOKUPS } from "./lesson_run_check.ts";
import { POWER_HOOKS, TYPE_LOOKUPS } from "./type_lookups.ts";

const OPTIONS = { board: { width: 1200, height: 800 }, translate: (t: string) => t };

// Each shipped lesson as the file the page would save, opened again.
function opened(id: (typeof LESSON_EXAMPLES)[number]["id"]): Installation {
  const built = createInstallation();
  const lesson = buildLessonExample(id, built, OPTIONS);
  const installation = createInstallation();
  const result = loadProjectData(installation, JSON.parse(JSON.stringify(projectData(built, TYPE_LOOKUPS))), TYPE_LOOKUPS);
  assert.deepEqual(result.lessonProblems, undefined);
  assert.deepEqual(lessonToData(installation.lesson!), lessonToData(lesson));
  return installation;
}

const doneList = (installation: Installation) => evaluateLesson(installation, installation.lesson!, LESSON_LOOKUPS).map((r) => r.done);

test("first installation: eight tasks, none done on the prepared board, all done after a scripted solution", () => {
  const installation = opened("firstInstallation");
  assert.equal(installation.lesson!.tasks.length, 8);
  assert.deepEqual(doneList(installation), Array(8).fill(false));

  const byType = (type: string) => installation.devices.filter((d) => d.type === type);
  const [qf1, qf2] = byType("mcb");
  const lamp = byType("lamp230")[0]!;
  const place = placer(installation, OPTIONS);
  const cable = cabler(installation);
  const progress: number[] = [];
  const count = () => progress.push(doneList(installation).filter(Boolean).length);

  const power = place("power", 300, 200);
  const button = place("switch1", 820, 100);
  const relay = place("relay1", 610, 110);
  count();
  installation.connections.push([power.id, button.id], [button.id, relay.id]);
  cable(qf2!, "OUT", power, "IN");
  count();
  button.ia = "1.1.10";
  relay.ia = "1.1.20";
  count();
  button.objects.find((o) => o.key === "command")!.gas.push("1/0/1");
  relay.objects.find((o) => o.key === "command")!.gas.push("1/0/1");
  count();
  cable(qf1!, "OUT", relay, "IN");
  cable(relay, "OUT", lamp, "IN");
  count();
  assert.deepEqual(progress, [3, 4, 5, 6, 8]);
  assert.deepEqual(doneList(installation), Array(8).fill(true));
});

test("fault finding: three planted faults, counted down as the learner fixes them", () => {
  const installation = opened("faultFinding");
  const lesson = installation.lesson!;
  assert.deepEqual(lesson.faults.map((f) => f.kind), ["deadWire", "wrongParameter", "noMains"]);
  assert.equal(remainingFaults(installation, lesson, POWER_HOOKS).length, 3);
  // "Down darkens" fails too: the lamp cannot be lit first to show it.
  assert.deepEqual(doneList(installation), [false, false, false, false]);

  const counts: number[] = [];
  const dimmer = installation.devices.find((d) => d.type === "dimmer")!;
  const button = installation.devices.find((d) => d.type === "switch1")!;
  const lamp = installation.devices.find((d) => d.type === "lamp230")!;
  // The dead wire: deleted, the board redraws, drawn again.
  const key = wireKey(button.id, dimmer.id);
  installation.connections = installation.connections.filter(([a, b]) => wireKey(a, b) !== key);
  counts.push(remainingFaults(installation, lesson, POWER_HOOKS).length);
  installation.connections.push([button.id, dimmer.id]);
  dimmer.params.onLevel = 100;
  counts.push(remainingFaults(installation, lesson, POWER_HOOKS).length);
  const old = installation.powerCables.find((c) => c.b.deviceId === lamp.id)!;
  installation.powerCables = installation.powerCables.filter((c) => c !== old);
  cabler(installation)(dimmer, "OUT", lamp, "IN");
  counts.push(remainingFaults(installation, lesson, POWER_HOOKS).length);
  assert.deepEqual(counts, [2, 1, 0]);
  assert.deepEqual(doneList(installation), [true, true, true, true]);
});
