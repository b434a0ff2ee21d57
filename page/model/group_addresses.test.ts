import assert from "node:assert/strict";
import { test } from "node:test";

import type { Device, GroupObject } from "./device.ts";
import {
  ADDRESS_EXISTS,
  INVALID_ENTRY,
  addGroupAddress,
  deleteGroupAddress,
  dropVanishedAddresses,
  editGroupAddress,
  entryRefusal,
  groupTree,
  isGroupAddressText,
  renameMainGroup,
  renameMiddleGroup,
  sizeChange,
  sizeChangeQuestion,
  trimEntry,
} from "./group_addresses.ts";
import { createInstallation, type GroupAddress, type Installation } from "./installation.ts";

const object = (key: string, dpt: string, gas: string[]): GroupObject => ({
  id: `d1o${key}`, key, name: key, dpt, direction: "receive", gas, state: 0,
});

const device = (id: string, objects: GroupObject[]): Device => ({
  id, type: "relay1", name: id, ia: "", x: 0, y: 0, program: false, params: {}, objects,
});

const record = (ga: string, extra: Partial<GroupAddress> = {}): GroupAddress => ({ ga, name: ga, dpt: "1.001", ...extra });

// An installation with a 1-bit, an 8-bit percent and an HVAC mode object on the same address.
function linked(): Installation {
  const installation = createInstallation();
  installation.devices.push(
    device("d1", [object("switch", "1.001", ["0/0/1", "1/0/1", "1/0/2"])]),
    device("d2", [object("level", "5.001", ["1/0/1"]), object("mode", "20.102", ["1/0/1"])]),
  );
  return installation;
}

const gasOf = (installation: Installation) =>
  installation.devices.flatMap((d) => d.objects.map((o) => [o.key, o.gas] as const));

test("address texts: three runs of decimal digits, no range check", () => {
  const cases: [string, boolean][] = [
    ["1/0/1", true], ["40/0/1", true], ["1/0/01", true], ["0/0/0", true], ["999/99/9999", true],
    ["1/0", false], ["1/0/1/2", false], ["1//1", false], ["a/0/1", false], [" 1/0/1", false],
    ["1/0/1 ", false], ["1.0.1", false], ["", false], ["١/٠/١", false], ["-1/0/1", false],
  ];
  for (const [text, valid] of cases) assert.equal(isGroupAddressText(text), valid, text);
});

test("an entry needs a valid address, a name and an address no other record has", () => {
  const groups = [record("1/0/1"), record("1/0/2")];
  const cases: [string, string, number | null, string | null][] = [
    ["1/0/3", "Lampa", null, null],
    ["1/0/01", "Lampa", null, null], // compared as text
    ["1/0/1", "Lampa", null, ADDRESS_EXISTS],
    ["1/0/1", "Lampa", 0, null], // the edited record keeps its own address
    ["1/0/2", "Lampa", 0, ADDRESS_EXISTS],
    ["1/0/3", "", null, INVALID_ENTRY],
    ["1/0", "Lampa", null, INVALID_ENTRY],
    ["", "", 0, INVALID_ENTRY],
  ];
  for (const [ga, name, edited, refusal] of cases) {
    assert.equal(entryRefusal(groups, { ga, name, dpt: "1.001" }, edited), refusal, `${ga} ${name} ${edited}`);
  }
  assert.deepEqual(trimEntry({ ga: " 1/0/3 ", name: "  Lampa ", dpt: "5.001" }), { ga: "1/0/3", name: "Lampa", dpt: "5.001" });
  assert.equal(entryRefusal(groups, trimEntry({ ga: "1/0/3", name: "   ", dpt: "1.001" }), null), INVALID_ENTRY);
});

test("adding appends a plain record", () => {
  const installation = createInstallation();
  addGroupAddress(installation, { ga: "2/1/0", name: "Rolety", dpt: "1.008" });
  assert.deepEqual(installation.groups.at(-1), { ga: "2/1/0", name: "Rolety", dpt: "1.008" });
  assert.equal(installation.groups.length, 4);
});

test("size changes and the question asked before one", () => {
  assert.deepEqual(sizeChange("1.001", "5.001"), { from: "1 bit", to: "8 bitów" });
  assert.equal(sizeChange("1.001", "1.008"), null);
  assert.equal(sizeChange("9.001", "7.001"), null);
  assert.equal(
    sizeChangeQuestion({ from: "1 bit", to: "8 bitów" }),
    "Zmiana z 1 bit na 8 bitów usunie ten adres z obiektów o niezgodnej wielkości. Kontynuować?",
  );
});

test("editing to another size renames the address in place and unlinks objects of the old size", () => {
  const installation = linked();
  installation.groups[0]!.m18 = "Światło";
  editGroupAddress(installation, 0, { ga: "1/0/5", name: "Ściemnianie", dpt: "5.001" });
  assert.deepEqual(installation.groups[0], { ga: "1/0/5", name: "Ściemnianie", dpt: "5.001", m18: "Światło" });
  assert.deepEqual(gasOf(installation), [
    ["switch", ["0/0/1", "1/0/2"]],
    ["level", ["1/0/5"]],
    ["mode", ["1/0/5"]],
  ]);
});

