// The run id of the project on the board (`diagnosticProject`): a new one for every opened
// project and every new board, so telegrams that KNX tools sent to an earlier project are never
// played on this one.
let counter = 0;

function freshId(): string {
  counter += 1;
  const random = globalThis.crypto?.randomUUID?.();
  return random ?? `run-${Date.now().toString(36)}-${counter}`;
}

export const projectRun = { diagnosticProject: freshId() };

export function renewProjectRun(): string {
  projectRun.diagnosticProject = freshId();
  return projectRun.diagnosticProject;
}
