// The teacher's view of the lesson panel: the title, the introduction, the tasks with their
// checks chosen from the model's lists, and the planted faults, chosen on the board. It is an
// editing aid, not a lock. Every change is one edit of the project (undoable, saved with it)
// and is taken only when the lesson stays one that a project file can hold.
import { newDeviceRecord } from "../devices/device_record.ts";
import { carriesGroupObjects, isBusDevice, TYPE_IDS, typeInfo } from "../model/catalogue.ts";
import { filterTableOf } from "../model/couplers.ts";
import type { Device, ParamValue } from "../model/device.ts";
import { deviceById } from "../model/installation.ts";
import {
  CHECK_KINDS,
  checkLessonData,
  createLesson,
  FAULT_KINDS,
  faultLabel,
  lessonToData,
  MAX_TASKS,
  plantFault,
  removeFault,
  type CheckField,
  type DeviceRef,
  type Lesson,
  type LessonCheck,
  type LessonCheckKind,
  type LessonTask,
  type PlantedFault,
  type PlantedFaultKind,
  type SimpleCheck,
} from "../model/lesson.ts";
import { T } from "../services/i18n.ts";
import { installation } from "./context.ts";
import { decide } from "./dialog.ts";
import { byId, esc } from "./dom.ts";
import { edit } from "./edits.ts";
import { cancelPick, isPicking, startPick, type PickKind, type PickTarget } from "./lesson_pick.ts";
import { toast } from "./toast.ts";

type Json = Record<string, unknown>;

// What the teacher's view asks of the panel around it (given when it is installed).
interface PanelLink {
  redraw(): void; // writes the panel again now
  adopt(): void; // takes the lesson as the form shows it, without writing the form again
  setTeacherView(on: boolean): void;
}

let panel: PanelLink = { redraw: () => {}, adopt: () => {}, setTeacherView: () => {} };
const redrawLessonPanel = () => panel.redraw();
const adoptLessonPanel = () => panel.adopt();
const setTeacherView = (on: boolean) => panel.setTeacherView(on);
const copy = <V>(value: V): V => JSON.parse(JSON.stringify(value)) as V;

// The fault being planted: its kind, the target chosen on the board and what else it needs.
const planting = {
  kind: "deadWire" as PlantedFaultKind,
  picking: false,
  target: null as PickTarget | null,
};

// Which target each fault kind is planted on.
const PICK_OF: Record<PlantedFaultKind, PickKind> = {
  deadWire: "wire",
  deadCable: "cable",
  noMains: "device",
  breakerTripped: "device",
  breakerMiswired: "device",
  duplicateAddress: "device",
  missingFilter: "device",
  wrongParameter: "device",
};

const PICK_PROMPTS: Record<PickKind, string> = {
  wire: "Kliknij przewód magistrali na planszy (Esc — anuluj).",
  cable: "Kliknij przewód 230 V na planszy (Esc — anuluj).",
  device: "Kliknij urządzenie na planszy (Esc — anuluj).",
};

// ---------------------------------------------------------------------------------------------
// Devices and their objects and parameters, for the lists of the form

function deviceLabel(device: Device): string {
  return device.ia ? `${T(device.name)} · ${device.ia}` : T(device.name);
}

// A device a reference stands for: the board's device, or a fresh one of the type.
function sampleDevice(ref: DeviceRef | undefined): Device | undefined {
  if (!ref) return undefined;
  if ("id" in ref) return deviceById(installation, ref.id);
  return newDeviceRecord(ref.type, "sample", typeInfo(ref.type).name, 0, 0);
}

const refValue = (ref: DeviceRef | undefined) => (ref === undefined ? "" : "id" in ref ? `id:${ref.id}` : `type:${ref.type}`);

function refFrom(value: string): DeviceRef | undefined {
  if (value.startsWith("id:")) return { id: value.slice(3) };
  if (value.startsWith("type:")) return { type: value.slice(5) };
  return undefined;
}

// Types offered for a `{ type }` reference and for "deviceExists": those on the board first.
function offeredTypes(): string[] {
  const onBoard = [...new Set(installation.devices.map((d) => d.type))];
  return [...onBoard, ...TYPE_IDS.filter((type) => !onBoard.includes(type))];
}

