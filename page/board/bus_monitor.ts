// The bus monitor under the board: every telegram of the simulated bus, newest first, with
// the counters "Telegramy" and "Błędy" and the button "Wyczyść". Beside the six columns a row
// can show the device name, the group address name, the service, the DPT and the hop count;
// the list draws only the rows around its view, so thousands of rows scroll smoothly. Filters,
// a pause that holds the view while rows keep arriving, the last value of each group address,
// the selected telegram as it travels on KNX TP, a CSV export of the shown rows and a Write or
// Read sent from the IP interface.
import type { Device, GroupObject } from "../model/device.ts";
import { csvText } from "../model/csv.ts";
import { dptName } from "../model/dpt_catalog.ts";
import { APCI_NAMES, hexBytes, tpFrame } from "../model/knx_frame.ts";
import type { DeviceOutcome, TelegramTrace } from "../model/telegram_trace.ts";
import { connectedIpInterface } from "../model/topology.ts";
import {
  filterRows,
  lastValuePerGroup,
  NO_FILTER,
  rowWindow,
  serviceName,
  type MonitorFilter,
  type MonitorRow,
} from "../devices/monitor_log.ts";
import { getLanguage, T } from "../services/i18n.ts";
import { clock, editor, installation } from "./context.ts";
import { byId, esc } from "./dom.ts";
import { installMonitorSplit, relabelSplit } from "./bus_monitor_split.ts";
import { liveDeviceIds } from "./live_now.ts";
import { onRender } from "./render.ts";
import { boardMonitor, telegramEngine } from "./sim_host.ts";
import { onStageChanged } from "./stages.ts";
import { toast } from "./toast.ts";
import { lightWires } from "./wire_layer.ts";

// Every row is this tall (the style sheet fixes it), so the list knows where each row sits.
export const ROW_HEIGHT = 20;

const BASE_COLUMNS = "72px 72px 72px 56px minmax(0, 1fr) 48px";

type Column = "name" | "gaName" | "service" | "dpt" | "hops";
const COLUMNS: readonly Column[] = ["name", "gaName", "service", "dpt", "hops"];

const view = {
  filter: { ...NO_FILTER } as MonitorFilter,
  paused: false,
  held: [] as MonitorRow[], // the rows the view shows while paused
  lastValues: false,
  selected: null as number | null, // seq of the selected row
  columns: new Set<Column>(),
  shown: [] as MonitorRow[],
  detailKey: "", // what the detail pane was drawn for
};

function columnTitles(): Record<Column, string> {
  return {
    name: T("Nazwa urządzenia"),
    gaName: T("Nazwa adresu grupowego"),
    service: T("Typ"),
    dpt: T("DPT i wartość"),
    hops: T("Licznik routingu"),
  };
}

function deviceName(row: MonitorRow): string {
  return row.senderName ? T(row.senderName) : "";
}

function extraCell(row: MonitorRow, column: Column): string {
  switch (column) {
    case "name":
      return deviceName(row);
    case "gaName":
      return row.gaName ? T(row.gaName) : "";
    case "service":
      return serviceName(row);
    case "dpt":
      return row.dpt ? `${row.dpt} · ${row.val}` : "";
    case "hops":
      return row.hopCount === undefined ? "" : String(row.hopCount);
  }
}

function rowClass(row: MonitorRow): string {
  return `monitorRow${row.isStatus ? " status" : ""}${row.ok ? "" : " nack"}${row.seq === view.selected ? " selected" : ""}`;
}

// One row's cells, in column order: the six fixed ones, then the chosen extras.
function rowCells(row: MonitorRow): string[] {
  return [
    row.time,
    row.ia,
    row.ga,
    row.isStatus ? "Status" : "Write",
    `${T(row.desc)}${T(" · wartość ")}${row.val}`,
    row.ok ? "ACK" : "NACK",
    ...[...view.columns].map((c) => extraCell(row, c)),
  ];
}

const CELL_CLASSES = ["mTime", "mSource", "mGa", "mKind", "mDesc", "mAck"];

function shownRows(): MonitorRow[] {
  const source = view.paused ? view.held : boardMonitor().logs;
  return filterRows(view.lastValues ? lastValuePerGroup(source) : source, view.filter);
}

