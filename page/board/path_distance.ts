import type { Point } from "../model/installation.ts";
import { view } from "./context.ts";

// Screen distance from a board point to a drawn path, sampled evenly along it; sampling stops
// once a sample is closer than `closeEnough` pixels.
export function screenDistanceTo(path: SVGPathElement, at: Point, closeEnough = 0): number {
  const length = path.getTotalLength();
  const samples = Math.max(12, Math.min(180, Math.ceil(length / 7)));
  let best = Number.POSITIVE_INFINITY;
  for (let i = 0; i <= samples; ++i) {
    const p = path.getPointAtLength((length * i) / samples);
    best = Math.min(best, Math.hypot(p.x - at.x, p.y - at.y) * view.zoom);
    if (best < closeEnough) break;
  }
  return best;
}
