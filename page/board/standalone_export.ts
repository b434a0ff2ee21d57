// "Generuj autonomiczną symulację": the run stage's command that hands the learner's
// installation out as one file. The host writes a copy of its own executable with the project
// appended; when it cannot, the page builds the HTML export (the launcher program, a marker and
// this page booting into the project) and saves that instead.
import { TYPE_LOOKUPS } from "../devices/type_lookups.ts";
import { projectData } from "../model/project_document.ts";
import {
  autonomousBootStatements,
  base64ToBytes,
  standaloneHtmlFile,
  suggestedExportName,
  withBootStatements,
} from "../services/standalone_html.ts";
import { isAutonomous } from "./autonomous_mode.ts";
import { clock, editor, installation } from "./context.ts";
import { decide } from "./dialog.ts";
import { byId } from "./dom.ts";
import { onRender } from "./render.ts";
import { toast } from "./toast.ts";

export const EXPORT_SAVED = "Autonomiczna symulacja została zapisana.";
export const EXPORT_CANCELLED = "Anulowano zapis autonomicznej symulacji.";
export const EXPORT_FAILED_TITLE = "Błąd eksportu";

// The launcher program, gzip-compressed and in base64, put in by the page build.
declare const KNXLAB_LAUNCHER_GZIP_BASE64: string | undefined;
const LAUNCHER = typeof KNXLAB_LAUNCHER_GZIP_BASE64 === "string" ? KNXLAB_LAUNCHER_GZIP_BASE64 : "";

// A download's object address stays valid this long, so the browser can start reading it.
const DOWNLOAD_RELEASE_MS = 1500;

class ExportCancelled extends Error {}

type HostReply = { ok?: boolean; cancelled?: boolean; error?: string; fileName?: string };

// The host's answer, or null when it could not write the executable (or did not answer).
async function exportThroughHost(name: string, document: unknown): Promise<"saved" | "cancelled" | null> {
  try {
    const response = await fetch("/project/export-autonomous", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      // Compact: the executable carries these bytes exactly as sent.
      body: JSON.stringify({ name, data: document }),
      cache: "no-store",
    });
    const reply = (await response.json()) as HostReply;
    if (reply.ok === true) return "saved";
    if (reply.cancelled === true) return "cancelled";
    console.warn("standalone executable not written:", reply.error);
    return null;
  } catch (error) {
    console.warn("standalone executable not written:", error);
    return null;
  }
}

// The page as the host delivers it; a page without the host falls back to its own markup.
async function pageSource(): Promise<string> {
  try {
    const response = await fetch("/index.html", { cache: "no-store" });
    if (response.ok) return await response.text();
  } catch {
    // Opened from disk, or the host is gone.
  }
  return `<!doctype html>${document.documentElement.outerHTML}`;
}

async function launcherBytes(): Promise<Uint8Array> {
  if (!LAUNCHER) throw new Error("this page was built without the launcher program");
  const stream = new Blob([base64ToBytes(LAUNCHER) as BlobPart]).stream().pipeThrough(new DecompressionStream("gzip"));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

interface ExeSavePicker {
  showSaveFilePicker?: (options: unknown) => Promise<{
    createWritable(): Promise<{ write(data: Blob): Promise<void>; close(): Promise<void>; abort(): Promise<void> }>;
  }>;
}

async function saveFile(name: string, bytes: Uint8Array): Promise<void> {
  const blob = new Blob([bytes as BlobPart], { type: "application/octet-stream" });
  const picker = (window as unknown as ExeSavePicker).showSaveFilePicker;
  if (picker && window.isSecureContext) {
    let handle;
    try {
      handle = await picker.call(window, {
        suggestedName: name,
        types: [{ description: "Program Windows EXE", accept: { "application/octet-stream": [".exe"] } }],
      });
    } catch (error) {
      if (error instanceof DOMException && error.name === "AbortError") throw new ExportCancelled();
      throw error;
    }
    const file = await handle.createWritable();
    try {
      await file.write(blob);
      await file.close();
    } catch (error) {
      await file.abort().catch(() => undefined);
      throw error;
    }
    return;
  }
  const address = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = address;
  link.download = name;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  clock().setTimeout(() => URL.revokeObjectURL(address), DOWNLOAD_RELEASE_MS);
}

export async function exportHtml(name: string, project: unknown): Promise<void> {
  const source = withBootStatements(await pageSource(), autonomousBootStatements(project));
  await saveFile(name, standaloneHtmlFile(await launcherBytes(), source));
}

let exporting = false;

export async function exportStandalone(): Promise<void> {
  if (exporting) return;
  exporting = true;
  try {
    const now = new Date(clock().dateNow());
    const name = suggestedExportName(now);
    const document = projectData(installation, TYPE_LOOKUPS, now);
    const outcome = await exportThroughHost(name, document);
    if (outcome === "cancelled") {
      toast(EXPORT_CANCELLED);
      return;
    }
    if (outcome === null) await exportHtml(name, document);
    toast(EXPORT_SAVED);
  } catch (error) {
    if (error instanceof ExportCancelled) {
      toast(EXPORT_CANCELLED);
    } else {
      console.error(error);
      void decide({ title: EXPORT_FAILED_TITLE, text: error instanceof Error ? error.message : String(error), confirm: "Zamknij" });
    }
  } finally {
    exporting = false;
  }
}

// The command stands at the start of the toolbar in the run stage; an exported simulation
// exports nothing further, so its page has no such command at all.
export function installStandaloneExport(): void {
  const button = byId<HTMLButtonElement>("exportStandalone");
  if (isAutonomous()) {
    button.remove();
    return;
  }
  button.addEventListener("click", () => void exportStandalone());
  onRender("after", () => {
    const hidden = editor.step !== "run" || isAutonomous();
    if (button.hidden !== hidden) button.hidden = hidden;
  });
}
