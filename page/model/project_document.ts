// The project document: the JSON form of the installation that is saved to ".mfknx" files and
// carried by standalone executables, its reduced editable form (unsaved changes, undo), and the
// loader. A loaded document is untrusted: everything is checked before anything changes, and
// what the board cannot live with is repaired or dropped.
import { isDeviceType, isMainsType, typeInfo } from "./catalogue.ts";
import { renameCouplers } from "./couplers.ts";
import { BLIND_STOPPED, type Device, type GroupObject, type Params } from "./device.ts";
import { checkLoadedAddresses, normaliseDeviceAddresses } from "./individual_address.ts";
import {
  wireKey,
  type Background,
  type Connection,
  type GroupAddress,
  type Installation,
  type Point,
  type PowerCable,
} from "./installation.ts";
import { JUNCTION_SLOTS, upkeepJunctionSlots } from "./junction_slots.ts";
import { cableTypeOf, DEFAULT_CABLE_TYPE } from "./cables.ts";
import {
  boardModules,
  clampRail,
  isDinMountable,
  modulesOf,
  moduleUnit,
  NO_ROOM_ON_RAIL,
  RAIL_LEFT,
  RAIL_PITCH,
  RAIL_TOP,
  unmountDevice,
} from "./din_rails.ts";
import { renewProjectRun } from "./project_run.ts";
import { completeCouplerSides } from "./topology.ts";
import { readProjectLesson, restoreHeldAddresses, savedLesson, type LessonMessage, type ProjectLesson } from "./lesson_document.ts";

export const PROJECT_FORMAT = "MFKNX";
// The layout generation of the 230 V layer; drawn geometry of another generation is dropped.
export const LAYOUT_VERSION = "1.7.14";
export const INSTALLATION230_VERSION = 5;
export const SIMULATOR_LABEL = "KNX + okablowanie zasilające 230 V";
export const MAX_ROUTE_POINTS = 100;
export const MAX_COORDINATE = 100_000;

// Refusal messages of the loader (Polish, translated where shown).
export const MESSAGES = {
  junctionTable: "Nieprawidłowe zaciski kostki",
  junctionSlot: "Nieprawidłowy zacisk kostki",
  couplerTable: "Nieprawidłowe zaciski sprzęgła",
  couplerTerminal: "Nieprawidłowy zacisk",
  route: "MFKNX",
  background: "Nie można odczytać podkładu",
  backgroundScale: "Skala podkładu poza zakresem",
  file: "Nieprawidłowy plik MFKNX",
  deviceIds: "Nieprawidłowe lub powielone identyfikatory urządzeń",
  address: "Nieprawidłowy lub powielony adres indywidualny",
  ipInterface: "Projekt może zawierać jeden interfejs IP",
} as const;

export class ProjectLoadError extends Error {}

// The notice of a file whose installation loaded but whose lesson was refused.
export const LESSON_DROPPED = "Lekcja z pliku jest uszkodzona i została pominięta";

// Run-time fields of any device record that never go into a file. A behaviour that keeps more
// working state on its records (climate outputs, wind alarms, saved positions) names those
// fields itself (`TypeLookups.unsavedFields`).
const NOT_SAVED: ReadonlySet<string> = new Set(["blindTimer", "slatCaptionTimer", "dimmerTimer", "rampTimer", "paramsOpen"]);

export interface SavedCable {
  id: string;
  a: { deviceId: string; port: string };
  b: { deviceId: string; port: string };
  points: Point[];
  cableType: string;
  cores: string;
}

export interface ProjectDocument {
  format: string;
  version: number;
  savedAt?: string;
  groups: GroupAddress[];
  connections: Connection[];
  devices: Record<string, unknown>[];
  background: Background;
  busRoutes: Record<string, Point[]>;
  couplerPorts: Record<string, Record<string, string | null>>;
  junctionSlots: Record<string, Record<string, string>>;
  installation230: { version: number; cables: SavedCable[]; seq: number };
  simulator: string;
  velVersion: string;
  visualLayout176: { technicalTransparency: number; graphicalTransparency: number };
  // A teacher's lesson (lesson_document.ts); only in projects that carry one. Builds that do
  // not know it open the installation and ignore the member.
  lesson?: Record<string, unknown>;
}

