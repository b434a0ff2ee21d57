// Lessons a teacher sets in a project file: a title, an introduction and ordered tasks, each
// with a text for the learner and a check written as data, plus faults the teacher planted in
// the installation for the learner to find. The lesson travels in the project document as the
// optional member `lesson`; a file without it is an ordinary project. Every text here is Polish
// and is translated where it is shown; texts with values come as a template and its values
// (`LessonMessage`), for `T(message.text, ...message.values)`.
//
// Checks are evaluated against the learner's installation as it stands. All of them answer
// synchronously: the one check that needs the running installation (`run`) is handed in by the
// device layer (page/devices/lesson_run_check.ts), which drives a telegram engine on a copy of
// the installation on a private simulation clock and never touches the board.
import { carriesIndividualAddress, isBusDevice, isDeviceType, typeInfo } from "./catalogue.ts";
import { filterTableOf, normaliseGroupAddress } from "./couplers.ts";
import type { Device, ParamValue } from "./device.ts";
import type {
  DeviceRef,
  FaultMarks,
  Lesson,
  LessonCheck,
  LessonCheckKind,
  LessonMessage,
  LessonTask,
  PlantedFault,
  SimpleCheck,
  PlantedFaultKind,
  TaskResult,
} from "./lesson_types.ts";
import { isGroupAddressText } from "./group_addresses.ts";
import { deviceById, wireKey, type Installation } from "./installation.ts";
import { emptyMarks, forgetGoneWires } from "./lesson_marks.ts";
import { individualAddressValue, lineKey, normaliseIndividualAddress } from "./address_syntax.ts";
import { busFedIds } from "./bus_live.ts";
import { devicePowered, type PowerHooks } from "./supply.ts";
import { portRole } from "./ports.ts";

export type * from "./lesson_types.ts";

// ---------------------------------------------------------------------------------------------
// Types

// What the checks need of the layers above the model: the 230 V hooks of the behaviours and
// the running check. `LESSON_LOOKUPS` in page/devices/lesson_run_check.ts gives both.
export interface LessonLookups {
  power: PowerHooks;
  // Evaluates a `run` check on a copy of the installation; absent → the check is not done.
  runCheck?: (installation: Installation, check: Extract<LessonCheck, { kind: "run" }>) => TaskResult;
}

export interface LessonCheckResult {
  lesson: Lesson | null; // null when the value is no usable lesson
  problems: LessonMessage[]; // empty when the lesson is sound; a lesson with problems is null
}

// ---------------------------------------------------------------------------------------------
// Texts (Polish; each is a translation row)

export const LESSON_TEXTS = {
  notObject: "Lekcja: opis lekcji nie jest obiektem",
  title: "Lekcja: brak tytułu",
  intro: "Lekcja: wprowadzenie musi być tekstem",
  tasks: "Lekcja: lista zadań jest pusta lub nieprawidłowa",
  tooManyTasks: "Lekcja: zbyt wiele zadań (najwyżej {1})",
  taskText: "Lekcja: zadanie {1} nie ma treści",
  checkKind: "Lekcja: zadanie {1} ma nieznany rodzaj sprawdzenia",
  checkField: "Lekcja: zadanie {1}: nieprawidłowe pole „{2}”",
  faults: "Lekcja: lista usterek jest nieprawidłowa",
  faultKind: "Lekcja: usterka {1} ma nieznany rodzaj",
  faultField: "Lekcja: usterka {1}: nieprawidłowe pole „{2}”",
  marks: "Lekcja: nieprawidłowe oznaczenia usterek",
  dropped: "Lekcja z pliku została pominięta: {1}",
  // Task details
  noDevice: "Na planszy nie ma takiego urządzenia",
  tooFew: "Za mało urządzeń tego typu: {1} z {2}",
  notWired: "Nie wszystkie urządzenia KNX są zasilane z magistrali",
  noKnxDevices: "Na planszy nie ma urządzeń KNX",
  wrongLine: "Adres indywidualny nie leży na linii {1}",
  wrongAddress: "Urządzenie nie ma adresu {1}",
  noGroupAddress: "Obiekt nie ma adresu grupowego {1}",
  noGroupAddressAny: "Obiekt nie ma adresu grupowego",
  wrongParameter: "Parametr ma inną wartość",
  noMains: "Wejście 230 V urządzenia nie jest zasilone",
  notFromActuator: "Wejście 230 V nie jest podłączone do wyjścia wskazanego aktora",
  noRunCheck: "Tego zadania nie można teraz sprawdzić",
  // Run check details
  runNoButton: "Na planszy nie ma przycisku do naciśnięcia",
  runNoLamp: "Na planszy nie ma lampy",
  runAlreadyLit: "Lampa świeci już przed naciśnięciem",
  runAlreadyDark: "Lampa jest zgaszona już przed naciśnięciem",
  runNotLit: "Lampa nie zaświeciła się w ciągu {1} s",
  runNotDark: "Lampa nie zgasła w ciągu {1} s",
} as const;

