// Runs every *.test.ts below the given folders with node's test runner (through tsx), one file
// at a time so tests that start the host never compete for it. Node 18 has no globs in --test,
// hence the explicit list.
import { spawnSync } from "node:child_process";
import { readdirSync, statSync } from "node:fs";
import { join } from "node:path";

function testFiles(folder) {
  const found = [];
  for (const name of readdirSync(folder).sort()) {
    const path = join(folder, name);
    if (name === "node_modules") continue;
    if (statSync(path).isDirectory()) found.push(...testFiles(path));
    else if (name.endsWith(".test.ts")) found.push(path);
  }
  return found;
}

// Folders are searched; a test file given by name runs as it is.
const files = process.argv.slice(2).flatMap((path) => (statSync(path).isDirectory() ? testFiles(path) : [path]));
if (files.length === 0) {
  console.log(`no tests in ${process.argv.slice(2).join(", ")}`);
  process.exit(0);
}
const result = spawnSync(
  process.execPath,
  ["--import", "tsx", "--test", "--test-concurrency=1", "--test-reporter=spec", ...files],
  { stdio: "inherit" },
);
process.exit(result.status ?? 1);