type Json = Record<string, unknown>;

const isObject = (value: unknown): value is Json =>
  typeof value === "object" && value !== null && !Array.isArray(value);

const copy = <T>(value: T): T => (value === undefined ? value : (JSON.parse(JSON.stringify(value)) as T));

const finiteOr = (value: unknown, fallback: number): number =>
  typeof value === "number" && Number.isFinite(value) ? value : fallback;

const clamp = (value: number, min: number, max: number): number => Math.min(max, Math.max(min, value));

export function clampedScale(scale: unknown): number {
  return typeof scale === "number" && Number.isFinite(scale) ? clamp(scale, 0.15, 3) : 1;
}

function percent(value: unknown): number {
  return typeof value === "number" && !Number.isNaN(value) ? clamp(value, 0, 100) : 0;
}

// ---------------------------------------------------------------------------------------------
// Writing

function savedDevice(device: Device, types: TypeLookups): Record<string, unknown> {
  const unsaved = types.unsavedFields(device.type);
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(device)) {
    if (NOT_SAVED.has(key) || unsaved.includes(key) || value === undefined || typeof value === "function") continue;
    out[key] = value;
  }
  types.savedForm(device.type, out);
  return copy(out);
}

function liveKeys(installation: Installation): Set<string> {
  return new Set(installation.connections.map(([a, b]) => wireKey(a, b)));
}

type Copier = <T>(value: T) => T;
const share: Copier = (value) => value;

function savedRoutes(installation: Installation, keys: Set<string>): Record<string, Point[]> {
  const routes: Record<string, Point[]> = {};
  for (const [key, points] of Object.entries(installation.busRoutes)) {
    if (!keys.has(key) || !Array.isArray(points) || points.length === 0) continue;
    routes[key] = points.map((p) => ({ x: p.x, y: p.y }));
  }
  return routes;
}

function savedCouplerPorts(installation: Installation, clone: Copier): Record<string, Record<string, string | null>> {
  const ports: Record<string, Record<string, string | null>> = {};
  for (const [a, b] of installation.connections) {
    const key = wireKey(a, b);
    const entry = installation.couplerPorts[key];
    ports[key] = isObject(entry) ? (clone(entry) as Record<string, string | null>) : {};
  }
  return ports;
}

function savedJunctionSlots(installation: Installation, keys: Set<string>): Record<string, Record<string, string>> {
  const slots: Record<string, Record<string, string>> = {};
  for (const [key, entry] of Object.entries(installation.junctionSlots)) {
    if (!keys.has(key) || !isObject(entry)) continue;
    const table: Record<string, string> = {};
    for (const [junction, slot] of Object.entries(entry)) {
      if (typeof slot === "string" && (JUNCTION_SLOTS as readonly string[]).includes(slot)) table[junction] = slot;
    }
    if (Object.keys(table).length > 0) slots[key] = table;
  }
  return slots;
}

// The parts the full and the editable form share; `clone` makes them fresh copies.
function commonParts(installation: Installation, clone: Copier) {
  const keys = liveKeys(installation);
  return {
    background: clone(installation.background),
    busRoutes: savedRoutes(installation, keys),
    couplerPorts: savedCouplerPorts(installation, clone),
    junctionSlots: savedJunctionSlots(installation, keys),
    installation230: {
      version: INSTALLATION230_VERSION,
      cables: clone(installation.powerCables) as SavedCable[],
      seq: installation.cableCounter,
    },
    simulator: SIMULATOR_LABEL,
    velVersion: LAYOUT_VERSION,
    visualLayout176: {
      technicalTransparency: finiteOr(installation.visualLayout?.technicalTransparency, 0),
      graphicalTransparency: finiteOr(installation.visualLayout?.graphicalTransparency, 0),
    },
  };
}

