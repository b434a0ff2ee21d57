// How strongly each cable shows its current: derived from the flow counts, drawn only while
// the installation runs (or in a standalone export, which always runs).
import { currentFigures, effectiveLoad, type CurrentFigures, type MainsState } from "../../model/power_flow.ts";
import { readBootGlobals } from "../../services/boot_globals.ts";
import { editor } from "../context.ts";
import { mainsNow } from "./mains_now.ts";

const standalone = readBootGlobals().autonomous;

export function animating(): boolean {
  return standalone || editor.step === "run";
}

// The figures for a live cable, null for a cable without current.
export function cableCurrent(cableId: string, state: MainsState = mainsNow()): CurrentFigures | null {
  if (!animating()) return null;
  const count = state.counts.get(cableId) ?? 0;
  if (count <= 0) return null;
  return currentFigures(effectiveLoad(count, state.activeReceivers));
}

const fmt = (n: number) => Number(n.toFixed(3));

// Inline styles of the three overlays; the clock offsets the dash animation so a redraw in
// the middle of a cycle does not make the current jump back.
export function overlayStyles(figures: CurrentFigures | null, nowMs: number): { glow: string; current: string; spark: string } {
  if (!figures) return { glow: "", current: "", spark: "" };
  const animated = (cycle: number) => `animation-duration:${fmt(cycle)}s;animation-delay:-${fmt((nowMs / 1000) % cycle)}s`;
  return {
    glow: `opacity:${fmt(figures.glow.opacity)};stroke-width:${fmt(figures.glow.width)}`,
    current: `opacity:${fmt(figures.current.opacity)};stroke-width:${fmt(figures.current.width)};${animated(figures.current.cycleSeconds!)}`,
    spark: `opacity:${fmt(figures.spark.opacity)};stroke-width:${fmt(figures.spark.width)};${animated(figures.spark.cycleSeconds!)}`,
  };
}
