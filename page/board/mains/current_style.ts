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

// The dash patterns' lengths: one cycle of a cable's current moves its dashes this far.
const CURRENT_PATTERN = 24;
const SPARK_PATTERN = 40.1;

// Inline styles of the three overlays. The dashes do not run on CSS animations of their own:
// every live cable moves by its own speed (`--flow`, pattern lengths per second) times one
// shared time (`--flowTime` on the cables' group, set by `advanceCurrentFlow`), so all cables
// step together and the cables are drawn again once per step, not once per cable. The time is
// the simulation clock's, so a redraw in the middle of a cycle keeps the dashes where they
// were and a frozen simulation holds them.
export function overlayStyles(figures: CurrentFigures | null, _nowMs?: number): { glow: string; current: string; spark: string } {
  if (!figures) return { glow: "", current: "", spark: "" };
  const flowing = (pattern: number, cycle: number) => `--flow:${fmt(pattern / cycle)}`;
  return {
    glow: `opacity:${fmt(figures.glow.opacity)};stroke-width:${fmt(figures.glow.width)}`,
    current: `opacity:${fmt(figures.current.opacity)};stroke-width:${fmt(figures.current.width)};${flowing(CURRENT_PATTERN, figures.current.cycleSeconds!)}`,
    spark: `opacity:${fmt(figures.spark.opacity)};stroke-width:${fmt(figures.spark.width)};${flowing(SPARK_PATTERN, figures.spark.cycleSeconds!)}`,
  };
}

// How often the current's dashes step: often enough to read as flowing, rarely enough that a
// board full of loads is not drawn again every frame.
export const CURRENT_STEP_MS = 80;

// Moves every live cable's dashes to the clock's time. The time goes on the cables' own group:
// set on the whole wire layer it sent every bus wire through style again at each step. A step
// with no live cable on the board, or with the page out of sight, changes nothing visible
// and is left out.
export function advanceCurrentFlow(wireLayer: Element, nowMs: number): void {
  if (!animating() || document.hidden) return;
  const cables = wireLayer.querySelector<SVGElement>("#cableGroup");
  if (!cables?.querySelector(".cableCurrent.live, .cableSpark.live")) return;
  cables.style.setProperty("--flowTime", String(fmt(nowMs / 1000)));
}