const message = (text: string, ...values: (string | number)[]): LessonMessage => ({ text, values: values.map(String) });

// ---------------------------------------------------------------------------------------------
// What the teacher's view offers

export type CheckFieldKind =
  | "deviceType" // a type id of the catalogue
  | "device" // a DeviceRef
  | "line" // "A.L"
  | "address" // "A.L.D"
  | "groupAddress" // "main/middle/sub"
  | "objectKey" // a group object key of the device's type
  | "paramKey" // a parameter key of the device's type
  | "paramValue" // any JSON value
  | "count" // a whole number ≥ 1
  | "rocker" // 0-based rocker index
  | "side" // "up" | "down"
  | "lit" // boolean
  | "seconds" // `withinMs` shown in seconds
  | "checks"; // a list of simple checks (`allOf`)

export interface CheckField {
  key: string; // the member of the check
  label: string; // Polish
  kind: CheckFieldKind;
  optional?: boolean;
}

export const CHECK_KINDS: ReadonlyArray<{ kind: LessonCheckKind; label: string; fields: readonly CheckField[] }> = [
  {
    kind: "deviceExists",
    label: "Urządzenie danego typu jest na planszy",
    fields: [
      { key: "type", label: "Typ urządzenia", kind: "deviceType" },
      { key: "count", label: "Liczba", kind: "count", optional: true },
    ],
  },
  { kind: "busWired", label: "Wszystkie urządzenia KNX są podłączone do zasilanej linii", fields: [] },
  {
    kind: "address",
    label: "Urządzenie ma adres indywidualny na linii",
    fields: [
      { key: "device", label: "Urządzenie", kind: "device", optional: true },
      { key: "line", label: "Linia", kind: "line", optional: true },
      { key: "address", label: "Adres indywidualny", kind: "address", optional: true },
    ],
  },
  {
    kind: "groupAddress",
    label: "Obiekt urządzenia ma adres grupowy",
    fields: [
      { key: "device", label: "Urządzenie", kind: "device" },
      { key: "object", label: "Obiekt", kind: "objectKey" },
      { key: "ga", label: "Adres grupowy", kind: "groupAddress", optional: true },
    ],
  },
  {
    kind: "parameter",
    label: "Parametr urządzenia ma wartość",
    fields: [
      { key: "device", label: "Urządzenie", kind: "device" },
      { key: "param", label: "Parametr", kind: "paramKey" },
      { key: "value", label: "Wartość", kind: "paramValue" },
    ],
  },
  {
    kind: "mains",
    label: "Urządzenie jest zasilane 230 V",
    fields: [
      { key: "device", label: "Urządzenie", kind: "device" },
      { key: "from", label: "Z wyjścia urządzenia", kind: "device", optional: true },
    ],
  },
  {
    kind: "run",
    label: "Naciśnięcie przycisku włącza lub wyłącza lampę",
    fields: [
      { key: "button", label: "Przycisk", kind: "device" },
      { key: "rocker", label: "Klawisz", kind: "rocker", optional: true },
      { key: "side", label: "Strona klawisza", kind: "side" },
      { key: "lamp", label: "Lampa", kind: "device" },
      { key: "lit", label: "Lampa świeci", kind: "lit" },
      { key: "withinMs", label: "W ciągu (s)", kind: "seconds" },
    ],
  },
  { kind: "allOf", label: "Wszystkie z poniższych", fields: [{ key: "checks", label: "Sprawdzenia", kind: "checks" }] },
];

