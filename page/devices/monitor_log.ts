// The bus monitor's record: the rows of telegrams seen on the simulated bus, newest first,
// and the two counters the monitor shows. Refused individual address entries count as errors
// too, so the counter lives here rather than in the monitor's view. The telegram engine owns
// one; the board shows the engine's.
export interface MonitorRow {
  time: string; // local clock time hh:mm:ss
  ia: string; // sender's individual address or "—"
  ga: string; // group address or "—"
  val: string; // the value's label
  ok: boolean; // acknowledged
  desc: string; // "GroupValueWrite", "GroupValueResponse" or a failure text
  isStatus: boolean;
}

export class MonitorLog {
  logs: MonitorRow[] = [];
  errors = 0;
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
