// The undo steps of the edit history, apart from the page: serialised snapshots, oldest first,
// at most `limit` of them, and the snapshot seen last.
export class HistorySteps {
  readonly steps: string[] = [];
  observed = "";

  constructor(readonly limit = 100) {}

  // A snapshot taken now; when it differs from the one seen before, that one becomes a step.
  observe(current: string): boolean {
    if (current === this.observed) return false;
    this.steps.push(this.observed);
    if (this.steps.length > this.limit) this.steps.splice(0, this.steps.length - this.limit);
    this.observed = current;
    return true;
  }

  takeLast(): string | undefined {
    return this.steps.pop();
  }

  // Nothing to undo, and `current` is what is on the board.
  reset(current: string): void {
    this.steps.length = 0;
    this.observed = current;
  }
}