export const FAULT_KINDS: ReadonlyArray<{ kind: PlantedFaultKind; label: string; hidden: boolean }> = [
  { kind: "deadWire", label: "Przerwany przewód magistrali", hidden: true },
  { kind: "deadCable", label: "Przerwany przewód 230 V", hidden: true },
  { kind: "noMains", label: "Urządzenie bez zasilania 230 V", hidden: true },
  { kind: "breakerTripped", label: "Wyłączony wyłącznik nadprądowy", hidden: false },
  { kind: "breakerMiswired", label: "Źle podłączony wyłącznik nadprądowy", hidden: true },
  { kind: "duplicateAddress", label: "Powielony adres indywidualny", hidden: false },
  { kind: "missingFilter", label: "Brak wpisu w tablicy filtrów sprzęgła", hidden: false },
  { kind: "wrongParameter", label: "Błędny parametr", hidden: false },
];

// ---------------------------------------------------------------------------------------------
// Validation and the file form

export const MAX_TASKS = 50;
export const MAX_FAULTS = 50;
export const MAX_TEXT = 4000;

type Json = Record<string, unknown>;
const isObject = (value: unknown): value is Json => typeof value === "object" && value !== null && !Array.isArray(value);
const isText = (value: unknown, max = MAX_TEXT): value is string => typeof value === "string" && value.length <= max;
const isId = (value: unknown): value is string => typeof value === "string" && /^[A-Za-z0-9_-]+$/.test(value);
const copy = <T>(value: T): T => JSON.parse(JSON.stringify(value)) as T;
const isParamValue = (value: unknown): value is ParamValue => {
  if (value === null || typeof value === "string" || typeof value === "boolean") return true;
  if (typeof value === "number") return Number.isFinite(value);
  if (Array.isArray(value)) return value.every(isParamValue);
  return isObject(value) && Object.values(value).every(isParamValue);
};
const isLine = (value: unknown): value is string => typeof value === "string" && /^\d{1,2}\.\d{1,2}$/.test(value) && lineKey(`${value}.1`) !== null;
const isAddress = (value: unknown): value is string => normaliseIndividualAddress(value) !== null;
const isGa = (value: unknown): value is string => typeof value === "string" && isGroupAddressText(value) && normaliseGroupAddress(value) !== null;

function deviceRef(value: unknown): DeviceRef | null {
  if (!isObject(value)) return null;
  if (isId(value.id) && value.type === undefined) return { id: value.id };
  if (isDeviceType(value.type) && value.id === undefined) return { type: value.type };
  return null;
}

// Reads one check; the name of the first bad field, or the check.
function readCheck(raw: Json): LessonCheck | string {
  if (raw.kind !== "allOf") return readSimpleCheck(raw);
  if (!Array.isArray(raw.checks) || raw.checks.length === 0 || raw.checks.length > 10) return "checks";
  const checks: SimpleCheck[] = [];
  for (const part of raw.checks) {
    const check = isObject(part) && part.kind !== "allOf" ? readSimpleCheck(part) : "checks";
    if (typeof check === "string") return check === "kind" ? "checks" : check;
    checks.push(check);
  }
  return { kind: "allOf", checks };
}

