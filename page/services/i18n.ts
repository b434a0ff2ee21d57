// Localisation: the page is written in Polish and every text it shows passes through T(),
// which looks the Polish text up in one table keyed by the Polish original. The document
// itself is translated after the fact by localization.ts; this module holds the table and the
// translation of one text, and needs no document.
import { I18N_ROWS, type Row } from "./i18n_table.ts";

export type Language = "pl" | "en" | "de" | "es" | "zh";
export type { Row };
type Target = Exclude<Language, "pl">;

export const LANGUAGES: readonly Language[] = ["pl", "en", "de", "es", "zh"];

// Column of each target language in the rows of I18N_ENTRIES.
export const I18N_LANG_INDEX: Record<Target, number> = { en: 0, de: 1, es: 2, zh: 3 };

// Polish text → [English, German, Spanish, Chinese]. Modules merge their own rows in.
export const I18N_ENTRIES: Record<string, Row> = { ...I18N_ROWS };

// Later rows replace earlier ones with the same key; the key index notices the new count.
export function addTranslations(rows: Record<string, Row>): void {
  Object.assign(I18N_ENTRIES, rows);
  ensureKeyIndex();
}

// Whole sentences that embed values: "$n" in a template stands for the translated capture n.
export const I18N_PATTERNS: readonly { pattern: string; templates: Row }[] = [
  {
    pattern:
      "^Obiekt „(.+)” ma typ (.+), a adres (.+) ma typ (.+)\\. Wielkość obu obiektów jest taka sama \\((.+)\\), ale znaczenie wartości jest inne\\. Czy na pewno chcesz wykonać to połączenie\\?$",
    templates: [
      "Object “$1” has type $2, while address $3 has type $4. Both objects have the same size ($5), but the values have different meanings. Do you want to make this connection?",
      "Das Objekt „$1“ hat den Typ $2, die Adresse $3 hat den Typ $4. Beide Objekte haben dieselbe Größe ($5), aber die Werte bedeuten etwas anderes. Möchten Sie diese Verbindung wirklich herstellen?",
      "El objeto «$1» tiene el tipo $2, mientras que la dirección $3 tiene el tipo $4. Ambos objetos tienen el mismo tamaño ($5), pero los valores tienen significados distintos. ¿Seguro que quieres hacer esta conexión?",
      "对象“$1”的类型为 $2，而地址 $3 的类型为 $4。两者大小相同（$5），但数值含义不同。确定要建立此连接吗？",
    ],
  },
  {
    pattern:
      "^Na jednym połączonym odcinku magistrali znajdują się urządzenia z linii (.+): (.+)\\. W prawidłowej instalacji KNX różne linie lub obszary muszą być połączone przez odpowiednie sprzęgła liniowe albo obszarowe\\.$",
    templates: [
      "The same connected bus segment contains devices from lines $1: $2. In a correct KNX installation, different lines or areas must be connected through suitable line or area couplers.",
      "Derselbe verbundene Busabschnitt enthält Geräte der Linien $1: $2. In einer korrekten KNX-Installation müssen verschiedene Linien oder Bereiche über passende Linien- oder Bereichskoppler verbunden sein.",
      "El mismo tramo de bus conectado contiene dispositivos de las líneas $1: $2. En una instalación KNX correcta, las distintas líneas o áreas deben conectarse mediante acopladores de línea o de área adecuados.",
      "同一个已连接的总线段中包含来自线路 $1 的设备：$2。在正确的 KNX 安装中，不同的线路或区域必须通过合适的线路耦合器或区域耦合器连接。",
    ],
  },
  {
    pattern: "^Zmiana z (.+) na (.+) usunie ten adres z obiektów o niezgodnej wielkości\\. Kontynuować\\?$",
    templates: [
      "Changing from $1 to $2 will remove this address from objects of an incompatible size. Continue?",
      "Die Änderung von $1 auf $2 entfernt diese Adresse aus Objekten mit unpassender Größe. Fortfahren?",
      "Cambiar de $1 a $2 eliminará esta dirección de los objetos de tamaño incompatible. ¿Continuar?",
      "从 $1 更改为 $2 将从大小不兼容的对象中移除此地址。是否继续？",
    ],
  },
];

export const I18N_COMPILED_PATTERNS: readonly { regex: RegExp; templates: Row }[] = I18N_PATTERNS.map((p) => ({
  regex: new RegExp(p.pattern),
  templates: p.templates,
}));

// Number phrases, applied to what no key covers: n "urządzeń", n "połączeń magistralnych",
// "Etap" n "z" m (any letter case).
const PHRASE = /(\d+) urządzeń|(\d+) połączeń magistralnych|(?:etap) (\d+) z (\d+)/gi;
const PHRASES: Record<Target, (n: string, kind: 0 | 1 | 2, m: string) => string> = {
  en: (n, kind, m) => [`${n} devices`, `${n} bus connections`, `Step ${n} of ${m}`][kind]!,
  de: (n, kind, m) => [`${n} Geräte`, `${n} Busverbindungen`, `Schritt ${n} von ${m}`][kind]!,
  es: (n, kind, m) => [`${n} dispositivos`, `${n} conexiones de bus`, `Paso ${n} de ${m}`][kind]!,
  zh: (n, kind, m) => [`${n} 个设备`, `${n} 个总线连接`, `步骤 ${n}/${m}`][kind]!,
};

