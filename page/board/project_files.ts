// Saving and opening project files: the browser's save-file picker or the host's native dialog,
// the hidden file chooser with its error dialog, the files the host saved last ("Ostatnie"),
// and the board-side half of loading a project (stopping what runs, redrawing, the topology
// check, the history).
import { behaviourOf } from "../devices/registry.ts";
import { TYPE_LOOKUPS } from "../devices/type_lookups.ts";
import { checkProjectData, applyProjectData, MESSAGES, projectData } from "../model/project_document.ts";
import { readBootGlobals } from "../services/boot_globals.ts";
import { hostKeepsData } from "../services/host_storage.ts";
import { getLanguage, T } from "../services/i18n.ts";
import { syncDiagnosticDevices } from "./host_link_board.ts";
import { clock, editor, installation } from "./context.ts";
import { decide } from "./dialog.ts";
import { installDropMenu } from "./drop_menu.ts";
import { byId, esc } from "./dom.ts";
import { stopBoardWork } from "./editing.ts";
import { askBeforeReplacing, setProjectKeeping } from "./app_dialogs.ts";
import { allowClose, isProjectDirty, markSaved, recordProjectEdit, resetHistory, snapshotText } from "./edit_history.ts";
import { requestRender } from "./render.ts";
import { boardMonitor, boardSim } from "./sim_host.ts";
import { toast } from "./toast.ts";
import { runTopologyCheck } from "./topology_warning.ts";

export const OPEN_FAILED_TITLE = "Nie można odczytać projektu";
export const SAVE_FAILED_TITLE = "Nie udało się zapisać projektu";
export const SAVE_FAILED_TEXT = "Sprawdź uprawnienia do wybranego folderu i spróbuj ponownie.";
export const PROJECT_OPENED = "Projekt .mfknx został odczytany";
export const PROJECT_SAVED = "Projekt zapisany: ";
export const SAVE_CANCELLED = "Anulowano zapis projektu";
export const RECENT_UNREADABLE = "Nie można odczytać pliku {1} — usunięto go z listy ostatnich projektów";
export const RECENT_CHANGED = "Lista ostatnich projektów zmieniła się — wybierz plik ponownie";

type LoadHook = () => void;
const loadHooks: LoadHook[] = [];

// Behaviours whose run-time state starts afresh with every opened project (wind watch,
// presence timers) register here; the hooks run after the new project is in place.
export function onProjectLoaded(hook: LoadHook): void {
  loadHooks.push(hook);
}

// Replaces the board with a document. Throws the loader's refusal before anything changes.
export function replaceProject(document: unknown, options: { restoring?: boolean } = {}): void {
  const checked = checkProjectData(document);
  const sim = boardSim();
  for (const device of installation.devices) behaviourOf(device.type).stop?.(device, sim);
  stopBoardWork();
  const result = applyProjectData(installation, checked, TYPE_LOOKUPS, { resetRuntime: options.restoring === true });
  // Another project starts with an empty monitor, as a new board does: its telegrams would
  // otherwise tick "Wysłano telegram testowy" for a project that sent nothing. A step back in
  // the history keeps the log.
  if (!options.restoring) boardMonitor().clear();
  editor.selected = null;
  editor.multiSelection = [];
  editor.zOrder.clear();
  for (const hook of loadHooks) hook();
  for (const notice of result.notices) toast(notice);
  toast(PROJECT_OPENED);
  requestRender();
  runTopologyCheck();
  if (!options.restoring) resetHistory();
  void syncDiagnosticDevices();
}

function suggestedName(now: Date): string {
  return `Projekt-KNX-${now.toISOString().slice(0, 10)}.mfknx`;
}

class SaveCancelled extends Error {}

interface SaveFilePicker {
  showSaveFilePicker?: (options: unknown) => Promise<{
    name: string;
    createWritable(): Promise<{ write(data: string): Promise<void>; close(): Promise<void>; abort(): Promise<void> }>;
  }>;
}

async function saveWithPicker(picker: Required<SaveFilePicker>["showSaveFilePicker"], name: string, text: string): Promise<string> {
  let handle;
  try {
    handle = await picker({
      suggestedName: name,
      types: [{ description: "MFKNX", accept: { "application/json": [".mfknx"] } }],
    });
  } catch (error) {
    if (error instanceof DOMException && error.name === "AbortError") throw new SaveCancelled();
    throw error;
  }
  const file = await handle.createWritable();
  try {
    await file.write(text);
    await file.close();
  } catch (error) {
    await file.abort().catch(() => undefined);
    throw error;
  }
  return handle.name;
}

async function saveThroughHost(name: string, document: unknown): Promise<string> {
  const response = await fetch("/project/save", {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ name, data: document, language: getLanguage() }),
  });
  const reply = (await response.json()) as { ok?: boolean; cancelled?: boolean; fileName?: string; error?: string };
  if (reply.ok) {
    void refreshRecent();
    return String(reply.fileName ?? "");
  }
  if (reply.cancelled) throw new SaveCancelled();
  throw new Error(reply.error || "save_failed");
}

let saving = false;

