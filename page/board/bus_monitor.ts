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
import { liveDeviceIds } from "./live_now.ts";
import { onRender } from "./render.ts";
import { boardMonitor, telegramEngine } from "./sim_host.ts";
import { onStageChanged } from "./stages.ts";
import { toast } from "./toast.ts";

// Every row is this tall (the style sheet fixes it), so the list knows where each row sits.
export const ROW_HEIGHT = 22;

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
  drawn: { first: 0, end: 0, count: -1 },
  drawnKey: "",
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

function rowHtml(row: MonitorRow): string {
  const classes = `monitorRow${row.isStatus ? " status" : ""}${row.ok ? "" : " nack"}${row.seq === view.selected ? " selected" : ""}`;
  const extras = [...view.columns].map((c) => `<span class="mExtra" data-column="${c}">${esc(extraCell(row, c))}</span>`).join("");
  return (
    `<div class="${classes}" data-seq="${row.seq ?? ""}">` +
    `<span class="mTime">${esc(row.time)}</span><span class="mSource">${esc(row.ia)}</span>` +
    `<span class="mGa">${esc(row.ga)}</span><span class="mKind">${row.isStatus ? "Status" : "Write"}</span>` +
    `<span class="mDesc">${esc(T(row.desc))}${esc(T(" · wartość "))}${esc(row.val)}</span>` +
    `<span class="mAck">${row.ok ? "ACK" : "NACK"}</span>${extras}</div>`
  );
}

function shownRows(): MonitorRow[] {
  const source = view.paused ? view.held : boardMonitor().logs;
  return filterRows(view.lastValues ? lastValuePerGroup(source) : source, view.filter);
}

// Draws the rows around the list's view; `force` redraws even when the same rows are drawn.
function drawWindow(force: boolean): void {
  const list = byId("monitorRows");
  const rows = view.shown;
  const { first, end } = rowWindow(list.scrollTop, list.clientHeight, ROW_HEIGHT, rows.length);
  const drawn = view.drawn;
  // A scroll that keeps the rows in view (and a few more) among the drawn ones draws nothing.
  const needed = rowWindow(list.scrollTop, list.clientHeight, ROW_HEIGHT, rows.length, 20, 5);
  if (!force && drawn.count === rows.length && needed.first >= drawn.first && needed.end <= drawn.end) return;
  // Scrolling within the drawn rows draws nothing; past them the window moves by whole screens.
  const spare = rowWindow(list.scrollTop, list.clientHeight, ROW_HEIGHT, rows.length, 150, 60);
  const from = force ? first : spare.first;
  const to = force ? end : spare.end;
  view.drawn = { first: from, end: to, count: rows.length };
  list.innerHTML =
    `<div class="monitorSpacer" style="height:${from * ROW_HEIGHT}px"></div>` +
    rows.slice(from, to).map(rowHtml).join("") +
    `<div class="monitorSpacer" style="height:${(rows.length - to) * ROW_HEIGHT}px"></div>`;
}

export function renderMonitor(): void {
  const monitorLog = boardMonitor();
  byId("telegramCount").textContent = String(monitorLog.logs.length);
  byId("errorCount").textContent = String(monitorLog.errors);
  relabel();
  const list = byId("monitorRows");
  const previous = view.shown;
  const before = previous.length;
  view.shown = shownRows();
  if (monitorLog.logs.length === 0) {
    view.drawn = { first: 0, end: 0, count: -1 };
    list.innerHTML = `<div class="monitorEmpty">${esc(T("Uruchom instalację i naciśnij przycisk KNX."))}</div>`;
    renderDetail();
    return;
  }
  if (view.shown.length === 0) {
    view.drawn = { first: 0, end: 0, count: -1 };
    list.innerHTML = `<div class="monitorEmpty">${esc(T("Żaden telegram nie pasuje do filtrów."))}</div>`;
    renderDetail();
    return;
  }
  // New rows arrive at the top: a list scrolled down keeps showing the rows it showed.
  const added = view.shown.length - before;
  if (!view.paused && !view.lastValues && added > 0 && list.scrollTop > 0) list.scrollTop += added * ROW_HEIGHT;
  const key = drawKey();
  if (!(added > 0 && key === view.drawnKey && prependRows(previous, added))) drawWindow(true);
  view.drawnKey = key;
  renderDetail();
}

// What the drawn rows depend on besides the rows themselves.
function drawKey(): string {
  return JSON.stringify([view.filter, view.lastValues, view.paused, [...view.columns], view.selected, getLanguage()]);
}

