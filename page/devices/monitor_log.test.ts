import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { filterRows, lastValuePerGroup, MonitorLog, NO_FILTER, rowWindow, type MonitorFilter, type MonitorRow } from "./monitor_log.ts";

function row(fields: Partial<MonitorRow>): MonitorRow {
  return { time: "12:00:00", ia: "1.1.10", ga: "1/0/1", val: "1", ok: true, desc: "GroupValueWrite", isStatus: false, service: "write", ...fields };
}

const rows: MonitorRow[] = [
  row({ ia: "1.1.20", ga: "1/0/10", senderName: "Przekaźnik KNX", gaName: "Kinkiety", isStatus: true, val: "0" }),
  row({ ia: "1.1.250", ga: "1/0/1", senderName: "Interfejs IP KNX", service: "read", desc: "GroupValueRead", val: "—" }),
  row({ ia: "1.1.20", ga: "1/0/1", service: "response", desc: "GroupValueResponse", senderName: "Przekaźnik KNX", gaName: "Światło sufitowe" }),
  row({ ia: "1.1.10", ga: "1/0/1", senderName: "Przycisk KNX", gaName: "Światło sufitowe", val: "1 · Załącz" }),
  row({ ia: "1.1.10", ga: "2/1/3", senderName: "Przycisk KNX", gaName: "Żaluzja, salon", val: "0" }),
];

describe("the monitor's filters", () => {
  const cases: Array<[string, Partial<MonitorFilter>, number[]]> = [
    ["no filter keeps every row", {}, [0, 1, 2, 3, 4]],
    ["a whole group address is that address only", { ga: "1/0/1" }, [1, 2, 3]],
    ["a main and middle group finds its range", { ga: "1/0" }, [0, 1, 2, 3]],
    ["a group address name", { ga: "żaluzja" }, [4]],
    ["a source address", { source: "1.1.20" }, [0, 2]],
    ["a device name", { source: "przycisk" }, [3, 4]],
    ["reads", { type: "Read" }, [1]],
    ["responses", { type: "Response" }, [2]],
    ["writes, status telegrams included", { type: "Write" }, [0, 3, 4]],
    ["status telegrams", { type: "Status" }, [0]],
    ["text anywhere", { text: "załącz" }, [3]],
    ["filters together", { source: "1.1.10", ga: "1/0/1" }, [3]],
  ];
  for (const [name, filter, kept] of cases) {
    test(name, () => {
      assert.deepEqual(filterRows(rows, { ...NO_FILTER, ...filter }), kept.map((i) => rows[i]));
    });
  }
});

test("the last value of each group address is its newest telegram with a value, in address order", () => {
  assert.deepEqual(lastValuePerGroup(rows), [rows[2], rows[0], rows[4]]);
});

test("the record numbers its rows and keeps them newest first", () => {
  const log = new MonitorLog();
  log.addRow(row({ val: "a" }));
  log.addRow(row({ val: "b", ok: false }));
  assert.deepEqual(log.logs.map((r) => [r.seq, r.val]), [[2, "b"], [1, "a"]]);
  assert.equal(log.errors, 1);
});

test("a scrolled list draws the rows in view, a few before and many after", () => {
  assert.deepEqual(rowWindow(0, 220, 22, 10_000), { first: 0, end: 211 });
  assert.deepEqual(rowWindow(22 * 5000, 220, 22, 10_000), { first: 4980, end: 5211 });
  assert.deepEqual(rowWindow(22 * 9995, 220, 22, 10_000), { first: 9975, end: 10_000 });
  assert.deepEqual(rowWindow(0, 220, 22, 3), { first: 0, end: 3 });
  assert.deepEqual(rowWindow(500, 220, 22, 0), { first: 0, end: 0 });
});
