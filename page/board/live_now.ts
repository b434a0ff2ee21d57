// What the bus and the mains give each device as the board stands now: which devices are
// live on the bus, which are fed by a bus supply, and the mains fingerprint these depend on.
// Worked out once per state of the bus and the mains and shared by everything that asks
// (boxes, badges, wires, header, checklist, every telegram of a burst).
import { busFedIds, busLiveIds } from "../model/bus_live.ts";
import { POWER_HOOKS } from "../devices/type_lookups.ts";
import { mainsFingerprint } from "../model/power_flow.ts";
import { busGraph, withSteadyBus, type BusGraph } from "../model/topology.ts";
import { installation } from "./context.ts";

// While the board is drawn the model stands still (the drawing only reads it), so the
// fingerprint taken at the start serves every box and panel of that drawing.
let held: string | null = null;
let heldGraph: BusGraph | null = null;

export function mainsFingerprintNow(): string {
  return held ?? mainsFingerprint(installation, POWER_HOOKS);
}

// The bus graph as it stands (checking that it still stands takes a look at every device).
function graphNow(): BusGraph {
  return heldGraph ?? busGraph(installation);
}

export function withSteadyMains<T>(work: () => T): T {
  if (held !== null) return work();
  held = mainsFingerprint(installation, POWER_HOOKS);
  try {
    // The graph is taken inside the steady bus, which has just checked that it still stands.
    return withSteadyBus(installation, () => {
      heldGraph = busGraph(installation);
      return work();
    });
  } finally {
    held = null;
    heldGraph = null;
  }
}

interface Known {
  graph: BusGraph;
  mains: string;
  ids: Set<string>;
}

function memo(compute: () => Set<string>): () => Set<string> {
  let known: Known | null = null;
  return () => {
    const graph = graphNow();
    const mains = mainsFingerprintNow();
    if (known?.graph !== graph || known.mains !== mains) known = { graph, mains, ids: compute() };
    // An equal fingerprint taken afresh: keep the new text, so that the next look compares
    // one reference instead of two long texts.
    else known.mains = mains;
    return known.ids;
  };
}

// Devices live on the bus: connected to a powered bus supply and, where they need it, fed.
export const liveDeviceIds = memo(() => busLiveIds(installation, POWER_HOOKS));

// Devices on a line that a powered bus supply feeds.
export const fedDeviceIds = memo(() => busFedIds(installation, POWER_HOOKS));
