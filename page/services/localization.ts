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
const SKIPPED_IDS = ["brandArt", "aboutBrand", "brandUrl", "velBuildMarker08", "buildBadge"];
const SKIPPED = ["script", "style", "[translate='no']", ".brand", ...SKIPPED_IDS.map((id) => `#${id}`)].join(", ");

interface Memory {
  original: string;
  written: string;
}
const textMemory = new WeakMap<Node, Memory>();
const attributeMemory = new WeakMap<Element, Map<string, Memory>>();

// The Polish original of a text that a module wrote while `writtenIn` was the language: a
// text written already translated (through T) is traced back to the Polish it came from;
// whatever the page wrote while it showed Polish is the original itself.
function originalOf(current: string, writtenIn: Language): string {
  return writtenIn === "pl" ? current : (sourceOf(current, writtenIn) ?? current);
}

// The text to show for a node or attribute whose current text is `current`; `memory` is
// what was remembered for it. A text other than the one last written is a new original.
function translated(memory: Memory | undefined, current: string, language: Language, writtenIn: Language): Memory {
  const own = memory && memory.written === current ? memory : { original: originalOf(current, writtenIn), written: current };
  own.written = translateDynamic(own.original, language);
  return own;
}

const TEXT_NODE = 3;
const ELEMENT_NODE = 1;

function skipped(element: Element): boolean {
  return element.closest(SKIPPED) !== null;
}

// One pass over a subtree: the language to show, and the language that the texts this page
// did not write itself were written in (see originalOf).
interface Pass {
  language: Language;
  writtenIn: Language;
}

function translateText(node: Text, pass: Pass): void {
  const current = node.data;
  if (current.trim() === "") return;
  const memory = textMemory.get(node);
  if (!memory && pass.language === "pl") return; // never translated: already the original
  const result = translated(memory, current, pass.language, pass.writtenIn);
  if (result !== memory) textMemory.set(node, result);
  if (result.written !== current) node.data = result.written;
}

function translateAttributes(element: Element, pass: Pass): void {
  let memories = attributeMemory.get(element);
  for (const name of ATTRIBUTES) {
    const current = element.getAttribute(name);
    if (current === null || current.trim() === "") continue;
    const memory = memories?.get(name);
    if (!memory && pass.language === "pl") continue;
    const result = translated(memory, current, pass.language, pass.writtenIn);
    if (result !== memory) {
      if (!memories) attributeMemory.set(element, (memories = new Map()));
      memories.set(name, result);
    }
    if (result.written !== current) element.setAttribute(name, result.written);
  }
}

const WITH_ATTRIBUTES = ATTRIBUTES.map((name) => `[${name}]`).join(", ");

// The elements below `root` that SKIPPED names or that carry data-i18n-key, in document order.
// Matching SKIPPED as one selector list costs the browser a test of every alternative on every
// element; asked for one by one, tags, classes and ids come from its indexes.
function partsApart(root: Element): Element[] {
  const found = new Set<Element>();
  for (const element of root.querySelectorAll("[translate], [data-i18n-key]")) {
    if (element.hasAttribute("data-i18n-key") || element.matches(SKIPPED)) found.add(element);
  }
  for (const tag of ["script", "style"]) for (const element of root.getElementsByTagName(tag)) found.add(element);
  for (const element of root.getElementsByClassName("brand")) found.add(element);
  for (const id of SKIPPED_IDS) {
    const element = root.isConnected ? root.ownerDocument.getElementById(id) : root.querySelector(`#${id}`);
    if (element && element !== root && root.contains(element)) found.add(element);
  }
  if (found.size < 2) return [...found];
  return [...found].sort((a, b) => (a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1));
}

// An element that is not skipped and everything below it. The browser finds the few parts to
// leave out and the elements with attributes to translate, and hands over the text nodes in
// document order, so no script runs for the thousands of elements that hold neither.
function translateElement(root: Element, pass: Pass): void {
  const key = root.getAttribute("data-i18n-key");
  if (key !== null) {
    const text = translateDynamic(key, pass.language);
    if (root.textContent !== text) root.textContent = text;
    return;
  }
  // Skipped parts and keyed elements, outermost only; what lies inside them is left out.
  const apart: Element[] = [];
  for (const element of partsApart(root)) {
    if (!apart.some((outer) => outer.contains(element))) apart.push(element);
  }
  const leftOutTexts = new Set<Node>();
  const leftOutElements = new Set<Element>();
  for (const outer of apart) {
    leftOutElements.add(outer);
    for (const element of outer.querySelectorAll(WITH_ATTRIBUTES)) leftOutElements.add(element);
    const inside = root.ownerDocument.createTreeWalker(outer, NodeFilter.SHOW_TEXT);
    while (inside.nextNode()) leftOutTexts.add(inside.currentNode);
  }
  if (root.hasAttributes()) translateAttributes(root, pass);
  for (const element of root.querySelectorAll(WITH_ATTRIBUTES)) {
    if (!leftOutElements.has(element)) translateAttributes(element, pass);
  }
  const texts = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  while (texts.nextNode()) {
    const node = texts.currentNode as Text;
    if (!leftOutTexts.has(node)) translateText(node, pass);
  }
  // A keyed element shows the translation of its key as its whole text.
  for (const element of apart) {
    const elementKey = element.getAttribute("data-i18n-key");
    if (elementKey === null || element.matches(SKIPPED)) continue;
    const text = translateDynamic(elementKey, pass.language);
    if (element.textContent !== text) element.textContent = text;
  }
}

