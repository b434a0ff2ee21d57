// The warning that opens when one bus segment carries addresses of several lines. It warns
// once per set of issues: the same set stays quiet until an edit that removes wires or
// devices, so the learner is not stopped again by a problem already pointed out.
import { installation } from "./context.ts";
import { decide } from "./dialog.ts";
import { setChecklistSources } from "./props_panel.ts";
import { topologyIssues, type TopologyIssue } from "../model/topology.ts";
import { T } from "../services/i18n.ts";

let lastWarned: string | null = null;

export const TOPOLOGY_TITLE = "Błąd topologii KNX — brak sprzęgła";
export const TOPOLOGY_BUTTON = "Poprawię topologię";

// The remembered form of a set of issues: their label lists and device lists in order.
function issuesText(issues: readonly TopologyIssue[]): string {
  return JSON.stringify(issues.map((issue) => [issue.labels, issue.devices]));
}

export function topologyWarningText(issue: TopologyIssue): string {
  const labels = issue.labels.map((label) => T(label)).join(", ");
  return (
    T("Na jednym połączonym odcinku magistrali znajdują się urządzenia z linii ") +
    `${labels}: ${issue.devices.join(", ")}. ` +
    T(
      "W prawidłowej instalacji KNX różne linie lub obszary muszą być połączone przez odpowiednie sprzęgła liniowe albo obszarowe.",
    )
  );
}

// Runs after an address is accepted, a wire is made or split, and a project is loaded.
export function runTopologyCheck(): void {
  const issues = topologyIssues(installation);
  if (issues.length === 0) {
    lastWarned = null;
    return;
  }
  const text = issuesText(issues);
  if (text === lastWarned) return;
  lastWarned = text;
  void decide({ icon: "KNX", title: TOPOLOGY_TITLE, text: topologyWarningText(issues[0]!), confirm: TOPOLOGY_BUTTON });
}

// After a wire or device is deleted, or all wires are replaced, the same issue warns again.
export function forgetTopologyWarning(): void {
  lastWarned = null;
}

export function installTopologyChecklist(): void {
  setChecklistSources({ topologyOk: () => topologyIssues(installation).length === 0 });
}
