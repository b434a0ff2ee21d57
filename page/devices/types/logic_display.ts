// The logic and arithmetic block, the information panel and the text label.
import type { ObjectDef, Params } from "../../model/device.ts";
import { recordOf, storedCount, textOr } from "./param_values.ts";
import type { TypeBehaviour } from "./type_behaviour.ts";

// ---- logic and arithmetic block ----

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

// An unknown function keeps its typed inputs and result, so no address is dropped while the
// face reports the function as unknown.
const UNKNOWN_FUNCTION: LogicFunction = { label: "", kind: "arithmetic" };

export function logicFunctionOf(params: Params): LogicFunction {
  const op = params.op;
  return typeof op === "string" && Object.prototype.hasOwnProperty.call(LOGIC_FUNCTIONS, op)
    ? LOGIC_FUNCTIONS[op]
    : UNKNOWN_FUNCTION;
}

export function logicInputCount(params: Params): number {
  return logicFunctionOf(params).inputs ?? storedCount(params.inputs, 2, MAX_LOGIC_INPUTS, 2);
}

function logicValueDpt(value: Params[string] | undefined): string {
  return (LOGIC_VALUE_DPTS as readonly unknown[]).includes(value) ? (value as string) : "9.001";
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
    const inDpt = fn.kind === "logic" ? "1.001" : logicValueDpt(p.inDpt);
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
    const resultDpt = fn.kind === "logic" || fn.kind === "comparison" ? "1.001" : logicValueDpt(p.outDpt);
    defs.push({ key: "result", name: "Wynik", dpt: resultDpt, direction: "send" });
    return defs;
  },
  // An input count that is not a number reads as two inputs.
  paramRanges: { inputs: { min: 2, max: MAX_LOGIC_INPUTS, step: 1, whenInvalid: 2 } },
};

// ---- information panel ----

export interface InfoLineType {
  readonly dpt: string;
  readonly choice: string;
  readonly icon: string;
}

export const INFO_LINE_TYPES: Readonly<Record<string, InfoLineType>> = {
  light: { dpt: "1.001", choice: "Światło / stan 1-bitowy", icon: "💡" },
  switch: { dpt: "1.001", choice: "Przełącznik 1-bitowy", icon: "◉" },
  blind: { dpt: "5.001", choice: "Pozycja żaluzji", icon: "▤" },
  value: { dpt: "5.001", choice: "Wartość procentowa", icon: "%" },
  temperature: { dpt: "9.001", choice: "Temperatura", icon: "🌡" },
  direction: { dpt: "1.008", choice: "Kierunek góra / dół", icon: "↕" },
  alarm: { dpt: "1.005", choice: "Alarm / brak alarmu", icon: "⚠" },
};

export const MAX_PANEL_LINES = 6;
const DEFAULT_PANEL_LINES = 3;

// A line of an unknown type shows as a light.
export function infoLineType(line: Params | undefined): InfoLineType {
  const type = line?.type;
  return typeof type === "string" && Object.prototype.hasOwnProperty.call(INFO_LINE_TYPES, type)
    ? INFO_LINE_TYPES[type]
    : INFO_LINE_TYPES.light;
}

// Lines shown: the stored count limited to 1…6; a missing or zero count shows three.
export function panelLineCount(params: Params): number {
  return storedCount(params.lineCount, 1, MAX_PANEL_LINES, DEFAULT_PANEL_LINES);
}

export function panelLine(params: Params, index: number): Params | undefined {
  return Array.isArray(params.lines) ? recordOf(params.lines[index]) : undefined;
}

export const infoPanel: TypeBehaviour = {
  type: "infoPanel",
  defaults: () => ({
    title: "INFORMACJA KNX",
    lineCount: DEFAULT_PANEL_LINES,
    lines: [
      { type: "light", label: "Światło salon", icon: "💡" },
      { type: "blind", label: "Pozycja żaluzji", icon: "▤" },
      { type: "temperature", label: "Temperatura", icon: "🌡" },
    ],
  }),
  objectDefs(device) {
    const defs: ObjectDef[] = [];
    for (let i = 0; i < panelLineCount(device.params); i++) {
      const line = panelLine(device.params, i);
      defs.push({
        key: `line${i}`,
        name: textOr(line?.label, `Wiersz ${i + 1}`),
        dpt: infoLineType(line).dpt,
        direction: "receive",
      });
    }
    return defs;
  },
};

// ---- text label ----

// A free annotation on the board: no objects, and its edits redraw without a toast.
export const textLabel: TypeBehaviour = {
  type: "textLabel",
  defaults: () => ({ text: "", fontSize: 16, width: 260, align: "left", background: "card" }),
  objectDefs: () => [],
  savedToast: "",
};