const CACHE_LIMIT = 12000;
export const I18N_CACHE: Record<Target, Map<string, string>> = {
  en: new Map(), de: new Map(), es: new Map(), zh: new Map(),
};
// What each language's translations came from: a text already shown in a language is not
// translated a second time, and the document keeps the Polish original of a text that a
// module wrote already translated.
const SOURCES: Record<Target, Map<string, string>> = {
  en: new Map(), de: new Map(), es: new Map(), zh: new Map(),
};
const SOURCES_LIMIT = 60000;

let keyIndex: RegExp | null = null;
let indexedKeys = -1;

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

// Counting the keys costs a walk over the table, so it is done where a translation is composed
// (and after rows were added), not for every text that the table or the cache answers.
function ensureKeyIndex(): void {
  const keys = Object.keys(I18N_ENTRIES);
  if (keys.length === indexedKeys && keyIndex) return;
  indexedKeys = keys.length;
  keys.sort((a, b) => b.length - a.length);
  keyIndex = new RegExp(keys.filter((k) => k.length > 0).map(escapeRegExp).join("|"), "g");
  for (const language of Object.keys(I18N_CACHE) as Target[]) I18N_CACHE[language].clear();
}

function isTarget(language: string): language is Target {
  return Object.prototype.hasOwnProperty.call(I18N_LANG_INDEX, language);
}

function remember(language: Target, source: string, result: string): string {
  const cache = I18N_CACHE[language];
  if (cache.size > CACHE_LIMIT) cache.clear();
  cache.set(source, result);
  if (result !== source) {
    const sources = SOURCES[language];
    if (sources.size > SOURCES_LIMIT) sources.clear();
    if (!sources.has(result)) sources.set(result, source);
  }
  return result;
}

// The text a translation into `language` was made from, or undefined when `text` is no
// translation the page made.
export function sourceOf(text: string, language: Language): string | undefined {
  return isTarget(language) ? SOURCES[language].get(text) : undefined;
}

// Keys anywhere in the text, longest first, then the number phrases on what is left.
function composed(text: string, column: number, language: Target): string {
  const phrases: string[] = [];
  // Phrases are set aside first, so a key inside them ("Etap") does not break them up.
  const marked = text.replace(PHRASE, (_all, a?: string, b?: string, n?: string, m?: string) => {
    phrases.push(a !== undefined ? PHRASES[language](a, 0, "") : b !== undefined ? PHRASES[language](b, 1, "") : PHRASES[language](n!, 2, m!));
    return `\u{F0000}${phrases.length - 1}\u{F0001}`;
  });
  const replaced = marked.replace(keyIndex!, (key) => I18N_ENTRIES[key]![column] ?? key);
  return phrases.length === 0 ? replaced : replaced.replace(/\u{F0000}(\d+)\u{F0001}/gu, (_all, k: string) => phrases[Number(k)]!);
}

const NUMBER_REST = /^(\d+(?:[.,]\d+)?) · ([\s\S]+)$/;

export function translateDynamic(text: string, language: Language | string): string {
  if (language === "pl" || !text) return text;
  if (!isTarget(language)) return text;
  const numbered = NUMBER_REST.exec(text);
  if (numbered) return `${numbered[1]} · ${translateDynamic(numbered[2]!, language)}`;
  if (!keyIndex) ensureKeyIndex();
  const cache = I18N_CACHE[language];
  const cached = cache.get(text);
  if (cached !== undefined) return cached;
  ensureKeyIndex();
  const column = I18N_LANG_INDEX[language];
  const row = I18N_ENTRIES[text];
  if (row) return remember(language, text, row[column]);
  // A text this page already translated into the language stays as it is.
  if (SOURCES[language].has(text)) return text;
  for (const { regex, templates } of I18N_COMPILED_PATTERNS) {
    const match = regex.exec(text);
    if (!match) continue;
    const result = templates[column]!.replace(/\$(\d+)/g, (_all, n: string) => translateDynamic(match[Number(n)] ?? "", language));
    return remember(language, text, result);
  }
  return remember(language, text, composed(text, column, language));
}

let currentLanguage: Language = "pl";

export function getLanguage(): Language {
  return currentLanguage;
}

// Only the language of T(); the document follows through localization.ts (applyLanguage).
export function setLanguage(language: Language): void {
  currentLanguage = language;
}

export function isLanguage(code: unknown): code is Language {
  return typeof code === "string" && (LANGUAGES as readonly string[]).includes(code);
}

// The page's one way of turning a Polish text into the text shown. A sentence with values is
// written once with "{1}", "{2}"… where the values go, so the table holds it whole; the values
// are put in as given (translate them first when they are texts).
export function T(text: string, ...values: (string | number)[]): string {
  const shown = translateDynamic(text, currentLanguage);
  if (values.length === 0) return shown;
  const fill = (template: string) => template.replace(/\{(\d+)\}/g, (all, n: string) => (n === "0" || Number(n) > values.length ? all : String(values[Number(n) - 1])));
  const result = fill(shown);
  if (isTarget(currentLanguage) && result !== shown) {
    const sources = SOURCES[currentLanguage];
    if (!sources.has(result)) sources.set(result, fill(text));
  }
  return result;
}
