// Writes the two example project files of the tests: example.mfknx as the page saves it, and
// example-host.mfknx as the host's save wrote the same document (sorted keys, two-space
// indent), by sending it through a running host with a stand-in save dialog.
//   tools/netns-run node --import tsx tools/write-example-projects.ts
import { chmodSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { startHost } from "../tests/support/host.ts";
import { projectData } from "../page/model/project_document.ts";
import { TYPE_LOOKUPS } from "../page/devices/type_lookups.ts";
import { sampleInstallation } from "../page/devices/fixtures/sample_installation.ts";

const here = join(import.meta.dirname, "..", "page", "model", "fixtures");
const document = projectData(sampleInstallation(), TYPE_LOOKUPS, new Date("2026-12-31T06:00:00.000Z"));
writeFileSync(join(here, "example.mfknx"), JSON.stringify(document, null, 2));

const folder = mkdtempSync(join(tmpdir(), "knxlab-fixture-"));
const target = join(here, "example-host.mfknx");
writeFileSync(join(folder, "zenity"), `#!/bin/sh\nprintf '%s\\n' '${target}'\n`);
chmodSync(join(folder, "zenity"), 0o755);
const host = await startHost({ env: { PATH: `${folder}:${process.env.PATH}` } });
try {
  const reply = await fetch(`${host.base}/project/save`, {
    method: "POST",
    body: JSON.stringify({ name: "example.mfknx", data: document, language: "pl" }),
  });
  console.log(await reply.text());
} finally {
  await host.stop();
}