function readSimpleCheck(raw: Json): SimpleCheck | string {
  const ref = (key: string) => deviceRef(raw[key]);
  switch (raw.kind) {
    case "deviceExists": {
      if (!isDeviceType(raw.type)) return "type";
      if (raw.count !== undefined && !(Number.isInteger(raw.count) && (raw.count as number) >= 1 && (raw.count as number) <= 100)) return "count";
      return raw.count === undefined ? { kind: "deviceExists", type: raw.type } : { kind: "deviceExists", type: raw.type, count: raw.count as number };
    }
    case "busWired":
      return { kind: "busWired" };
    case "address": {
      const device = raw.device === undefined ? undefined : ref("device");
      if (device === null) return "device";
      if (raw.line !== undefined && !isLine(raw.line)) return "line";
      if (raw.address !== undefined && (!isAddress(raw.address) || !device)) return "address";
      if (raw.line === undefined && raw.address === undefined) return "line";
      const check: SimpleCheck = { kind: "address" };
      if (device) check.device = device;
      if (raw.line !== undefined) check.line = raw.line as string;
      if (raw.address !== undefined) check.address = normaliseIndividualAddress(raw.address)!;
      return check;
    }
    case "groupAddress": {
      const device = ref("device");
      if (!device) return "device";
      if (!isId(raw.object)) return "object";
      if (raw.ga !== undefined && !isGa(raw.ga)) return "ga";
      const check: SimpleCheck = { kind: "groupAddress", device, object: raw.object };
      if (raw.ga !== undefined) check.ga = raw.ga as string;
      return check;
    }
    case "parameter": {
      const device = ref("device");
      if (!device) return "device";
      if (!isId(raw.param)) return "param";
      if (!isParamValue(raw.value)) return "value";
      return { kind: "parameter", device, param: raw.param, value: copy(raw.value) };
    }
    case "mains": {
      const device = ref("device");
      if (!device) return "device";
      const from = raw.from === undefined ? undefined : ref("from");
      if (from === null) return "from";
      return from ? { kind: "mains", device, from } : { kind: "mains", device };
    }
    case "run": {
      const button = ref("button");
      const lamp = ref("lamp");
      if (!button) return "button";
      if (raw.rocker !== undefined && !(Number.isInteger(raw.rocker) && (raw.rocker as number) >= 0 && (raw.rocker as number) < 16)) return "rocker";
      if (raw.side !== "up" && raw.side !== "down") return "side";
      if (!lamp) return "lamp";
      if (typeof raw.lit !== "boolean") return "lit";
      if (!(typeof raw.withinMs === "number" && Number.isFinite(raw.withinMs) && raw.withinMs > 0 && raw.withinMs <= 60_000)) return "withinMs";
      const check: SimpleCheck = { kind: "run", button, side: raw.side, lamp, lit: raw.lit, withinMs: raw.withinMs };
      if (raw.rocker !== undefined) check.rocker = raw.rocker as number;
      return check;
    }
    default:
      return "kind";
  }
}

function readFault(raw: Json): PlantedFault | string {
  switch (raw.kind) {
    case "deadWire":
      if (!isId(raw.a)) return "a";
      if (!isId(raw.b) || raw.b === raw.a) return "b";
      return { kind: "deadWire", a: raw.a, b: raw.b };
    case "deadCable":
      return isId(raw.cable) ? { kind: "deadCable", cable: raw.cable } : "cable";
    case "noMains":
      if (!isId(raw.device)) return "device";
      return isId(raw.cable) ? { kind: "noMains", device: raw.device, cable: raw.cable } : "cable";
    case "breakerTripped":
    case "breakerMiswired":
      return isId(raw.device) ? { kind: raw.kind, device: raw.device } : "device";
    case "duplicateAddress":
      if (!isId(raw.device)) return "device";
      return isAddress(raw.ia) ? { kind: "duplicateAddress", device: raw.device, ia: normaliseIndividualAddress(raw.ia)! } : "ia";
    case "missingFilter":
      if (!isId(raw.coupler)) return "coupler";
      return isGa(raw.ga) ? { kind: "missingFilter", coupler: raw.coupler, ga: raw.ga } : "ga";
    case "wrongParameter":
      if (!isId(raw.device)) return "device";
      if (!isId(raw.param)) return "param";
      if (!isParamValue(raw.value)) return "value";
      if (!isParamValue(raw.correct)) return "correct";
      return { kind: "wrongParameter", device: raw.device, param: raw.param, value: copy(raw.value), correct: copy(raw.correct) };
    default:
      return "kind";
  }
}