// --- The list: a tall sizer that gives the scroll bar every row, and in it a window of
// recycled row nodes. Rows are all ROW_HEIGHT tall, so where each row sits is known without
// asking the layout. The window hangs from the sizer's bottom edge and each row is placed by
// its distance from that edge, which new rows at the top do not change: a new row moves only
// the window and is the one row written. A scroll inside the drawn rows
// draws nothing; past them only the rows that came into the window are written, the nodes of
// those that left are taken for them, and a jump far away writes the rows in view at once and
// the rest of the window in the frames after. Of the drawn rows only those near the view take
// part in the layout.

// Drawn besides the rows in view: a few above, about a screen below. At the top, where new
// rows arrive, more below: a burst of telegrams from a tool then only puts rows in front.
const ABOVE = 10;
const BELOW = 20;
const TOP_BELOW = 200;
// Of the drawn rows only those near the view are laid out and painted; the others wait out of
// the layout. A new row moves the whole window, and the browser records every row laid out in
// it again: a window of 200 rows laid out would cost every telegram a frame of its own.
const SHOWN_ABOVE = 5;
const SHOWN_BELOW = 10;
// Rows written in one go at most; the rest of a window follows, GROW rows at each end a frame
// (few: the frames that grow it are frames of a scroll too).
const WRITE_NOW = 30;
const GROW = 10;

const list = {
  nodes: [] as HTMLElement[], // the drawn rows, top to bottom
  first: 0, // index in `view.shown` of the first drawn row
  key: "", // what the drawn rows' texts were written for (language, columns)
  height: 0, // the list's inner height, kept by a resize observer
  columns: "", // the extra columns the nodes have cells for
  free: [] as HTMLElement[], // nodes taken off the list, for the next rows drawn
  growQueued: false,
  shownFrom: 0, // the rows laid out: `view.shown` indices shownFrom..shownTo
  shownTo: 0,
};
// The distance from the window's edge each node was last given.
const placed = new WeakMap<HTMLElement, number>();

function listParts(): { rows: HTMLElement; sizer: HTMLElement; window: HTMLElement; empty: HTMLElement } {
  const rows = byId("monitorRows");
  return {
    rows,
    sizer: rows.querySelector<HTMLElement>(".monitorSizer")!,
    window: rows.querySelector<HTMLElement>(".monitorWindow")!,
    empty: rows.querySelector<HTMLElement>(".monitorEmpty")!,
  };
}

function newRowNode(): HTMLElement {
  const free = list.free.pop();
  if (free) return free;
  const node = document.createElement("div");
  const columns = [...view.columns];
  node.innerHTML =
    CELL_CLASSES.map((c) => `<span class="${c}"></span>`).join("") +
    columns.map((c) => `<span class="mExtra" data-column="${c}"></span>`).join("");
  return node;
}

function fillRow(node: HTMLElement, row: MonitorRow): void {
  const className = rowClass(row);
  if (node.className !== className) node.className = className;
  const seq = row.seq === undefined ? "" : String(row.seq);
  if (node.dataset.seq !== seq) node.dataset.seq = seq;
  const texts = rowCells(row);
  const cells = node.children;
  for (let i = 0; i < texts.length; i++) {
    const cell = cells[i];
    if (!cell) continue;
    // The cell's own text node is changed in place: no node comes or goes.
    const text = cell.firstChild;
    if (text?.nodeType === Node.TEXT_NODE && !text.nextSibling) {
      if (text.nodeValue !== texts[i]) text.nodeValue = texts[i]!;
    } else if (cell.textContent !== texts[i]) cell.textContent = texts[i]!;
  }
}

// The rows to draw for a list scrolled to `scrollTop`.
function windowAt(scrollTop: number, count: number): { first: number; end: number } {
  return rowWindow(scrollTop, list.height, ROW_HEIGHT, count, scrollTop < 5 * ROW_HEIGHT ? TOP_BELOW : BELOW, ABOVE);
}

// The rows in view with a margin: what a window must hold at least.
function nearView(scrollTop: number, count: number): { first: number; end: number } {
  return rowWindow(scrollTop, list.height, ROW_HEIGHT, count, 10, 10);
}

