// Finds the Chromium that browser tests drive: KNXLAB_CHROMIUM when set, else one on PATH.
import { accessSync, constants } from "node:fs";
import { join } from "node:path";

export function findChromium(): string {
  const configured = process.env.KNXLAB_CHROMIUM;
  if (configured) return configured;
  for (const folder of (process.env.PATH ?? "").split(":")) {
    for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
      const candidate = join(folder, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // not in this folder
      }
    }
  }
  throw new Error("no Chromium found on PATH (install Debian's chromium or set KNXLAB_CHROMIUM)");
}
