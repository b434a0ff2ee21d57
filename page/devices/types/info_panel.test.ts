import assert from "node:assert/strict";
import { describe, test } from "node:test";
import type { Device, Params } from "../../model/device.ts";
import { createInstallation } from "../../model/installation.ts";
import { loadProjectData, projectData } from "../../model/project_document.ts";
import { newDeviceRecord } from "../device_record.ts";
import { setParam } from "../params.ts";
import { behaviourOf } from "../registry.ts";
import { TYPE_LOOKUPS } from "../type_lookups.ts";
import { busHarness } from "./bus_harness.ts";
import { panelDisplayText, panelValueOf } from "./info_panel.ts";

type Row = [key: string, name: string, dpt: string, direction: "send" | "receive"];

function panelWith(params: Params = {}): Device {
  const device = newDeviceRecord("infoPanel", "d1", "Panel informacyjny", 0, 0);
  Object.assign(device.params, params);
  return device;
}

const rows = (device: Device): Row[] =>
  behaviourOf(device.type).objectDefs(device).map((d) => [d.key, d.name, d.dpt, d.direction]);

const lines = (device: Device) => device.params.lines as Params[];

describe("information panel objects", () => {
  test("one receive object per row: its description or the row number, DPT by information type", () => {
    assert.deepEqual(rows(panelWith()), [
      ["line0", "Światło salon", "1.001", "receive"],
      ["line1", "Pozycja żaluzji", "5.001", "receive"],
      ["line2", "Temperatura", "9.001", "receive"],
    ]);
    const configured = [
      { type: "switch", label: "", icon: "◉" },
      { type: "value", label: "Zawór", icon: "%" },
      { type: "direction", label: "Kierunek", icon: "↕" },
      { type: "alarm", label: "Wiatr", icon: "⚠" },
      { type: "clock", label: "Godzina", icon: "•" },
    ];
    assert.deepEqual(rows(panelWith({ lineCount: 5, lines: configured })), [
      ["line0", "Wiersz 1", "1.001", "receive"],
      ["line1", "Zawór", "5.001", "receive"],
      ["line2", "Kierunek", "1.008", "receive"],
      ["line3", "Wiatr", "1.005", "receive"],
      // A type the panel does not know shows as a light.
      ["line4", "Godzina", "1.001", "receive"],
    ]);
  });

  test("at most six rows; a missing, zero or non-numeric count shows three", () => {
    const cases: [Params[string] | undefined, number][] = [[9, 6], [0, 3], ["", 3], [undefined, 3], ["abc", 3], [1, 1], ["4", 4]];
    for (const [lineCount, objects] of cases) {
      const device = panelWith();
      if (lineCount === undefined) delete device.params.lineCount;
      else device.params.lineCount = lineCount;
      const defs = rows(device);
      assert.equal(defs.length, objects, String(lineCount));
      if (objects > 3) assert.deepEqual(defs[3], ["line3", "Wiersz 4", "1.001", "receive"]);
    }
  });
});

describe("information panel configuration", () => {
  test("raising the row count from 3 to 5 appends light rows Informacja 4 and 5 and their objects", () => {
    const device = panelWith();
    device.objects[0]!.gas = ["1/0/1"];
    assert.deepEqual(setParam(device, "lineCount", "5"), { changed: true, toast: "Konfiguracja panelu zapisana" });
    assert.equal(device.params.lineCount, 5);
    assert.deepEqual(lines(device).slice(3), [
      { type: "light", label: "Informacja 4", icon: "•" },
      { type: "light", label: "Informacja 5", icon: "•" },
    ]);
    assert.deepEqual(rows(device).slice(3), [
      ["line3", "Informacja 4", "1.001", "receive"],
      ["line4", "Informacja 5", "1.001", "receive"],
    ]);
    assert.deepEqual(device.objects[0]!.gas, ["1/0/1"], "the other rows keep their addresses");
  });

  test("a smaller count keeps the rows beyond it stored but without objects", () => {
    const device = panelWith();
    setParam(device, "lineCount", "1");
    assert.equal(lines(device).length, 3);
    assert.deepEqual(device.objects.map((o) => o.key), ["line0"]);
    setParam(device, "lineCount", "3");
    assert.equal(lines(device)[2]!.label, "Temperatura");
  });

  test("row edits: the type brings its icon, empty icon and description get their stand-ins, lengths are limited", () => {
    const cases: [key: string, entry: string, line: Params][] = [
      ["lineType0", "alarm", { type: "alarm", label: "Światło salon", icon: "⚠" }],
      ["lineType0", "temperature", { type: "temperature", label: "Światło salon", icon: "🌡" }],
      ["lineType0", "clock", { type: "light", label: "Światło salon", icon: "💡" }],
      ["lineIcon0", "", { type: "light", label: "Światło salon", icon: "•" }],
      ["lineIcon0", " ★ ", { type: "light", label: "Światło salon", icon: "★" }],
      ["lineIcon0", "💡💡💡💡", { type: "light", label: "Światło salon", icon: "💡💡💡" }],
      ["lineLabel0", "  ", { type: "light", label: "Wiersz 1", icon: "💡" }],
      ["lineLabel0", "Kuchnia — oświetlenie blatu", { type: "light", label: "Kuchnia — oświetlenie bl", icon: "💡" }],
    ];
    for (const [key, entry, line] of cases) {
      const device = panelWith();
      assert.deepEqual(setParam(device, key, entry), { changed: true, toast: "Konfiguracja panelu zapisana" }, `${key} ${entry}`);
      assert.deepEqual(lines(device)[0], line, `${key} ${entry}`);
    }
  });

  test("a new type retypes the row's object and empties its addresses; a description renames it", () => {
    const device = panelWith();
    device.objects[1]!.gas = ["2/0/1"];
    setParam(device, "lineType1", "direction");
    setParam(device, "lineLabel1", "Kierunek rolety");
    assert.deepEqual(
      device.objects.map((o) => [o.key, o.name, o.dpt, o.gas.length]),
      [["line0", "Światło salon", "1.001", 0], ["line1", "Kierunek rolety", "1.008", 0], ["line2", "Temperatura", "9.001", 0]],
    );
  });

  test("the title is an ordinary parameter of at most 28 characters", () => {
    const device = panelWith();
    assert.deepEqual(setParam(device, "title", "SALON — STAN INSTALACJI KNX PARTER"), { changed: true, toast: "Parametr zapisany" });
    assert.equal(device.params.title, "SALON — STAN INSTALACJI KNX ");
  });
});

