import assert from "node:assert/strict";
import { test } from "node:test";

import { spanningTree, treeLength, type OptimiserNode } from "./bus_optimiser.ts";

const node = (deviceId: string, x: number, y: number, side: "P" | "S" | null = null): OptimiserNode => ({
  deviceId, side, at: { x, y },
});

test("the tree joins each node by its nearest tree node, first minimal edge winning", () => {
  const nodes = [node("a", 0, 0), node("b", 100, 0), node("c", 0, 50), node("d", 100, 50)];
  const edges = spanningTree(nodes)!;
  assert.deepEqual(edges.map((e) => `${e.a.deviceId}-${e.b.deviceId}`), ["a-c", "a-b", "b-d"]);
  assert.equal(treeLength(edges), 200);
});

test("never joins the two sides of one coupler; a segment that needs it cannot be optimised", () => {
  assert.equal(spanningTree([node("k", 0, 0, "P"), node("k", 10, 0, "S")]), null);
  const edges = spanningTree([node("k", 0, 0, "S"), node("x", 200, 0), node("k", 10, 0, "P")]);
  assert.equal(edges, null, "the P side can only be reached from S");
  assert.deepEqual(spanningTree([node("a", 0, 0)]), []);
});