// Draws the rows `first..end` of the shown rows (fewer, nearest the view at `scrollTop`, when
// that would write too many now; the window then grows in the next frames). `carried` is the
// index in the shown rows that the first drawn node now shows (its row may have moved down by
// new rows on top), or null when the drawn nodes show nothing that can be kept.
function placeWindow(first: number, end: number, carried: number | null, scrollTop: number): void {
  const { window: holder, sizer } = listParts();
  const rows = view.shown;
  const nodes = list.nodes;
  const total = rows.length;
  // The drawn rows that stay drawn.
  let keepFrom = carried === null ? 0 : Math.max(first, carried);
  let keepTo = carried === null ? 0 : Math.min(end, carried + nodes.length);
  if (keepFrom >= keepTo) keepFrom = keepTo = 0;
  const kept = keepFrom < keepTo;
  if (end - first - (keepTo - keepFrom) > WRITE_NOW) {
    const near = nearView(scrollTop, total);
    const touches = kept && near.first <= keepTo && near.end >= keepFrom;
    first = touches ? Math.min(near.first, keepFrom) : near.first;
    end = touches ? Math.max(near.end, keepTo) : near.end;
    if (!touches) keepFrom = keepTo = 0;
    queueGrow();
  }
  const keptNodes = keepFrom < keepTo ? nodes.slice(keepFrom - carried!, keepTo - carried!) : [];
  const spare = keepFrom < keepTo ? nodes.slice(0, keepFrom - carried!).concat(nodes.slice(keepTo - carried!)) : nodes.slice();
  const take = (index: number) => {
    const node = spare.pop() ?? newRowNode();
    fillRow(node, rows[index]!);
    return node;
  };
  const above: HTMLElement[] = [];
  const below: HTMLElement[] = [];
  if (keptNodes.length > 0) {
    for (let i = first; i < keepFrom; i++) above.push(take(i));
    for (let i = keepTo; i < end; i++) below.push(take(i));
  } else {
    for (let i = first; i < end; i++) below.push(take(i));
  }
  for (const node of spare) {
    node.remove();
    if (list.free.length < 200) list.free.push(node);
  }
  if (above.length > 0) keptNodes[0]!.before(...above);
  if (below.length > 0) holder.append(...below);
  list.nodes = above.concat(keptNodes, below);
  list.first = first;
  list.nodes.forEach((node, i) => {
    const y = (first + i - total) * ROW_HEIGHT;
    if (placed.get(node) !== y) {
      placed.set(node, y);
      // `top`, not a transform: rows of their own transforms would each be composited apart.
      node.style.top = `${y}px`;
    }
  });
  const height = `${total * ROW_HEIGHT}px`;
  if (sizer.style.height !== height) {
    sizer.style.height = height;
    holder.style.transform = `translateY(${height})`;
  }
  showNearView(scrollTop);
}

// Lays out the drawn rows near the view at `scrollTop` and takes the rest out of the layout. A
// scroll (`keep`) changes nothing while the rows in view and a few more are laid out.
function showNearView(scrollTop: number, keep = false): void {
  const top = Math.floor(scrollTop / ROW_HEIGHT);
  const inView = Math.ceil(list.height / ROW_HEIGHT) + 1;
  if (keep && Math.max(0, top - 2) >= list.shownFrom && Math.min(view.shown.length, top + inView + 2) <= list.shownTo) return;
  const from = top - SHOWN_ABOVE;
  const to = top + inView + SHOWN_BELOW;
  list.shownFrom = Math.max(0, from);
  list.shownTo = to;
  list.nodes.forEach((node, i) => {
    const index = list.first + i;
    const away = index < from || index >= to;
    if (node.hidden !== away) node.hidden = away;
  });
}

// The window grows toward the rows a scroll there would draw, a few rows a frame.
function queueGrow(): void {
  if (list.growQueued) return;
  list.growQueued = true;
  requestAnimationFrame(() => {
    list.growQueued = false;
    const total = view.shown.length;
    if (total === 0 || list.nodes.length === 0) return;
    const scrollTop = byId("monitorRows").scrollTop;
    const target = windowAt(scrollTop, total);
    const drawnEnd = list.first + list.nodes.length;
    if (target.first >= drawnEnd || target.end <= list.first) return; // a scroll redraws it
    const first = Math.max(target.first, list.first - GROW);
    const end = Math.min(target.end, drawnEnd + GROW);
    if (first === list.first && end === drawnEnd) return;
    placeWindow(first, end, list.first, scrollTop);
    if (first !== target.first || end !== target.end) queueGrow();
  });
}

