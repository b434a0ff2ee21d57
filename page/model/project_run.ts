// The run id of the project on the board (`diagnosticProject`): a new one for every opened
// project and every new board, so telegrams that KNX tools sent to an earlier project are never
// played on this one.
export class ProjectRun {
  private renewals = 0;
  diagnosticProject: string;

  constructor() {
    this.diagnosticProject = this.freshId();
  }

  renew(): string {
    this.diagnosticProject = this.freshId();
    return this.diagnosticProject;
  }

  private freshId(): string {
    this.renewals += 1;
    const random = globalThis.crypto?.randomUUID?.();
    return random ?? `run-${Date.now().toString(36)}-${this.renewals}`;
  }
}

// The page's one project on the board; loading a project and a new board renew it.
export const projectRun = new ProjectRun();

export function renewProjectRun(): string {
  return projectRun.renew();
}
