// The logic and arithmetic block: up to ten input objects combined by one of nineteen functions;
// the result goes out on the result object when it changes. The block waits until every input
// has been received once, and a guard stops a block whose result keeps changing (a telegram loop
// through blocks feeding each other) before it floods the bus.
import type { Device, GroupObject, ObjectDef, Params } from "../../model/device.ts";
import type { ParamOutcome } from "../behaviour.ts";
import type { Sim } from "../sim.ts";
import { clamp, isRunningStage, objectOf, PERCENT_SCALE } from "./climate_shared.ts";
import { clampToRange, INVALID_VALUE_TOAST, parseNumber, storedCount } from "./param_values.ts";
import type { ParamRange, TypeBehaviour } from "./type_behaviour.ts";

// logic: 1-bit inputs and result; arithmetic: typed inputs and result; comparison: typed inputs,
// 1-bit result; gate: a typed value passed on while a 1-bit enable input is on.
export type LogicKind = "logic" | "arithmetic" | "comparison" | "gate";

export interface LogicFunction {
  readonly label: string;
  readonly kind: LogicKind;
  readonly inputs?: number; // fixed input count; absent = the `inputs` parameter
}

export const LOGIC_FUNCTIONS: Readonly<Record<string, LogicFunction>> = {
  and: { label: "AND", kind: "logic" },
  or: { label: "OR", kind: "logic" },
  not: { label: "NOT", kind: "logic", inputs: 1 },
  xor: { label: "XOR", kind: "logic" },
  nand: { label: "NAND", kind: "logic" },
  nor: { label: "NOR", kind: "logic" },
  xnor: { label: "XNOR", kind: "logic" },
  sum: { label: "Suma", kind: "arithmetic" },
  avg: { label: "Średnia", kind: "arithmetic" },
  weighted: { label: "Średnia ważona", kind: "arithmetic" },
  min: { label: "Minimum", kind: "arithmetic" },
  max: { label: "Maksimum", kind: "arithmetic" },
  sub: { label: "Różnica", kind: "arithmetic", inputs: 2 },
  mul: { label: "Iloczyn", kind: "arithmetic" },
  div: { label: "Iloraz", kind: "arithmetic", inputs: 2 },
  gt: { label: "Większe niż", kind: "comparison", inputs: 2 },
  lt: { label: "Mniejsze niż", kind: "comparison", inputs: 2 },
  eq: { label: "Równe", kind: "comparison", inputs: 2 },
  gate: { label: "GATE", kind: "gate", inputs: 2 },
};

// Input and result types the block can decode and encode.
export const LOGIC_VALUE_DPTS = ["5.001", "5.010", "7.001", "9.001"] as const;
export const MAX_LOGIC_INPUTS = 10;

export const LOGIC_ERRORS = {
  weights: "Suma wag = 0",
  division: "Dzielenie przez zero",
  unknown: "Nieznana funkcja",
  range: "Wynik poza zakresem",
  loop: "Pętla telegramów — zmień parametry",
} as const;

// The loop guard: at most this many result telegrams within the window.
export const LOOP_LIMIT = 20;
export const LOOP_WINDOW_MS = 10_000;
// A result goes out this long after the evaluation that produced it.
export const RESULT_DELAY_MS = 100;

// An unknown function keeps its typed inputs and result, so no address is dropped while the
// face reports the function as unknown.
const UNKNOWN_FUNCTION: LogicFunction = { label: "", kind: "arithmetic" };

export function isKnownFunction(op: unknown): op is string {
  return typeof op === "string" && Object.prototype.hasOwnProperty.call(LOGIC_FUNCTIONS, op);
}

export function logicFunctionOf(params: Params): LogicFunction {
  return isKnownFunction(params.op) ? LOGIC_FUNCTIONS[params.op]! : UNKNOWN_FUNCTION;
}

// The input count the form enters: rounded, 2–10, and 2 for anything that is not a number.
export const INPUTS_RANGE: ParamRange = { min: 2, max: MAX_LOGIC_INPUTS, step: 1, whenInvalid: 2 };

export function logicInputCount(params: Params): number {
  return logicFunctionOf(params).inputs ?? storedCount(params.inputs, 2, MAX_LOGIC_INPUTS, 2);
}

export function logicValueDpt(value: Params[string] | undefined): string {
  return (LOGIC_VALUE_DPTS as readonly unknown[]).includes(value) ? (value as string) : "9.001";
}