function showEmpty(text: string | null): void {
  const { empty, sizer } = listParts();
  if (text === null) {
    if (!empty.hidden) empty.hidden = true;
    return;
  }
  if (list.nodes.length > 0) placeWindow(0, 0, null, 0);
  sizer.style.height = "0px";
  if (empty.textContent !== text) empty.textContent = text;
  empty.hidden = false;
}

// A scroll: nothing while the rows in view (and a few more) are drawn; else the window moves.
function scrolled(): void {
  if (view.shown.length === 0) return;
  const scrollTop = byId("monitorRows").scrollTop;
  const top = Math.floor(scrollTop / ROW_HEIGHT);
  const inView = Math.ceil(list.height / ROW_HEIGHT) + 1;
  const needFirst = Math.max(0, top - 5);
  const needEnd = Math.min(view.shown.length, top + inView + 5);
  if (needFirst >= list.first && needEnd <= list.first + list.nodes.length) {
    showNearView(scrollTop, true);
    return;
  }
  const { first, end } = windowAt(scrollTop, view.shown.length);
  placeWindow(first, end, list.first, scrollTop);
}

function setText(id: string, text: string): void {
  const element = byId(id);
  if (element.textContent !== text) element.textContent = text;
}

// The list's scroll position is read before anything is written, so it costs no layout; a
// caller that has written the page already (a language switch) passes what it read before.
export function renderMonitor(scrollTop = byId("monitorRows").scrollTop): void {
  const monitorLog = boardMonitor();
  const listElement = byId("monitorRows");
  setText("telegramCount", String(monitorLog.logs.length));
  setText("errorCount", String(monitorLog.errors));
  relabel();
  const previous = view.shown;
  view.shown = shownRows();
  renderDetail();
  if (selectionGone()) applyTrace();
  if (monitorLog.logs.length === 0 || view.shown.length === 0) {
    showEmpty(monitorLog.logs.length === 0 ? T("Uruchom instalację i naciśnij przycisk KNX.") : T("Żaden telegram nie pasuje do filtrów."));
    list.key = "";
    return;
  }
  showEmpty(null);
  // Nodes made for other columns have other cells: new ones are made.
  const columns = [...view.columns].join();
  if (columns !== list.columns) {
    for (const node of list.nodes) node.remove();
    list.nodes = [];
    list.free = [];
    list.columns = columns;
  }
  const key = drawKey();
  // New rows arrive at the top: the rows drawn before are now `added` further down.
  const added = view.shown.length - previous.length;
  const kept = key === list.key && list.nodes.length > 0 && added >= 0 && view.shown[added] === previous[0];
  list.key = key;
  // A list scrolled down keeps showing the rows it showed.
  const anchored = kept && added > 0 && scrollTop > 0 && !view.paused && !view.lastValues;
  const top = anchored ? scrollTop + added * ROW_HEIGHT : scrollTop;
  const { first, end } = windowAt(top, view.shown.length);
  placeWindow(first, end, kept ? list.first + added : null, top);
  if (anchored) listElement.scrollTop = top;
}

// What the drawn rows' texts depend on besides the rows themselves.
function drawKey(): string {
  return JSON.stringify([view.filter, view.lastValues, view.paused, [...view.columns], getLanguage()]);
}

// The record runs newest first, so the running numbers fall from the top: a binary search.
function selectedRow(): MonitorRow | undefined {
  const seq = view.selected;
  if (seq === null) return undefined;
  const logs = boardMonitor().logs;
  let low = 0;
  let high = logs.length - 1;
  while (low <= high) {
    const middle = (low + high) >> 1;
    const at = logs[middle]!.seq ?? 0;
    if (at === seq) return logs[middle];
    if (at > seq) low = middle + 1;
    else high = middle - 1;
  }
  return undefined;
}

function detailLine(label: string, value: string, attribute = ""): string {
  return `<div class="mdLine"><span class="mdLabel">${esc(label)}</span><span class="mdValue"${attribute}>${esc(value)}</span></div>`;
}