// The behaviours say which of their run-time fields stay out of the file.
export function projectData(installation: Installation, types: TypeLookups, now: Date = new Date()): ProjectDocument {
  return withLesson(installation, {
    format: PROJECT_FORMAT,
    version: 1,
    savedAt: now.toISOString(),
    groups: copy(installation.groups),
    connections: copy(installation.connections),
    devices: installation.devices.map((device) => savedDevice(device, types)),
    ...commonParts(installation, copy),
  });
}

// Adds the lesson of a project that has one. A planted duplicate address is written as no
// address and held in the lesson, since every loader refuses duplicates.
function withLesson(installation: Installation, document: ProjectDocument): ProjectDocument {
  if (!installation.lesson) return document;
  const { lesson, held } = savedLesson(installation, installation.lesson);
  for (const device of document.devices) if (typeof device.id === "string" && held.has(device.id)) device.ia = "";
  document.lesson = lesson;
  return document;
}

function editableDevice(device: Device, clone: Copier): Record<string, unknown> {
  const out: Record<string, unknown> = {
    id: device.id,
    type: device.type,
    name: device.name,
    ia: device.ia,
    x: device.x,
    y: device.y,
    params: clone(device.params),
    objects: (device.objects ?? []).map((o: GroupObject) => ({
      id: o.id,
      key: o.key,
      name: o.name,
      dpt: o.dpt,
      direction: o.direction,
      gas: [...o.gas],
    })),
    scale: clampedScale(device.scale),
  };
  if (device.velBoardId !== undefined) {
    out.velBoardId = device.velBoardId;
    out.velBoardRail = device.velBoardRail;
    out.velBoardSlot = device.velBoardSlot;
  }
  return out;
}

function editableForm(installation: Installation, clone: Copier): ProjectDocument {
  return withLesson(installation, {
    format: PROJECT_FORMAT,
    version: 1,
    groups: clone(installation.groups),
    connections: clone(installation.connections),
    devices: installation.devices.map((device) => editableDevice(device, clone)),
    ...commonParts(installation, clone),
  });
}

// What the learner edits, without run-time state: compared for unsaved changes, kept by undo.
export function editableProject(installation: Installation): ProjectDocument {
  return editableForm(installation, copy);
}

// The editable form as JSON text, built without copying first: the history samples it every
// 500 ms and after every event, and only ever compares and keeps the text.
export function editableProjectText(installation: Installation): string {
  return JSON.stringify(editableForm(installation, share));
}

// ---------------------------------------------------------------------------------------------
// Checking

const ID_PATTERN = /^[A-Za-z0-9_-]+$/;
const IMAGE_DATA = /^data:image\/(?:png|jpeg|webp);base64,[A-Za-z0-9+/]*={0,2}$/;
const PRESETS = ["room", "studio", "apartment", "house", "office"];
const MAX_IMAGE_CHARS = 7_000_000;

function refuse(message: string): never {
  throw new ProjectLoadError(message);
}

function checkJunctionSlots(value: unknown): Record<string, Record<string, string>> {
  if (!isObject(value)) return {};
  const out: Record<string, Record<string, string>> = {};
  for (const [key, entry] of Object.entries(value)) {
    if (!isObject(entry)) refuse(MESSAGES.junctionTable);
    for (const slot of Object.values(entry)) {
      if (typeof slot !== "string" || !(JUNCTION_SLOTS as readonly string[]).includes(slot)) refuse(MESSAGES.junctionSlot);
    }
    out[key] = { ...(entry as Record<string, string>) };
  }
  return out;
}

function checkCouplerPorts(value: unknown): Record<string, Record<string, string | null>> {
  if (value === undefined || value === null) return {};
  if (!isObject(value)) refuse(MESSAGES.couplerTable);
  const out: Record<string, Record<string, string | null>> = {};
  for (const [key, entry] of Object.entries(value)) {
    if (!isObject(entry)) refuse(MESSAGES.couplerTable);
    for (const terminal of Object.values(entry)) {
      if (terminal !== null && terminal !== "P" && terminal !== "S") refuse(MESSAGES.couplerTerminal);
    }
    out[key] = { ...(entry as Record<string, string | null>) };
  }
  return out;
}

