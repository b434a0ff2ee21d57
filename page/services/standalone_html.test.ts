import assert from "node:assert/strict";
import { test } from "node:test";

import {
  autonomousBootStatements,
  base64ToBytes,
  htmlMarker,
  HTML_MARKER_WORD,
  standaloneHtmlFile,
  suggestedExportName,
  withBootStatements,
} from "./standalone_html.ts";

const MARKER = Buffer.from(`\n${HTML_MARKER_WORD}\n`, "latin1");
// The real launcher holds the marker among its own bytes (it searches for it): so does this one.
const LAUNCHER = Buffer.concat([Buffer.from("MZ\x90\0launcher code", "latin1"), MARKER, Buffer.from("\0\0rest of the program")]);
const PROJECT = { format: "MFKNX", devices: [{ id: "d1", name: "Łazienka — światło" }], groups: [] };
const BOOT = autonomousBootStatements(PROJECT);
const HOST_BOOT =
  '<script>window.__KNX_QUIT_TOKEN__="ab12";window.__KNX_DESKTOP__=true;window.__KNX_BUILD_VERSION__="1.7.43";' +
  "window.__KNX_HEARTBEAT__();setInterval(window.__KNX_HEARTBEAT__,1500);</script>";

// What the launcher writes out: everything after the last marker of its file.
function launcherSplit(file: Uint8Array): { before: Buffer; page: string } {
  const bytes = Buffer.from(file);
  const at = bytes.lastIndexOf(MARKER);
  assert.ok(at >= 0, "the file holds the marker");
  return { before: bytes.subarray(0, at), page: bytes.subarray(at + MARKER.length).toString("utf8") };
}

test("the marker line is a line feed, the 24 ASCII characters and a line feed", () => {
  assert.deepEqual(Buffer.from(htmlMarker()), MARKER);
  assert.equal(MARKER.length, 26);
});

test("the boot statements turn the desktop off and carry the project as base64 of its compact UTF-8 JSON", () => {
  const match = /^window\.__KNX_DESKTOP__=false;window\.__KNX_AUTONOMOUS__=true;window\.__KNX_AUTONOMOUS_PROJECT_B64__=("[A-Za-z0-9+/=]+");$/.exec(BOOT);
  assert.ok(match, BOOT);
  const text = new TextDecoder().decode(base64ToBytes(JSON.parse(match[1]!)));
  assert.equal(text, JSON.stringify(PROJECT));
});

test("boot statements go where the page's boot belongs", () => {
  const cases: Array<{ name: string; source: string; expected: string }> = [
    {
      name: "a host page: only the desktop statement is replaced, the rest of the host's script stays",
      source: `<!doctype html><html><head><meta charset="utf-8">${HOST_BOOT}</head><body></body></html>`,
      expected:
        `<!doctype html><html><head><meta charset="utf-8">` +
        HOST_BOOT.replace("window.__KNX_DESKTOP__=true;", BOOT) +
        "</head><body></body></html>",
    },
    {
      name: "only the first desktop statement is replaced",
      source: `<head>${HOST_BOOT}</head><body><p>window.__KNX_DESKTOP__=true;</p></body>`,
      expected: `<head>${HOST_BOOT.replace("window.__KNX_DESKTOP__=true;", BOOT)}</head><body><p>window.__KNX_DESKTOP__=true;</p></body>`,
    },
    {
      name: "a page without the host's script: a script right after the head tag, found in any case and with attributes",
      source: `<!doctype html><HTML><HEAD lang="pl"><title>x</title></HEAD><body></body></HTML>`,
      expected: `<!doctype html><HTML><HEAD lang="pl"><script>${BOOT}</script><title>x</title></HEAD><body></body></HTML>`,
    },
    {
      name: "a header element is not the head",
      source: `<html><head><title>x</title></head><body><header>h</header></body></html>`,
      expected: `<html><head><script>${BOOT}</script><title>x</title></head><body><header>h</header></body></html>`,
    },
  ];
  for (const { name, source, expected } of cases) assert.equal(withBootStatements(source, BOOT), expected, name);
});

test("the file is the launcher, the marker and the UTF-8 page, and the launcher's split gives back the page", () => {
  const page = withBootStatements(`<html><head>${HOST_BOOT}</head><body>Żaluzja ↑ 230 V</body></html>`, BOOT);
  const file = standaloneHtmlFile(new Uint8Array(LAUNCHER), page);
  assert.deepEqual(Buffer.from(file.subarray(0, LAUNCHER.length)), LAUNCHER);
  assert.deepEqual(Buffer.from(file.subarray(LAUNCHER.length, LAUNCHER.length + 26)), MARKER);
  assert.equal(Buffer.from(file.subarray(LAUNCHER.length + 26)).toString("utf8"), page);
  const split = launcherSplit(file);
  assert.deepEqual(split.before, LAUNCHER, "the launcher's own copy of the marker is not the split");
  assert.equal(split.page, page);
  assert.ok(split.page.includes(BOOT), "the written page boots into the project");
});

test("a page that names the marker text itself still splits at the file's last marker", () => {
  // The page's script knows the marker's word (it builds the marker at run time) and may
  // carry the marker line inside a project text; the launcher always takes the last marker.
  const page = `<html><head></head><body><script>const word = "${HTML_MARKER_WORD}";</script></body></html>`;
  assert.equal(launcherSplit(standaloneHtmlFile(new Uint8Array(LAUNCHER), page)).page, page);
  const carrying = `<html><head></head><body><pre>${MARKER.toString("latin1")}</pre>tail</body></html>`;
  const split = launcherSplit(standaloneHtmlFile(new Uint8Array(LAUNCHER), carrying));
  assert.equal(split.page, "</pre>tail</body></html>", "the page's own marker line is the last one, so the split is there");
});

test("the suggested name is the UTC date of the export", () => {
  assert.equal(suggestedExportName(new Date("2026-03-01T23:30:00-02:00")), "Symulacja-KNX-2026-03-02.exe");
});