// The selected row left the record (cleared, a new board): the selection goes with it.
function selectionGone(): boolean {
  if (view.selected === null || selectedRow()) return false;
  view.selected = null;
  return true;
}

function renderDetail(): void {
  const row = selectedRow();
  // A row's frame and trace do not change once written (the status telegram that follows is
  // noted in the same task), so the pane is drawn again only for another row or language.
  const key = `${row?.seq ?? ""}|${row?.trace?.status ? 1 : 0}|${getLanguage()}`;
  if (key === view.detailKey) return;
  view.detailKey = key;
  const pane = byId("monitorDetail");
  if (!row) {
    pane.innerHTML = `<div class="monitorEmpty">${esc(T("Wybierz telegram, aby zobaczyć jego ramkę KNX TP."))}</div>`;
    return;
  }
  const service = row.service ?? (row.desc === "GroupValueResponse" ? "response" : "write");
  const frame = row.service
    ? tpFrame({ source: row.ia, ga: row.ga, service, dpt: row.dpt ?? "", value: row.value ?? 0, hopCount: row.hopCount })
    : null;
  const head = `<div class="mdHead">${esc(T(row.desc))} · ${esc(row.time)}</div>`;
  if (!frame) {
    pane.innerHTML = head + `<div class="monitorEmpty">${esc(T("Ten wpis nie jest telegramem na magistrali."))}</div>`;
    return;
  }
  const [control, s1, s2, d1, d2, npci, tpci, apci] = frame.bytes as [number, number, number, number, number, number, number, number];
  const data = frame.data.length > 0 ? hexBytes(frame.data) : T("— (wartość w oktecie APCI)");
  pane.innerHTML =
    head +
    detailLine(T("Pole sterujące"), `${hexBytes([control])} · ${T("ramka standardowa, priorytet niski")}`) +
    detailLine(T("Źródło"), `${row.ia} · ${hexBytes([s1, s2])}${row.senderName ? ` · ${deviceName(row)}` : ""}`) +
    detailLine(T("Cel"), `${row.ga} · ${hexBytes([d1, d2])}${row.gaName ? ` · ${T(row.gaName)}` : ""}`) +
    detailLine(T("Licznik routingu"), `${frame.hopCount} · ${hexBytes([npci])}`) +
    detailLine("TPCI/APCI", `${hexBytes([tpci, apci])} · ${APCI_NAMES[service]}`) +
    detailLine(T("Dane"), data) +
    detailLine(T("Ramka KNX TP"), hexBytes(frame.bytes), ' data-frame=""') +
    detailLine(T("Bajt kontrolny"), hexBytes([frame.check]), ' data-check=""') +
    detailLine(T("Wartość"), service === "read" ? "—" : `${row.val} · ${T(dptName(row.dpt ?? ""))}`) +
    (row.trace ? traceHtml(row.trace, row.val) : "");
}

function nameOf(id: string): string {
  const device = installation.devices.find((d) => d.id === id);
  if (!device) return id;
  return device.ia ? `${device.ia} ${T(device.name)}` : T(device.name);
}

function couplerText(trace: TelegramTrace, id: string): { passed: boolean; text: string; badge: string } | undefined {
  const steps = trace.couplers.filter((c) => c.couplerId === id);
  if (steps.length === 0) return undefined;
  const blocked = steps.find((c) => !c.passed);
  const step = blocked ?? steps[0]!;
  const reason = {
    all: T("Przepuszczaj wszystko"),
    block: T("Blokuj wszystko"),
    "in-table": T("adres jest w tablicy filtracji"),
    "not-in-table": T("brak adresu w tablicy filtracji"),
  }[step.reason];
  const direction = step.direction === "PtoS" ? T("Pierwotna → wtórna") : T("Wtórna → pierwotna");
  const verdict = step.passed ? T("przepuszczony") : T("zablokowany");
  return { passed: !blocked, text: `${verdict} · ${direction} · ${reason}`, badge: `${verdict} · ${reason}` };
}