function option(value: string, label: string, selected: boolean): string {
  return `<option value="${esc(value)}"${selected ? " selected" : ""}>${esc(label)}</option>`;
}

function deviceOptions(current: DeviceRef | undefined, optional: boolean): string {
  const chosen = refValue(current);
  const devices = installation.devices.map((d) => option(`id:${d.id}`, deviceLabel(d), chosen === `id:${d.id}`)).join("");
  const types = offeredTypes()
    .map((type) => option(`type:${type}`, T("Dowolne: {1}", T(typeInfo(type).name)), chosen === `type:${type}`))
    .join("");
  const known = chosen === "" || installation.devices.some((d) => chosen === `id:${d.id}`) || chosen.startsWith("type:");
  return (
    (optional ? option("", T("— nie dotyczy —"), chosen === "") : "") +
    (known ? "" : option(chosen, T("(urządzenie usunięte)"), true)) +
    (devices ? `<optgroup label="${esc(T("Na planszy"))}">${devices}</optgroup>` : "") +
    `<optgroup label="${esc(T("Dowolne urządzenie typu"))}">${types}</optgroup>`
  );
}

function keyOptions(keys: ReadonlyArray<{ key: string; label: string }>, current: unknown): string {
  const list = [...keys];
  if (typeof current === "string" && !list.some((k) => k.key === current)) list.unshift({ key: current, label: current });
  return list.map((k) => option(k.key, k.label, k.key === current)).join("");
}

function objectKeys(device: Device | undefined): { key: string; label: string }[] {
  return (device?.objects ?? []).map((o) => ({ key: o.key, label: `${T(o.name)} (${o.key})` }));
}

function paramKeys(device: Device | undefined): { key: string; label: string }[] {
  return Object.keys(device?.params ?? {}).map((key) => ({ key, label: key }));
}

// A parameter typed as text: JSON when it reads as JSON and the parameter is no text, the
// text itself otherwise.
function paramValueFrom(text: string, like: ParamValue | undefined): ParamValue {
  if (typeof like === "string") return text;
  try {
    return JSON.parse(text) as ParamValue;
  } catch {
    return text;
  }
}

const paramValueText = (value: unknown) => (typeof value === "string" ? value : JSON.stringify(value ?? null));

// ---------------------------------------------------------------------------------------------
// The default check of each kind, built from what the board holds

function firstDevice(test: (device: Device) => boolean): Device | undefined {
  return installation.devices.find(test);
}

function anyRef(test: (device: Device) => boolean, fallbackType: string): DeviceRef {
  const device = firstDevice(test);
  return device ? { id: device.id } : { type: fallbackType };
}

function defaultCheck(kind: LessonCheckKind): LessonCheck {
  switch (kind) {
    case "deviceExists":
      return { kind, type: installation.devices[0]?.type ?? "power" };
    case "busWired":
      return { kind };
    case "address":
      return { kind, line: "1.1" };
    case "groupAddress": {
      const type = TYPE_IDS.find((t) => carriesGroupObjects(t)) ?? "power";
      const device = anyRef((d) => d.objects.length > 0, type);
      return { kind, device, object: sampleDevice(device)?.objects[0]?.key ?? "switch" };
    }
    case "parameter": {
      const device = anyRef((d) => isBusDevice(d.type) && Object.keys(d.params).length > 0, "dimmer");
      const sample = sampleDevice(device);
      const param = Object.keys(sample?.params ?? {})[0] ?? "name";
      return { kind, device, param, value: copy(sample?.params[param] ?? null) };
    }
    case "mains":
      return { kind, device: anyRef((d) => d.type === "lamp230", "lamp230") };
    case "run":
      return {
        kind,
        button: anyRef((d) => d.type === "switch1" || d.type === "multiSwitch", "switch1"),
        side: "up",
        lamp: anyRef((d) => d.type === "lamp230", "lamp230"),
        lit: true,
        withinMs: 2000,
      };
    case "allOf":
      return { kind, checks: [defaultCheck("deviceExists") as SimpleCheck, defaultCheck("busWired") as SimpleCheck] };
  }
}

