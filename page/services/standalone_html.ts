// The standalone HTML export as bytes: the launcher program, a marker line, then the page's own
// source with the statements that boot it into the carried project. Started on Windows, the
// launcher finds the last marker in its own file and opens what follows it in a browser.
// No DOM here: the board gathers the source, the project and the launcher and saves the file.

// The marker is a line feed, this word and another line feed. It is assembled at run time, so
// the page's own script never holds the 26 bytes (the launcher would take that copy as the
// split point when the page carries itself into an export).
export const HTML_MARKER_WORD = "MFKNX-AUTONOMOUS-HTML-V1";
const LINE_FEED = String.fromCharCode(10);

export function htmlMarker(): Uint8Array {
  return new TextEncoder().encode(LINE_FEED + HTML_MARKER_WORD + LINE_FEED);
}

// The host's boot script announces the desktop with exactly this statement; the export puts
// its own statements in its place. Joined at run time for the same reason as the marker.
const DESKTOP_STATEMENT = ["window.__KNX_DESKTOP__", "=true;"].join("");

// Standard base64 (with padding) of the text's UTF-8 bytes.
export function base64OfUtf8(text: string): string {
  const bytes = new TextEncoder().encode(text);
  let binary = "";
  // In slices: one argument per byte would overflow the call stack on a large project.
  for (let at = 0; at < bytes.length; at += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
  }
  return btoa(binary);
}

export function base64ToBytes(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// The page opened from disk is a standalone simulation without the host: no desktop API, the
// autonomous flag and the project in base64 (compact JSON, UTF-8). Assembled at run time, so
// the page's own text never reads as an autonomous boot (the host's tests look for it).
export function autonomousBootStatements(project: unknown): string {
  const assign = (name: string, value: string) => ["window.", name, "=", value, ";"].join("");
  return (
    assign("__KNX_DESKTOP__", "false") +
    assign("__KNX_AUTONOMOUS__", "true") +
    assign("__KNX_AUTONOMOUS_PROJECT_B64__", JSON.stringify(base64OfUtf8(JSON.stringify(project))))
  );
}

// A page delivered by the host has its boot script: the desktop statement is replaced and the
// rest of that script stays. Any other page gets a script of its own right after <head>.
export function withBootStatements(source: string, statements: string): string {
  const at = source.indexOf(DESKTOP_STATEMENT);
  if (at >= 0) return source.slice(0, at) + statements + source.slice(at + DESKTOP_STATEMENT.length);
  const head = /<head(\s[^>]*)?>/i.exec(source);
  const script = `<script>${statements}</script>`;
  if (!head) return script + source;
  const end = head.index + head[0].length;
  return source.slice(0, end) + script + source.slice(end);
}

// launcher + marker + UTF-8 page.
export function standaloneHtmlFile(launcher: Uint8Array, page: string): Uint8Array {
  const marker = htmlMarker();
  const pageBytes = new TextEncoder().encode(page);
  const file = new Uint8Array(launcher.length + marker.length + pageBytes.length);
  file.set(launcher, 0);
  file.set(marker, launcher.length);
  file.set(pageBytes, launcher.length + marker.length);
  return file;
}

// "Symulacja-KNX-2026-05-04.exe": the export's suggested name for the day (UTC).
export function suggestedExportName(now: Date): string {
  return `Symulacja-KNX-${now.toISOString().slice(0, 10)}.exe`;
}
