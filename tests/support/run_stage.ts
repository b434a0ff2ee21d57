// Bringing a board into the run stage with a real KNX tool tunnelling into the gateway, for the
// tests and benchmarks of the host link.
import { readFileSync } from "node:fs";
import { join } from "node:path";

import type { Page } from "playwright-core";

import { health, rawRequest, root, waitFor, type RunningHost } from "./host.ts";
import { startKnxd, type KnxdClient } from "./knxd.ts";

// Opens the example installation with the run view's wires and devices faded out: telegrams
// then arrive at once instead of flying, so a burst is limited by the link, not the animation.
export async function openInstantProject(page: Page): Promise<void> {
  const project = JSON.parse(readFileSync(join(root, "page/model/fixtures/example.mfknx"), "utf8"));
  project.visualLayout176 = { technicalTransparency: 100, graphicalTransparency: 100 };
  await page.setInputFiles("#projectFile", {
    name: "instant.mfknx",
    mimeType: "application/json",
    buffer: Buffer.from(JSON.stringify(project)),
  });
  await page.waitForFunction(() => document.querySelectorAll(".device").length > 0);
  // A topology or placement notice may greet the opened project.
  if (await page.locator("#decisionDialog").isVisible()) await page.click("#decisionConfirm");
}

// Switches the page to the run stage, waits for the gateway, connects knxd to it and waits until
// the page has pushed its installation's devices to the host. The caller stops the tool.
export async function runWithTool(page: Page, host: RunningHost): Promise<KnxdClient> {
  await page.click('[data-stage="run"]');
  await waitFor("the gateway to be active", async () => ((await health(host)).knx_ready === true ? true : undefined));
  const knxd = await startKnxd(Number((await health(host)).knx_port));
  try {
    await waitFor("the tool to be connected", async () => (Number((await health(host)).clients) > 0 ? true : undefined));
    await waitFor("the device list", async () => {
      const list = JSON.parse((await rawRequest(host.port, "GET", "/diagnostics")).text) as { devices?: unknown[] };
      return (list.devices?.length ?? 0) > 0 ? true : undefined;
    });
  } catch (error) {
    await knxd.stop();
    throw error;
  }
  return knxd;
}