// ---------------------------------------------------------------------------------------------
// The form

// What the form is drawn from; the panel draws it again when this changes.
export function teacherFormKey(lesson: Lesson): string {
  const devices = installation.devices.map((d) => `${d.id}:${d.name}:${d.ia}:${d.objects.map((o) => o.key).join(",")}`).join(";");
  return JSON.stringify([lessonToData(lesson), devices, planting, installation.connections.length, installation.powerCables.length]);
}

const field = (path: string, extra = "") => `data-lesson-field="${esc(path)}" data-focus-path="${esc(path)}"${extra}`;

function checkFieldHtml(prefix: string, check: LessonCheck, spec: CheckField): string {
  const path = `${prefix}.${spec.key}`;
  const value = (check as unknown as Json)[spec.key];
  const device = sampleDevice(
    (check as unknown as Json).device as DeviceRef | undefined ?? ((check as unknown as Json).button as DeviceRef | undefined),
  );
  let control: string;
  switch (spec.kind) {
    case "deviceType":
      control = `<select ${field(path)}>${offeredTypes().map((type) => option(type, T(typeInfo(type).name), type === value)).join("")}</select>`;
      break;
    case "device":
      control = `<select ${field(path)}>${deviceOptions(value as DeviceRef | undefined, spec.optional === true)}</select>`;
      break;
    case "objectKey":
      control = `<select ${field(path)}>${keyOptions(objectKeys(device), value)}</select>`;
      break;
    case "paramKey":
      control = `<select ${field(path)}>${keyOptions(paramKeys(device), value)}</select>`;
      break;
    case "side":
      control = `<select ${field(path)}>${option("up", T("górna strona klawisza"), value === "up")}${option("down", T("dolna strona klawisza"), value === "down")}</select>`;
      break;
    case "lit":
      control = `<select ${field(path)}>${option("true", T("lampa zapalona"), value === true)}${option("false", T("lampa zgaszona"), value === false)}</select>`;
      break;
    case "count":
    case "rocker":
      control = `<input type="number" min="${spec.kind === "count" ? 1 : 0}" step="1" ${field(path)} value="${esc(value ?? "")}">`;
      break;
    case "seconds":
      control = `<input type="number" min="0.1" max="60" step="0.1" ${field(path)} value="${esc(typeof value === "number" ? value / 1000 : "")}">`;
      break;
    case "checks":
      return subChecksHtml(prefix, (value as SimpleCheck[] | undefined) ?? []);
    case "paramValue":
      control = `<input type="text" translate="no" ${field(path)} value="${esc(paramValueText(value))}">`;
      break;
    default:
      control = `<input type="text" translate="no" spellcheck="false" ${field(path)} value="${esc(value ?? "")}">`;
  }
  const label = spec.optional ? `${T(spec.label)} ${T("(opcjonalnie)")}` : T(spec.label);
  return `<label class="lessonField"><span>${esc(label)}</span>${control}</label>`;
}

// A check's kind and its fields; `prefix` is the path of the check in the lesson.
function checkEditorHtml(prefix: string, check: LessonCheck, allowCombined: boolean): string {
  const spec = CHECK_KINDS.find((k) => k.kind === check.kind);
  const kinds = CHECK_KINDS.filter((k) => allowCombined || k.kind !== "allOf");
  return (
    `<label class="lessonField"><span>${esc(T("Sprawdzenie"))}</span><select ${field(`${prefix}.kind`)}>` +
    kinds.map((k) => option(k.kind, T(k.label), k.kind === check.kind)).join("") +
    `</select></label>` +
    (spec?.fields.map((f) => checkFieldHtml(prefix, check, f)).join("") ?? "")
  );
}