test("editing within the size keeps every link at its position", () => {
  const installation = linked();
  editGroupAddress(installation, 0, { ga: "1/0/9", name: "Sufit", dpt: "1.002" });
  assert.deepEqual(gasOf(installation)[0], ["switch", ["0/0/1", "1/0/9", "1/0/2"]]);
  // The 8-bit objects never matched the 1-bit address's size: they lose it.
  assert.deepEqual(gasOf(installation)[1], ["level", []]);
});

test("editing onto a text an object already carries leaves it there once", () => {
  const installation = createInstallation();
  installation.devices.push(device("d1", [object("switch", "1.001", ["3/3/3", "1/0/1"])]));
  editGroupAddress(installation, 0, { ga: "3/3/3", name: "x", dpt: "1.001" });
  assert.deepEqual(installation.devices[0]!.objects[0]!.gas, ["3/3/3"]);
});

test("deleting removes the address from every object, unless a duplicate record remains", () => {
  const installation = linked();
  deleteGroupAddress(installation, 0);
  assert.deepEqual(installation.groups.map((g) => g.ga), ["1/0/2", "0/0/1"]);
  assert.deepEqual(gasOf(installation), [["switch", ["0/0/1", "1/0/2"]], ["level", []], ["mode", []]]);

  installation.groups.push(record("1/0/2", { o18: 1 }));
  deleteGroupAddress(installation, 0);
  assert.deepEqual(gasOf(installation)[0], ["switch", ["0/0/1", "1/0/2"]]);
  for (const index of [7, -1, Number.NaN, 0.5]) assert.equal(deleteGroupAddress(installation, index), undefined, String(index));
  assert.equal(installation.groups.length, 2);
});

test("a replaced list drops vanished addresses from objects", () => {
  const installation = linked();
  installation.groups = [record("1/0/2")];
  dropVanishedAddresses(installation);
  assert.deepEqual(gasOf(installation), [["switch", ["1/0/2"]], ["level", []], ["mode", []]]);
});

test("renaming main and middle groups names every record of the group; blank names change nothing", () => {
  const groups = [record("1/0/1"), record("1/1/1"), record("10/0/1"), record("1/0/2"), record("01/0/3")];
  assert.equal(renameMainGroup(groups, "1", "  Parter "), true);
  assert.deepEqual(groups.map((g) => g.m18), ["Parter", "Parter", undefined, "Parter", undefined]);
  assert.equal(renameMiddleGroup(groups, "1", "0", "Oświetlenie"), true);
  assert.deepEqual(groups.map((g) => g.i18), ["Oświetlenie", undefined, undefined, "Oświetlenie", undefined]);
  assert.equal(renameMainGroup(groups, "1", "   "), false);
  assert.equal(renameMiddleGroup(groups, "1", "0", ""), false);
  assert.equal(groups[0]!.m18, "Parter");
});

const shape = (groups: GroupAddress[]) =>
  groupTree(groups).mains.map((main) => [
    `${main.main} ${main.name}`,
    main.middles.map((middle) => [`${middle.main}/${middle.middle} ${middle.name}`, middle.records.map((r) => r.index)]),
  ]);

test("the tree orders main and middle groups by number, odd spellings after, records in list order", () => {
  const groups = [
    record("10/0/1"),
    record("1/7/1"),
    record("2/0/1"),
    record("01/0/1"),
    record("1/2/5"),
    record("1/2/1"),
    record("1/02/1"),
    record("1/10/1"),
  ];
  assert.deepEqual(shape(groups), [
    ["1 1", [["1/2 2", [4, 5]], ["1/7 7", [1]], ["1/10 10", [7]], ["1/02 02", [6]]]],
    ["2 2", [["2/0 0", [2]]]],
    ["10 10", [["10/0 0", [0]]]],
    ["01 01", [["01/0 0", [3]]]],
  ]);
});

test("group names come from the first record of the group, else the number", () => {
  const groups = [
    record("1/0/1"),
    record("1/0/2", { m18: "Parter", i18: "Salon" }),
    record("2/1/1", { m18: "Piętro", i18: "" }),
    record("2/1/2", { i18: "Łazienka" }),
  ];
  assert.deepEqual(shape(groups), [
    ["1 1", [["1/0 0", [0, 1]]]],
    ["2 Piętro", [["2/1 1", [2, 3]]]],
  ]);
});

test("the tree's first line names the export's project of the first record", () => {
  assert.equal(groupTree([record("1/0/1", { p18: "Dom" }), record("1/0/2")]).project, "Dom");
  assert.equal(groupTree([record("1/0/1"), record("1/0/2", { p18: "Dom" })]).project, null);
  assert.equal(groupTree([]).project, null);
  assert.deepEqual(groupTree([]).mains, []);
});
