import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { bus } from "../../tests/support/bus_fixture.ts";
import {
  checkEnteredAddress,
  checkLoadedAddresses,
  couplerAddress,
  individualAddressValue,
  isValidIndividualAddress,
  lineKey,
  normaliseIndividualAddress,
} from "./individual_address.ts";

describe("individual address text", () => {
  const cases: Array<[string, string | null]> = [
    ["01.01.010", "1.1.10"],
    ["15.15.255", "15.15.255"],
    ["0.0.0", "0.0.0"],
    ["16.1.1", null],
    ["1.16.1", null],
    ["1.1.256", null],
    ["1.1", null],
    ["1.1.1.1", null],
    [" 1.1.1", null],
    ["1.1.1.", null],
    ["1..1", null],
    ["+1.1.1", null],
    ["1.1.1e0", null],
    ["١.١.١", null], // digits of other scripts are not KNX addresses
    ["", null],
  ];
  for (const [text, stored] of cases) {
    test(`"${text}" → ${stored}`, () => assert.equal(normaliseIndividualAddress(text), stored));
  }

  test("0.0.0 is well formed but no device's address", () => {
    assert.equal(isValidIndividualAddress("0.0.0"), false);
    assert.equal(isValidIndividualAddress("00.0.000"), false);
    assert.equal(isValidIndividualAddress("0.0.1"), true);
  });

  test("line key and the 16-bit value", () => {
    assert.equal(lineKey("01.02.003"), "1.2");
    assert.equal(individualAddressValue("1.1.10"), 4096 + 256 + 10);
    assert.equal(individualAddressValue("15.15.255"), 0xffff);
  });

  const couplers: Array<[string, ReturnType<typeof couplerAddress>]> = [
    ["1.1.0", { kind: "line", primary: "1.0", secondary: "1.1" }],
    ["15.15.0", { kind: "line", primary: "15.0", secondary: "15.15" }],
    ["1.0.0", { kind: "area", primary: "0.0", secondary: "1.0" }],
    ["02.00.000", { kind: "area", primary: "0.0", secondary: "2.0" }],
    ["0.1.0", null],
    ["0.0.0", null],
    ["1.1.1", null],
    ["x", null],
  ];
  for (const [text, expected] of couplers) {
    test(`coupler address ${text}`, () => assert.deepEqual(couplerAddress(text), expected));
  }
});

const FORMAT = "Wpisz adres indywidualny w formacie A.L.U (A/L: 0–15, U: 0–255).";
const TAKEN = "Ten adres indywidualny jest już używany.";
const COUPLER_FORM = "Sprzęgło liniowe: A.L.0 (L=1–15), sprzęgło obszarowe: A.0.0 (A=1–15).";
const RESERVED = "Końcówka .0 jest zarezerwowana dla sprzęgieł KNX. Zwykłe urządzenie musi mieć numer urządzenia 1–255.";
const AREA_ZERO = "W obszarze 0 dozwolona jest wyłącznie linia szkieletowa 0.0.x.";
const MIXED = "Na tym odcinku magistrali są już sprzeczne adresy linii — popraw topologię przed nadaniem adresu.";