// The parts of a combined check, each a check of its own.
function subChecksHtml(prefix: string, checks: readonly SimpleCheck[]): string {
  const parts = checks
    .map(
      (check, index) =>
        `<li class="lessonSubCheck"><div class="lessonEditTaskHead"><span>${esc(T("Warunek {1}", index + 1))}</span>` +
        `<button type="button" class="lessonIconButton" data-lesson-act="removeSub" data-path="${esc(`${prefix}.checks.${index}`)}" ` +
        `title="${esc(T("Usuń warunek"))}" aria-label="${esc(T("Usuń warunek"))}"${checks.length === 1 ? " disabled" : ""}>✕</button></div>` +
        checkEditorHtml(`${prefix}.checks.${index}`, check, false) +
        `</li>`,
    )
    .join("");
  return (
    `<ol class="lessonSubChecks">${parts}</ol>` +
    `<button type="button" class="lessonSecondary lessonSmall" data-lesson-act="addSub" data-path="${esc(prefix)}"${checks.length >= 10 ? " disabled" : ""}>${esc(T("+ Dodaj warunek"))}</button>`
  );
}

function taskEditHtml(lesson: Lesson, index: number): string {
  const task = lesson.tasks[index]!;
  const last = lesson.tasks.length - 1;
  const button = (act: string, text: string, title: string, disabled: boolean) =>
    `<button type="button" class="lessonIconButton" data-lesson-act="${act}" data-task="${index}" title="${esc(T(title))}" aria-label="${esc(T(title))}"${disabled ? " disabled" : ""}>${text}</button>`;
  return (
    `<li class="lessonEditTask" data-task="${index}">` +
    `<div class="lessonEditTaskHead"><b>${esc(T("Zadanie {1}", index + 1))}</b><span class="lessonEditTaskTools">` +
    button("up", "↑", "Przesuń wyżej", index === 0) +
    button("down", "↓", "Przesuń niżej", index === last) +
    button("removeTask", "✕", "Usuń zadanie", lesson.tasks.length === 1) +
    `</span></div>` +
    `<label class="lessonField"><span>${esc(T("Treść dla ucznia"))}</span><textarea rows="2" translate="no" ${field(`task.${index}.text`)}>${esc(task.text)}</textarea></label>` +
    `<label class="lessonField"><span>${esc(T("Podpowiedź"))} ${esc(T("(opcjonalnie)"))}</span><input type="text" translate="no" ${field(`task.${index}.hint`)} value="${esc(task.hint ?? "")}"></label>` +
    checkEditorHtml(`task.${index}.check`, task.check, true) +
    `</li>`
  );
}

function faultTargetName(fault: PlantedFault): string {
  const device = (id: string) => {
    const found = deviceById(installation, id);
    return found ? deviceLabel(found) : id;
  };
  switch (fault.kind) {
    case "deadWire":
      return `${device(fault.a)} ↔ ${device(fault.b)}`;
    case "deadCable": {
      const cable = installation.powerCables.find((c) => c.id === fault.cable);
      return cable ? `${device(cable.a.deviceId)} ↔ ${device(cable.b.deviceId)}` : fault.cable;
    }
    case "duplicateAddress":
      return `${device(fault.device)} → ${fault.ia}`;
    case "missingFilter":
      return `${device(fault.coupler)} · ${fault.ga}`;
    case "wrongParameter":
      return `${device(fault.device)} · ${fault.param} = ${paramValueText(fault.value)}`;
    default:
      return device(fault.device);
  }
}

function pickedName(target: PickTarget): string {
  if (target.kind === "device") {
    const device = deviceById(installation, target.id);
    return device ? deviceLabel(device) : target.id;
  }
  if (target.kind === "wire") {
    const name = (id: string) => T(deviceById(installation, id)?.name ?? id);
    return `${name(target.a)} ↔ ${name(target.b)}`;
  }
  const cable = installation.powerCables.find((c) => c.id === target.id);
  const name = (id: string) => T(deviceById(installation, id)?.name ?? id);
  return cable ? `${name(cable.a.deviceId)} ↔ ${name(cable.b.deviceId)}` : target.id;
}