// Which of the two value types a function has: the logic functions are 1-bit throughout, the
// comparisons answer in 1 bit whatever they compare.
export function usesInputType(fn: LogicFunction): boolean {
  return fn.kind !== "logic";
}

export function usesResultType(fn: LogicFunction): boolean {
  return fn.kind === "arithmetic" || fn.kind === "gate";
}

function resultDptOf(params: Params): string {
  return usesResultType(logicFunctionOf(params)) ? logicValueDpt(params.outDpt) : "1.001";
}

// --- Weights ---

export const WEIGHT_RANGE: ParamRange = { min: 0, max: 1_000_000, step: 0.1 };

// Form key of weight i (0-based): "weight0" is "Waga 1".
export function weightParamKey(index: number): string {
  return `weight${index}`;
}

function weightIndexOf(key: string): number | undefined {
  const match = /^weight([0-9]+)$/.exec(key);
  const index = match ? Number(match[1]) : -1;
  return index >= 0 && index < MAX_LOGIC_INPUTS ? index : undefined;
}

// Weight i as the calculation uses it: a missing, negative or non-numeric weight counts as 1.
export function logicWeight(params: Params, index: number): number {
  const stored = Array.isArray(params.weights) ? params.weights[index] : undefined;
  const n = parseNumber(stored);
  return n === undefined || n < 0 ? 1 : n;
}

// --- Values on the bus ---

// A received raw value as the block computes with it: a percentage (5.001) in percent,
// everything else as it came.
export function decodeLogicValue(dpt: string, raw: number): number {
  return dpt === "5.001" ? raw / PERCENT_SCALE : raw;
}

// The raw bus value of a result for the result type, limited to what the type carries;
// undefined for a result that is no finite number.
export function encodeLogicValue(dpt: string, value: number): number | undefined {
  if (!Number.isFinite(value)) return undefined;
  if (dpt.startsWith("1.")) return value !== 0 ? 1 : 0;
  switch (dpt) {
    case "5.001":
      // × 255 / 100 rather than × 2.55: 50 × 2.55 is 127.4999… in binary and would round down.
      return Math.round((clamp(value, 0, 100) * 255) / 100);
    case "5.010":
      return Math.round(clamp(value, 0, 255));
    case "7.001":
      return Math.round(clamp(value, 0, 65535));
    default:
      return Math.round(clamp(value, -671088.64, 670760.96) * 100) / 100;
  }
}

// --- The functions ---

export type LogicOutcome = { value: number } | { error: string } | { blocked: true };

const bit = (condition: boolean) => (condition ? 1 : 0);

// One evaluation over the n input values (in input order).
export function computeLogic(op: unknown, values: readonly number[], weightOf: (index: number) => number): LogicOutcome {
  const on = values.filter((v) => v !== 0).length;
  const all = on === values.length;
  const odd = on % 2 === 1;
  const [a = 0, b = 0] = values;
  const sum = values.reduce((s, v) => s + v, 0);
  switch (isKnownFunction(op) ? op : "") {
    case "and":
      return { value: bit(all) };
    case "or":
      return { value: bit(on > 0) };
    case "not":
      return { value: bit(a === 0) };
    case "xor":
      return { value: bit(odd) };
    case "nand":
      return { value: bit(!all) };
    case "nor":
      return { value: bit(on === 0) };
    case "xnor":
      return { value: bit(!odd) };
    case "sum":
      return { value: sum };
    case "avg":
      return { value: sum / values.length };
    case "weighted": {
      let weighted = 0;
      let weights = 0;
      values.forEach((v, i) => {
        const w = weightOf(i);
        weighted += v * w;
        weights += w;
      });
      return weights === 0 ? { error: LOGIC_ERRORS.weights } : { value: weighted / weights };
    }
    case "min":
      return { value: Math.min(...values) };
    case "max":
      return { value: Math.max(...values) };
    case "sub":
      return { value: a - b };
    case "mul":
      return { value: values.reduce((p, v) => p * v, 1) };
    case "div":
      return b === 0 ? { error: LOGIC_ERRORS.division } : { value: a / b };
    case "gt":
      return { value: bit(a > b) };
    case "lt":
      return { value: bit(a < b) };
    case "eq":
      return { value: bit(a === b) };
    case "gate":
      return b !== 0 ? { value: a } : { blocked: true };
    default:
      return { error: LOGIC_ERRORS.unknown };
  }
}