function readMarks(raw: unknown): FaultMarks | null {
  if (raw === undefined) return emptyMarks();
  if (!isObject(raw)) return null;
  const list = (value: unknown, item: (v: unknown) => boolean): string[] | null =>
    value === undefined ? [] : Array.isArray(value) && value.length <= MAX_FAULTS && value.every(item) ? [...(value as string[])] : null;
  const wireItem = (v: unknown) => typeof v === "string" && /^[A-Za-z0-9_-]+\|[A-Za-z0-9_-]+$/.test(v);
  const deadWires = list(raw.deadWires, wireItem);
  const deadCables = list(raw.deadCables, isId);
  const deadBreakers = list(raw.deadBreakers, isId);
  if (!deadWires || !deadCables || !deadBreakers) return null;
  // Keys are kept in their sorted form whatever the file wrote.
  return { deadWires: deadWires.map((k) => { const [a, b] = k.split("|"); return wireKey(a!, b!); }), deadCables, deadBreakers };
}

// Checks a lesson as a project file holds it. Strict: the first problem is reported and no
// lesson comes back; the installation it came with is not this function's business (the loader
// still opens it and shows the problem as a notice, `LESSON_TEXTS.dropped`).
export function checkLessonData(value: unknown): LessonCheckResult {
  const fail = (text: string, ...values: (string | number)[]): LessonCheckResult => ({ lesson: null, problems: [message(text, ...values)] });
  if (!isObject(value)) return fail(LESSON_TEXTS.notObject);
  if (!isText(value.title, 200) || value.title.trim() === "") return fail(LESSON_TEXTS.title);
  if (value.intro !== undefined && !isText(value.intro)) return fail(LESSON_TEXTS.intro);
  if (!Array.isArray(value.tasks) || value.tasks.length === 0) return fail(LESSON_TEXTS.tasks);
  if (value.tasks.length > MAX_TASKS) return fail(LESSON_TEXTS.tooManyTasks, MAX_TASKS);
  const tasks: LessonTask[] = [];
  for (const [index, raw] of value.tasks.entries()) {
    const number = index + 1;
    if (!isObject(raw) || !isText(raw.text) || raw.text.trim() === "") return fail(LESSON_TEXTS.taskText, number);
    if (raw.hint !== undefined && !isText(raw.hint)) return fail(LESSON_TEXTS.checkField, number, "hint");
    if (!isObject(raw.check)) return fail(LESSON_TEXTS.checkKind, number);
    const check = readCheck(raw.check);
    if (check === "kind") return fail(LESSON_TEXTS.checkKind, number);
    if (typeof check === "string") return fail(LESSON_TEXTS.checkField, number, check);
    const task: LessonTask = { text: raw.text, check };
    if (raw.hint !== undefined) task.hint = raw.hint as string;
    tasks.push(task);
  }
  const faults: PlantedFault[] = [];
  if (value.faults !== undefined) {
    if (!Array.isArray(value.faults) || value.faults.length > MAX_FAULTS) return fail(LESSON_TEXTS.faults);
    for (const [index, raw] of value.faults.entries()) {
      if (!isObject(raw)) return fail(LESSON_TEXTS.faultKind, index + 1);
      const fault = readFault(raw);
      if (fault === "kind") return fail(LESSON_TEXTS.faultKind, index + 1);
      if (typeof fault === "string") return fail(LESSON_TEXTS.faultField, index + 1, fault);
      faults.push(fault);
    }
  }
  const marks = readMarks(value.marks);
  if (!marks) return fail(LESSON_TEXTS.marks);
  return { lesson: { title: value.title, intro: (value.intro as string | undefined) ?? "", tasks, faults, marks }, problems: [] };
}

// The file form of a lesson: a fresh copy with only the members a lesson has.
export function lessonToData(lesson: Lesson): Record<string, unknown> {
  return copy({ title: lesson.title, intro: lesson.intro, tasks: lesson.tasks, faults: lesson.faults, marks: lesson.marks });
}

export function createLesson(title: string, intro = ""): Lesson {
  return { title, intro, tasks: [], faults: [], marks: emptyMarks() };
}

// ---------------------------------------------------------------------------------------------
// Evaluating tasks

// The devices a reference names, in board order.
export function resolveDevices(installation: Installation, ref: DeviceRef): Device[] {
  if ("id" in ref) {
    const device = deviceById(installation, ref.id);
    return device ? [device] : [];
  }
  return installation.devices.filter((d) => d.type === ref.type);
}

