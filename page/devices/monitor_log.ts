// The bus monitor's record: the rows of telegrams seen on the simulated bus, newest first,
// and the two counters the monitor shows. Refused individual address entries count as errors
// too, so the counter lives here rather than in the monitor's view. The telegram engine owns
// one; the board shows the engine's. Also the monitor's pure helpers: the filters, the last
// value of each group address and the window of rows a scrolled list draws.
import type { TelegramTrace } from "../model/telegram_trace.ts";

export type MonitorService = "write" | "response" | "read";

export interface MonitorRow {
  time: string; // local clock time hh:mm:ss
  ia: string; // sender's individual address or "—"
  ga: string; // group address or "—"
  val: string; // the value's label
  ok: boolean; // acknowledged
  desc: string; // "GroupValueWrite", "GroupValueResponse" or a failure text
  isStatus: boolean;
  // What the engine knows of the telegram besides the columns above (absent on refusals).
  seq?: number; // running number, given by the record
  service?: MonitorService;
  senderId?: string;
  senderName?: string;
  gaName?: string;
  dpt?: string;
  value?: number;
  hopCount?: number;
  trace?: TelegramTrace; // who it reached and why
}

export class MonitorLog {
  logs: MonitorRow[] = [];
  errors = 0;
  private nextSeq = 1;
  private readonly listeners: Array<() => void> = [];

  // The monitor's view redraws when the record changes.
  onChange(listener: () => void): void {
    this.listeners.push(listener);
  }

  countError(): void {
    this.errors += 1;
    this.changed();
  }

  addRow(row: MonitorRow): void {
    row.seq = this.nextSeq++;
    this.logs.unshift(row);
    if (!row.ok) this.errors += 1;
    this.changed();
  }

  clear(): void {
    this.logs = [];
    this.errors = 0;
    this.changed();
  }

  private changed(): void {
    for (const listener of this.listeners) listener();
  }
}

// "Write", "Read" or "Response"; rows without a service (refusals) are writes.
export function serviceName(row: MonitorRow): "Write" | "Read" | "Response" {
  if (row.service === "read") return "Read";
  if (row.service === "response" || row.desc === "GroupValueResponse") return "Response";
  return "Write";
}

export interface MonitorFilter {
  source: string; // part of the source address or the device name
  ga: string; // part of the group address or its name
  type: "" | "Write" | "Read" | "Response" | "Status";
  text: string; // anywhere in the row
}

export const NO_FILTER: MonitorFilter = { source: "", ga: "", type: "", text: "" };

function has(haystack: string | undefined, needle: string): boolean {
  return (haystack ?? "").toLocaleLowerCase().includes(needle);
}

export function rowMatches(row: MonitorRow, filter: MonitorFilter): boolean {
  const source = filter.source.trim().toLocaleLowerCase();
  if (source && !has(row.ia, source) && !has(row.senderName, source)) return false;
  const ga = filter.ga.trim().toLocaleLowerCase();
  // "1/0/1" finds that address and not 1/0/10; a partial address finds its whole range.
  if (ga && !(row.ga.toLocaleLowerCase() === ga || row.ga.startsWith(ga.endsWith("/") ? ga : `${ga}/`) || has(row.gaName, ga))) {
    return false;
  }
  if (filter.type === "Status" ? !row.isStatus : filter.type !== "" && serviceName(row) !== filter.type) return false;
  const text = filter.text.trim().toLocaleLowerCase();
  if (text) {
    const all = [row.time, row.ia, row.senderName, row.ga, row.gaName, row.desc, row.val, row.dpt, serviceName(row)];
    if (!all.some((part) => has(part, text))) return false;
  }
  return true;
}

export function filterRows(rows: readonly MonitorRow[], filter: MonitorFilter): MonitorRow[] {
  const active = filter.source.trim() || filter.ga.trim() || filter.type || filter.text.trim();
  return active ? rows.filter((row) => rowMatches(row, filter)) : rows.slice();
}

function gaOrder(ga: string): number {
  const parts = ga.split("/").map(Number);
  return parts.length === 3 && parts.every(Number.isFinite) ? parts[0]! * 65536 + parts[1]! * 256 + parts[2]! : Infinity;
}

// The newest telegram carrying a value of every group address, in address order.
export function lastValuePerGroup(rows: readonly MonitorRow[]): MonitorRow[] {
  const newest = new Map<string, MonitorRow>();
  for (const row of rows) {
    if (row.ga === "—" || row.service === "read" || !row.ok || newest.has(row.ga)) continue;
    newest.set(row.ga, row);
  }
  return [...newest.values()].sort((a, b) => gaOrder(a.ga) - gaOrder(b.ga) || a.ga.localeCompare(b.ga));
}

export interface RowWindow {
  first: number; // first drawn row
  end: number; // one past the last drawn row
}

// The rows a list of fixed-height rows draws: those in view and `below` more after them (a
// few before), so that scrolling by a screen draws nothing new at once.
export function rowWindow(scrollTop: number, viewHeight: number, rowHeight: number, count: number, below = 200, above = 20): RowWindow {
  const top = Math.max(0, Math.floor(scrollTop / rowHeight));
  const inView = Math.ceil(Math.max(0, viewHeight) / rowHeight) + 1;
  const first = Math.max(0, Math.min(top, count) - above);
  const end = Math.min(count, top + inView + below);
  return { first, end: Math.max(first, end) };
}
