// The Windows executable under Wine, as a teacher's PC runs it: headless start, the page and the
// API with its guard, KNXnet/IP search and tunnelling, the save dialog (Wine has no real
// PowerShell: its stand-in prints nothing, which must read as a cancelled save), and, with a
// stand-in dialog and browser, saving and exporting into a user's folder with Polish letters
// and spaces and the exported executable starting in autonomous mode.
import assert from "node:assert/strict";
import { createSocket } from "node:dgram";
import { copyFileSync, existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { after, before, describe, test } from "node:test";

import { knxdAvailable, startKnxd } from "../support/knxd.ts";
import { rawRequest, startHost, waitFor, type RunningHost, type StartOptions } from "../support/host.ts";
import { linuxPath, prepareWine, standIn, wineEnvironment, winePrefix, windowsExecutable } from "../support/wine.ts";

const unavailable = prepareWine();
const desktop = "C:\\Użytkownicy\\Łukasz Żak\\Pulpit";
const installed = `${desktop}\\KNX Lab\\knxlab.exe`;
const tools = "C:\\knxlab-test\\bin";
// The browsers' usual places: Chrome under the first install folder wins over Edge under the
// second, because the folders are tried in their order.
const chrome = "C:\\Program Files (x86)\\Google\\Chrome\\Application\\chrome.exe";
const edge = "C:\\Program Files\\Microsoft\\Edge\\Application\\msedge.exe";
const made = ["C:\\Użytkownicy", "C:\\knxlab-test", "C:\\Program Files (x86)\\Google", "C:\\Program Files\\Microsoft\\Edge"];

const json = (reply: { text: string }) => JSON.parse(reply.text);
const post = (host: RunningHost, path: string, body: unknown, headers: Record<string, string> = {}) =>
  rawRequest(host.port, "POST", path, { body: typeof body === "string" ? body : JSON.stringify(body), headers });

function underWine(executable: string, options: StartOptions = {}) {
  return startHost({
    ...options,
    executable,
    runner: ["wine"],
    env: { ...wineEnvironment, ...options.env },
    timeoutMs: 60000,
  });
}

function placeStandIn(windowsPath: string) {
  const path = linuxPath(windowsPath);
  mkdirSync(dirname(path), { recursive: true });
  copyFileSync(standIn, path);
  rmSync(`${path}.args`, { force: true });
}
const argumentsOf = (windowsPath: string) => readFileSync(`${linuxPath(windowsPath)}.args`, "utf8").split("\n").slice(0, -1);

// One KNXnet/IP SEARCH_REQUEST to the discovery group, answering to our own socket.
async function search(): Promise<Buffer> {
  const socket = createSocket("udp4");
  let timer: NodeJS.Timeout | undefined;
  try {
    await new Promise<void>((resolve) => socket.bind(0, "127.0.0.1", resolve));
    const reply = new Promise<Buffer>((resolve, reject) => {
      socket.once("message", (message) => resolve(message));
      timer = setTimeout(() => reject(new Error("no SEARCH_RESPONSE within 10 s")), 10000);
    });
    const port = socket.address().port;
    const request = Buffer.from([0x06, 0x10, 0x02, 0x01, 0x00, 0x0e, 0x08, 0x01, 127, 0, 0, 1, port >> 8, port & 255]);
    socket.send(request, 3671, "224.0.23.12");
    return await reply;
  } finally {
    clearTimeout(timer);
    socket.close();
  }
}

describe("the Windows executable under Wine", { skip: unavailable || false }, () => {
  before(() => {
    for (const folder of made) rmSync(linuxPath(folder), { recursive: true, force: true });
    mkdirSync(linuxPath(desktop), { recursive: true });
    mkdirSync(dirname(linuxPath(installed)), { recursive: true });
    copyFileSync(windowsExecutable, linuxPath(installed));
    placeStandIn(`${tools}\\powershell.exe`);
  });
  after(() => {
    for (const folder of made) rmSync(linuxPath(folder), { recursive: true, force: true });
  });

  test("serves the page, the API and the KNXnet/IP gateway as on Linux", async () => {
    const host = await underWine(windowsExecutable);
    try {
      assert.match(host.address, /^http:\/\/127\.0\.0\.1:\d+\/\?build=1\.7\.43-RERUVIVAZ-ODOZE-1743$/);
      const page = await rawRequest(host.port, "GET", "/");
      assert.equal(page.status, 200);
      assert.equal(page.headers["content-type"], "text/html; charset=utf-8");
      assert.match(page.text, /<script>window\.__KNX_QUIT_TOKEN__="[0-9a-f]{40}";window\.__KNX_DESKTOP__=true;/);
      assert.equal((await rawRequest(host.port, "GET", "/favicon.ico")).status, 404);
      const health = json(await rawRequest(host.port, "GET", "/health"));
      assert.equal(health.ok, true);
      assert.equal(health.version, "1.7.43");
      assert.equal(health.ip, "127.0.0.1");
      assert.equal(health.knx_socket_ready, true, health.knx_error);
      // The guard: only the own page may talk to the host.
      const foreign: Record<string, string>[] = [
        { host: "evil.example" },
        { host: `127.0.0.1:${host.port}`, origin: "http://evil.example" },
      ];
      for (const headers of foreign) {
        assert.equal((await rawRequest(host.port, "GET", "/", { headers })).status, 403);
        assert.equal((await post(host, "/devices", '{"project":"evil"}', headers)).status, 403);
      }
      assert.equal((await post(host, "/heartbeat", "", { origin: `http://127.0.0.1:${host.port}` })).status, 200);

      // A tool finds the gateway and writes through a tunnel; the write becomes an event.
      assert.equal(json(await post(host, "/knx/active", { active: true })).active, true);
      await post(host, "/devices", { project: "wine-run", groups: [{ ga: "1/0/1", dpt: "1.001" }], devices: [] });
      const response = await search();
      assert.equal(response.readUInt16BE(2), 0x0202, "SEARCH_RESPONSE");
      assert.equal(response.readUInt16BE(12), health.knx_port, "the control endpoint is the service socket");
      if (knxdAvailable()) {
        const knxd = await startKnxd(health.knx_port as number);
        try {
          await waitFor("the tunnel", async () => (json(await rawRequest(host.port, "GET", "/health")).clients === 1 ? true : undefined));
          await knxd.tool(["groupswrite", "1/0/1", "1"]);
          const event = await waitFor("the tool's write as an event", async () => json(await rawRequest(host.port, "GET", "/events?since=0")).events[0]);
          assert.deepEqual({ ...event, source: undefined }, {
            id: 1, project: "wine-run", type: "groupWrite", service: "write", source: undefined, ga: "1/0/1", dpt: "1.001", value: 1,
          });
          assert.match(event.source, /^\d+\.\d+\.\d+$/);
        } finally {
          await knxd.stop();
        }
      }

      // Wine's PowerShell prints no chosen path: a cancelled save, answered at once.
      assert.deepEqual(json(await post(host, "/project/save", { name: "x.mfknx", data: {} })), { ok: false, cancelled: true });
      assert.deepEqual(json(await post(host, "/project/export-autonomous", { name: "x", data: {} })), { ok: false, cancelled: true });

      const token = /__KNX_QUIT_TOKEN__="([0-9a-f]{40})"/.exec(page.text)![1]!;
      assert.equal((await post(host, "/quit", "", { "x-knx-quit-token": "0".repeat(40) })).status, 403);
      assert.deepEqual(json(await post(host, "/quit", "", { "x-knx-quit-token": token })), { ok: true });
      assert.equal(await host.exited, 0);
    } finally {
      await host.stop();
    }
  });

  test("saves and exports into a user's folder with Polish letters, and the export runs", async () => {
    const dialog = `${tools}\\powershell.exe`;
    const choose = (path: string) => writeFileSync(`${linuxPath(dialog)}.choice`, `${path}\r\n`);
    const host = await underWine(linuxPath(installed), { env: { WINEPATH: tools } });
    try {
      const project = { devices: [{ id: "d1", type: "switch1", name: "Łącznik światła" }], velVersion: "1.7.43" };
      choose(`${desktop}\\lekcja 1.mfknx`);
      const saved = json(await post(host, "/project/save", { name: "Lekcja Łukasza's.mfknx", data: project, language: "pl" }));
      assert.deepEqual(saved, { ok: true, fileName: "lekcja 1.mfknx" });
      // Remembered with its Windows folder.
      assert.deepEqual(json(await rawRequest(host.port, "GET", "/recent")).files, [{ name: "lekcja 1.mfknx", folder: desktop }]);
      assert.equal(json(await post(host, "/recent/open", { index: 0 })).fileName, "lekcja 1.mfknx");
      assert.deepEqual(JSON.parse(readFileSync(linuxPath(`${desktop}\\lekcja 1.mfknx`), "utf8")), project);
      // The dialog got its command intact through the command line, quotes doubled.
      const args = argumentsOf(dialog);
      assert.deepEqual(args.slice(0, 3), ["-NoProfile", "-STA", "-Command"]);
      assert.ok(args[3]!.includes("$d.FileName='Lekcja Łukasza''s.mfknx';"), args[3]);

      choose(`${desktop}\\Symulacja`);
      const exported = json(await post(host, "/project/export-autonomous", { name: "Symulacja-KNX-2026-12-31", data: project }));
      assert.deepEqual(exported, { ok: true, fileName: "Symulacja.exe" });
      assert.ok(argumentsOf(dialog)[3]!.includes("$d.FileName='Symulacja-KNX-2026-12-31.exe';"));
      const original = readFileSync(windowsExecutable);
      const written = readFileSync(linuxPath(`${desktop}\\Symulacja.exe`));
      assert.ok(written.subarray(0, original.length).equals(original));
      assert.equal(written.subarray(-19).toString(), "MFKNX-AUTONOMOUS-V1");

      // The running executable itself, named in other letter case, Polish letters too.
      choose(installed.toLowerCase().replace(/knxlab\.exe$/, "KNXLAB.EXE"));
      assert.deepEqual(json(await post(host, "/project/export-autonomous", { data: project })), {
        ok: false, error: "destination_is_running_executable",
      });
      assert.ok(readFileSync(linuxPath(installed)).equals(original));
    } finally {
      await host.stop();
    }

    // The export starts in autonomous mode, from that folder, with its window maximised.
    placeStandIn(chrome);
    placeStandIn(edge);
    const standalone = await underWine(linuxPath(`${desktop}\\Symulacja.exe`), { env: { VEL_NO_BROWSER: undefined } });
    try {
      const page = (await rawRequest(standalone.port, "GET", "/")).text;
      assert.ok(page.includes("window.__KNX_AUTONOMOUS__=true;"));
      const carried = /__KNX_AUTONOMOUS_PROJECT_B64__="([^"]+)"/.exec(page)![1]!;
      assert.equal(Buffer.from(carried, "base64").toString("utf8"), JSON.stringify({
        devices: [{ id: "d1", type: "switch1", name: "Łącznik światła" }], velVersion: "1.7.43",
      }));
      assert.deepEqual(json(await post(standalone, "/project/save", { data: {} })), { ok: false, error: "read_only" });
      // The standalone simulation keeps nothing.
      assert.equal(page.includes("window.__KNX_HOST_STORAGE__=true;"), false);
      assert.deepEqual(json(await post(standalone, "/settings", { language: "en" })), { ok: false, error: "unavailable" });
      assert.equal(json(await post(standalone, "/knx/active", { active: false })).active, true);
      const window = await waitFor("the browser's arguments", () => (existsSync(`${linuxPath(chrome)}.args`) ? argumentsOf(chrome) : undefined));
      assert.deepEqual(window, [
        `--app=${standalone.address}`, "--new-window", "--no-first-run", "--no-default-browser-check",
        "--disable-session-crashed-bubble", "--disable-background-mode",
        "--disable-features=msEdgeFirstRunExperience", "--start-maximized",
      ]);
      assert.equal(existsSync(`${linuxPath(edge)}.args`), false);
    } finally {
      await standalone.stop();
    }
  });

  test("keeps its settings in the roaming application data, for the next run", async () => {
    const users = join(winePrefix, "drive_c", "users");
    const kept = () =>
      readdirSync(users)
        .map((user) => join(users, user, "AppData", "Roaming", "KNX Lab", "settings.json"))
        .find((path) => existsSync(path));
    for (const path of [kept()]) if (path) rmSync(path);
    let host = await underWine(windowsExecutable, { env: { KNXLAB_CONFIG_DIR: undefined } });
    try {
      assert.ok((await rawRequest(host.port, "GET", "/")).text.includes("window.__KNX_HOST_STORAGE__=true;"));
      assert.deepEqual(json(await post(host, "/settings", { language: "zh" })), { ok: true, settings: { language: "zh" } });
      assert.deepEqual(JSON.parse(readFileSync(kept()!, "utf8")), { language: "zh" });
    } finally {
      await host.stop();
    }
    host = await underWine(windowsExecutable, { env: { KNXLAB_CONFIG_DIR: undefined } });
    try {
      assert.ok((await rawRequest(host.port, "GET", "/")).text.includes('window.__KNX_SETTINGS__={"language":"zh"};'));
    } finally {
      await host.stop();
      rmSync(kept()!, { force: true });
    }
  });
});
