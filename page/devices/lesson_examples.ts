// The lessons shipped with the program, built like the examples: "Pierwsza instalacja" starts
// from a prepared distribution board and asks for a first working light, step by step;
// "Szukanie usterek" is the lighting example with three faults planted that look normal on the
// board.
import { mountDevice, layoutAllMounted } from "../model/din_rails.ts";
import type { Installation } from "../model/installation.ts";
import { createLesson, plantFault, type Lesson } from "../model/lesson.ts";
import { buildExampleInstallation, cabler, placer, type ExampleOptions } from "./example_installation.ts";

export type LessonExampleId = "firstInstallation" | "faultFinding";

// The chooser's entries (Polish, translated when shown).
export const LESSON_EXAMPLES: ReadonlyArray<{ id: LessonExampleId; title: string; subtitle: string }> = [
  { id: "firstInstallation", title: "Lekcja: pierwsza instalacja", subtitle: "Zasilacz, przycisk, przekaźnik i lampa krok po kroku" },
  { id: "faultFinding", title: "Lekcja: szukanie usterek", subtitle: "Trzy ukryte usterki w przykładzie oświetlenia" },
];

// Fills an empty installation with the lesson's board and sets its lesson.
export function buildLessonExample(id: LessonExampleId, installation: Installation, options: ExampleOptions): Lesson {
  const lesson = id === "faultFinding" ? buildFaultFinding(installation, options) : buildFirstInstallation(installation, options);
  installation.lesson = lesson;
  return lesson;
}

// The 230 V side is ready (a board with two breakers, and the lamp); everything KNX is the
// learner's.
export function buildFirstInstallation(installation: Installation, options: ExampleOptions): Lesson {
  installation.groups = [{ ga: "1/0/1", name: "Światło sufitowe", dpt: "1.001" }];
  const place = placer(installation, options);
  const board = place("distributionBoard", 30, 30);
  const qf1 = place("mcb", 120, 180);
  const qf2 = place("mcb", 170, 180);
  place("lamp230", 850, 580);
  mountDevice(qf1, board, 0, 1);
  mountDevice(qf2, board, 0, 3);
  layoutAllMounted(installation);
  const cable = cabler(installation);
  cable(board, "MAIN", qf1, "IN");
  cable(board, "MAIN", qf2, "IN");

  const lesson = createLesson(
    "Pierwsza instalacja KNX",
    "Rozdzielnica z wyłącznikami QF1 i QF2 oraz lampa są już na planszy. Zbuduj obok instalację KNX, w której przycisk włącza i wyłącza lampę przez przekaźnik.",
  );
  lesson.tasks = [
    { text: "Umieść na planszy zasilacz KNX.", check: { kind: "deviceExists", type: "power" } },
    { text: "Umieść przycisk KNX.", check: { kind: "deviceExists", type: "switch1" } },
    { text: "Umieść przekaźnik KNX (aktor łączący).", check: { kind: "deviceExists", type: "relay1" } },
    {
      text: "Połącz magistralą zasilacz, przycisk i przekaźnik. Zasilacz zasil przewodem 230 V z wyłącznika QF2.",
      hint: "Magistrala ma napięcie tylko wtedy, gdy zasilacz KNX dostaje 230 V.",
      check: { kind: "busWired" },
    },
    { text: "Nadaj przyciskowi i przekaźnikowi adresy indywidualne na linii 1.1.", check: { kind: "address", line: "1.1" } },
    {
      text: "Przypisz adres grupowy 1/0/1 obiektowi przycisku i obiektowi przekaźnika.",
      check: {
        kind: "allOf",
        checks: [
          { kind: "groupAddress", device: { type: "switch1" }, object: "command", ga: "1/0/1" },
          { kind: "groupAddress", device: { type: "relay1" }, object: "command", ga: "1/0/1" },
        ],
      },
    },
    {
      text: "Zasil przekaźnik z wyłącznika QF1 i podłącz lampę do wyjścia przekaźnika.",
      check: { kind: "mains", device: { type: "lamp230" }, from: { type: "relay1" } },
    },
    {
      text: "Uruchom instalację: górny klawisz przycisku ma zapalić lampę.",
      check: { kind: "run", button: { type: "switch1" }, side: "up", lamp: { type: "lamp230" }, lit: true, withinMs: 2000 },
    },
  ];
  return lesson;
}

// The lighting example with a dead bus wire to the dimmer, a dimmer that switches on at 0 %
// and a lamp cable that carries nothing.
export function buildFaultFinding(installation: Installation, options: ExampleOptions): Lesson {
  const { button, dimmer, lamp } = buildExampleInstallation(installation, options);
  const lesson = createLesson(
    "Szukanie usterek",
    "Ta instalacja oświetlenia wygląda na kompletną, ale lampa nie działa. Znajdź i usuń trzy usterki.",
  );
  lesson.tasks = [
    {
      text: "Wszystkie urządzenia KNX muszą mieć napięcie magistrali.",
      hint: "Przewód może wyglądać na cały, a nie przewodzić. Usuń go i narysuj ponownie.",
      check: { kind: "busWired" },
    },
    {
      text: "Ściemniacz ma po załączeniu świecić z jasnością 100 %.",
      hint: "Sprawdź parametry ściemniacza.",
      check: { kind: "parameter", device: { id: dimmer.id }, param: "onLevel", value: 100 },
    },
    {
      text: "Górny klawisz przycisku ma zapalić lampę.",
      hint: "Lampa potrzebuje 230 V z wyjścia ściemniacza.",
      check: { kind: "run", button: { id: button.id }, side: "up", lamp: { id: lamp.id }, lit: true, withinMs: 3000 },
    },
    {
      text: "Dolny klawisz przycisku ma zgasić lampę.",
      check: { kind: "run", button: { id: button.id }, side: "down", lamp: { id: lamp.id }, lit: false, withinMs: 3000 },
    },
  ];
  const lampCable = installation.powerCables.find((c) => c.b.deviceId === lamp.id && c.b.port === "IN")!;
  const faults = [
    { kind: "deadWire", a: button.id, b: dimmer.id },
    { kind: "wrongParameter", device: dimmer.id, param: "onLevel", value: 0, correct: 100 },
    { kind: "noMains", device: lamp.id, cable: lampCable.id },
  ] as const;
  for (const fault of faults) {
    const refusal = plantFault(installation, lesson, { ...fault });
    if (refusal) throw new Error(refusal);
  }
  return lesson;
}