function outcomeText(outcome: DeviceOutcome, trace: TelegramTrace, label: string): string {
  switch (outcome.kind) {
    case "received":
      return T("odebrał: {1}", label);
    case "no-object":
      return T("zignorował: żaden obiekt nie ma adresu {1}", trace.ga);
    case "no-mains":
      return T("zignorował: brak 230 V");
    case "blocked":
      return T("nie dotarł: zablokował go {1}", nameOf(outcome.couplerId));
    case "unpowered":
      return T("nie dotarł: linia {1} nie ma zasilania", outcome.line ?? "—");
    case "no-bus":
      return T("nie dotarł: brak połączenia magistralnego");
  }
}

function traceHtml(trace: TelegramTrace, label: string): string {
  const lines: string[] = [];
  for (const id of new Set(trace.couplers.map((c) => c.couplerId))) {
    const coupler = couplerText(trace, id)!;
    lines.push(detailLine(nameOf(id), coupler.text, ` data-coupler="${esc(id)}"`));
  }
  for (const outcome of trace.devices) lines.push(detailLine(nameOf(outcome.deviceId), outcomeText(outcome, trace, label)));
  if (trace.status) lines.push(detailLine(T("Telegram statusu"), `${nameOf(trace.status.deviceId)} → ${trace.status.ga}`));
  return `<div class="mdHead mdWhy">${esc(T("Dlaczego?"))}</div>${lines.join("")}`;
}

// The selected telegram's way on the board: its sender, each coupler it met and each device
// with what became of it. Drawn again after every redraw of the board.
function applyTrace(): void {
  for (const box of document.querySelectorAll<HTMLElement>(".device[data-trace]")) {
    box.removeAttribute("data-trace");
    box.querySelector(".traceBadge")?.remove();
  }
  const row = selectedRow();
  const trace = row?.trace;
  lightWires(trace?.wires ?? []);
  if (!trace) return;
  const mark = (id: string, kind: string, text: string) => {
    const box = document.querySelector<HTMLElement>(`.device[data-device-id="${CSS.escape(id)}"]`);
    if (!box) return;
    box.dataset.trace = kind;
    const badge = document.createElement("span");
    badge.className = "traceBadge";
    badge.textContent = text;
    box.appendChild(badge);
  };
  mark(trace.senderId, "sender", T("nadawca"));
  for (const id of new Set(trace.couplers.map((c) => c.couplerId))) {
    const coupler = couplerText(trace, id)!;
    mark(id, coupler.passed ? "passed" : "blocked", coupler.badge);
  }
  for (const outcome of trace.devices) mark(outcome.deviceId, outcome.kind, outcomeText(outcome, trace, row.val));
}

// Many telegrams may end in one frame; the monitor is drawn once for all of them.
let drawQueued = false;
function queueMonitor(): void {
  // Frames wait while the simulation is frozen; a change then (clearing) is drawn at once.
  if (clock().paused) {
    renderMonitor();
    return;
  }
  if (drawQueued) return;
  drawQueued = true;
  clock().requestFrame(() => {
    drawQueued = false;
    renderMonitor();
  });
}

// --- the tool bar: filters, pause, views, columns, export and sending ---

function labels() {
  return {
    pause: view.paused ? T("▶ Wznów podgląd") : T("❚❚ Wstrzymaj podgląd"),
    lastValues: view.lastValues ? T("Wszystkie telegramy") : T("Ostatnie wartości"),
    csv: T("Eksport CSV"),
    columns: T("Kolumny"),
    source: T("Źródło"),
    ga: T("Adres grupowy"),
    text: T("Szukaj"),
    anyType: T("Każdy typ"),
    status: T("Telegram statusu"),
    value: T("Wartość"),
    chooseGa: T("— wybierz adres grupowy —"),
  };
}

