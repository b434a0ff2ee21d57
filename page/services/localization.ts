// The live document in the chosen language: every text node and the placeholder, title and
// aria-label attributes are rewritten from their Polish originals, which are remembered per
// node, so switching between languages never translates a translation and switching back to
// Polish gives the original texts back exactly. Texts that modules add later are translated
// as they arrive, by a mutation observer.
import { hostSetting, storeHostSetting } from "./host_storage.ts";
import { getLanguage, I18N_LANG_INDEX, isLanguage, setLanguage, sourceOf, translateDynamic, type Language } from "./i18n.ts";

const STORAGE_KEY = "knxLanguage";
const ATTRIBUTES = ["placeholder", "title", "aria-label"] as const;
// Never translated: code, the brand and the build badge.
const SKIPPED = "script, style, [translate='no'], .brand, #brandArt, #aboutBrand, #brandUrl, #velBuildMarker08, #buildBadge";

interface Memory {
  original: string;
  written: string;
}
const textMemory = new WeakMap<Node, Memory>();
const attributeMemory = new WeakMap<Element, Map<string, Memory>>();

// The Polish original of a text found in the document: a text that a module wrote already
// translated (through T) is traced back to the Polish it came from.
function originalOf(current: string, language: Language): string {
  return sourceOf(current, language) ?? current;
}

function translated(memory: Memory | undefined, current: string, language: Language): { memory: Memory; text: string } {
  const own = memory && memory.written === current ? memory : { original: originalOf(current, language), written: current };
  const text = translateDynamic(own.original, language);
  own.written = text;
  return { memory: own, text };
}

function skipped(element: Element): boolean {
  return element.closest(SKIPPED) !== null;
}

function translateText(node: Text, language: Language): void {
  const current = node.data;
  if (current.trim() === "") return;
  const memory = textMemory.get(node);
  if (!memory && language === "pl") return; // never translated: already the original
  const result = translated(memory, current, language);
  textMemory.set(node, result.memory);
  if (result.text !== current) node.data = result.text;
}

function translateAttributes(element: Element, language: Language): void {
  let memories = attributeMemory.get(element);
  for (const name of ATTRIBUTES) {
    const current = element.getAttribute(name);
    if (current === null || current.trim() === "") continue;
    const memory = memories?.get(name);
    if (!memory && language === "pl") continue;
    const result = translated(memory, current, language);
    if (!memories) attributeMemory.set(element, (memories = new Map()));
    memories.set(name, result.memory);
    if (result.text !== current) element.setAttribute(name, result.text);
  }
}

function translateElement(element: Element, language: Language): void {
  if (element.matches(SKIPPED)) return;
  const key = element.getAttribute("data-i18n-key");
  if (key !== null) {
    const text = translateDynamic(key, language);
    if (element.textContent !== text) element.textContent = text;
    return;
  }
  translateAttributes(element, language);
  for (let child = element.firstChild; child; child = child.nextSibling) {
    if (child.nodeType === Node.TEXT_NODE) translateText(child as Text, language);
    else if (child.nodeType === Node.ELEMENT_NODE) translateElement(child as Element, language);
  }
}

// Translates the node and everything below it in place, into the current language.
export function translateNode(node: Node): void {
  const language = getLanguage();
  const element = node.nodeType === Node.ELEMENT_NODE ? (node as Element) : node.parentElement;
  if (element && skipped(element)) return;
  if (node.nodeType === Node.TEXT_NODE) translateText(node as Text, language);
  else if (node.nodeType === Node.ELEMENT_NODE) translateElement(node as Element, language);
}

// Modules that build texts themselves redraw them in the new language.
const refreshers: (() => void)[] = [];
export function onLanguageChange(refresh: () => void): void {
  refreshers.push(refresh);
}

let observer: MutationObserver | null = null;

function observe(): void {
  observer?.observe(document.body, { childList: true, subtree: true, characterData: true });
}

function onMutations(records: MutationRecord[]): void {
  // In Polish the page shows its originals; a node translated before keeps its memory.
  if (getLanguage() === "pl") return;
  for (const record of records) {
    if (record.type === "characterData") translateNode(record.target);
    else for (const node of record.addedNodes) if (node.isConnected) translateNode(node);
  }
  // The page's own writes are not translated a second time.
  observer?.takeRecords();
}

function picker(): HTMLSelectElement | null {
  return document.getElementById("languageSelect") as HTMLSelectElement | null;
}

// The host's memory outlasts the page's origin (a new port at every start); the browser's copy
// serves a page without the host, or a host that cannot keep anything.
function storedLanguage(): Language {
  const kept = hostSetting("language");
  if (isLanguage(kept)) return kept;
  try {
    const stored = localStorage.getItem(STORAGE_KEY);
    return isLanguage(stored) ? stored : "pl";
  } catch {
    return "pl";
  }
}

// Switches the whole page to the language; an unknown code counts as Polish.
export function applyLanguage(code: string): void {
  const language: Language = code !== "pl" && Object.prototype.hasOwnProperty.call(I18N_LANG_INDEX, code) ? (code as Language) : "pl";
  setLanguage(language);
  try {
    localStorage.setItem(STORAGE_KEY, language);
  } catch {
    // storage refused (private window): the choice lasts for this page only
  }
  void storeHostSetting("language", language);
  document.documentElement.lang = language === "zh" ? "zh-CN" : language;
  performance.mark("knx-language-start");
  observer?.disconnect();
  try {
    for (const refresh of refreshers) refresh();
    performance.mark("knx-language-walk");
    translateNode(document.body);
    performance.measure("knx-language-walk", "knx-language-walk");
  } finally {
    observe();
  }
  const select = picker();
  if (select && select.value !== language) select.value = language;
  performance.measure("knx-language", "knx-language-start");
}

let started = false;

// Starts localisation once: the stored language, the picker and the observer.
export function initLocalization(): void {
  if (started) return;
  started = true;
  const language = storedLanguage();
  const select = picker();
  if (select) {
    select.value = language;
    select.addEventListener("change", () => applyLanguage(select.value));
  }
  observer = new MutationObserver(onMutations);
  observe();
  applyLanguage(language);
}