// The extra fields a fault needs once its device is chosen.
function plantExtrasHtml(target: PickTarget): string {
  if (target.kind !== "device") return "";
  const device = deviceById(installation, target.id);
  if (!device) return "";
  switch (planting.kind) {
    case "duplicateAddress": {
      const others = installation.devices.filter((d) => d.id !== device.id && d.ia);
      return (
        `<label class="lessonField"><span>${esc(T("Adres, który urządzenie przejmie"))}</span>` +
        `<select id="lessonFaultAddress">${others.map((d) => option(d.ia, `${d.ia} · ${T(d.name)}`, false)).join("")}</select></label>`
      );
    }
    case "missingFilter":
      return (
        `<label class="lessonField"><span>${esc(T("Adres grupowy usunięty z tablicy filtrów"))}</span>` +
        `<select id="lessonFaultGa">${filterTableOf(device).map((ga) => option(ga, ga, false)).join("")}</select></label>`
      );
    case "wrongParameter":
      return (
        `<label class="lessonField"><span>${esc(T("Parametr"))}</span><select id="lessonFaultParam">` +
        `${paramKeys(device).map((k) => option(k.key, `${k.key} = ${paramValueText(device.params[k.key])}`, false)).join("")}</select></label>` +
        `<label class="lessonField"><span>${esc(T("Błędna wartość"))}</span><input type="text" id="lessonFaultValue" translate="no"></label>`
      );
    default:
      return "";
  }
}

function faultsHtml(lesson: Lesson): string {
  const list = lesson.faults.length
    ? `<ul class="lessonFaults">${lesson.faults
        .map(
          (fault, index) =>
            `<li data-fault="${index}"><span class="lessonFaultLabel"><b>${esc(T(faultLabel(fault.kind)))}</b>` +
            `<span translate="no">${esc(faultTargetName(fault))}</span></span>` +
            `<button type="button" class="lessonIconButton" data-lesson-act="removeFault" data-fault="${index}" title="${esc(T("Usuń usterkę"))}" aria-label="${esc(T("Usuń usterkę"))}">✕</button></li>`,
        )
        .join("")}</ul>`
    : `<p class="panelNote">${esc(T("Nie umieszczono jeszcze usterek."))}</p>`;
  const kinds = FAULT_KINDS.map((k) => option(k.kind, T(k.label), k.kind === planting.kind)).join("");
  let step: string;
  if (planting.picking) {
    step = `<p class="lessonPickPrompt" role="status">${esc(T(PICK_PROMPTS[PICK_OF[planting.kind]]))}</p>` +
      `<button type="button" class="lessonSecondary" data-lesson-act="cancelPlant">${esc(T("Anuluj"))}</button>`;
  } else if (planting.target) {
    step =
      `<p class="lessonPicked">${esc(T("Wybrano:"))} <span translate="no">${esc(pickedName(planting.target))}</span></p>` +
      plantExtrasHtml(planting.target) +
      `<div class="lessonRow"><button type="button" class="lessonPrimary" data-lesson-act="plant">${esc(T("Umieść usterkę"))}</button>` +
      `<button type="button" class="lessonSecondary" data-lesson-act="cancelPlant">${esc(T("Anuluj"))}</button></div>`;
  } else {
    step = `<button type="button" class="lessonPrimary" data-lesson-act="pick">${esc(T("Wskaż na planszy"))}</button>`;
  }
  return (
    `<div class="panelCaption">${esc(T("USTERKI"))} · ${lesson.faults.length}</div>${list}` +
    `<div class="lessonPlant"><label class="lessonField"><span>${esc(T("Rodzaj usterki"))}</span>` +
    `<select id="lessonFaultKind">${kinds}</select></label>${step}</div>`
  );
}

export function lessonTeacherHtml(lesson: Lesson): string {
  return (
    `<p class="lessonTeacherNote">${esc(T("Widok nauczyciela to pomoc przy przygotowaniu lekcji, a nie blokada: uczeń też może go włączyć. Usterki są tu zaznaczone na planszy."))}</p>` +
    `<label class="lessonField"><span>${esc(T("Tytuł lekcji"))}</span><input type="text" translate="no" ${field("title")} value="${esc(lesson.title)}"></label>` +
    `<label class="lessonField"><span>${esc(T("Wprowadzenie"))}</span><textarea rows="3" translate="no" ${field("intro")}>${esc(lesson.intro)}</textarea></label>` +
    `<div class="panelCaption">${esc(T("ZADANIA"))}</div>` +
    `<ol class="lessonEditTasks">${lesson.tasks.map((_task, index) => taskEditHtml(lesson, index)).join("")}</ol>` +
    `<button type="button" class="lessonSecondary" data-lesson-act="addTask"${lesson.tasks.length >= MAX_TASKS ? " disabled" : ""}>${esc(T("+ Dodaj zadanie"))}</button>` +
    faultsHtml(lesson) +
    `<button type="button" class="lessonDanger" data-lesson-act="removeLesson">${esc(T("Usuń lekcję z projektu"))}</button>`
  );
}