// --- Run-time state ---

// Kept on the record as `logicState`, never saved. It lives for one running period: entering a
// running stage from another stage starts every block afresh.
export interface LogicState {
  inputs: (number | undefined)[]; // decoded values by input number
  lastSentRaw: number | null;
  result: number | null; // the shown result: the encoded value read back
  error: string;
  sentAt: number[]; // simulated times of the result telegrams of the last 10 s
  runPeriod: number;
}

const runPeriodOf = (sim: Sim) => sim.runPeriod?.() ?? 0;

function isLogicState(value: unknown): value is LogicState {
  if (typeof value !== "object" || value === null) return false;
  const state = value as Partial<LogicState>;
  return Array.isArray(state.inputs) && Array.isArray(state.sentAt);
}

// The state of the current running period, made fresh when there is none.
export function logicState(device: Device, sim: Sim): LogicState {
  const period = runPeriodOf(sim);
  if (isLogicState(device.logicState) && device.logicState.runPeriod === period) return device.logicState;
  const fresh: LogicState = { inputs: [], lastSentRaw: null, result: null, error: "", sentAt: [], runPeriod: period };
  device.logicState = fresh;
  return fresh;
}

function clearState(device: Device): void {
  delete device.logicState;
}

// --- Evaluation ---

function inputIndexOf(key: string): number | undefined {
  const match = /^input([0-9]+)$/.exec(key);
  return match ? Number(match[1]) : undefined;
}

function evaluate(device: Device, state: LogicState, sim: Sim, chain: readonly string[]): void {
  const params = device.params;
  const values: number[] = [];
  for (let i = 0; i < logicInputCount(params); i++) {
    const value = state.inputs[i];
    if (value === undefined) return;
    values.push(value);
  }
  const outcome = computeLogic(params.op, values, (i) => logicWeight(params, i));
  if ("blocked" in outcome) return;
  if ("error" in outcome) {
    state.error = outcome.error;
    return;
  }
  const resultObject = objectOf(device, "result");
  const dpt = resultObject?.dpt ?? resultDptOf(params);
  const raw = encodeLogicValue(dpt, outcome.value);
  if (raw === undefined) {
    state.error = LOGIC_ERRORS.range;
    return;
  }
  state.result = decodeLogicValue(dpt, raw);
  state.error = "";
  if (raw === state.lastSentRaw || !resultObject || resultObject.gas.length === 0) return;

  const now = sim.clock.now();
  state.sentAt = state.sentAt.filter((t) => now - t < LOOP_WINDOW_MS);
  // A loop on a slow bus (long wires drawn on the board) stays under the limit in the window;
  // along the chain of results that led here it is counted all the same.
  const passes = chain.filter((id) => id === device.id).length;
  if (state.sentAt.length >= LOOP_LIMIT || passes >= LOOP_LIMIT) {
    state.error = LOGIC_ERRORS.loop;
    return;
  }
  state.sentAt.push(now);
  state.lastSentRaw = raw;
  resultObject.state = raw;
  const label = String(state.result);
  sim.clock.setTimeout(() => {
    // Gone, started afresh (new parameters, a new running period) or no longer running:
    // the result belongs to nothing any more.
    if (!sim.installation.devices.includes(device) || device.logicState !== state || !isRunningStage(sim.step())) return;
    if (state.runPeriod !== runPeriodOf(sim)) return;
    const object = objectOf(device, "result");
    const ga = object?.gas[0];
    if (!object || !ga) return;
    // A computed result, not an actuator's answer: no status telegram follows it.
    sim.sendTelegram(device, object, ga, raw, label, { skipStatus: true, chain: [...chain, device.id] });
  }, RESULT_DELAY_MS);
}

function receive(device: Device, object: GroupObject, value: number, sim: Sim, chain: readonly string[]): void {
  const index = inputIndexOf(object.key);
  if (index === undefined || index >= logicInputCount(device.params)) return;
  const state = logicState(device, sim);
  state.inputs[index] = decodeLogicValue(object.dpt, value);
  evaluate(device, state, sim, chain);
}

// --- The face ---

export interface LogicReadout {
  functionName: string; // "AND", "Suma"; the stored text for a function the block does not know
  shown: "error" | "result" | "waiting";
  text: string; // the error text, the shown result as a plain number, or "Oczekiwanie"
  inputs: number;
  received: boolean[]; // per input: has a value arrived in this running period
}

