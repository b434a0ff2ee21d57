// The Chromium that browser tests and benchmarks drive: KNXLAB_CHROMIUM when set, else one on
// PATH, always started the same way.
import { accessSync, constants } from "node:fs";
import { join } from "node:path";

import { chromium, type Browser, type BrowserContext } from "playwright-core";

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

// Headless, and quiet on the network: no QUIC probes, no background updates or sync, so the
// only traffic in the namespace is the page talking to the host. Playwright adds --no-sandbox
// itself.
const FLAGS = [
  "--disable-gpu",
  "--disable-quic",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
];

export function launchBrowser(): Promise<Browser> {
  return chromium.launch({ executablePath: findChromium(), headless: true, args: FLAGS });
}

// A browser that keeps its profile (local storage, IndexedDB) in `userDataDir`: closing it and
// launching again with the same folder is a restart of the same browser.
export function launchPersistentBrowser(userDataDir: string, viewport?: { width: number; height: number }): Promise<BrowserContext> {
  return chromium.launchPersistentContext(userDataDir, { executablePath: findChromium(), headless: true, args: FLAGS, viewport });
}