// Yields true when a file was written; a cancel or a failure leaves the project dirty.
export async function saveProject(): Promise<boolean> {
  if (saving) return false;
  saving = true;
  try {
    recordProjectEdit();
    const remembered = snapshotText();
    const now = new Date(clock().dateNow());
    const name = suggestedName(now);
    const document = projectData(installation, TYPE_LOOKUPS, now);
    const picker = (window as unknown as SaveFilePicker).showSaveFilePicker;
    const fileName = picker
      ? await saveWithPicker(picker.bind(window), name, JSON.stringify(document, null, 2))
      : await saveThroughHost(name, document);
    toast(`${T(PROJECT_SAVED)}${fileName}`);
    markSaved(remembered);
    return true;
  } catch (error) {
    if (error instanceof SaveCancelled) {
      toast(SAVE_CANCELLED);
    } else {
      console.error(error);
      void decide({ title: SAVE_FAILED_TITLE, text: SAVE_FAILED_TEXT, confirm: "Zamknij" });
    }
    return false;
  } finally {
    saving = false;
  }
}

// Far beyond any real project (a full background image is 7 MB of text); a larger file is not
// read into memory at all.
const MAX_PROJECT_BYTES = 64 * 1024 * 1024;

// A chosen file: text, JSON, loader. Every failure ends in the same dialog with its message.
export async function openProjectFile(file: File): Promise<void> {
  await openProjectText(async () => {
    if (file.size > MAX_PROJECT_BYTES) throw new Error(MESSAGES.file);
    return file.text();
  });
}

async function openProjectText(read: () => Promise<string>): Promise<void> {
  try {
    replaceProject(JSON.parse(await read()));
  } catch (error) {
    const message = error instanceof Error ? error.message : String(error);
    // The message is set as text, never as markup: the file chose it.
    void decide({ icon: "!", title: OPEN_FAILED_TITLE, text: message, confirm: "Zamknij" });
  }
}

// The files the host saved last, as it lists them: the name, and the folder for the tooltip.
interface RecentFile {
  name: string;
  folder: string;
}
let recentFiles: RecentFile[] = [];

function showRecent(files: unknown): void {
  recentFiles = Array.isArray(files)
    ? files.filter((file): file is RecentFile => typeof file?.name === "string" && typeof file?.folder === "string")
    : [];
  const button = document.getElementById("recentProjects");
  const menu = document.getElementById("recentMenu");
  if (!button || !menu) return;
  button.hidden = recentFiles.length === 0;
  if (button.hidden) menu.hidden = true;
  menu.innerHTML = recentFiles
    .map(
      (file, index) =>
        `<button type="button" class="exampleEntry" role="menuitem" translate="no" data-recent="${index}" title="${esc(file.folder)}">` +
        `<b>${esc(file.name)}</b><span>${esc(file.folder)}</span></button>`,
    )
    .join("");
}

async function refreshRecent(): Promise<void> {
  if (!hostKeepsData()) return;
  try {
    const reply = (await (await fetch("/recent", { cache: "no-store" })).json()) as { ok?: boolean; files?: unknown };
    if (reply.ok) showRecent(reply.files);
  } catch (error) {
    console.error(error);
  }
}

// The host reads the file by its place in its own list; the page never names a path. A file
// that is gone is dropped from the list with a notice, before anything is asked.
export async function openRecentProject(index: number): Promise<void> {
  const shown = recentFiles[index];
  if (!shown) return;
  let reply: { ok?: boolean; error?: string; fileName?: string; text?: string; files?: unknown };
  try {
    const response = await fetch("/recent/open", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ index, name: shown.name }),
    });
    reply = (await response.json()) as typeof reply;
  } catch (error) {
    console.error(error);
    reply = { ok: false, error: "unreadable", fileName: shown.name };
  }
  if (!reply.ok || typeof reply.text !== "string") {
    if (reply.files !== undefined) showRecent(reply.files);
    else void refreshRecent();
    toast(reply.error === "stale" ? T(RECENT_CHANGED) : T(RECENT_UNREADABLE, reply.fileName ?? shown.name));
    return;
  }
  const text = reply.text;
  if (await askBeforeReplacing("open")) await openProjectText(async () => text);
}

function installRecentProjects(): void {
  const button = document.getElementById("recentProjects");
  const menu = document.getElementById("recentMenu");
  if (!button || !menu || !hostKeepsData()) return;
  const setOpen = installDropMenu(button, menu, { firstEntry: "[data-recent]" });
  menu.addEventListener("click", (event) => {
    const entry = (event.target as Element).closest<HTMLElement>("[data-recent]");
    if (!entry) return;
    setOpen(false);
    void openRecentProject(Number(entry.dataset.recent));
  });
  void refreshRecent();
}

export function installProjectFiles(): void {
  // The close command asks about unsaved work and may save before quitting.
  setProjectKeeping({ isDirty: isProjectDirty, save: saveProject, allowLeaving: allowClose });
  const input = byId<HTMLInputElement>("projectFile");
  byId("saveProject").addEventListener("click", () => void saveProject());
  byId("openProject").addEventListener("click", () => input.click());
  installRecentProjects();
  input.addEventListener("change", async () => {
    const file = input.files?.[0];
    try {
      // Unsaved work is asked about once the file is chosen: a chooser closed without a
      // choice replaces nothing and needs no question.
      if (file && (await askBeforeReplacing("open"))) await openProjectFile(file);
    } finally {
      // Cleared, so that the same file can be chosen again.
      input.value = "";
    }
  });
}

// The standalone page starts straight into the project it carries; a project that does not
// load leaves an empty board (the page stays locked all the same).
export function startCarriedProject(): boolean {
  const boot = readBootGlobals();
  if (!boot.autonomous) return false;
  try {
    const bytes = Uint8Array.from(atob(boot.autonomousProjectBase64), (c) => c.charCodeAt(0));
    replaceProject(JSON.parse(new TextDecoder().decode(bytes)));
  } catch (error) {
    console.error(error);
  }
  return true;
}