export function logicReadout(device: Device): LogicReadout {
  const params = device.params;
  const functionName = isKnownFunction(params.op) ? LOGIC_FUNCTIONS[params.op]!.label : String(params.op ?? "—");
  const inputs = logicInputCount(params);
  const state = isLogicState(device.logicState) ? device.logicState : undefined;
  const received = Array.from({ length: inputs }, (_, i) => state?.inputs[i] !== undefined);
  const base = { functionName, inputs, received };
  if (state?.error) return { ...base, shown: "error", text: state.error };
  if (state && state.result !== null) return { ...base, shown: "result", text: String(state.result) };
  return { ...base, shown: "waiting", text: "Oczekiwanie" };
}

// --- Parameters ---

// Every parameter of the block shapes its calculation: any change starts it afresh.
function editLogic(device: Device, key: string, value: string | boolean): ParamOutcome | undefined {
  const params = device.params;
  if (key === "op") {
    if (!isKnownFunction(value)) return { kind: "refuse", toast: INVALID_VALUE_TOAST };
    params.op = value;
  } else if (key === "inputs") {
    params.inputs = clampToRange(parseNumber(value) ?? INPUTS_RANGE.whenInvalid!, INPUTS_RANGE);
  } else if (key === "inDpt" || key === "outDpt") {
    if (!(LOGIC_VALUE_DPTS as readonly unknown[]).includes(value)) return { kind: "refuse", toast: INVALID_VALUE_TOAST };
    params[key] = value;
  } else {
    const index = weightIndexOf(key);
    if (index === undefined) return undefined;
    const n = parseNumber(value);
    // A negative weight is refused like a text, not turned into 0.
    if (n === undefined || n < 0) return { kind: "refuse", toast: INVALID_VALUE_TOAST };
    const weights = Array.from({ length: MAX_LOGIC_INPUTS }, (_, i) => logicWeight(params, i));
    weights[index] = clampToRange(n, WEIGHT_RANGE);
    params.weights = weights;
  }
  clearState(device);
  return { kind: "done" };
}

export const logic: TypeBehaviour = {
  type: "logic",
  defaults: () => ({
    op: "and",
    inputs: 2,
    inDpt: "9.001",
    outDpt: "9.001",
    weights: Array.from({ length: MAX_LOGIC_INPUTS }, () => 1),
  }),
  objectDefs(device) {
    const p = device.params;
    const fn = logicFunctionOf(p);
    const inDpt = usesInputType(fn) ? logicValueDpt(p.inDpt) : "1.001";
    const defs: ObjectDef[] = [];
    for (let i = 0; i < logicInputCount(p); i++) {
      if (fn.kind === "gate") {
        defs.push(
          i === 0
            ? { key: "input0", name: "Wartość", dpt: inDpt, direction: "receive" }
            : { key: `input${i}`, name: "Zezwolenie", dpt: "1.001", direction: "receive" },
        );
      } else {
        defs.push({ key: `input${i}`, name: `Wejście ${i + 1}`, dpt: inDpt, direction: "receive" });
      }
    }
    defs.push({ key: "result", name: "Wynik", dpt: resultDptOf(p), direction: "send" });
    return defs;
  },
  setParam: editLogic,

  applyTelegram(device, object, value, meta, sim) {
    const chain = meta.chain ?? [];
    // A frozen simulation holds the evaluation until it runs again; by then the block may have
    // been deleted or rebuilt, and the value then belongs to nothing.
    if (sim.clock.paused) {
      sim.clock.setTimeout(() => {
        if (!sim.installation.devices.includes(device) || !device.objects.includes(object)) return;
        receive(device, object, value, sim, chain);
        sim.refreshFace(device);
      }, 0);
      return;
    }
    receive(device, object, value, sim, chain);
  },

  // A block still showing a result of an earlier running period starts afresh as soon as the
  // next one begins.
  tick(device, sim) {
    if (isLogicState(device.logicState) && device.logicState.runPeriod !== runPeriodOf(sim)) {
      clearState(device);
      sim.refreshFace(device);
    }
  },

  // A file never carries the run-time state; one that does starts without it.
  repair(device) {
    clearState(device);
  },
  unsavedFields: ["logicState"],
};