// The usual change at the top of the list: a few new rows. They are put in front of the drawn
// ones and as many are taken off the end, instead of drawing the whole window again. False when
// the drawn rows are not the rows that now follow the new ones.
function prependRows(previous: readonly MonitorRow[], added: number): boolean {
  const list = byId("monitorRows");
  const drawn = view.drawn;
  if (drawn.first !== 0 || drawn.count !== previous.length || list.scrollTop !== 0) return false;
  if (added > 50 || view.shown[added] !== previous[0]) return false;
  const top = list.firstElementChild;
  const bottom = list.lastElementChild as HTMLElement | null;
  if (!top?.classList.contains("monitorSpacer") || !bottom?.classList.contains("monitorSpacer")) return false;
  // The rows a full draw would show; the drawn ones plus the new ones must cover them.
  const end = rowWindow(0, list.clientHeight, ROW_HEIGHT, view.shown.length).end;
  if (drawn.end + added < end) return false;
  top.insertAdjacentHTML("afterend", view.shown.slice(0, added).map(rowHtml).join(""));
  for (let extra = drawn.end + added - end; extra > 0; extra--) bottom.previousElementSibling?.remove();
  bottom.style.height = `${(view.shown.length - end) * ROW_HEIGHT}px`;
  view.drawn = { first: 0, end, count: view.shown.length };
  return true;
}

function selectedRow(): MonitorRow | undefined {
  if (view.selected === null) return undefined;
  return boardMonitor().logs.find((row) => row.seq === view.selected);
}

function detailLine(label: string, value: string, attribute = ""): string {
  return `<div class="mdLine"><span class="mdLabel">${esc(label)}</span><span class="mdValue"${attribute}>${esc(value)}</span></div>`;
}

function renderDetail(): void {
  const pane = byId("monitorDetail");
  const row = selectedRow();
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

function couplerText(trace: TelegramTrace, id: string): { passed: boolean; text: string } | undefined {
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
  return { passed: !blocked, text: `${step.passed ? T("przepuszczony") : T("zablokowany")} · ${direction} · ${reason}` };
}

function outcomeText(outcome: DeviceOutcome, trace: TelegramTrace, label: string): string {
  switch (outcome.kind) {
    case "received":
      return T("odebrał: {1}", label);
    case "no-object":
      return T("zignorował: żaden obiekt nie ma adresu {1}", trace.ga);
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
    mark(id, coupler.passed ? "passed" : "blocked", coupler.passed ? T("przepuszczony") : T("zablokowany"));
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

function relabel(): void {
  const text = labels();
  byId("monitorPause").textContent = text.pause;
  byId("monitorPause").classList.toggle("active", view.paused);
  byId("monitorLastValues").textContent = text.lastValues;
  byId("monitorCsv").textContent = text.csv;
  byId("monitorColumnsTitle").textContent = text.columns;
  byId<HTMLInputElement>("monitorFilterSource").placeholder = text.source;
  byId<HTMLInputElement>("monitorFilterGa").placeholder = text.ga;
  byId<HTMLInputElement>("monitorFilterText").placeholder = text.text;
  byId<HTMLInputElement>("monitorSendValue").placeholder = text.value;
  byId("monitorFilterTypeAny").textContent = text.anyType;
  byId("monitorFilterTypeStatus").textContent = text.status;
  const titles = columnTitles();
  for (const column of COLUMNS) byId(`monitorColumnLabel-${column}`).textContent = titles[column];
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
  for (const id of ["monitorSendWrite", "monitorSendRead"]) byId<HTMLButtonElement>(id).disabled = !running;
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
  const rows = view.shown.map((row) => [
    row.time,
    row.ia,
    row.ga,
    row.isStatus ? "Status" : "Write",
    `${T(row.desc)}${T(" · wartość ")}${row.val}`,
    row.ok ? "ACK" : "NACK",
    ...extra.map((c) => extraCell(row, c)),
  ]);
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
  const detail = document.createElement("div");
  detail.id = "monitorDetail";
  body.appendChild(detail);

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
    view.selected = Number(row.dataset.seq);
    for (const other of rows.querySelectorAll(".monitorRow.selected")) other.classList.remove("selected");
    row.classList.add("selected");
    renderDetail();
    applyTrace();
  });
  let scrollQueued = false;
  rows.addEventListener("scroll", () => {
    if (scrollQueued) return;
    scrollQueued = true;
    requestAnimationFrame(() => {
      scrollQueued = false;
      if (view.drawn.count >= 0) drawWindow(false);
    });
  });
  boardMonitor().onChange(queueMonitor);
  // Sending is offered in the run stage only.
  onStageChanged(relabel);
  onRender("after", applyTrace);
  renderMonitor();
}
