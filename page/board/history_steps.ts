// The undo and redo steps of the edit history, apart from the page: serialised snapshots,
// oldest first, at most `limit` of them on either side, and the snapshot seen last.
export class HistorySteps {
  readonly steps: string[] = [];
  // Undone states, the next one to redo last.
  readonly redoSteps: string[] = [];
  observed = "";

  constructor(readonly limit = 100) {}

  // A snapshot taken now; when it differs from the one seen before, that one becomes a step.
  // A new edit after an undo starts a new line of history: what was undone cannot come back.
  observe(current: string): boolean {
    if (current === this.observed) return false;
    this.push(this.steps, this.observed);
    this.redoSteps.length = 0;
    this.observed = current;
    return true;
  }

  // The state to go back to; the state on the board becomes the next redo step. The caller
  // restores it and then sets `observed` to what the board really holds.
  undo(): string | undefined {
    const snapshot = this.steps.pop();
    if (snapshot === undefined) return undefined;
    this.push(this.redoSteps, this.observed);
    this.observed = snapshot;
    return snapshot;
  }

  redo(): string | undefined {
    const snapshot = this.redoSteps.pop();
    if (snapshot === undefined) return undefined;
    this.push(this.steps, this.observed);
    this.observed = snapshot;
    return snapshot;
  }

  // Nothing to undo or redo, and `current` is what is on the board.
  reset(current: string): void {
    this.steps.length = 0;
    this.redoSteps.length = 0;
    this.observed = current;
  }

  private push(list: string[], snapshot: string): void {
    list.push(snapshot);
    if (list.length > this.limit) list.splice(0, list.length - this.limit);
  }
}
