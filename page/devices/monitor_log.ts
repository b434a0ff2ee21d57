// The bus monitor's record: the rows of telegrams seen on the simulated bus, newest first,
// and the two counters the monitor shows. Refused individual address entries count as errors
// too, so the counter lives here rather than in the monitor's view.
export interface MonitorRow {
  time: string; // local clock time hh:mm:ss
  ia: string; // sender's individual address or "—"
  ga: string; // group address or "—"
  val: string; // the value's label
  ok: boolean; // acknowledged
  desc: string; // "GroupValueWrite", "GroupValueResponse" or a failure text
  isStatus: boolean;
}

export const monitorLog = {
  logs: [] as MonitorRow[],
  errors: 0,
};

const listeners: Array<() => void> = [];

// The monitor's view redraws when the record changes.
export function onMonitorChange(listener: () => void): void {
  listeners.push(listener);
}

function changed(): void {
  for (const listener of listeners) listener();
}

export function countError(): void {
  monitorLog.errors += 1;
  changed();
}

export function addMonitorRow(row: MonitorRow): void {
  monitorLog.logs.unshift(row);
  if (!row.ok) monitorLog.errors += 1;
  changed();
}

export function clearMonitor(): void {
  monitorLog.logs = [];
  monitorLog.errors = 0;
  changed();
}
