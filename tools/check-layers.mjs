// Checks the page's layers: model ← devices ← services ← board, with main.ts on top. A module
// may import only from its own layer or the ones below, and no import circle may exist.
// Test files may compose the layers they test (a model test builds devices through the real
// behaviours), so they are held to neither rule.
//   node tools/check-layers.mjs [page folder]
import { readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";

const root = resolve(process.argv[2] ?? join(import.meta.dirname, "..", "page"));
const LAYERS = ["model", "devices", "services", "board"];

function layerOf(file) {
  const rel = relative(root, file).split(sep);
  if (rel.length === 1) return LAYERS.length; // main.ts and other entry points
  const index = LAYERS.indexOf(rel[0]);
  return index < 0 ? null : index;
}

function walk(folder, out = []) {
  for (const name of readdirSync(folder)) {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) walk(path, out);
    else if (name.endsWith(".ts") && !name.endsWith(".d.ts")) out.push(path);
  }
  return out;
}

const IMPORT = /^\s*(?:import|export)\s[^;]*?from\s+["']([^"']+)["']|^\s*import\s+["']([^"']+)["']/gm;

function importsOf(file) {
  const text = readFileSync(file, "utf8");
  const found = [];
  for (const match of text.matchAll(IMPORT)) {
    const spec = match[1] ?? match[2];
    if (!spec.startsWith(".")) continue;
    // Type-only imports still state a dependency on the other layer's shape.
    found.push(resolve(dirname(file), spec));
  }
  return found;
}

const files = walk(root);
const problems = [];
const graph = new Map();
for (const file of files) {
  if (file.endsWith(".test.ts")) continue;
  const from = layerOf(file);
  const targets = importsOf(file);
  graph.set(file, targets);
  if (from === null) continue;
  for (const target of targets) {
    const to = layerOf(target);
    if (to === null || to <= from) continue;
    const names = [...LAYERS, "main"];
    problems.push(`${relative(root, file)} imports ${relative(root, target)}: ${names[from]} may not depend on ${names[to]}`);
  }
}

// Import circles: a depth-first search that reports each circle once.
const state = new Map();
const stack = [];
const seenCircles = new Set();
function visit(file) {
  state.set(file, "open");
  stack.push(file);
  for (const next of graph.get(file) ?? []) {
    if (!graph.has(next)) continue;
    if (state.get(next) === "open") {
      const circle = stack.slice(stack.indexOf(next)).map((f) => relative(root, f));
      const key = [...circle].sort().join(" ");
      if (!seenCircles.has(key)) {
        seenCircles.add(key);
        problems.push(`import circle: ${[...circle, circle[0]].join(" → ")}`);
      }
    } else if (!state.has(next)) visit(next);
  }
  stack.pop();
  state.set(file, "done");
}
for (const file of graph.keys()) if (!state.has(file)) visit(file);

if (problems.length > 0) {
  console.error(`The page's layers are crossed (${problems.length}):`);
  for (const problem of problems) console.error(`  ${problem}`);
  process.exit(1);
}
console.log(`page layers: ${files.length} modules, imports point one way, no circles`);
