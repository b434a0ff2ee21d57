// Starts the real host executable for a test and stops it again. Only ever inside a network
// namespace with loopback alone (tools/netns-run), so the gateway's multicast joins stay local.
import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { networkInterfaces, tmpdir } from "node:os";
import { join } from "node:path";
import { request as httpRequest } from "node:http";

export const root = join(import.meta.dirname, "..", "..");
// KNXLAB_HOST runs the tests against another build of the host.
export const hostExecutable = process.env.KNXLAB_HOST || join(root, "build", "knxlab");

export function assertIsolatedNetwork(): void {
  for (const [name, addresses] of Object.entries(networkInterfaces())) {
    for (const address of addresses ?? []) {
      if (!address.internal) {
        throw new Error(
          `interface ${name} (${address.address}) is up: run the tests through tools/netns-run`,
        );
      }
    }
  }
}

export interface RunningHost {
  child: ChildProcess;
  address: string; // the start address the host printed
  base: string; // http://127.0.0.1:PORT
  port: number;
  stdout: () => string;
  exited: Promise<number | null>;
  stop(): Promise<number | null>;
}

export interface StartOptions {
  executable?: string;
  // A program that runs the executable (["wine"] for the Windows build).
  runner?: string[];
  env?: Record<string, string | undefined>;
  timeoutMs?: number;
}

// Resolves once the host has printed its start address (it does so when it is ready).
export function startHost(options: StartOptions = {}): Promise<RunningHost> {
  assertIsolatedNetwork();
  const env: Record<string, string | undefined> = { ...process.env, VEL_NO_BROWSER: "1" };
  Object.assign(env, options.env ?? {});
  // What the host keeps between runs goes to a folder of this run alone, unless the test names
  // one (to start the host again on it); never to the user's own configuration. Under Wine the
  // folder is named through its drive for the whole Unix file system.
  let ownConfig: string | undefined;
  if (!options.env || !("KNXLAB_CONFIG_DIR" in options.env)) {
    ownConfig = mkdtempSync(join(tmpdir(), "knxlab-config-"));
    env.KNXLAB_CONFIG_DIR = options.runner ? `Z:${ownConfig}` : ownConfig;
  }
  const executable = options.executable ?? hostExecutable;
  const [program, ...runnerArgs] = [...(options.runner ?? []), executable];
  const child = spawn(program!, runnerArgs, {
    env: env as NodeJS.ProcessEnv,
    // Under a runner (Wine) helper processes that outlive the host may inherit its output
    // streams: the host's error output is passed on and both are closed once it has ended, so
    // they never keep the tests waiting.
    stdio: ["ignore", "pipe", options.runner ? "pipe" : "inherit"],
  });
  child.stderr?.on("data", (chunk: Buffer) => process.stderr.write(chunk));
  let output = "";
  const exited = new Promise<number | null>((resolve) =>
    child.once("exit", (code) => {
      if (ownConfig) rmSync(ownConfig, { recursive: true, force: true });
      if (options.runner) {
        child.stdout?.destroy();
        child.stderr?.destroy();
      }
      resolve(code);
    }),
  );
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      reject(new Error(`host printed no start address within ${options.timeoutMs ?? 10000} ms`));
    }, options.timeoutMs ?? 10000);
    child.once("error", (error) => {
      clearTimeout(timer);
      reject(error);
    });
    void exited.then((code) => {
      clearTimeout(timer);
      reject(new Error(`host ended with ${code} before it was ready; output: ${output}`));
    });
    child.stdout!.setEncoding("utf8");
    child.stdout!.on("data", (chunk: string) => {
      output += chunk;
      const match = /http:\/\/127\.0\.0\.1:(\d+)\/\S*/.exec(output);
      if (!match) return;
      clearTimeout(timer);
      const port = Number(match[1]);
      resolve({
        child,
        address: match[0],
        base: `http://127.0.0.1:${port}`,
        port,
        stdout: () => output,
        exited,
        async stop() {
          if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
          return exited;
        },
      });
    });
  });
}

export interface RawReply {
  status: number;
  headers: Record<string, string | string[] | undefined>;
  body: Buffer;
  text: string;
}

// A request with full control of its headers (fetch forbids setting Host).
export function rawRequest(
  port: number,
  method: string,
  path: string,
  options: { headers?: Record<string, string>; body?: string | Buffer } = {},
): Promise<RawReply> {
  return new Promise((resolve, reject) => {
    const req = httpRequest(
      { host: "127.0.0.1", port, method, path, headers: options.headers, timeout: 10000 },
      (res) => {
        const chunks: Buffer[] = [];
        res.on("data", (chunk: Buffer) => chunks.push(chunk));
        res.on("end", () => {
          const body = Buffer.concat(chunks);
          resolve({ status: res.statusCode ?? 0, headers: res.headers, body, text: body.toString("utf8") });
        });
      },
    );
    req.on("timeout", () => req.destroy(new Error(`${method} ${path} timed out`)));
    req.on("error", reject);
    req.end(options.body);
  });
}

// Polls `check` until it returns a value other than undefined, or fails after `timeoutMs`.
export async function waitFor<T>(
  what: string,
  check: () => Promise<T | undefined> | T | undefined,
  timeoutMs = 10000,
): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value !== undefined) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// The host's /health document: the gateway's state and its port, the number of KNX tools.
export async function health(host: RunningHost): Promise<Record<string, unknown>> {
  return JSON.parse((await rawRequest(host.port, "GET", "/health")).text) as Record<string, unknown>;
}
