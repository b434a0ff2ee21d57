import assert from "node:assert/strict";
import { test } from "node:test";

import { csvField, csvText } from "./csv.ts";

test("fields with commas, quotes and line breaks are quoted; Polish letters stay as they are", () => {
  const cases: Array<[string, string]> = [
    ["1/0/1", "1/0/1"],
    ["Światło, salon", '"Światło, salon"'],
    ['Przycisk "wejście"', '"Przycisk ""wejście"""'],
    ["dwie\nlinie", '"dwie\nlinie"'],
    ["Żółć gęślą jaźń", "Żółć gęślą jaźń"],
    ["", ""],
  ];
  for (const [text, field] of cases) assert.equal(csvField(text), field, text);
});

test("a document starts with the byte-order mark and ends every row with CRLF", () => {
  const text = csvText(["Czas", "Źródło"], [["12:00:01", "1.1.10 Przycisk, kuchnia"]]);
  assert.equal(text, '\uFEFFCzas,Źródło\r\n12:00:01,"1.1.10 Przycisk, kuchnia"\r\n');
  assert.deepEqual([...new TextEncoder().encode(text).slice(0, 3)], [0xef, 0xbb, 0xbf]);
});
