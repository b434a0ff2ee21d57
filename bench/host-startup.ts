// Benchmark: time from starting the host process to its first good /health, and the host's
// resident memory once idle. Run with `make bench` (inside a private network namespace).
//   targets: median start-up under 150 ms, idle resident memory under 40 MB
import { spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import { request } from "node:http";

import { assertIsolatedNetwork, hostExecutable } from "../tests/support/host.ts";

const runs = Number(process.env.RUNS ?? 30);

function healthStatus(port: number): Promise<number> {
  return new Promise((resolve) => {
    const req = request({ host: "127.0.0.1", port, path: "/health", timeout: 300 }, (res) => {
      res.resume();
      res.on("end", () => resolve(res.statusCode ?? 0));
    });
    req.on("error", () => resolve(0));
    req.on("timeout", () => req.destroy());
    req.end();
  });
}

function residentKiB(pid: number): number {
  const match = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, "utf8"));
  return match ? Number(match[1]) : NaN;
}

// The port is only known once the host prints it; the listener exists from the moment the
// port can be printed, so the clock runs from spawn to the first 200 on /health.
async function oneRun(measureMemory: boolean) {
  const started = process.hrtime.bigint();
  const child = spawn(hostExecutable, [], { env: { ...process.env, VEL_NO_BROWSER: "1" }, stdio: ["ignore", "pipe", "inherit"] });
  const port = await new Promise<number>((resolve, reject) => {
    let out = "";
    child.stdout.setEncoding("utf8");
    child.stdout.on("data", (chunk: string) => {
      out += chunk;
      const match = /127\.0\.0\.1:(\d+)/.exec(out);
      if (match) resolve(Number(match[1]));
    });
    child.once("exit", (code) => reject(new Error(`host ended with ${code}`)));
  });
  while ((await healthStatus(port)) !== 200) {
    // the host answers before it prints; this loop normally runs once
  }
  const elapsedMs = Number(process.hrtime.bigint() - started) / 1e6;
  let rssKiB = NaN;
  if (measureMemory) {
    await new Promise((resolve) => setTimeout(resolve, 1000));
    rssKiB = residentKiB(child.pid!);
  }
  const exited = new Promise((resolve) => child.once("exit", resolve));
  child.kill("SIGTERM");
  await exited;
  return { elapsedMs, rssKiB };
}

assertIsolatedNetwork();
const times: number[] = [];
let rss = NaN;
for (let i = 0; i < runs; ++i) {
  const result = await oneRun(i === runs - 1);
  times.push(result.elapsedMs);
  if (!Number.isNaN(result.rssKiB)) rss = result.rssKiB;
}
times.sort((a, b) => a - b);
const at = (q: number) => times[Math.min(times.length - 1, Math.floor(q * times.length))]!;
console.log(`host start-up to first good /health over ${runs} runs:`);
console.log(`  median ${at(0.5).toFixed(1)} ms, p90 ${at(0.9).toFixed(1)} ms, min ${times[0]!.toFixed(1)} ms, max ${times.at(-1)!.toFixed(1)} ms (target: median < 150 ms)`);
console.log(`idle resident memory after 1 s: ${(rss / 1024).toFixed(1)} MiB (target: < 40 MB)`);
