// The eight stages of building an installation, in the order the learner walks through them.
// The current stage decides which editing operations the board offers.
export const STAGE_IDS = ["devices", "bus", "power230", "params", "address", "layout", "run", "app"] as const;

export type StageId = (typeof STAGE_IDS)[number];

export function isStageId(value: unknown): value is StageId {
  return typeof value === "string" && (STAGE_IDS as readonly string[]).includes(value);
}