const isCoordinate = (value: unknown): value is number =>
  typeof value === "number" && Number.isFinite(value) && value >= 0 && value <= MAX_COORDINATE;

function checkBusRoutes(value: unknown): Record<string, Point[]> {
  if (!isObject(value)) return {};
  const out: Record<string, Point[]> = {};
  for (const [key, points] of Object.entries(value)) {
    if (!Array.isArray(points) || points.length > MAX_ROUTE_POINTS) refuse(MESSAGES.route);
    out[key] = points.map((point) => {
      if (!isObject(point) || !isCoordinate(point.x) || !isCoordinate(point.y)) refuse(MESSAGES.route);
      return { x: point.x, y: point.y };
    });
  }
  return out;
}

const inRange = (value: unknown, min: number, max: number): value is number =>
  typeof value === "number" && Number.isFinite(value) && value >= min && value <= max;

export function checkBackground(value: unknown): Background {
  if (value === undefined || value === null) return { kind: "grid" };
  if (!isObject(value)) refuse(MESSAGES.background);
  let background: Background;
  if (value.kind === "grid") background = { kind: "grid" };
  else if (value.kind === "preset" && typeof value.id === "string" && PRESETS.includes(value.id)) {
    background = { kind: "preset", id: value.id };
  } else if (
    value.kind === "image" &&
    typeof value.data === "string" &&
    value.data.length <= MAX_IMAGE_CHARS &&
    IMAGE_DATA.test(value.data) &&
    inRange(value.width, 100, 10_000) &&
    inRange(value.height, 1, 20_000)
  ) {
    background = { kind: "image", data: value.data, width: value.width, height: value.height };
  } else {
    refuse(MESSAGES.background);
  }
  if (value.scale131 !== undefined) {
    if (!inRange(value.scale131, 0.1, 4)) refuse(MESSAGES.backgroundScale);
    background.scale131 = value.scale131;
  }
  return background;
}

// A document that passed every check, ready to replace the installation.
export interface CheckedProject {
  order: string[]; // every device id, in the file's order
  devices: Json[]; // KNX devices (deep copies)
  mainsDevices: Json[]; // 230 V equipment (deep copies), appended after the repairs
  connections: unknown[];
  groups: unknown[];
  background: Background;
  busRoutes: Record<string, Point[]>;
  couplerPorts: Record<string, Record<string, string | null>>;
  junctionSlots: Record<string, Record<string, string>>;
  installation230: unknown;
  velVersion: unknown;
  visualLayout176: unknown;
  lesson: ProjectLesson; // the checked lesson, or why the file's lesson is dropped
}

// Every check of a document, in a fixed order; the first that fails throws its message.
// Nothing outside the returned copy is touched.
export function checkProjectData(document: unknown): CheckedProject {
  const source: Json = isObject(document) ? document : {};
  const deviceList = Array.isArray(source.devices) ? source.devices : [];
  const isMains = (d: unknown) => isObject(d) && typeof d.type === "string" && isMainsType(d.type);
  const junctionSlots = checkJunctionSlots(source.junctionSlots);
  const couplerPorts = checkCouplerPorts(source.couplerPorts);
  const busRoutes = checkBusRoutes(source.busRoutes);
  const background = checkBackground(source.background);
  if (
    !isObject(document) ||
    (source.format !== undefined && source.format !== PROJECT_FORMAT) ||
    !Array.isArray(source.devices) ||
    !Array.isArray(source.connections) ||
    !Array.isArray(source.groups)
  ) {
    refuse(MESSAGES.file);
  }
  // Ids are checked across all devices, 230 V equipment included: cables and mountings name
  // devices by id, so a duplicate among them would tie two devices together.
  const ids = new Set<string>();
  for (const device of deviceList) {
    if (!isObject(device) || !isDeviceType(device.type)) refuse(MESSAGES.deviceIds);
    if (typeof device.id !== "string" || !ID_PATTERN.test(device.id) || ids.has(device.id)) refuse(MESSAGES.deviceIds);
    ids.add(device.id);
  }
  const knx = deviceList.filter((d) => !isMains(d)) as Json[];
  const addressProblem = checkLoadedAddresses(knx);
  if (addressProblem) refuse(addressProblem);
  return {
    order: [...ids],
    devices: copy(knx),
    mainsDevices: copy(deviceList.filter(isMains) as Json[]),
    connections: copy(source.connections as unknown[]),
    groups: copy(source.groups as unknown[]),
    background,
    busRoutes,
    couplerPorts,
    junctionSlots,
    installation230: copy(source.installation230),
    velVersion: source.velVersion,
    visualLayout176: source.visualLayout176,
    lesson: readProjectLesson(source.lesson),
  };
}