describe("entering an individual address", () => {
  // A primary line 1.0 with a push-button, a line coupler whose secondary side is still
  // empty but for a supply, and a lone device.
  const lines = () =>
    bus(
      "pw:power a:switch1@1.0.1 c:coupler pw2:power r:relay1@1.1.5 x:switch1 j:junction lone:switch1 mix1:switch1@1.1.20 mix2:switch1@1.2.20 m:switch1 pw3:power",
      ["pw-a", "a-c.P", "c.S-pw2", "pw2-r", "r-x", "mix1-m", "m-mix2", "mix1-pw3"],
    );
  const cases: Array<[string, string, string, string | { ia: string }]> = [
    // rule 1: form
    ["empty text", "lone", "", FORMAT],
    ["two numbers", "lone", "1.1", FORMAT],
    ["device above 255", "lone", "1.1.256", FORMAT],
    ["leading zeros are stored without", "lone", "01.01.010", { ia: "1.1.10" }],
    ["surrounding spaces are trimmed", "lone", "  1.1.11 ", { ia: "1.1.11" }],
    // rule 2: uniqueness after normalisation, before any other rule
    ["address of another device", "lone", "01.0.001", TAKEN],
    ["taken coupler-like address on a push-button", "x", "1.1.5", TAKEN],
    // rule 3: couplers
    ["coupler with a device number", "c", "1.1.1", COUPLER_FORM],
    ["coupler in area 0", "c", "0.1.0", COUPLER_FORM],
    ["coupler matching both sides", "c", "1.1.0", { ia: "1.1.0" }],
    [
      "coupler whose secondary side is line 1.1",
      "c",
      "1.2.0",
      "Zacisk wtórny należy do linii 1.1, więc adres sprzęgła musi odpowiadać tej linii.",
    ],
    [
      "area coupler on a primary line 1.0",
      "c",
      "1.0.0",
      "Zacisk pierwotny należy do linii 1.0, więc adres sprzęgła musi odpowiadać tej linii.",
    ],
    // rule 4: supply and junction take any well-formed free address
    ["junction", "j", "1.1.0", { ia: "1.1.0" }],
    // rule 5 and 6
    ["push-button with device number 0", "lone", "1.1.0", RESERVED],
    ["area 0 line 1", "lone", "0.1.5", AREA_ZERO],
    ["backbone device on an empty segment", "lone", "0.0.5", { ia: "0.0.5" }],
    // rules 7 to 9: the line the segment already belongs to
    ["segment with two lines", "m", "1.1.21", MIXED],
    ["device on line 1.1 taking 1.2.7", "x", "1.2.7", "Urządzenie jest dołączone do linii 1.1. Adres 1.2.7 należy do linii 1.2."],
    ["message names the normalised address", "x", "01.2.007", "Urządzenie jest dołączone do linii 1.1. Adres 1.2.7 należy do linii 1.2."],
    ["device on line 1.1 taking 1.1.7", "x", "1.1.7", { ia: "1.1.7" }],
    ["the device's own address does not count", "r", "1.1.6", { ia: "1.1.6" }],
    ["the line of the primary side", "pw", "1.0.9", { ia: "1.0.9" }],
    ["lone device taking any line", "lone", "1.2.7", { ia: "1.2.7" }],
  ];
  for (const [name, id, text, expected] of cases) {
    test(name, () => {
      const installation = lines();
      if (id === "x") installation.devices.find((d) => d.id === "c")!.ia = "1.1.0";
      const result = checkEnteredAddress(installation, id, text);
      assert.deepEqual(result, typeof expected === "string" ? { ok: false, message: expected } : { ok: true, ...expected });
    });
  }

  test("a coupler's primary segment holding 1.2.3 refuses 1.1.0 naming 1.2", () => {
    const installation = bus("pw:power b:switch1@1.2.3 c:coupler pw2:power", ["pw-b", "b-c.P", "c.S-pw2"]);
    assert.deepEqual(checkEnteredAddress(installation, "c", "1.1.0"), {
      ok: false,
      message: "Zacisk pierwotny należy do linii 1.2, więc adres sprzęgła musi odpowiadać tej linii.",
    });
  });

  test("a coupler's own former address does not decide its new one", () => {
    const installation = bus("pw:power c:coupler@1.2.0 pw2:power", ["pw-c.P", "c.S-pw2"]);
    assert.deepEqual(checkEnteredAddress(installation, "c", "1.1.0"), { ok: true, ia: "1.1.0" });
  });

  test("a device behind a coupler belongs to the coupler's secondary line", () => {
    const installation = bus("pw:power c:coupler@1.1.0 r:relay1", ["c.S-pw", "pw-r"]);
    assert.deepEqual(checkEnteredAddress(installation, "r", "1.2.7"), {
      ok: false,
      message: "Urządzenie jest dołączone do linii 1.1. Adres 1.2.7 należy do linii 1.2.",
    });
  });
});

describe("addresses of a project file", () => {
  const LOAD = "Nieprawidłowy lub powielony adres indywidualny";
  const ONE_IP = "Projekt może zawierać jeden interfejs IP";
  const cases: Array<[string, Array<{ type: string; ia?: unknown }>, string | null]> = [
    ["no addresses", [{ type: "switch1", ia: "" }, { type: "relay1" }], null],
    ["distinct addresses", [{ type: "switch1", ia: "1.1.1" }, { type: "relay1", ia: "1.1.2" }], null],
    ["malformed", [{ type: "switch1", ia: "1.1" }], LOAD],
    ["0.0.0", [{ type: "switch1", ia: "0.0.0" }], LOAD],
    ["not a text", [{ type: "switch1", ia: 5 }], LOAD],
    ["equal after normalisation", [{ type: "switch1", ia: "1.1.1" }, { type: "relay1", ia: "01.1.001" }], LOAD],
    ["a supply's address is not looked at", [{ type: "power", ia: "junk" }, { type: "relay1", ia: "1.1.1" }], null],
    ["two IP interfaces", [{ type: "ipInterface", ia: "1.1.250" }, { type: "ipInterface", ia: "" }], ONE_IP],
  ];
  for (const [name, devices, expected] of cases) {
    test(name, () => assert.equal(checkLoadedAddresses(devices), expected));
  }
});