function translateWith(node: Node, pass: Pass): void {
  const element = node.nodeType === ELEMENT_NODE ? (node as Element) : node.parentElement;
  if (element && skipped(element)) return;
  if (node.nodeType === TEXT_NODE) translateText(node as Text, pass);
  else if (node.nodeType === ELEMENT_NODE) translateElement(node as Element, pass);
}

// Translates the node and everything below it in place, into the current language.
export function translateNode(node: Node): void {
  const language = getLanguage();
  translateWith(node, { language, writtenIn: language });
}

// Markup that the page built in Polish, not yet translated (the device boxes are built so,
// and so stay the same markup in every language): into the current language, remembering
// its texts as the originals. Nothing to do while the page shows Polish.
export function translatePolishMarkup(node: Node): void {
  const language = getLanguage();
  if (language === "pl") return;
  const pass: Pass = { language, writtenIn: "pl" };
  if (!node.isConnected || !observing) {
    translateWith(node, pass);
    return;
  }
  // The observer is told nothing of this pass's own writes; what it has not seen yet it still
  // sees (the markup itself among it, already translated then).
  const unseen = observer!.takeRecords();
  observer!.disconnect();
  try {
    translateWith(node, pass);
  } finally {
    observe();
  }
  onMutations(unseen);
}

// `from` is about to show what `to` shows (a box brought in line with fresh markup, see
// morph.ts): it takes over what is remembered of `to`'s original, so that a later switch
// translates from the Polish that `to` was made from.
export function carryTranslation(from: Node, to: Node): void {
  if (from.nodeType === TEXT_NODE) {
    const memory = textMemory.get(to);
    if (memory) textMemory.set(from, memory);
    else textMemory.delete(from);
  } else if (from.nodeType === ELEMENT_NODE) {
    const memories = attributeMemory.get(to as Element);
    if (memories) attributeMemory.set(from as Element, memories);
    else attributeMemory.delete(from as Element);
  }
}

// Modules that build texts themselves redraw them in the new language.
const refreshers: (() => void)[] = [];
export function onLanguageChange(refresh: () => void): void {
  refreshers.push(refresh);
}

// A module whose redraw needs something of the layout (a scroll position) reads it here, before
// the switch writes anything: read in its redraw, after the document was rewritten, it would lay
// out the whole page in the middle of the switch and once more when the page is shown.
const measurers: (() => void)[] = [];
export function beforeLanguageChange(measure: () => void): void {
  measurers.push(measure);
}

let observer: MutationObserver | null = null;
let observing = false;

function observe(): void {
  if (!observer) return;
  observer.observe(document.body, { childList: true, subtree: true, characterData: true });
  observing = true;
}

function stopObserving(): void {
  observer?.disconnect();
  observing = false;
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

// The browser shapes and lays out text by its locale, which follows the lang attribute: a new
// lang alone would make it shape every text of the page again, though the languages written in
// Latin letters share their letters and fonts. These keep one rendering locale (the page's own),
// so a switch between them lays out only the texts it changed; Chinese has its own, which
// chooses the Han glyph forms. The lang attribute still names the language shown (speech,
// spelling). A browser without the property renders by the lang attribute.
function keepRenderingLocale(language: Language): void {
  const locale = language === "zh" ? '"zh-CN"' : '"pl"';
  const style = document.documentElement.style;
  if (style.getPropertyValue("-webkit-locale") !== locale) style.setProperty("-webkit-locale", locale);
}

// The host is told the language after the switch, not in it (a request costs the page a few
// milliseconds to start), and only the last of several quick switches.
let hostTimer: number | null = null;
function rememberAtHost(language: Language): void {
  if (hostTimer !== null) window.clearTimeout(hostTimer);
  hostTimer = window.setTimeout(() => {
    hostTimer = null;
    void storeHostSetting("language", language);
  }, 0);
}

let shownOnce = false;

// Switches the whole page to the language; an unknown code counts as Polish.
export function applyLanguage(code: string): void {
  const language: Language = code !== "pl" && Object.prototype.hasOwnProperty.call(I18N_LANG_INDEX, code) ? (code as Language) : "pl";
  // Whatever the modules wrote since the last switch, they wrote in the language of then.
  const previous = getLanguage();
  performance.mark("knx-language-start");
  // At the start nothing is laid out or scrolled yet, and nothing is measured.
  if (shownOnce) for (const measure of measurers) measure();
  shownOnce = true;
  setLanguage(language);
  try {
    localStorage.setItem(STORAGE_KEY, language);
  } catch {
    // storage refused (private window): the choice lasts for this page only
  }
  rememberAtHost(language);
  document.documentElement.lang = language === "zh" ? "zh-CN" : language;
  keepRenderingLocale(language);
  stopObserving();
  try {
    translateWith(document.body, { language, writtenIn: previous });
  } finally {
    observe();
  }
  performance.measure("knx-language-walk", "knx-language-start");
  const select = picker();
  if (select && select.value !== language) select.value = language;
  // What the modules redraw now is in the new language; whatever of it they did not pass
  // through T is translated at once, before the page is shown again.
  try {
    for (const refresh of refreshers) refresh();
  } finally {
    if (observer) onMutations(observer.takeRecords());
  }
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
