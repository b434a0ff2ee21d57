// The shortest tree of straight wires between the terminals of one bus segment (Prim's method),
// used by the bus optimisation to rewire each segment without joining segments.
import type { Point } from "./installation.ts";

export interface OptimiserNode {
  deviceId: string;
  side: "P" | "S" | null;
  at: Point;
}

export interface OptimiserEdge {
  a: OptimiserNode;
  b: OptimiserNode;
  length: number;
}

const distance = (a: Point, b: Point) => Math.hypot(b.x - a.x, b.y - a.y);

// The tree over `nodes` (in segment order), or null when some node cannot be joined by an
// allowed edge. Tree nodes are scanned in the order they joined and candidates in segment
// order; the first edge of minimal length wins. An edge between the two sides of one coupler,
// or between two devices that a chosen edge already joins, is not allowed.
export function spanningTree(nodes: readonly OptimiserNode[]): OptimiserEdge[] | null {
  if (nodes.length < 2) return [];
  const inTree: OptimiserNode[] = [nodes[0]!];
  const outside = new Set(nodes.slice(1));
  const joined = new Set<string>();
  const pairKey = (x: string, y: string) => (x < y ? `${x}|${y}` : `${y}|${x}`);
  const edges: OptimiserEdge[] = [];
  while (outside.size > 0) {
    let best: OptimiserEdge | null = null;
    for (const from of inTree) {
      for (const to of nodes) {
        if (!outside.has(to)) continue;
        if (from.deviceId === to.deviceId) continue; // the two sides of one coupler
        if (joined.has(pairKey(from.deviceId, to.deviceId))) continue;
        const length = distance(from.at, to.at);
        if (!best || length < best.length) best = { a: from, b: to, length };
      }
    }
    if (!best) return null;
    edges.push(best);
    joined.add(pairKey(best.a.deviceId, best.b.deviceId));
    inTree.push(best.b);
    outside.delete(best.b);
  }
  return edges;
}

export function treeLength(edges: readonly OptimiserEdge[]): number {
  return edges.reduce((sum, edge) => sum + edge.length, 0);
}