// ---------------------------------------------------------------------------------------------
// Replacing

// What the document needs of the device behaviours, handed in by the layer that knows them:
// the default parameters of a type, the rebuilding of a device's objects from its parameters,
// the repair of what an older or damaged file left on a loaded device, and what of a record's
// run-time state stays out of a file.
export interface TypeLookups {
  defaults(type: string): Params;
  syncObjects(device: Device): void;
  repair(device: Device): void;
  // Run-time fields the type keeps on its records beyond the ones every record may have.
  unsavedFields(type: string): readonly string[];
  // Reduces the run-time parts of a record being saved to what a file keeps (in place).
  savedForm(type: string, saved: Record<string, unknown>): void;
}

export interface LoadOptions {
  // An undo snapshot: every device starts from rest (no ramp, no output, no telegram values).
  resetRuntime?: boolean;
}

export interface LoadResult {
  notices: string[]; // Polish messages to show after the load ("Brak miejsca na tej szynie DIN")
  runId: string;
  // Why the file's lesson was dropped (the installation itself loaded); empty otherwise.
  lessonProblems?: LessonMessage[];
}

// The first run of digits in an id, 0 without one.
export function idNumber(id: string): number {
  const match = /\d+/.exec(id);
  return match ? Number(match[0]) : 0;
}

// All digits of an id read as one number (a cable id "pc1a2" counts 12).
function allDigits(id: string): number {
  const digits = id.replace(/\D/g, "");
  return digits ? Number(digits) : 0;
}

// The fields every board module relies on, whatever the file held.
function frameOf(raw: Json): Device {
  const type = raw.type as string;
  const device = raw as unknown as Device;
  if (typeof device.name !== "string") device.name = typeInfo(type).name;
  if (typeof device.ia !== "string") device.ia = "";
  device.x = finiteOr(device.x, 0);
  device.y = finiteOr(device.y, 0);
  device.program = device.program === true;
  if (device.scale !== undefined && !(typeof device.scale === "number" && Number.isFinite(device.scale))) {
    delete device.scale;
  }
  delete device.paramsOpen;
  return device;
}

// A group object list as the object rebuild reads it: entries with their addresses as texts.
function cleanObjects(objects: unknown): GroupObject[] {
  if (!Array.isArray(objects)) return [];
  return objects.filter(isObject).map((o) => ({
    ...(o as unknown as GroupObject),
    gas: Array.isArray(o.gas) ? o.gas.filter((ga): ga is string => typeof ga === "string") : [],
  }));
}

function resetRuntime(device: Device): void {
  device.program = false;
  device.level = 0;
  device.position = 50;
  device.slatAngle = 0;
  device.moving = isMainsType(device.type) ? "" : BLIND_STOPPED;
  delete device.motion; // at rest
  device.panelData = {};
  for (const object of device.objects) object.state = 0;
}

function toCoordinate(value: unknown): number | null {
  if (typeof value === "number") return Number.isFinite(value) ? value : null;
  if (typeof value === "string" && value.trim() !== "") {
    const n = Number(value);
    return Number.isFinite(n) ? n : null;
  }
  return null;
}