// ---------------------------------------------------------------------------------------------
// Changes

// Applies a change to a copy; the copy replaces the lesson only when a project file could hold
// it, otherwise the first problem is told and the form shows the lesson as it was.
function commit(change: (draft: Lesson) => void, redraw: "redraw" | "asTyped" = "redraw"): boolean {
  const lesson = installation.lesson;
  if (!lesson) return false;
  const draft = copy(lesson);
  change(draft);
  const { problems } = checkLessonData(lessonToData(draft));
  if (problems.length > 0) {
    const problem = problems[0]!;
    toast(T(problem.text, ...problem.values));
    redrawLessonPanel();
    return false;
  }
  edit("param", () => {
    installation.lesson = draft;
  });
  if (redraw === "asTyped") adoptLessonPanel();
  else redrawLessonPanel();
  return true;
}

function changeCheckField(check: LessonCheck, spec: CheckField, element: HTMLInputElement | HTMLSelectElement): void {
  const target = check as unknown as Json;
  const text = element.value.trim();
  if (spec.optional && text === "") {
    delete target[spec.key];
    return;
  }
  switch (spec.kind) {
    case "device": {
      const ref = refFrom(element.value);
      if (ref) target[spec.key] = ref;
      break;
    }
    case "count":
    case "rocker":
      target[spec.key] = Number(text);
      break;
    case "seconds":
      target[spec.key] = Math.round(Number(text.replace(",", ".")) * 1000);
      break;
    case "lit":
      target[spec.key] = element.value === "true";
      break;
    case "paramValue": {
      const sample = sampleDevice(target.device as DeviceRef | undefined);
      target[spec.key] = paramValueFrom(element.value, sample?.params[String(target.param)]);
      break;
    }
    default:
      target[spec.key] = text;
  }
  // A new device or parameter key brings a value that fits it.
  if (check.kind === "parameter" && (spec.key === "device" || spec.key === "param")) {
    const sample = sampleDevice(check.device);
    if (spec.key === "device" && sample && !(check.param in sample.params)) check.param = Object.keys(sample.params)[0] ?? check.param;
    if (sample && check.param in sample.params) check.value = copy(sample.params[check.param]!);
  }
  if (check.kind === "groupAddress" && spec.key === "device") {
    const sample = sampleDevice(check.device);
    if (sample && !sample.objects.some((o) => o.key === check.object)) check.object = sample.objects[0]?.key ?? check.object;
  }
}

// The check a path names ("task.2.check", "task.2.check.checks.0") in the draft, with the part
// of the path after it.
function checkAt(draft: Lesson, parts: readonly string[]): { check: LessonCheck; parent: LessonCheck[] | null; index: number; rest: string[] } | null {
  const task = draft.tasks[Number(parts[1])];
  if (!task || parts[2] !== "check") return null;
  let check: LessonCheck = task.check;
  let parent: LessonCheck[] | null = null;
  let index = -1;
  let at = 3;
  while (parts[at] === "checks" && check.kind === "allOf" && parts[at + 1] !== undefined) {
    parent = check.checks;
    index = Number(parts[at + 1]);
    const next: LessonCheck | undefined = check.checks[index];
    if (!next) return null;
    check = next;
    at += 2;
  }
  return { check, parent, index, rest: parts.slice(at) };
}

