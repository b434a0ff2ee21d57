// Operations on the installation's group addresses and the main/middle group tree the manager
// shows. Addresses are compared as text everywhere: 1/0/01 and 1/0/1 are different records.
import type { Device } from "./device.ts";
import { dptSize, sameDptSize } from "./dpt_catalog.ts";
import type { GroupAddress, Installation } from "./installation.ts";

// Three-level form, three runs of decimal digits. The manager checks no ranges: an address
// outside main 0–31 / middle 0–7 / sub 0–255 stays on the page and never reaches the gateway.
const GROUP_ADDRESS_TEXT = /^\d+\/\d+\/\d+$/;

export function isGroupAddressText(text: string): boolean {
  return GROUP_ADDRESS_TEXT.test(text);
}

export const INVALID_ENTRY = "Uzupełnij poprawny adres i nazwę";
export const ADDRESS_EXISTS = "Adres już istnieje";

export interface GroupEntry {
  ga: string;
  name: string;
  dpt: string;
}

// The form's content as the manager takes it: address and name trimmed.
export function trimEntry(entry: GroupEntry): GroupEntry {
  return { ga: entry.ga.trim(), name: entry.name.trim(), dpt: entry.dpt };
}

// Why an entry cannot be saved, or null. `editedIndex` is the record being edited, which may
// keep its own address.
export function entryRefusal(
  groups: readonly GroupAddress[],
  entry: GroupEntry,
  editedIndex: number | null,
): string | null {
  if (!isGroupAddressText(entry.ga) || entry.name === "") return INVALID_ENTRY;
  if (groups.some((group, index) => index !== editedIndex && group.ga === entry.ga)) return ADDRESS_EXISTS;
  return null;
}

export function addGroupAddress(installation: Installation, entry: GroupEntry): GroupAddress {
  const record: GroupAddress = { ga: entry.ga, name: entry.name, dpt: entry.dpt };
  installation.groups.push(record);
  return record;
}

// The two size texts when an edit changes the address's size (and objects may lose it).
export function sizeChange(oldDpt: string, newDpt: string): { from: string; to: string } | null {
  if (sameDptSize(oldDpt, newDpt)) return null;
  return { from: dptSize(oldDpt), to: dptSize(newDpt) };
}

export function sizeChangeQuestion(change: { from: string; to: string }): string {
  return `Zmiana z ${change.from} na ${change.to} usunie ten adres z obiektów o niezgodnej wielkości. Kontynuować?`;
}

function* allObjects(devices: readonly Device[]) {
  for (const device of devices) yield* device.objects;
}

// Changes a record in place (its other fields stay). Every object keeps the address at its
// position under the new text, and objects whose size no longer matches lose it.
export function editGroupAddress(installation: Installation, index: number, entry: GroupEntry): void {
  const record = installation.groups[index];
  if (!record) return;
  const oldGa = record.ga;
  record.ga = entry.ga;
  record.name = entry.name;
  record.dpt = entry.dpt;
  for (const object of allObjects(installation.devices)) {
    if (!object.gas.includes(oldGa) && !object.gas.includes(entry.ga)) continue;
    const renamed = object.gas.map((ga) => (ga === oldGa ? entry.ga : ga));
    // An object that also carried the new text already keeps it once, at its first place.
    object.gas = renamed.filter((ga, i) => ga !== entry.ga || renamed.indexOf(ga) === i);
    if (!sameDptSize(object.dpt, entry.dpt)) object.gas = object.gas.filter((ga) => ga !== entry.ga);
  }
}

// Removes a record at once. Objects lose the address unless another record (a duplicate from an
// ETS import) still carries the same text; coupler filter tables keep it either way.
export function deleteGroupAddress(installation: Installation, index: number): GroupAddress | undefined {
  // splice would read a NaN or negative position as a real one.
  if (!Number.isInteger(index) || index < 0 || index >= installation.groups.length) return undefined;
  const [record] = installation.groups.splice(index, 1);
  if (!record) return undefined;
  if (!installation.groups.some((group) => group.ga === record.ga)) {
    for (const object of allObjects(installation.devices)) {
      object.gas = object.gas.filter((ga) => ga !== record.ga);
    }
  }
  return record;
}

// After the list was replaced: objects drop every address that no longer exists.
export function dropVanishedAddresses(installation: Installation): void {
  const known = new Set(installation.groups.map((group) => group.ga));
  for (const object of allObjects(installation.devices)) {
    if (object.gas.some((ga) => !known.has(ga))) object.gas = object.gas.filter((ga) => known.has(ga));
  }
}

// The main and middle texts of an address: before the first "/" and between the first two.
export function addressParts(ga: string): { main: string; middle: string } {
  const [main = "", middle = ""] = ga.split("/");
  return { main, middle };
}

// Renames a main group on every record of it; a blank name changes nothing. True when renamed.
export function renameMainGroup(groups: GroupAddress[], main: string, name: string): boolean {
  const trimmed = name.trim();
  if (trimmed === "") return false;
  for (const group of groups) if (addressParts(group.ga).main === main) group.m18 = trimmed;
  return true;
}

export function renameMiddleGroup(groups: GroupAddress[], main: string, middle: string, name: string): boolean {
  const trimmed = name.trim();
  if (trimmed === "") return false;
  for (const group of groups) {
    const parts = addressParts(group.ga);
    if (parts.main === main && parts.middle === middle) group.i18 = trimmed;
  }
  return true;
}

export interface TreeRecord {
  index: number; // position in the group list
  record: GroupAddress;
}

export interface MiddleGroupNode {
  main: string;
  middle: string;
  name: string;
  records: TreeRecord[];
}

export interface MainGroupNode {
  main: string;
  name: string;
  middles: MiddleGroupNode[];
}

export interface GroupTree {
  project: string | null; // the ETS export's project name, else the starter project
  mains: MainGroupNode[];
}

// Plain decimal numbers sort by value; anything else ("01", names) follows in first-seen order.
const PLAIN_NUMBER = /^(0|[1-9]\d*)$/;

function ordered<T>(keys: readonly string[], byKey: Map<string, T>): T[] {
  const numeric = keys.filter((key) => PLAIN_NUMBER.test(key)).sort((a, b) => Number(a) - Number(b));
  const others = keys.filter((key) => !PLAIN_NUMBER.test(key));
  return [...numeric, ...others].map((key) => byKey.get(key)!);
}

function nonEmpty(text: string | undefined): text is string {
  return typeof text === "string" && text !== "";
}

export function groupTree(groups: readonly GroupAddress[]): GroupTree {
  const first = groups[0];
  const project = first && nonEmpty(first.p18) ? first.p18 : null;

  // Map keeps first-appearance order; the nodes collect records in list order.
  const mains = new Map<string, { node: MainGroupNode; middles: Map<string, MiddleGroupNode> }>();
  groups.forEach((record, index) => {
    const { main, middle } = addressParts(record.ga);
    let entry = mains.get(main);
    if (!entry) {
      entry = { node: { main, name: nonEmpty(record.m18) ? record.m18 : main, middles: [] }, middles: new Map() };
      mains.set(main, entry);
    }
    let middleNode = entry.middles.get(middle);
    if (!middleNode) {
      middleNode = { main, middle, name: nonEmpty(record.i18) ? record.i18 : middle, records: [] };
      entry.middles.set(middle, middleNode);
    }
    middleNode.records.push({ index, record });
  });

  const mainNodes = ordered([...mains.keys()], mains);
  return {
    project,
    mains: mainNodes.map(({ node, middles }) => ({ ...node, middles: ordered([...middles.keys()], middles) })),
  };
}
