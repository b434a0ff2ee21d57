// Autosave and recovery. A moment after each change the board's editable snapshot goes into
// the browser's IndexedDB under this window's project id, and to the host when it keeps data
// between runs; a project without unsaved changes has no stored copy at all. So a crashed
// browser or host, a closed window or a killed process loses at most the last few seconds of
// work. At start the newest stored copy that differs from the opened board is offered back:
// the browser's own (a window reopened while the host ran on) or the one the host kept from an
// earlier run (the browser's storage of that run belongs to another origin, as every run has a
// port of its own). A standalone simulation stores nothing.
import { checkProjectData } from "../model/project_document.ts";
import { hostKeepsData } from "../services/host_storage.ts";
import { getLanguage, T, type Language } from "../services/i18n.ts";
import { clock } from "./context.ts";
import { decide } from "./dialog.ts";
import { onProjectState, recordProjectEdit, snapshotText } from "./edit_history.ts";
import { replaceProject } from "./project_files.ts";

const DATABASE = "knxLabRecovery";
const STORE = "projects";
// Quiet time after the last change before it is written, and the longest a change waits while
// edits keep coming.
const SETTLE_MS = 800;
const LONGEST_WAIT_MS = 3000;
// Copies of other windows (or older crashes) kept besides the newest.
const KEPT_COPIES = 5;
// The most a request sent while the window closes may carry (the browser's keepalive budget).
const KEEPALIVE_BYTES = 60 * 1024;

export const RECOVERY_TITLE = "Niezapisany projekt";
export const RECOVERY_QUESTION = "Przywróć niezapisany projekt z {1}?";
export const RECOVERY_REFUSED = "Nie można przywrócić niezapisanego projektu — kopię usunięto";

export interface StoredCopy {
  id: string; // the project id of the window that wrote it
  changedAt: number; // ms since 1970, when the copy was written
  text: string; // the editable snapshot as JSON text
}

const LOCALES: Record<Language, string> = { pl: "pl-PL", en: "en-GB", de: "de-DE", es: "es-ES", zh: "zh-CN" };

function request<T>(call: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    call.onsuccess = () => resolve(call.result);
    call.onerror = () => reject(call.error);
  });
}

function openDatabase(): Promise<IDBDatabase> {
  const opening = indexedDB.open(DATABASE, 1);
  opening.onupgradeneeded = () => opening.result.createObjectStore(STORE, { keyPath: "id" });
  return request(opening);
}

function store(database: IDBDatabase, mode: IDBTransactionMode): IDBObjectStore {
  return database.transaction(STORE, mode).objectStore(STORE);
}

// Anything else in the store (written by a damaged or foreign page) counts as refused.
function isStoredCopy(value: unknown): value is StoredCopy {
  const copy = value as StoredCopy;
  return typeof copy === "object" && copy !== null && typeof copy.id === "string" && typeof copy.changedAt === "number" && typeof copy.text === "string";
}

let projectId: string = crypto.randomUUID();
let database: Promise<IDBDatabase> | null = null;
let hostKeeps = false;
// What the store should hold for this window: a snapshot, or nothing (null) once all is saved.
let wanted: { text: string | null; since: number } | null = null;
let writeTimer: number | null = null;
let writing: Promise<void> = Promise.resolve();

async function hostCall(path: string, body: unknown, closing = false): Promise<unknown> {
  const text = JSON.stringify(body);
  const response = await fetch(path, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: text,
    keepalive: closing && text.length < KEEPALIVE_BYTES,
  });
  const reply = (await response.json()) as { ok?: boolean; error?: string };
  if (!reply.ok) throw new Error(`${path}: ${reply.error ?? response.status}`);
  return reply;
}

async function writeDatabase(db: Promise<IDBDatabase>, copy: StoredCopy | { id: string; text: null }): Promise<void> {
  const projects = store(await db, "readwrite");
  if (copy.text === null) await request(projects.delete(copy.id));
  else await request(projects.put(copy));
}

function writeHost(copy: StoredCopy | { id: string; text: null }, closing: boolean): Promise<unknown> {
  return copy.text === null ? hostCall("/recovery/forget", { id: copy.id }, closing) : hostCall("/recovery", copy, closing);
}

function writeNow(closing = false): void {
  clock().clearTimer(writeTimer);
  writeTimer = null;
  const next = wanted;
  wanted = null;
  if (!next || (!database && !hostKeeps)) return;
  const copy = next.text === null ? { id: projectId, text: null } : ({ id: projectId, changedAt: clock().dateNow(), text: next.text } satisfies StoredCopy);
  const db = database;
  const toHost = hostKeeps;
  // One write after the other: a deletion never overtakes the copy it replaces. Each store
  // goes on by itself when the other fails.
  writing = writing.then(async () => {
    const results = await Promise.allSettled([db ? writeDatabase(db, copy) : null, toHost ? writeHost(copy, closing) : null]);
    for (const result of results) if (result.status === "rejected") console.error(result.reason);
  });
}

