// Benchmark: opening a project of 500 devices (parse, checks, repairs, object rebuild) and one
// sample of the edit history (editable snapshot, serialised and compared with the last one).
// Run with `make bench`, or alone: node --import tsx bench/project-load.ts
//   targets: loadProjectData < 150 ms; history sample < 5 ms (medians)
import { largeInstallation } from "../page/devices/fixtures/sample_installation.ts";
import { createInstallation } from "../page/model/installation.ts";
import { editableProjectText, loadProjectData, projectData } from "../page/model/project_document.ts";
import { TYPE_LOOKUPS } from "../page/devices/type_lookups.ts";

const DEVICES = 500;
const LOADS = 20;
const SAMPLES = 200;
const LOAD_TARGET_MS = 150;
const SAMPLE_TARGET_MS = 5;

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? NaN;

const text = JSON.stringify(projectData(largeInstallation(DEVICES), TYPE_LOOKUPS), null, 2);
const installation = createInstallation();
loadProjectData(installation, JSON.parse(text), TYPE_LOOKUPS);

// The page samples all the time: the measured samples follow a warm-up like the page's first
// seconds.
for (let i = 0; i < 50; i++) editableProjectText(installation);
let observed = editableProjectText(installation);
const samples: number[] = [];
for (let i = 0; i < SAMPLES; i++) {
  installation.devices[i % DEVICES]!.x += 1; // every other sample sees a change
  const start = performance.now();
  const current = editableProjectText(installation);
  if (current !== observed) observed = current;
  samples.push(performance.now() - start);
}


const loads: number[] = [];
for (let i = 0; i < LOADS; i++) {
  const start = performance.now();
  loadProjectData(installation, JSON.parse(text), TYPE_LOOKUPS);
  loads.push(performance.now() - start);
}

const load = median(loads);
const sample = median(samples);
console.log(`project of ${installation.devices.length} devices, ${(text.length / 1024).toFixed(0)} KiB:`);
console.log(`  loadProjectData (with JSON.parse): median ${load.toFixed(2)} ms over ${LOADS} loads (target: < ${LOAD_TARGET_MS} ms)`);
console.log(`  history sample: median ${sample.toFixed(3)} ms over ${SAMPLES} samples (target: < ${SAMPLE_TARGET_MS} ms)`);
if (load >= LOAD_TARGET_MS || sample >= SAMPLE_TARGET_MS) {
  console.error("project benchmark over its target");
  process.exit(1);
}