// Every render asks; only what changed is written, so the tool row is not laid out again.
function relabel(): void {
  const text = labels();
  setText("monitorPause", text.pause);
  const pause = byId("monitorPause");
  if (pause.classList.contains("active") !== view.paused) pause.classList.toggle("active", view.paused);
  setText("monitorLastValues", text.lastValues);
  setText("monitorCsv", text.csv);
  setText("monitorColumnsTitle", text.columns);
  const placeholder = (id: string, value: string) => {
    const input = byId<HTMLInputElement>(id);
    if (input.placeholder !== value) input.placeholder = value;
  };
  placeholder("monitorFilterSource", text.source);
  placeholder("monitorFilterGa", text.ga);
  placeholder("monitorFilterText", text.text);
  placeholder("monitorSendValue", text.value);
  setText("monitorFilterTypeAny", text.anyType);
  setText("monitorFilterTypeStatus", text.status);
  const titles = columnTitles();
  for (const column of COLUMNS) setText(`monitorColumnLabel-${column}`, titles[column]);
  relabelSplit();
  // The address list follows the project's group addresses.
  const select = byId<HTMLSelectElement>("monitorSendGa");
  const options = [`<option value="">${esc(text.chooseGa)}</option>`]
    .concat(installation.groups.map((g) => `<option value="${esc(g.ga)}">${esc(g.ga)}${g.name ? ` · ${esc(T(g.name))}` : ""}</option>`))
    .join("");
  if (select.dataset.options !== options) {
    const chosen = select.value;
    select.innerHTML = options;
    select.dataset.options = options;
    select.value = installation.groups.some((g) => g.ga === chosen) ? chosen : "";
  }
  const running = editor.step === "run";
  for (const id of ["monitorSendWrite", "monitorSendRead"]) {
    const button = byId<HTMLButtonElement>(id);
    if (button.disabled === running) button.disabled = !running;
  }
}

function toolBarHtml(): string {
  const columnBoxes = COLUMNS.map(
    (c) => `<label><input type="checkbox" data-column="${c}"><span id="monitorColumnLabel-${c}"></span></label>`,
  ).join("");
  return (
    `<input id="monitorFilterSource" type="search" autocomplete="off">` +
    `<input id="monitorFilterGa" type="search" autocomplete="off">` +
    `<select id="monitorFilterType"><option value="" id="monitorFilterTypeAny"></option>` +
    `<option>Write</option><option>Read</option><option>Response</option><option value="Status" id="monitorFilterTypeStatus"></option></select>` +
    `<input id="monitorFilterText" type="search" autocomplete="off">` +
    `<button type="button" id="monitorPause"></button>` +
    `<button type="button" id="monitorLastValues"></button>` +
    `<details id="monitorColumns"><summary id="monitorColumnsTitle"></summary><div class="monitorColumnList">${columnBoxes}</div></details>` +
    `<button type="button" id="monitorCsv"></button>` +
    `<span class="monitorSend"><select id="monitorSendGa"></select>` +
    `<input id="monitorSendValue" type="text" size="6" autocomplete="off">` +
    `<button type="button" id="monitorSendWrite">Write</button><button type="button" id="monitorSendRead">Read</button></span>`
  );
}

function exportCsv(): void {
  const titles = columnTitles();
  const extra = [...view.columns];
  const header = [T("Czas"), T("Źródło"), T("Adres grupowy"), T("Rodzaj"), T("Opis"), "ACK", ...extra.map((c) => titles[c])];
  const rows = view.shown.map(rowCells);
  const blob = new Blob([csvText(header, rows)], { type: "text/csv;charset=utf-8" });
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = "monitor-grupowy.csv";
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 0);
}

function ipInterface(): Device | undefined {
  const live = liveDeviceIds();
  return connectedIpInterface(installation, (id) => live.has(id));
}

// The typed value as the bus carries it: 1-bit words or numbers; null when it is not one.
function typedValue(text: string, dpt: string): number | null {
  const entry = text.trim().toLowerCase().replace(",", ".");
  if (dpt.startsWith("1.")) {
    if (["1", "on", "wł", "wł.", "true"].includes(entry)) return 1;
    if (["0", "off", "wył", "wył.", "false"].includes(entry)) return 0;
    return null;
  }
  if (entry === "") return null;
  const value = Number(entry);
  return Number.isFinite(value) ? value : null;
}

function sendFromMonitor(read: boolean): void {
  if (editor.step !== "run") return;
  const ga = byId<HTMLSelectElement>("monitorSendGa").value;
  if (!ga) {
    toast("Wybierz adres grupowy");
    return;
  }
  const ip = ipInterface();
  if (!ip) {
    toast("Brak interfejsu IP na zasilanej magistrali");
    return;
  }
  const engine = telegramEngine();
  if (read) {
    engine.sendRead(ip, ga);
    return;
  }
  const dpt = installation.groups.find((g) => g.ga === ga)?.dpt ?? "1.001";
  const value = typedValue(byId<HTMLInputElement>("monitorSendValue").value, dpt);
  if (value === null) {
    toast("Wpisz poprawną wartość");
    return;
  }
  // The IP interface sends through an object of its own that carries only this address.
  const object: GroupObject = {
    id: `${ip.id}omonitor`,
    key: "monitor",
    name: "KNXnet/IP",
    dpt,
    direction: "send",
    gas: [ga],
    state: value,
  };
  engine.sendTelegram(ip, object, ga, value, String(value), { sourceIa: ip.ia });
}