// Holds for some device the reference names; the detail of the first that failed otherwise.
function forSome(installation: Installation, ref: DeviceRef, test: (device: Device) => TaskResult): TaskResult {
  const devices = resolveDevices(installation, ref);
  if (devices.length === 0) return { done: false, detail: message(LESSON_TEXTS.noDevice) };
  let first: TaskResult | null = null;
  for (const device of devices) {
    const result = test(device);
    if (result.done) return result;
    first ??= result;
  }
  return first!;
}

const ok: TaskResult = { done: true };
const not = (text: string, ...values: (string | number)[]): TaskResult => ({ done: false, detail: message(text, ...values) });

function onLine(ia: string, line: string): boolean {
  const key = lineKey(ia);
  const [area, ln] = line.split(".").map(Number);
  return key !== null && key === `${area}.${ln}`;
}

function sameAddress(a: string, b: string): boolean {
  const va = individualAddressValue(a);
  return va !== null && va === individualAddressValue(b);
}

// Whether the load's 230 V input is cabled straight to an output of `from`.
function cabledFrom(installation: Installation, load: Device, from: Device): boolean {
  return installation.powerCables.some((cable) => {
    for (const [mine, other] of [[cable.a, cable.b], [cable.b, cable.a]] as const) {
      if (mine.deviceId === load.id && mine.port === "IN" && other.deviceId === from.id && portRole(from.type, other.port) === "out") return true;
    }
    return false;
  });
}

// Evaluates one task's check against the installation as it stands. Synchronous; the `run`
// check uses `lookups.runCheck`, which works on a copy.
export function evaluateTask(installation: Installation, task: LessonTask, lookups: LessonLookups): TaskResult {
  return evaluateCheck(installation, task.check, lookups);
}

export function evaluateCheck(installation: Installation, check: LessonCheck, lookups: LessonLookups): TaskResult {
  switch (check.kind) {
    case "deviceExists": {
      const wanted = check.count ?? 1;
      const have = installation.devices.filter((d) => d.type === check.type).length;
      if (have >= wanted) return ok;
      return have === 0 ? not(LESSON_TEXTS.noDevice) : not(LESSON_TEXTS.tooFew, have, wanted);
    }
    case "busWired": {
      const knx = installation.devices.filter((d) => isBusDevice(d.type));
      if (!knx.some((d) => d.type !== "power")) return not(LESSON_TEXTS.noKnxDevices);
      const fed = busFedIds(installation, lookups.power);
      return knx.every((d) => fed.has(d.id)) ? ok : not(LESSON_TEXTS.notWired);
    }
    case "address": {
      const test = (device: Device): TaskResult => {
        if (check.address !== undefined && !sameAddress(device.ia, check.address)) return not(LESSON_TEXTS.wrongAddress, check.address);
        if (check.line !== undefined && !onLine(device.ia, check.line)) return not(LESSON_TEXTS.wrongLine, check.line);
        return ok;
      };
      if (check.device) return forSome(installation, check.device, test);
      const addressed = installation.devices.filter((d) => isBusDevice(d.type) && carriesIndividualAddress(d.type));
      if (addressed.length === 0) return not(LESSON_TEXTS.noKnxDevices);
      for (const device of addressed) {
        const result = test(device);
        if (!result.done) return result;
      }
      return ok;
    }
    case "groupAddress":
      return forSome(installation, check.device, (device) => {
        const object = device.objects.find((o) => o.key === check.object);
        const gas = object?.gas ?? [];
        if (check.ga === undefined) return gas.length > 0 ? ok : not(LESSON_TEXTS.noGroupAddressAny);
        const wanted = normaliseGroupAddress(check.ga);
        return gas.some((ga) => normaliseGroupAddress(ga) === wanted) ? ok : not(LESSON_TEXTS.noGroupAddress, check.ga);
      });
    case "parameter":
      return forSome(installation, check.device, (device) =>
        JSON.stringify(device.params[check.param] ?? null) === JSON.stringify(check.value) ? ok : not(LESSON_TEXTS.wrongParameter),
      );
    case "mains":
      return forSome(installation, check.device, (device) => {
        if (check.from) {
          const sources = resolveDevices(installation, check.from);
          const source = sources.find((from) => cabledFrom(installation, device, from));
          if (!source) return not(LESSON_TEXTS.notFromActuator);
          return devicePowered(installation, source, lookups.power) ? ok : not(LESSON_TEXTS.noMains);
        }
        return devicePowered(installation, device, lookups.power) ? ok : not(LESSON_TEXTS.noMains);
      });
    case "run":
      return lookups.runCheck ? lookups.runCheck(installation, check) : not(LESSON_TEXTS.noRunCheck);
    case "allOf":
      for (const part of check.checks) {
        const result = evaluateCheck(installation, part, lookups);
        if (!result.done) return result;
      }
      return ok;
  }
}