describe("information panel on the bus", () => {
  test("display text by information type", () => {
    const cases: [type: string | undefined, raw: number, text: string][] = [
      ["light", 1, "WŁĄCZONE"],
      ["light", 0, "WYŁĄCZONE"],
      ["switch", 1, "WŁĄCZONE"],
      ["blind", 128, "50%"],
      ["blind", 255, "100%"],
      ["value", 0, "0%"],
      ["temperature", 21.5, "21.5 °C"],
      ["temperature", -3.25, "-3.25 °C"],
      ["direction", 1, "DÓŁ"],
      ["direction", 0, "GÓRA"],
      ["alarm", 1, "ALARM"],
      ["alarm", 0, "BRAK ALARMU"],
      // Unknown or missing types read as a light.
      ["clock", 1, "WŁĄCZONE"],
      [undefined, 0, "WYŁĄCZONE"],
    ];
    for (const [type, raw, text] of cases) {
      assert.equal(panelDisplayText(type === undefined ? undefined : { type }, raw), text, `${type} ${raw}`);
    }
  });

  test("a received temperature shows on its row with group address and source", () => {
    const h = busHarness();
    const sensor = h.add("temperature", "1.1.5");
    const panel = h.add("infoPanel", "1.1.9");
    h.link(sensor, "temperature", "3/0/1");
    h.link(panel, "line2", "3/0/1");
    assert.equal(panelValueOf(panel, 2), undefined);
    h.engine.sendTelegram(sensor, h.object(sensor, "temperature"), "3/0/1", 21.5, "21.5 °C");
    h.advance(400);
    assert.deepEqual(panelValueOf(panel, 2), { text: "21.5 °C", ga: "3/0/1", source: "1.1.5" });
    assert.equal(panelValueOf(panel, 0), undefined, "the other rows still wait");
  });

  test("received values go into the file; the panel keeps no other working state", () => {
    const h = busHarness();
    const relayDevice = h.add("relay1", "1.1.4", { status: true });
    const panel = h.add("infoPanel", "1.1.9");
    h.link(panel, "line0", "1/0/1");
    h.link(panel, "line1", "2/0/1");
    // A telegram from a bus-live device without an individual address shows "—" as source.
    h.engine.sendTelegram(relayDevice, h.object(relayDevice, "status"), "1/0/1", 1);
    h.engine.sendTelegram(relayDevice, h.object(relayDevice, "status"), "2/0/1", 128);
    relayDevice.ia = "";
    h.engine.sendTelegram(relayDevice, h.object(relayDevice, "status"), "1/0/1", 0);
    h.advance(400);
    const expected = {
      line0: { text: "WYŁĄCZONE", ga: "1/0/1", source: "—" },
      line1: { text: "50%", ga: "2/0/1", source: "1.1.4" },
    };
    assert.deepEqual(panel.panelValues, expected);

    const document = projectData(h.installation, TYPE_LOOKUPS, new Date("2026-01-01T00:00:00Z"));
    const saved = document.devices.find((d) => d.id === panel.id)!;
    const fresh = newDeviceRecord("infoPanel", panel.id, panel.name, 0, 0);
    // Beyond what every new record carries, the only field a used panel adds is its values.
    assert.deepEqual(Object.keys(saved).filter((key) => !(key in fresh)), ["panelValues"]);
    assert.deepEqual(saved.panelValues, expected);

    const loaded = createInstallation();
    loadProjectData(loaded, JSON.parse(JSON.stringify(document)), TYPE_LOOKUPS);
    const reopened = loaded.devices.find((d) => d.id === panel.id)!;
    assert.deepEqual([panelValueOf(reopened, 0), panelValueOf(reopened, 1)], [expected.line0, expected.line1]);
  });

  test("a file's damaged values are dropped, the good ones kept", () => {
    const h = busHarness();
    const panel = h.add("infoPanel", "1.1.9");
    const document = projectData(h.installation, TYPE_LOOKUPS);
    const good = { text: "ALARM", ga: "4/0/1", source: "1.1.7" };
    const cases: [unknown, unknown][] = [
      [{ line0: good, line1: { text: 5 }, line2: "ALARM", other: good }, { line0: good }],
      ["ALARM", {}],
      [[good], {}],
    ];
    for (const [stored, kept] of cases) {
      const file = JSON.parse(JSON.stringify(document)) as typeof document;
      file.devices.find((d) => d.id === panel.id)!.panelValues = stored;
      const loaded = createInstallation();
      loadProjectData(loaded, file, TYPE_LOOKUPS);
      assert.deepEqual(loaded.devices.find((d) => d.id === panel.id)!.panelValues, kept, JSON.stringify(stored));
    }
  });
});