function portRef(value: unknown): { deviceId: string; port: string } | null {
  if (!isObject(value) || typeof value.deviceId !== "string" || typeof value.port !== "string") return null;
  return { deviceId: value.deviceId, port: value.port };
}

// Read leniently: what is not a usable cable is left out, never a reason to refuse the file.
function loadCables(installation230: unknown): { cables: PowerCable[]; counter: number } {
  const section = isObject(installation230) ? installation230 : {};
  const list = Array.isArray(section.cables) ? section.cables : [];
  let counter = Math.max(0, finiteOr(section.seq, 0));
  const cables: PowerCable[] = [];
  for (const raw of list) {
    if (!isObject(raw) || typeof raw.id !== "string") continue;
    const a = portRef(raw.a);
    const b = portRef(raw.b);
    if (!a || !b) continue;
    const cableType = typeof raw.cableType === "string" && raw.cableType !== "" ? raw.cableType : DEFAULT_CABLE_TYPE;
    const cores = typeof raw.cores === "string" && raw.cores !== "" ? raw.cores : cableTypeOf(cableType).cores;
    const points: Point[] = [];
    for (const point of Array.isArray(raw.points) ? raw.points : []) {
      if (points.length >= MAX_ROUTE_POINTS) break;
      if (!isObject(point)) continue;
      const x = toCoordinate(point.x);
      const y = toCoordinate(point.y);
      if (x !== null && y !== null) points.push({ x, y });
    }
    cables.push({ ...(raw as object), id: raw.id, a, b, points, cableType, cores } as PowerCable);
    counter = Math.max(counter, allDigits(raw.id));
  }
  return { cables, counter };
}

// ---- DIN mounting as it is checked on load ----------------------------------------------------

// Every mounted apparatus, in list order, gets the nearest free slot on its (clamped) rail from
// its stored one; an apparatus placed earlier keeps its slot, one that finds no room is
// unmounted. A mounting on a board that is not in the project stays as stored. Only apparatus
// already placed count as occupying a rail: a later one at a damaged, overlapping slot must
// not push out the one before it.
export function placeMountedDevices(devices: Device[]): string[] {
  const notices: string[] = [];
  const boards = new Map(devices.filter((d) => d.type === "distributionBoard").map((d) => [d.id, d]));
  const taken = new Map<string, Array<[number, number]>>(); // board|rail → [from, to)
  for (const device of devices) {
    if (device.velBoardId === undefined) continue;
    if (!isDinMountable(device.type) || typeof device.velBoardId !== "string") {
      unmountDevice(device);
      continue;
    }
    const board = boards.get(device.velBoardId);
    if (!board) continue;
    const te = modulesOf(device.type);
    const modules = boardModules(board);
    const rail = clampRail(board, device.velBoardRail);
    const ranges = taken.get(`${board.id}|${rail}`) ?? [];
    const free = (s: number) => s >= 0 && s + te <= modules && ranges.every(([from, to]) => s + te <= from || s >= to);
    const wanted = clamp(Math.round(finiteOr(device.velBoardSlot, 0)), 0, Math.max(0, modules - te));
    let slot = free(wanted) ? wanted : -1;
    for (let distance = 1; slot < 0 && distance < modules; distance++) {
      if (free(wanted + distance)) slot = wanted + distance;
      else if (free(wanted - distance)) slot = wanted - distance;
    }
    if (slot < 0) {
      unmountDevice(device);
      notices.push(NO_ROOM_ON_RAIL);
      continue;
    }
    ranges.push([slot, slot + te]);
    taken.set(`${board.id}|${rail}`, ranges);
    device.velBoardRail = rail;
    device.velBoardSlot = slot;
    device.x = board.x + RAIL_LEFT + slot * moduleUnit(board);
    device.y = board.y + RAIL_TOP + rail * RAIL_PITCH;
  }
  return notices;
}

// ---------------------------------------------------------------------------------------------

