import assert from "node:assert/strict";
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { I18N_ENTRIES, I18N_PATTERNS, translateDynamic, type Language } from "./i18n.ts";

const PAGE = fileURLToPath(new URL("..", import.meta.url));

function sources(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return sources(path);
    return name.endsWith(".ts") && !name.endsWith(".test.ts") && !name.endsWith(".d.ts") ? [path] : [];
  });
}

// A double-quoted literal as the source writes it, read back as the text it stands for.
const LITERAL = String.raw`"(?:[^"\\\n]|\\.)*"`;
// T("…"), T(cond ? "…" : "…"), and the notices that translate what they are given.
const CALLS = [
  new RegExp(String.raw`\b(?:T|toast)\(\s*(${LITERAL})\s*[,)]`, "g"),
  new RegExp(String.raw`\bT\(\s*[\w.!]+\s*\?\s*(${LITERAL})\s*:\s*(${LITERAL})\s*\)`, "g"),
];

function literalsInCalls(text: string): string[] {
  const code = text.replace(/^\s*\/\/.*$/gm, "");
  const found: string[] = [];
  for (const pattern of CALLS) for (const match of code.matchAll(pattern)) for (const group of match.slice(1)) if (group) found.push(JSON.parse(group) as string);
  return found;
}

const TARGETS: Exclude<Language, "pl">[] = ["en", "de", "es", "zh"];

describe("translation table", () => {
  test("every literal text given to T() or a toast has a row", () => {
    const missing: string[] = [];
    let seen = 0;
    for (const file of sources(PAGE)) {
      for (const text of literalsInCalls(readFileSync(file, "utf8"))) {
        seen++;
        if (!(text in I18N_ENTRIES)) missing.push(`${file.slice(PAGE.length)}: ${JSON.stringify(text)}`);
      }
    }
    assert.ok(seen > 100, `the scan found only ${seen} literals: the patterns no longer match the code`);
    assert.deepEqual(missing, []);
  });

  test("rows are complete: four texts, the same placeholders as the Polish", () => {
    const placeholders = (text: string) => (text.match(/\{\d+\}/g) ?? []).sort().join();
    for (const [key, row] of Object.entries(I18N_ENTRIES)) {
      assert.equal(row.length, 4, key);
      row.forEach((text, column) => {
        assert.ok(text.trim() !== "" || key.trim() === "", `${key} [${column}] is empty`);
        assert.equal(placeholders(text), placeholders(key), `${key} [${column}]`);
      });
    }
    for (const { pattern, templates } of I18N_PATTERNS) {
      const groups = new RegExp(`${pattern}|`).exec("")!.length - 1;
      for (const template of templates) for (let n = 1; n <= groups; n++) assert.ok(template.includes(`$${n}`), `${template} lacks $${n}`);
    }
  });
});

describe("translateDynamic", () => {
  const cases: [string, Language | string, string][] = [
    ["Urządzenia", "en", "Devices"],
    ["Urządzenia", "zh", "设备"],
    ["ŻALUZJA ZATRZYMANA", "es", "PERSIANA VENECIANA DETENIDA"],
    ["Bridge połączony", "de", "Bridge verbunden"],
    // number · rest
    ["12 · Brak zasilania", "en", "12 · No power"],
    // number phrases, the stage phrase in any case
    ["Etap 3 z 8", "en", "Step 3 of 8"],
    ["ETAP 3 Z 8", "de", "Schritt 3 von 8"],
    ["Etap 3 z 8", "zh", "步骤 3/8"],
    ["5 urządzeń", "es", "5 dispositivos"],
    ["4 połączeń magistralnych", "de", "4 Busverbindungen"],
    // keys inside longer texts, also inside longer words
    ["↓ Zapisz projekt", "en", "↓ Save project"],
    ["Kanały", "en", "Channely"],
    // patterns, captures translated in turn
    [
      "Zmiana z 1 bit na 8 bitów usunie ten adres z obiektów o niezgodnej wielkości. Kontynuować?",
      "en",
      "Changing from 1 bit to 8 bits will remove this address from objects of an incompatible size. Continue?",
    ],
    // Polish and unknown languages: unchanged
    ["Urządzenia", "pl", "Urządzenia"],
    ["Urządzenia", "fr", "Urządzenia"],
    ["", "en", ""],
  ];
  for (const [text, language, expected] of cases) {
    test(`${JSON.stringify(text)} → ${language}`, () => assert.equal(translateDynamic(text, language), expected));
  }

  test("the DPT mismatch question is translated whole, with its values", () => {
    const text =
      "Obiekt „Przełącznik 1-bitowy” ma typ Przełączanie Wł./Wył., a adres 1/1/1 ma typ Zezwolenie / blokada. " +
      "Wielkość obu obiektów jest taka sama (1 bit), ale znaczenie wartości jest inne. Czy na pewno chcesz wykonać to połączenie?";
    assert.equal(
      translateDynamic(text, "en"),
      "Object “1-bit switch” has type Switching On/Off, while address 1/1/1 has type Enable / disable. " +
        "Both objects have the same size (1 bit), but the values have different meanings. Do you want to make this connection?",
    );
  });

  test("a translation is never translated again", () => {
    for (const language of TARGETS) {
      for (const key of ["Salon", "Hol", "Zamknij program", "Dodano: "]) {
        const once = translateDynamic(key, language);
        assert.equal(translateDynamic(once, language), once, `${key} → ${language}`);
      }
    }
  });
});