function schedule(text: string | null): void {
  const since = wanted?.since ?? clock().now();
  wanted = { text, since };
  clock().clearTimer(writeTimer);
  const wait = Math.max(0, Math.min(SETTLE_MS, since + LONGEST_WAIT_MS - clock().now()));
  writeTimer = clock().setTimeout(writeNow, wait);
}

async function forget(id: string): Promise<void> {
  const db = database;
  const results = await Promise.allSettled([
    db ? db.then((opened) => request(store(opened, "readwrite").delete(id))) : null,
    hostKeeps ? hostCall("/recovery/forget", { id }) : null,
  ]);
  for (const result of results) if (result.status === "rejected") console.error(result.reason);
}

function shownTime(at: number): string {
  return new Intl.DateTimeFormat(LOCALES[getLanguage()], { dateStyle: "short", timeStyle: "short" }).format(new Date(at));
}

// The copy is checked by the loader before it is offered: one it refuses is never offered,
// never loaded half-way, and not kept.
async function offerRecovery(copy: StoredCopy): Promise<void> {
  if (copy.text === snapshotText()) {
    await forget(copy.id);
    return;
  }
  let document: unknown;
  try {
    document = JSON.parse(copy.text);
    checkProjectData(document);
  } catch (error) {
    console.error(error);
    await forget(copy.id);
    void decide({ title: RECOVERY_TITLE, text: RECOVERY_REFUSED });
    return;
  }
  const restore = await decide({
    icon: "↺",
    title: RECOVERY_TITLE,
    text: T(RECOVERY_QUESTION, shownTime(copy.changedAt)),
    confirm: "Przywróć",
    cancel: "Odrzuć",
  });
  if (!restore) {
    await forget(copy.id);
    return;
  }
  try {
    // Restored as an edit of the fresh board: the copy was never saved, so it counts as
    // unsaved, and an undo goes back to the empty board.
    replaceProject(document, { restoring: true });
  } catch (error) {
    console.error(error);
    await forget(copy.id);
    void decide({ title: RECOVERY_TITLE, text: RECOVERY_REFUSED });
    return;
  }
  // The restored project goes on being kept under the id it had.
  const previous = projectId;
  projectId = copy.id;
  void forget(previous);
  recordProjectEdit();
}

async function databaseCopies(): Promise<unknown[]> {
  if (!database) return [];
  try {
    return await request(store(await database, "readonly").getAll());
  } catch (error) {
    // Without storage (a private window that refuses it) the page works as before.
    console.error(error);
    database = null;
    return [];
  }
}

// The copy the host kept from an earlier run, if any.
async function hostCopies(): Promise<unknown[]> {
  if (!hostKeeps) return [];
  try {
    const response = await fetch("/recovery", { cache: "no-store" });
    const reply = (await response.json()) as { ok?: boolean; copy?: unknown };
    return reply.ok && reply.copy ? [reply.copy] : [];
  } catch (error) {
    console.error(error);
    return [];
  }
}

// Reads the stores once: the newest copy is offered, a copy that is not one at all is dropped,
// and beyond a few the oldest go. A copy in both stores counts once.
async function recoverAtStart(): Promise<void> {
  const found = [...(await databaseCopies()), ...(await hostCopies())];
  const copies: StoredCopy[] = [];
  for (const value of found) {
    if (isStoredCopy(value)) copies.push(value);
    else {
      const id = (value as { id?: unknown } | null)?.id;
      if (typeof id === "string") await forget(id);
      void decide({ title: RECOVERY_TITLE, text: RECOVERY_REFUSED });
    }
  }
  copies.sort((a, b) => b.changedAt - a.changedAt);
  const unique = copies.filter((copy, at) => copies.findIndex((other) => other.id === copy.id) === at);
  for (const old of unique.slice(KEPT_COPIES)) await forget(old.id);
  if (unique[0]) await offerRecovery(unique[0]);
}

export function installAutosave(options: { standalone: boolean }): void {
  if (options.standalone) return;
  hostKeeps = hostKeepsData();
  if (typeof indexedDB !== "undefined") database = openDatabase();
  if (!database && !hostKeeps) return;
  onProjectState((current, dirty) => schedule(dirty ? current : null));
  // A window being closed writes what is still waiting.
  window.addEventListener("pagehide", () => {
    if (wanted) writeNow(true);
  });
  void recoverAtStart().catch((error: unknown) => console.error(error));
}