function readFilter(): void {
  view.filter = {
    source: byId<HTMLInputElement>("monitorFilterSource").value,
    ga: byId<HTMLInputElement>("monitorFilterGa").value,
    type: byId<HTMLSelectElement>("monitorFilterType").value as MonitorFilter["type"],
    text: byId<HTMLInputElement>("monitorFilterText").value,
  };
  byId("monitorRows").scrollTop = 0;
  renderMonitor();
}

export function installBusMonitor(): void {
  const monitor = byId("busMonitor");
  const tools = document.createElement("div");
  tools.className = "monitorTools";
  tools.innerHTML = toolBarHtml();
  const body = document.createElement("div");
  body.className = "monitorBody";
  const rows = byId("monitorRows");
  monitor.insertBefore(tools, rows);
  monitor.insertBefore(body, rows);
  body.appendChild(rows);
  rows.innerHTML = `<div class="monitorEmpty"></div><div class="monitorSizer"><div class="monitorWindow"></div></div>`;
  const detail = document.createElement("div");
  detail.id = "monitorDetail";
  body.appendChild(detail);
  installMonitorSplit();
  // The list's height decides how many rows it draws; a resize is the only time it changes.
  list.height = rows.clientHeight;
  new ResizeObserver(() => {
    const height = rows.clientHeight;
    if (height === list.height) return;
    list.height = height;
    if (view.shown.length > 0 && list.nodes.length > 0) scrolled();
  }).observe(rows);

  byId("clearMonitor").addEventListener("click", () => {
    view.held = [];
    view.selected = null;
    boardMonitor().clear();
    applyTrace();
  });
  for (const id of ["monitorFilterSource", "monitorFilterGa", "monitorFilterText"]) byId(id).addEventListener("input", readFilter);
  byId("monitorFilterType").addEventListener("change", readFilter);
  byId("monitorPause").addEventListener("click", () => {
    view.paused = !view.paused;
    view.held = view.paused ? boardMonitor().logs.slice() : [];
    renderMonitor();
  });
  byId("monitorLastValues").addEventListener("click", () => {
    view.lastValues = !view.lastValues;
    rows.scrollTop = 0;
    renderMonitor();
  });
  byId("monitorColumns").addEventListener("change", (event) => {
    const box = event.target as HTMLInputElement;
    const column = box.dataset.column as Column | undefined;
    if (!column) return;
    if (box.checked) view.columns.add(column);
    else view.columns.delete(column);
    const widths = [...view.columns].map((c) => (c === "hops" ? "56px" : c === "service" ? "72px" : "minmax(0, 150px)"));
    monitor.style.setProperty("--monitor-columns", `${BASE_COLUMNS} ${widths.join(" ")}`);
    renderMonitor();
  });
  byId("monitorCsv").addEventListener("click", exportCsv);
  byId("monitorSendWrite").addEventListener("click", () => sendFromMonitor(false));
  byId("monitorSendRead").addEventListener("click", () => sendFromMonitor(true));
  rows.addEventListener("click", (event) => {
    const row = (event.target as Element).closest<HTMLElement>(".monitorRow");
    if (!row?.dataset.seq) return;
    // A second click on the selected row puts the board back as it was.
    const seq = Number(row.dataset.seq);
    view.selected = seq === view.selected ? null : seq;
    for (const other of rows.querySelectorAll(".monitorRow.selected")) other.classList.remove("selected");
    if (view.selected !== null) row.classList.add("selected");
    renderDetail();
    applyTrace();
  });
  // Scroll events come once per frame, just before its animation callbacks.
  rows.addEventListener("scroll", scrolled, { passive: true });
  boardMonitor().onChange(queueMonitor);
  // Sending is offered in the run stage only.
  onStageChanged(relabel);
  onRender("after", applyTrace);
  renderMonitor();
}
