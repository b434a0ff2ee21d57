// Benchmark: the host's resident memory under a hammering of its API with large bodies, and
// once idle again. Several keep-alive connections post bodies at, below and far beyond each
// route's limit (device lists, telegrams, saves and exports that the missing dialog cancels)
// and fetch the diagnostics download, for a number of rounds; after each round the connections
// are closed and the idle resident memory is read from /proc. Run with `make bench` (inside a
// private network namespace).
//   target: idle resident memory under 40 MB after every round; the in-flight peak (VmHWM of
//   each round) is reported beside it
//   HOST_EXECUTABLE  the host to start (default build/knxlab)
//   ROUNDS, ROUND_SECONDS, CONNECTIONS  default 3 rounds of 45 s on 8 connections
//   QUICK=1  rounds of 5 s
//   ONLY=text  only the kinds of request whose name contains the text (for example "devices")
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { Agent, request } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { hostExecutable, startHost, waitFor } from "../tests/support/host.ts";

const MiB = 1024 * 1024;
const rounds = Number(process.env.ROUNDS ?? 3);
const roundSeconds = Number(process.env.ROUND_SECONDS ?? (process.env.QUICK === "1" ? 5 : 45));
const connections = Number(process.env.CONNECTIONS ?? 8);
const executable = process.env.HOST_EXECUTABLE ?? hostExecutable;

interface Status {
  rssKiB: number;
  peakKiB: number;
  threads: number;
}

function status(pid: number): Status {
  const text = readFileSync(`/proc/${pid}/status`, "utf8");
  const field = (name: string) => Number(new RegExp(`${name}:\\s+(\\d+)`).exec(text)?.[1] ?? NaN);
  return { rssKiB: field("VmRSS"), peakKiB: field("VmHWM"), threads: field("Threads") };
}

// Starts a new peak for VmHWM, so each round reports its own in-flight high-water mark.
function resetPeak(pid: number) {
  writeFileSync(`/proc/${pid}/clear_refs`, "5");
}

// A device list as the page sends it, about `bytes` long: valid JSON the gateway reads whole.
function deviceList(bytes: number): Buffer {
  const groups: unknown[] = [];
  const devices: unknown[] = [];
  let size = 0;
  for (let i = 0; size < bytes; ++i) {
    const group = { ga: `${(i >> 11) & 31}/${(i >> 8) & 7}/${i & 255}`, dpt: "1.001", name: `Grupa ${i}` };
    const device = { id: `d${i}`, type: "switchActuator", ia: `1.1.${i & 255}`, name: `Aktor ${i}`, program: false, powered: true };
    groups.push(group);
    devices.push(device);
    size += JSON.stringify(group).length + JSON.stringify(device).length + 2;
  }
  return Buffer.from(JSON.stringify({ project: "bench", groups, connections: [], devices }));
}

// A project document of about `bytes`, wrapped as a save or export request.
function projectRequest(bytes: number): Buffer {
  const rows = [];
  let size = 0;
  for (let i = 0; size < bytes; ++i) {
    const row = { id: `d${i}`, x: i % 1000, y: i % 700, params: { longMs: 400, statusLevel: i % 100 } };
    rows.push(row);
    size += JSON.stringify(row).length + 1;
  }
  return Buffer.from(JSON.stringify({ name: "bench", data: { devices: rows }, language: "pl" }));
}

function junk(bytes: number, prefix: string): Buffer {
  const body = Buffer.alloc(bytes, "x");
  body.write(prefix);
  return body;
}

interface Kind {
  name: string;
  method: string;
  path: string;
  body?: Buffer;
  repeat?: number; // the body is sent this many times over: a stream far beyond the limit
  expect: (status: number, text: string) => boolean;
}

const okTrue = (status: number, text: string) => status === 200 && text === '{"ok":true}\n';
const cancelled = (status: number, text: string) =>
  status === 200 && text === '{"cancelled":true,"ok":false}\n';
const allKinds: Kind[] = [
  { name: "devices 9 MiB, cut at 8 MiB", method: "POST", path: "/devices", body: junk(9 * MiB, '{"project":"big","devices":['), expect: okTrue },
  { name: "devices 6 MiB list", method: "POST", path: "/devices", body: deviceList(6 * MiB), expect: okTrue },
  { name: "telegram 3 MiB, cut at 1 MiB", method: "POST", path: "/telegram", body: junk(3 * MiB, '{"ga":"1/1/1"'), expect: okTrue },
  { name: "save 24 MiB", method: "POST", path: "/project/save", body: projectRequest(24 * MiB), expect: cancelled },
  { name: "export 48 MiB", method: "POST", path: "/project/export-autonomous", body: projectRequest(48 * MiB), expect: cancelled },
  { name: "knx/active 1 MiB, cut at 64 KiB", method: "POST", path: "/knx/active", body: junk(MiB, '{"active":false'), expect: (s, t) => s === 200 && t.startsWith('{"active":false') },
  { name: "devices 256 MiB stream", method: "POST", path: "/devices", body: junk(MiB, "x"), repeat: 256, expect: okTrue },
  { name: "diagnostics download", method: "GET", path: "/diagnostics", expect: (s) => s === 200 },
];

