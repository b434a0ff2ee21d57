import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";

import type { GroupObject } from "./device.ts";
import { applyEsfImport, parseEsf } from "./esf_import.ts";
import { createInstallation } from "./installation.ts";

const fixture = readFileSync(join(import.meta.dirname, "fixtures", "dom_kowalskich.esf"));

// Bytes of an ASCII-only export (windows-1250 and ASCII agree there).
const ascii = (text: string) => new Uint8Array(Buffer.from(text, "latin1"));

test("the fixture is windows-1250 with CRLF line ends, not UTF-8", () => {
  assert.ok(fixture.includes(Buffer.from([0x4f, 0x9c, 0x77])), "Ośw as windows-1250 bytes");
  assert.ok(fixture.includes(Buffer.from("\r\n")));
  assert.ok(!fixture.includes(Buffer.from("Oświetlenie", "utf8")));
});

test("an export gives one record per valid line, in file order", () => {
  const imported = parseEsf(new Uint8Array(fixture), "dom.esf");
  assert.equal(imported.project, "Dom Kowalskich");
  const p18 = "Dom Kowalskich";
  assert.deepEqual(imported.records, [
    { ga: "1/1/1", name: "Światło salon", dpt: "1.001", o18: 1, p18, m18: "Oświetlenie", i18: "Parter" },
    { ga: "1/1/3", name: "Kinkiet sypialnia", dpt: "1.001", o18: 1, p18, m18: "Oświetlenie", i18: "Parter.Sypialnia" },
    { ga: "1/1/4", name: "Ściemnianie salon", dpt: "3.007", o18: 1, p18, m18: "Oświetlenie", i18: "Parter" },
    { ga: "2/0/1", name: "Temperatura łazienka", dpt: "9.001", o18: 1, p18, m18: "Łazienka", i18: "Ogrzewanie" },
    { ga: "2/1/7", name: "2/1/7", dpt: "5.001", o18: 1, p18, m18: "Łazienka", i18: "Wentylacja" },
    { ga: "2/1/8", name: "2/1/8", dpt: "1.001", o18: 1, p18, m18: "Łazienka", i18: "Wentylacja" },
    { ga: "3/0/255", name: "Żaluzja <b>pokój</b>", dpt: "1.001", o18: 1, p18, m18: "Żaluzje", i18: "Piętro" },
    { ga: "1/1/1", name: "Światło salon (kopia)", dpt: "1.001", o18: 1, p18, m18: "Oświetlenie", i18: "Parter" },
  ]);
});

test("first-column rules, ranges and type numbers", () => {
  const cases: [string, { ga: string; dpt: string; m18: string; i18: string } | null][] = [
    ["A.B.31/7/255\tx\t0", { ga: "31/7/255", dpt: "1.001", m18: "A", i18: "B" }],
    ["A.B.32/0/0\tx\t0", null],
    ["A.B.0/8/0\tx\t0", null],
    ["A.B.0/0/256\tx\t0", null],
    ["A.1/1/1\tx\t0", null], // no middle name
    ["1/1/1\tx\t0", null],
    ["A.B.1/1\tx\t0", null],
    ["A.B.1/1/1x\tx\t0", null],
    ["A.B. 1/1/1\tx\t0", null],
    [" A . B.C .01/2/3 \tx\t0", { ga: "01/2/3", dpt: "1.001", m18: "A", i18: "B.C" }],
    ["A..1/1/1\tx\t3", { ga: "1/1/1", dpt: "3.007", m18: "A", i18: "" }],
    ["A.B.1/1/1\tx\t7 'Value'", { ga: "1/1/1", dpt: "5.001", m18: "A", i18: "B" }],
    ["A.B.1/1/1\tx\t 08", { ga: "1/1/1", dpt: "9.001", m18: "A", i18: "B" }],
    ["A.B.1/1/1\tx\t14", { ga: "1/1/1", dpt: "1.001", m18: "A", i18: "B" }],
    ["A.B.1/1/1\tx\tEIS 5", { ga: "1/1/1", dpt: "1.001", m18: "A", i18: "B" }],
    ["A.B.1/1/1\tx\tconstructor", { ga: "1/1/1", dpt: "1.001", m18: "A", i18: "B" }],
  ];
  for (const [line, expected] of cases) {
    const [record] = parseEsf(ascii(`Projekt\n${line}\n`), "f.esf").records;
    const got = record ? { ga: record.ga, dpt: record.dpt, m18: record.m18, i18: record.i18 } : null;
    assert.deepEqual(got, expected, line);
  }
});

test("the first line is the project name even when it looks like an address line; no lines, the file name", () => {
  assert.deepEqual(parseEsf(ascii("A.B.1/1/1\tx\t0\r\n"), "f.esf"), { project: "A.B.1/1/1\tx\t0", records: [] });
  assert.deepEqual(parseEsf(ascii("\r\n  \r\n"), "pusty.esf"), { project: "pusty.esf", records: [] });
});

test("applying replaces the list and unlinks vanished addresses; an empty import changes nothing", () => {
  const installation = createInstallation();
  const switchObject: GroupObject = {
    id: "d1oswitch", key: "switch", name: "Przełączanie", dpt: "1.001", direction: "receive",
    gas: ["1/0/1", "1/1/1", "0/0/1"], state: 0,
  };
  installation.devices.push({
    id: "d1", type: "relay1", name: "d1", ia: "", x: 0, y: 0, program: false, params: {}, objects: [switchObject],
  });
  const before = structuredClone(installation.groups);

  assert.equal(applyEsfImport(installation, parseEsf(ascii("Projekt\nbez adresów\n"), "f.esf")), false);
  assert.deepEqual(installation.groups, before);
  assert.deepEqual(switchObject.gas, ["1/0/1", "1/1/1", "0/0/1"]);

  const imported = parseEsf(new Uint8Array(fixture), "dom.esf");
  assert.equal(applyEsfImport(installation, imported), true);
  assert.deepEqual(installation.groups.map((g) => g.ga), ["1/1/1", "1/1/3", "1/1/4", "2/0/1", "2/1/7", "2/1/8", "3/0/255", "1/1/1"]);
  assert.deepEqual(switchObject.gas, ["1/1/1"]);
  // The list holds its own records, not the parse result's.
  installation.groups[0]!.name = "zmieniona";
  assert.equal(imported.records[0]!.name, "Światło salon");
});
