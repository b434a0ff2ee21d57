// knxd as a real KNXnet/IP tunnelling client of the host's gateway, driven through knxtool on
// its local socket. Only inside a loopback-only network namespace (tools/netns-run).
import { spawn, spawnSync, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { waitFor } from "./host.ts";

export function knxdAvailable(): boolean {
  return spawnSync("sh", ["-c", "command -v knxd && command -v knxtool"], { stdio: "ignore" }).status === 0;
}

export interface KnxdClient {
  socket: string;
  url: string; // knxtool's "local:/path"
  child: ChildProcess;
  stop(): Promise<void>;
  // Runs one knxtool command to its end (bounded by `timeoutSeconds`) and gives its output.
  tool(args: string[], timeoutSeconds?: number): Promise<string>;
  // Starts a long-running knxtool command whose output the caller reads while it runs.
  listen(args: string[]): { output: () => string; stop: () => void };
}

export async function startKnxd(gatewayPort: number, ownAddress = "2.5.250", clients = "2.5.240:4"): Promise<KnxdClient> {
  const folder = mkdtempSync(join(tmpdir(), "knxd-"));
  const socket = join(folder, "knxd.sock");
  const child = spawn(
    "knxd",
    ["-e", ownAddress, "-E", clients, "-u", socket, "-B", "single", "-b", `ipt:127.0.0.1:${gatewayPort}`],
    { stdio: ["ignore", "ignore", "pipe"] },
  );
  let stderr = "";
  child.stderr!.on("data", (chunk) => (stderr += String(chunk)));
  const exited = new Promise<void>((resolve) => child.once("exit", () => resolve()));
  await waitFor(`knxd's socket (${stderr})`, () => (existsSync(socket) ? true : undefined), 10000);
  const url = `local:${socket}`;
  return {
    socket,
    url,
    child,
    async stop() {
      if (child.exitCode === null) child.kill("SIGTERM");
      await exited;
      rmSync(folder, { recursive: true, force: true });
    },
    tool(args, timeoutSeconds = 5) {
      return new Promise((resolve) => {
        const run = spawn("timeout", [String(timeoutSeconds), "knxtool", args[0]!, url, ...args.slice(1)]);
        let out = "";
        run.stdout.on("data", (chunk) => (out += String(chunk)));
        run.stderr.on("data", (chunk) => (out += String(chunk)));
        run.once("exit", () => resolve(out));
      });
    },
    listen(args) {
      const run = spawn("timeout", ["30", "knxtool", args[0]!, url, ...args.slice(1)]);
      let out = "";
      run.stdout.on("data", (chunk) => (out += String(chunk)));
      return { output: () => out, stop: () => run.kill("SIGTERM") };
    },
  };
}
