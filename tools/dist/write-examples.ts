// Writes the example installations and the two lessons of "Wczytaj przykład" as project files
// for the downloads, built by the same code as on the board and saved in the page's own form:
// a teacher hands a lesson file out as it stands.
//   node --import tsx tools/dist/write-examples.ts FOLDER
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { buildExample, EXAMPLE_ROOM, type ExampleId } from "../../page/devices/example_installation.ts";
import { buildLessonExample, type LessonExampleId } from "../../page/devices/lesson_examples.ts";
import { TYPE_LOOKUPS } from "../../page/devices/type_lookups.ts";
import { createInstallation } from "../../page/model/installation.ts";
import { loadProjectData, projectData } from "../../page/model/project_document.ts";

// ASCII file names: every unzip tool and file system keeps them as they are.
const FILES: Record<ExampleId, string> = {
  lighting: "przyklad-1-oswietlenie.mfknx",
  shading: "przyklad-2-zacienianie-i-ogrzewanie.mfknx",
};

const LESSON_FILES: Record<LessonExampleId, string> = {
  firstInstallation: "lekcja-1-pierwsza-instalacja.mfknx",
  faultFinding: "lekcja-2-szukanie-usterek.mfknx",
};

const folder = process.argv[2];
if (!folder) throw new Error("usage: write-examples.ts FOLDER");
mkdirSync(folder, { recursive: true });
function write(file: string, build: (installation: ReturnType<typeof createInstallation>) => void): void {
  const installation = createInstallation();
  build(installation);
  const text = JSON.stringify(projectData(installation, TYPE_LOOKUPS), null, 2);
  // The file must open on the board without a word: the loader refuses by throwing.
  const { notices } = loadProjectData(createInstallation(), JSON.parse(text), TYPE_LOOKUPS);
  if (notices.length > 0) throw new Error(`${file} loads with notices: ${notices.join("; ")}`);
  writeFileSync(join(folder!, file), text);
}

// Polish is the page's own language: the names of the 230 V equipment stay as written.
const options = { board: EXAMPLE_ROOM, translate: (text: string) => text };
for (const [id, file] of Object.entries(FILES) as Array<[ExampleId, string]>) {
  write(file, (installation) => buildExample(id, installation, options));
}
for (const [id, file] of Object.entries(LESSON_FILES) as Array<[LessonExampleId, string]>) {
  write(file, (installation) => buildLessonExample(id, installation, options));
}