// Every task in order.
export function evaluateLesson(installation: Installation, lesson: Lesson, lookups: LessonLookups): TaskResult[] {
  return lesson.tasks.map((task) => evaluateTask(installation, task, lookups));
}

// ---------------------------------------------------------------------------------------------
// Planted faults

// Whether a planted fault is still in the installation (see each kind for what fixes it).
export function faultRemains(installation: Installation, lesson: Lesson, fault: PlantedFault, power: PowerHooks): boolean {
  forgetGoneWires(installation);
  const marks = lesson.marks;
  switch (fault.kind) {
    case "deadWire": {
      const key = wireKey(fault.a, fault.b);
      return marks.deadWires.includes(key) && installation.connections.some(([a, b]) => wireKey(a, b) === key);
    }
    case "deadCable":
      return marks.deadCables.includes(fault.cable) && installation.powerCables.some((c) => c.id === fault.cable);
    case "noMains": {
      // Whether the input could get mains at all: with every breaker and actuator output
      // switched through, so that a lamp behind an actuator that is off counts as fed.
      const device = deviceById(installation, fault.device);
      return device !== undefined && !devicePowered(installation, device, { ...power, outputOn: () => true });
    }
    case "breakerTripped": {
      const device = deviceById(installation, fault.device);
      return device !== undefined && !power.outputOn(device, "OUT");
    }
    case "breakerMiswired":
      return marks.deadBreakers.includes(fault.device) && deviceById(installation, fault.device) !== undefined;
    case "duplicateAddress": {
      const device = deviceById(installation, fault.device);
      if (!device || device.ia === "") return false;
      return installation.devices.some((d) => d !== device && d.type !== "power" && sameAddress(d.ia, device.ia));
    }
    case "missingFilter": {
      const coupler = deviceById(installation, fault.coupler);
      const wanted = normaliseGroupAddress(fault.ga);
      return coupler !== undefined && !filterTableOf(coupler).some((ga) => normaliseGroupAddress(ga) === wanted);
    }
    case "wrongParameter": {
      const device = deviceById(installation, fault.device);
      return device !== undefined && JSON.stringify(device.params[fault.param] ?? null) !== JSON.stringify(fault.correct);
    }
  }
}

// The planted faults that are still there, in the lesson's order.
export function remainingFaults(installation: Installation, lesson: Lesson, power: PowerHooks): PlantedFault[] {
  return lesson.faults.filter((fault) => faultRemains(installation, lesson, fault, power));
}

const sameFault = (a: PlantedFault, b: PlantedFault) => JSON.stringify(a) === JSON.stringify(b);

// Plants a fault: changes the installation as the fault needs (state faults) or marks what the
// walks must honour (hidden faults), and records it on the lesson. Returns a Polish refusal
// when the fault names nothing that fits, null on success.
export function plantFault(installation: Installation, lesson: Lesson, fault: PlantedFault): string | null {
  const refusal = applyFault(installation, lesson, fault);
  if (refusal) return refusal;
  if (!lesson.faults.some((f) => sameFault(f, fault))) lesson.faults.push(copy(fault));
  return null;
}

export const FAULT_REFUSALS = {
  noTarget: "Nie można tu umieścić tej usterki",
} as const;