function onFieldChange(element: HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement): void {
  const path = element.dataset.lessonField!;
  const parts = path.split(".");
  // A typed field shows what it commits; a choice may change the fields around it.
  const redraw = element instanceof HTMLSelectElement ? "redraw" : "asTyped";
  commit((draft) => {
    if (path === "title") draft.title = element.value.trim();
    else if (path === "intro") draft.intro = element.value;
    else if (parts[0] === "task") {
      const task = draft.tasks[Number(parts[1])];
      if (!task) return;
      if (parts[2] === "text") task.text = element.value.trim();
      else if (parts[2] === "hint") {
        if (element.value.trim()) task.hint = element.value.trim();
        else delete task.hint;
      } else {
        const found = checkAt(draft, parts);
        if (!found || found.rest.length !== 1) return;
        const key = found.rest[0]!;
        if (key === "kind") {
          const fresh = defaultCheck(element.value as LessonCheckKind);
          if (found.parent) found.parent[found.index] = fresh;
          else task.check = fresh;
          return;
        }
        const spec = CHECK_KINDS.find((k) => k.kind === found.check.kind)?.fields.find((f) => f.key === key);
        if (spec) changeCheckField(found.check, spec, element as HTMLInputElement);
      }
    }
  }, redraw);
}

function changeSubChecks(path: string, add: boolean): void {
  const parts = path.split(".");
  commit((draft) => {
    const found = checkAt(draft, parts);
    if (!found) return;
    if (add && found.check.kind === "allOf") found.check.checks.push(defaultCheck("deviceExists") as SimpleCheck);
    else if (!add && found.parent) found.parent.splice(found.index, 1);
  });
}

function newTask(): LessonTask {
  return { text: T("Nowe zadanie"), check: defaultCheck("busWired") };
}

function moveTask(index: number, by: number): void {
  commit((draft) => {
    const [task] = draft.tasks.splice(index, 1);
    if (task) draft.tasks.splice(index + by, 0, task);
  });
}

// The fault the form describes, or a refusal.
function faultToPlant(target: PickTarget): PlantedFault | string {
  const kind = planting.kind;
  if (target.kind === "wire") return { kind: "deadWire", a: target.a, b: target.b };
  if (target.kind === "cable") return { kind: "deadCable", cable: target.id };
  const device = deviceById(installation, target.id);
  if (!device) return "Nie można tu umieścić tej usterki";
  switch (kind) {
    case "noMains": {
      const cable = installation.powerCables.find((c) => [c.a, c.b].some((end) => end.deviceId === device.id && end.port === "IN"));
      return cable ? { kind, device: device.id, cable: cable.id } : "Wejście 230 V tego urządzenia nie jest podłączone";
    }
    case "breakerTripped":
    case "breakerMiswired":
      return { kind, device: device.id };
    case "duplicateAddress": {
      const ia = document.querySelector<HTMLSelectElement>("#lessonFaultAddress")?.value ?? "";
      return ia ? { kind, device: device.id, ia } : "Żadne inne urządzenie nie ma adresu do powielenia";
    }
    case "missingFilter": {
      const ga = document.querySelector<HTMLSelectElement>("#lessonFaultGa")?.value ?? "";
      return ga ? { kind, coupler: device.id, ga } : "Tablica filtrów tego urządzenia jest pusta";
    }
    case "wrongParameter": {
      const param = document.querySelector<HTMLSelectElement>("#lessonFaultParam")?.value ?? "";
      const text = document.querySelector<HTMLInputElement>("#lessonFaultValue")?.value ?? "";
      if (!param) return "Nie można tu umieścić tej usterki";
      const correct = copy(device.params[param] ?? null);
      const value = paramValueFrom(text, correct);
      if (JSON.stringify(value) === JSON.stringify(correct)) return "Błędna wartość musi różnić się od obecnej";
      return { kind, device: device.id, param, value, correct };
    }
    default:
      return "Nie można tu umieścić tej usterki";
  }
}

// Kinds that need nothing more than their target are planted at once when it is chosen.
const NEEDS_MORE: ReadonlySet<PlantedFaultKind> = new Set(["duplicateAddress", "missingFilter", "wrongParameter"]);

