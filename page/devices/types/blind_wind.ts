// The wind watch of a blind, or of one channel of a 4-channel blind actuator. Two things raise
// the alarm: a wind alarm telegram (1.005, value not 0; value 0 clears it) and the watchdog,
// which raises it when no wind telegram has come for longer than the monitoring time: a
// weather station that has gone quiet cannot be trusted to report the next storm. While
// protection is on and either alarm holds, the safety is active and the cover takes no manual
// commands. Only the bookkeeping is here; what the cover does
// about it is its behaviour's.
import type { ParamValue } from "../../model/device.ts";
import { parseNumber } from "./param_values.ts";

export const WIND_ALARM = "ALARM WIATRU";
export const NO_TELEGRAM_ALARM = "BRAK TELEGRAMU — ALARM";

export interface WindWatch {
  telegramAlarm: boolean;
  watchdogAlarm: boolean;
  safety: boolean;
  // Simulation time of the last wind telegram, and of the start of the watching period
  // (null: the period starts at the next look).
  lastTelegramAt: number | null;
  periodStart: number | null;
  // Where the cover was when the safety began, for the return after the alarm.
  savedPosition: number | null;
  savedSlats: number | null;
  // The running period (entries into the running stages) the watch belongs to.
  runPeriod: number;
}

// A blind record or a blind4 channel record, which keeps its watch in `wind`.
type Watched = object;

const watchField = (record: Watched) => record as { wind?: unknown };

function freshWatch(runPeriod: number): WindWatch {
  return {
    runPeriod,
    telegramAlarm: false,
    watchdogAlarm: false,
    safety: false,
    lastTelegramAt: null,
    periodStart: null,
    savedPosition: null,
    savedSlats: null,
  };
}

function isWatch(value: unknown): value is WindWatch {
  return typeof value === "object" && value !== null && typeof (value as WindWatch).safety === "boolean";
}

// The record's watch in this running period. One left from an earlier period is forgotten
// without any reaction: every entry into the running stages watches afresh.
export function windWatchOf(record: Watched, runPeriod: number): WindWatch {
  const holder = watchField(record);
  if (!isWatch(holder.wind) || holder.wind.runPeriod !== runPeriod) holder.wind = freshWatch(runPeriod);
  return holder.wind as WindWatch;
}

export function safetyActive(record: Watched): boolean {
  const watch = watchField(record).wind;
  return isWatch(watch) && watch.safety;
}

// What the safety is about, while it is active: a reported storm, or a silent station.
export function windReason(record: Watched): string | null {
  const watch = watchField(record).wind;
  if (!isWatch(watch) || !watch.safety) return null;
  return watch.telegramAlarm ? WIND_ALARM : NO_TELEGRAM_ALARM;
}

// Forgets the watch without any reaction (monitoring starts afresh at the next look).
// Returns whether a safety was active.
export function dropWindWatch(record: Watched): boolean {
  const holder = watchField(record);
  if (holder.wind === undefined) return false;
  const wasActive = safetyActive(record);
  delete holder.wind;
  return wasActive;
}

// The monitoring time in ms: whole seconds 1–300, 5 when missing.
export function monitorMs(value: ParamValue | undefined): number {
  const seconds = parseNumber(value);
  if (seconds === undefined) return 5000;
  return Math.min(300, Math.max(1, Math.round(seconds))) * 1000;
}

export function recordWindTelegram(watch: WindWatch, value: number, now: number): void {
  watch.periodStart ??= now;
  watch.lastTelegramAt = now;
  watch.watchdogAlarm = false;
  watch.telegramAlarm = value !== 0;
}

// The watchdog's look (every 100 ms while the cover is watched).
export function lookForTelegrams(watch: WindWatch, now: number, monitoringMs: number): void {
  watch.periodStart ??= now;
  const since = Math.max(watch.periodStart, watch.lastTelegramAt ?? -Infinity);
  watch.watchdogAlarm = now - since > monitoringMs;
}

// Brings the safety in line with the alarms and says whether it began or ended.
export function settleSafety(watch: WindWatch, protection: boolean): "began" | "ended" | null {
  const safety = protection && (watch.telegramAlarm || watch.watchdogAlarm);
  if (safety === watch.safety) return null;
  watch.safety = safety;
  return safety ? "began" : "ended";
}