// Replaces the installation's contents with a checked document and repairs what the board
// needs. The caller stops running work first and redraws afterwards.
export function applyProjectData(
  installation: Installation,
  checked: CheckedProject,
  types: TypeLookups,
  options: LoadOptions = {},
): LoadResult {
  const { defaults, syncObjects, repair } = types;
  const runId = renewProjectRun();
  const devices = checked.devices.map(frameOf);
  for (const device of devices) {
    if (!isObject(device.params)) device.params = defaults(device.type);
    device.objects = cleanObjects(device.objects);
  }
  installation.devices = devices;
  installation.groups = checked.groups
    .filter((g): g is Json => isObject(g) && typeof g.ga === "string")
    .map((g) => ({ ...g, name: typeof g.name === "string" ? g.name : "", dpt: typeof g.dpt === "string" ? g.dpt : "" }) as GroupAddress);
  installation.background = checked.background;
  installation.busRoutes = checked.busRoutes;
  installation.couplerPorts = checked.couplerPorts;
  installation.junctionSlots = checked.junctionSlots;
  normaliseDeviceAddresses(installation);

  for (const device of devices) repair(device);
  renameCouplers(installation);
  for (const device of devices) syncObjects(device);

  const mains = checked.mainsDevices.map(frameOf);
  for (const device of mains) {
    device.params = { ...defaults(device.type), ...(isObject(device.params) ? (device.params as Params) : {}) };
    device.objects = [];
    device.ia = "";
    repair(device);
  }
  // The 230 V equipment goes back to its place in the list: the order decides how boxes stack,
  // and a saved and reopened board must look as it did.
  const byId = new Map([...devices, ...mains].map((d) => [d.id, d]));
  installation.devices = checked.order.map((id) => byId.get(id)!);

  // Bus cables are pairs of two different devices of the project; anything else is dropped.
  const ids = new Set(installation.devices.map((d) => d.id));
  installation.connections = checked.connections.filter(
    (c): c is Connection =>
      Array.isArray(c) && c.length === 2 && typeof c[0] === "string" && typeof c[1] === "string" &&
      c[0] !== c[1] && ids.has(c[0]) && ids.has(c[1]),
  ) as Connection[];
  installation.connections = installation.connections.map(([a, b]) => [a, b]);
  completeCouplerSides(installation);
  upkeepJunctionSlots(installation);

  const { cables, counter } = loadCables(checked.installation230);
  installation.powerCables = cables;
  installation.cableCounter = counter;
  installation.deviceCounter = installation.devices.reduce((n, d) => Math.max(n, idNumber(d.id)), 0);

  const notices = placeMountedDevices(installation.devices);
  if (checked.velVersion !== LAYOUT_VERSION) {
    for (const cable of installation.powerCables) cable.points = [];
    const mounted = new Set(installation.devices.filter((d) => d.velBoardId !== undefined).map((d) => d.id));
    for (const [a, b] of installation.connections) {
      if (mounted.has(a) || mounted.has(b)) delete installation.busRoutes[wireKey(a, b)];
    }
  }
  const layout = isObject(checked.visualLayout176) ? checked.visualLayout176 : {};
  installation.visualLayout = {
    technicalTransparency: percent(layout.technicalTransparency),
    graphicalTransparency: percent(layout.graphicalTransparency),
  };
  if (options.resetRuntime) for (const device of installation.devices) resetRuntime(device);
  // The lesson comes last: its marks and held addresses name the devices and wires just made.
  const { lesson, problems, held } = checked.lesson;
  if (lesson) {
    installation.lesson = lesson;
    restoreHeldAddresses(installation, held);
  } else {
    delete installation.lesson;
  }
  if (problems.length > 0) {
    notices.push(LESSON_DROPPED);
    return { notices, runId, lessonProblems: problems };
  }
  return { notices, runId };
}

// Checks the document and, only when every check passes, replaces the installation with it.
export function loadProjectData(
  installation: Installation,
  document: unknown,
  types: TypeLookups,
  options: LoadOptions = {},
): LoadResult {
  return applyProjectData(installation, checkProjectData(document), types, options);
}
