// Autosave and recovery. A moment after each change the board's editable snapshot goes into
// the browser's IndexedDB under this window's project id, and a project without unsaved
// changes has no stored copy at all; so a crashed browser or host, a closed window or a killed
// process loses at most the last few seconds of work. At start the newest stored copy that
// differs from the opened board is offered back. A standalone simulation stores nothing.
import { checkProjectData } from "../model/project_document.ts";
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
// What the store should hold for this window: a snapshot, or nothing (null) once all is saved.
let wanted: { text: string | null; since: number } | null = null;
let writeTimer: number | null = null;
let writing: Promise<void> = Promise.resolve();

function writeNow(): void {
  clock().clearTimer(writeTimer);
  writeTimer = null;
  const next = wanted;
  wanted = null;
  if (!next || !database) return;
  const id = projectId;
  const db = database;
  // One write after the other: a deletion never overtakes the copy it replaces.
  writing = writing
    .then(async () => {
      const projects = store(await db, "readwrite");
      if (next.text === null) await request(projects.delete(id));
      else await request(projects.put({ id, changedAt: clock().dateNow(), text: next.text } satisfies StoredCopy));
    })
    .catch((error: unknown) => console.error(error));
}

function schedule(text: string | null): void {
  const since = wanted?.since ?? clock().now();
  wanted = { text, since };
  clock().clearTimer(writeTimer);
  const wait = Math.max(0, Math.min(SETTLE_MS, since + LONGEST_WAIT_MS - clock().now()));
  writeTimer = clock().setTimeout(writeNow, wait);
}

async function forget(id: string): Promise<void> {
  if (!database) return;
  try {
    await request(store(await database, "readwrite").delete(id));
  } catch (error) {
    console.error(error);
  }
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

async function storedCopies(db: IDBDatabase): Promise<unknown[]> {
  return request(store(db, "readonly").getAll());
}

// Reads the store once: the newest copy is offered, a copy that is not one at all is dropped,
// and beyond a few the oldest go.
async function recoverAtStart(db: IDBDatabase): Promise<void> {
  const found = await storedCopies(db);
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
  for (const old of copies.slice(KEPT_COPIES)) await forget(old.id);
  if (copies[0]) await offerRecovery(copies[0]);
}

export function installAutosave(options: { standalone: boolean }): void {
  if (options.standalone || typeof indexedDB === "undefined") return;
  database = openDatabase();
  onProjectState((current, dirty) => schedule(dirty ? current : null));
  // A window being closed writes what is still waiting.
  window.addEventListener("pagehide", () => {
    if (wanted) writeNow();
  });
  void database
    .then(recoverAtStart)
    .catch((error: unknown) => {
      // Without storage (a private window that refuses it) the page works as before.
      console.error(error);
      database = null;
    });
}