function applyFault(installation: Installation, lesson: Lesson, fault: PlantedFault): string | null {
  const marks = lesson.marks;
  const add = (list: string[], item: string) => {
    if (!list.includes(item)) list.push(item);
  };
  switch (fault.kind) {
    case "deadWire": {
      const key = wireKey(fault.a, fault.b);
      if (!installation.connections.some(([a, b]) => wireKey(a, b) === key)) return FAULT_REFUSALS.noTarget;
      add(marks.deadWires, key);
      return null;
    }
    case "deadCable":
    case "noMains": {
      const cable = installation.powerCables.find((c) => c.id === fault.cable);
      if (!cable) return FAULT_REFUSALS.noTarget;
      if (fault.kind === "noMains" && ![cable.a, cable.b].some((end) => end.deviceId === fault.device && end.port === "IN")) {
        return FAULT_REFUSALS.noTarget;
      }
      add(marks.deadCables, fault.cable);
      return null;
    }
    case "breakerTripped":
    case "breakerMiswired": {
      const device = deviceById(installation, fault.device);
      if (device?.type !== "mcb") return FAULT_REFUSALS.noTarget;
      if (fault.kind === "breakerTripped") device.params.closed = false;
      else add(marks.deadBreakers, device.id);
      return null;
    }
    case "duplicateAddress": {
      const device = deviceById(installation, fault.device);
      if (!device || !isBusDevice(device.type) || !carriesIndividualAddress(device.type)) return FAULT_REFUSALS.noTarget;
      device.ia = fault.ia;
      return null;
    }
    case "missingFilter": {
      const coupler = deviceById(installation, fault.coupler);
      if (coupler?.type !== "coupler") return FAULT_REFUSALS.noTarget;
      const wanted = normaliseGroupAddress(fault.ga);
      const kept = filterTableOf(coupler).filter((ga) => normaliseGroupAddress(ga) !== wanted);
      coupler.params.filterGroups = kept.join(", ");
      return null;
    }
    case "wrongParameter": {
      const device = deviceById(installation, fault.device);
      if (!device || !(fault.param in device.params)) return FAULT_REFUSALS.noTarget;
      device.params[fault.param] = copy(fault.value);
      return null;
    }
  }
}

// Takes a fault back out of the lesson: hidden marks are cleared; a state fault's planted
// state is undone as far as it can be (the wrong parameter gets its correct value, a tripped
// breaker is switched on, a filter entry is added back). A planted duplicate address stays as
// it is: which address the device should have is the teacher's to set.
export function removeFault(installation: Installation, lesson: Lesson, fault: PlantedFault): void {
  lesson.faults = lesson.faults.filter((f) => !sameFault(f, fault));
  const marks = lesson.marks;
  switch (fault.kind) {
    case "deadWire":
      marks.deadWires = marks.deadWires.filter((key) => key !== wireKey(fault.a, fault.b));
      break;
    case "deadCable":
    case "noMains":
      marks.deadCables = marks.deadCables.filter((id) => id !== fault.cable);
      break;
    case "breakerMiswired":
      marks.deadBreakers = marks.deadBreakers.filter((id) => id !== fault.device);
      break;
    case "breakerTripped": {
      const device = deviceById(installation, fault.device);
      if (device) device.params.closed = true;
      break;
    }
    case "missingFilter": {
      const coupler = deviceById(installation, fault.coupler);
      if (coupler && faultRemains(installation, lesson, fault, { outputOn: () => false, activeTarget: () => false })) {
        const table = filterTableOf(coupler);
        coupler.params.filterGroups = [...table, fault.ga].join(", ");
      }
      break;
    }
    case "wrongParameter": {
      const device = deviceById(installation, fault.device);
      if (device) device.params[fault.param] = copy(fault.correct);
      break;
    }
    case "duplicateAddress":
      break;
  }
}

// The label of a kind for the teacher's view.
export function faultLabel(kind: PlantedFaultKind): string {
  return FAULT_KINDS.find((k) => k.kind === kind)?.label ?? kind;
}

export function checkLabel(kind: LessonCheckKind): string {
  return CHECK_KINDS.find((k) => k.kind === kind)?.label ?? kind;
}

// The device type's name, for texts that speak of a `{ type }` reference.
export function deviceRefName(installation: Installation, ref: DeviceRef): string {
  if ("id" in ref) return deviceById(installation, ref.id)?.name ?? ref.id;
  return typeInfo(ref.type).name;
}
