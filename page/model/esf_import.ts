// Import of the group addresses an ETS project exports in the ESF text format: windows-1250
// text, the project name on the first line, then one address per line with tab-separated
// columns "Main.Middle.1/2/3", name and datapoint type.
import { dropVanishedAddresses } from "./group_addresses.ts";
import type { GroupAddress, Installation } from "./installation.ts";

// Browsers and Node both decode windows-1250; the DOM-free build does not know the type.
declare const TextDecoder: new (label: string) => { decode(bytes: Uint8Array): string };

export const ESF_ERROR_PREFIX = "Błąd OPC: ";
export const ESF_EMPTY = "Brak adresów grupowych w pliku ESF";

export interface EsfImport {
  project: string;
  records: GroupAddress[];
}

// The main name runs to the first dot, the middle name to the last dot before the address.
const FIRST_COLUMN = /^([^.]*)\.(.*)\.(\d+)\/(\d+)\/(\d+)$/;

// ESF type numbers of the main types the page knows; everything else is switched as 1.001.
const ESF_TYPES: Record<string, string> = { "0": "1.001", "3": "3.007", "7": "5.001", "8": "9.001" };

function dptOf(column: string | undefined): string {
  const number = /^\d+/.exec((column ?? "").trimStart());
  const key = number ? String(Number(number[0])) : "";
  return Object.prototype.hasOwnProperty.call(ESF_TYPES, key) ? ESF_TYPES[key]! : "1.001";
}

function recordOf(line: string, project: string): GroupAddress | null {
  const columns = line.split("\t");
  const match = FIRST_COLUMN.exec((columns[0] ?? "").trim());
  if (!match) return null;
  const [, mainName, middleName, main, middle, sub] = match as unknown as [string, string, string, string, string, string];
  // Only addresses a KNX telegram can carry in the three-level form.
  if (Number(main) > 31 || Number(middle) > 7 || Number(sub) > 255) return null;
  const ga = `${main}/${middle}/${sub}`;
  const name = (columns[1] ?? "").trim();
  return {
    ga,
    name: name === "" ? ga : name,
    dpt: dptOf(columns[2]),
    o18: 1,
    p18: project,
    m18: mainName.trim(),
    i18: middleName.trim(),
  };
}

export function parseEsf(bytes: Uint8Array, fileName: string): EsfImport {
  const text = new TextDecoder("windows-1250").decode(bytes);
  const lines = text
    .replace(/\r/g, "")
    .split("\n")
    .filter((line) => line.trim() !== "");
  const project = lines[0]?.trim() || fileName;
  const records: GroupAddress[] = [];
  for (const line of lines.slice(1)) {
    const record = recordOf(line, project);
    if (record) records.push(record);
  }
  return { project, records };
}

// Replaces the list by the imported records in file order (duplicates stay) and unlinks
// objects from addresses that are gone. An import without records changes nothing.
export function applyEsfImport(installation: Installation, imported: EsfImport): boolean {
  if (imported.records.length === 0) return false;
  installation.groups = imported.records.map((record) => ({ ...record }));
  dropVanishedAddresses(installation);
  return true;
}
