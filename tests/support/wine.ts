// Wine for the tests of the Windows executable: one prefix inside the Windows build folder, made
// once by wineboot and kept, and the paths inside it as Windows and as Linux see them.
import { spawnSync } from "node:child_process";
import { existsSync } from "node:fs";
import { join } from "node:path";

import { root } from "./host.ts";

// KNXLAB_WINDOWS_BUILD runs the tests against another Windows build folder.
export const windowsBuild = process.env.KNXLAB_WINDOWS_BUILD || join(root, "build-windows");
export const windowsExecutable = join(windowsBuild, "knxlab.exe");
// Copied under the name of a program the host starts, it notes its arguments (NAME.args) and
// prints NAME.choice (host/tests/windows_stand_in.cpp).
export const standIn = join(windowsBuild, "knxlab_stand_in.exe");
export const winePrefix = join(windowsBuild, "wine-prefix");

// No Mono or Gecko installer prompts, no debug channels, the prefix of the build folder.
export const wineEnvironment: Record<string, string> = {
  WINEPREFIX: winePrefix,
  WINEDEBUG: "-all",
  WINEDLLOVERRIDES: "mscoree,mshtml=",
};

// "C:\\a\\b" as the Linux path inside the prefix.
export function linuxPath(windowsPath: string): string {
  const match = /^([A-Za-z]):\\(.*)$/.exec(windowsPath);
  if (!match || match[1]!.toLowerCase() !== "c") throw new Error(`not on drive C: ${windowsPath}`);
  return join(winePrefix, "drive_c", ...match[2]!.split("\\"));
}

// Makes the prefix on first use. Returns why Wine cannot run here, or "" when it can.
export function prepareWine(): string {
  if (spawnSync("sh", ["-c", "command -v wine"], { stdio: "ignore" }).status !== 0) {
    return "Wine is not installed (Debian: apt-get install wine wine64); the Windows executable is not tested";
  }
  if (existsSync(join(winePrefix, "system.reg"))) return "";
  const started = Date.now();
  const boot = spawnSync("wineboot", ["--init"], {
    env: { ...process.env, ...wineEnvironment },
    encoding: "utf8",
    timeout: 180000,
  });
  if (boot.status !== 0 || !existsSync(join(winePrefix, "system.reg"))) {
    return `Wine cannot start here (wineboot: ${boot.error?.message ?? `status ${boot.status}`} ${boot.stderr ?? ""})`.trim();
  }
  console.log(`# Wine prefix made in ${Date.now() - started} ms: ${winePrefix}`);
  return "";
}