const kinds = allKinds.filter((kind) => kind.name.includes(process.env.ONLY ?? ""));
if (kinds.length === 0) throw new Error(`no kind of request matches ONLY=${process.env.ONLY}`);

function send(agent: Agent, port: number, kind: Kind): Promise<boolean> {
  return new Promise((resolve) => {
    const repeat = kind.repeat ?? 1;
    const length = kind.body ? kind.body.length * repeat : 0;
    const req = request(
      { host: "127.0.0.1", port, method: kind.method, path: kind.path, agent, headers: { "content-length": String(length) } },
      (res) => {
        const chunks: Buffer[] = [];
        res.on("data", (chunk: Buffer) => chunks.push(chunk));
        res.on("end", () => resolve(kind.expect(res.statusCode ?? 0, Buffer.concat(chunks).toString("utf8"))));
      },
    );
    req.on("error", () => resolve(false));
    if (!kind.body) {
      req.end();
      return;
    }
    let sent = 0;
    const pump = () => {
      while (sent < repeat) {
        ++sent;
        if (!req.write(kind.body)) {
          req.once("drain", pump);
          return;
        }
      }
      req.end();
    };
    pump();
  });
}

async function hammer(port: number, seconds: number) {
  const agent = new Agent({ keepAlive: true, maxSockets: connections });
  const deadline = Date.now() + seconds * 1000;
  const counts = new Map<string, { done: number; failed: number }>(kinds.map((k) => [k.name, { done: 0, failed: 0 }]));
  const worker = async (first: number) => {
    for (let i = first; Date.now() < deadline; ++i) {
      const kind = kinds[i % kinds.length]!;
      const ok = await send(agent, port, kind);
      const count = counts.get(kind.name)!;
      if (ok) ++count.done;
      else ++count.failed;
    }
  };
  await Promise.all(Array.from({ length: connections }, (_, i) => worker(i)));
  agent.destroy();
  return counts;
}

// The host gives memory back after its requests have ended; wait until the figure holds still.
async function idleStatus(pid: number): Promise<Status> {
  let last = status(pid);
  let steadySince = Date.now();
  return waitFor("a steady resident memory", async () => {
    await new Promise((resolve) => setTimeout(resolve, 100));
    const now = status(pid);
    if (Math.abs(now.rssKiB - last.rssKiB) > 256) steadySince = Date.now();
    last = now;
    return Date.now() - steadySince >= 1000 ? now : undefined;
  }, 30000);
}

const mb = (kib: number) => `${(kib / 1024).toFixed(1)} MiB`;
const noDialog = mkdtempSync(join(tmpdir(), "knxlab-bench-memory-"));
// No save dialog on the PATH: saves and exports read and check the whole body, then cancel.
const host = await startHost({ executable, env: { PATH: noDialog } });
const pid = host.child.pid!;
try {
  const start = await idleStatus(pid);
  console.log(`host memory under large bodies: ${rounds} rounds of ${roundSeconds} s on ${connections} connections (${executable})`);
  console.log(`  idle before: ${mb(start.rssKiB)}, ${start.threads} threads`);
  let worstIdle = 0;
  let worstPeak = 0;
  for (let round = 1; round <= rounds; ++round) {
    resetPeak(pid);
    const counts = await hammer(host.port, roundSeconds);
    const peak = status(pid).peakKiB;
    const idle = await idleStatus(pid);
    worstIdle = Math.max(worstIdle, idle.rssKiB);
    worstPeak = Math.max(worstPeak, peak);
    const done = [...counts.values()].reduce((sum, c) => sum + c.done, 0);
    const failed = [...counts.entries()].filter(([, c]) => c.failed > 0).map(([name, c]) => `${name}: ${c.failed}`);
    console.log(`  round ${round}: ${done} requests, peak in flight ${mb(peak)}, idle after ${mb(idle.rssKiB)}, ${idle.threads} threads` +
      (failed.length ? `; FAILED ${failed.join(", ")}` : ""));
  }
  console.log(`idle resident memory after the rounds: at most ${mb(worstIdle)} (target: < 40 MB); peak in flight ${mb(worstPeak)}`);
} finally {
  await host.stop();
  rmSync(noDialog, { recursive: true, force: true });
}