function plant(target: PickTarget): void {
  const fault = faultToPlant(target);
  if (typeof fault === "string") {
    toast(fault);
    return;
  }
  const lesson = installation.lesson;
  if (!lesson) return;
  // A refusal comes before anything is changed.
  let refusal: string | null = null;
  edit("param", () => {
    refusal = plantFault(installation, lesson, fault);
  });
  if (refusal) {
    toast(refusal);
    return;
  }
  planting.target = null;
  toast("Umieszczono usterkę");
  redrawLessonPanel();
}

// Another lesson or the learner's view: a half-planted fault is dropped.
export function resetTeacherForm(): void {
  planting.target = null;
  if (isPicking()) cancelPick();
  planting.picking = false;
}

function beginPick(): void {
  planting.picking = true;
  planting.target = null;
  startPick(
    PICK_OF[planting.kind],
    (target) => {
      planting.picking = false;
      if (target.kind === "device" && NEEDS_MORE.has(planting.kind)) {
        planting.target = target;
        redrawLessonPanel();
      } else {
        redrawLessonPanel();
        plant(target);
      }
    },
    () => {
      planting.picking = false;
      redrawLessonPanel();
    },
  );
  redrawLessonPanel();
}

async function removeLesson(): Promise<void> {
  const sure = await decide({
    icon: "?",
    title: "Usunąć lekcję z projektu?",
    text: "Tytuł, zadania i zapis usterek znikną z projektu; instalacja na planszy zostaje. Cofnij: Ctrl+Z.",
    confirm: "Usuń lekcję",
    cancel: "Anuluj",
  });
  if (!sure) return;
  cancelPick();
  edit("param", () => {
    delete installation.lesson;
  });
  setTeacherView(false);
}

// A lesson for the board as it stands, opened in the teacher's view.
export function createLessonHere(): void {
  if (!installation.lesson) {
    edit("param", () => {
      const lesson = createLesson(T("Nowa lekcja"));
      lesson.tasks.push(newTask());
      installation.lesson = lesson;
    });
  }
  setTeacherView(true);
}

function onAction(button: HTMLElement): void {
  const act = button.dataset.lessonAct;
  const task = Number(button.dataset.task);
  switch (act) {
    case "addTask":
      commit((draft) => void draft.tasks.push(newTask()));
      break;
    case "removeTask":
      commit((draft) => void draft.tasks.splice(task, 1));
      break;
    case "up":
      moveTask(task, -1);
      break;
    case "down":
      moveTask(task, 1);
      break;
    case "pick":
      beginPick();
      break;
    case "cancelPlant":
      planting.target = null;
      if (isPicking()) cancelPick();
      else redrawLessonPanel();
      break;
    case "plant":
      if (planting.target) plant(planting.target);
      break;
    case "removeFault": {
      const lesson = installation.lesson;
      const fault = lesson?.faults[Number(button.dataset.fault)];
      if (!lesson || !fault) return;
      edit("param", () => removeFault(installation, lesson, fault));
      toast("Usunięto usterkę");
      redrawLessonPanel();
      break;
    }
    case "removeLesson":
      void removeLesson();
      break;
    case "addSub":
    case "removeSub":
      changeSubChecks(button.dataset.path ?? "", act === "addSub");
      break;
  }
}

export function installLessonTeacher(link: PanelLink): void {
  panel = link;
  const element = byId("lessonPanel");
  element.addEventListener("click", (event) => {
    const button = (event.target as Element).closest<HTMLElement>("[data-lesson-act]");
    if (button && !(button as HTMLButtonElement).disabled) onAction(button);
  });
  element.addEventListener("change", (event) => {
    const target = event.target as HTMLElement;
    if (target.id === "lessonFaultKind") {
      planting.kind = (target as HTMLSelectElement).value as PlantedFaultKind;
      planting.target = null;
      if (isPicking()) cancelPick();
      redrawLessonPanel();
      return;
    }
    if (target.dataset.lessonField) onFieldChange(target as HTMLInputElement);
  });
  // Enter in a one-line field commits it, as leaving it does.
  element.addEventListener("keydown", (event) => {
    const target = event.target as HTMLElement;
    if (event.key === "Enter" && target instanceof HTMLInputElement && target.dataset.lessonField) {
      event.preventDefault();
      target.blur();
    }
  });
}
