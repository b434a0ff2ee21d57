// The logic and arithmetic block: a small module front with the function, a display with the
// error, the result or "Oczekiwanie", one pin per input that lights once its value has arrived
// (the block computes only when all have), and the input count; the form with the function,
// the input count, the value types the function uses and, for the weighted average, the weights.
import type { Device } from "../../model/device.ts";
import { dptName } from "../../model/dpt_catalog.ts";
import {
  INPUTS_RANGE,
  LOGIC_FUNCTIONS,
  LOGIC_VALUE_DPTS,
  logicFunctionOf,
  logicInputCount,
  logicReadout,
  logicValueDpt,
  logicWeight,
  usesInputType,
  usesResultType,
  WEIGHT_RANGE,
  weightParamKey,
} from "../../devices/types/logic.ts";
import { esc } from "../dom.ts";
import { formNote, numberField, selectField, type Choice } from "./param_fields.ts";
import type { DeviceView, ViewContext } from "./view.ts";

function inputPins(device: Device, received: readonly boolean[], T: ViewContext["T"]): string {
  return received
    .map((on, i) => {
      const name = device.objects.find((o) => o.key === `input${i}`)?.name ?? `Wejście ${i + 1}`;
      return `<span class="logicPin${on ? " on" : ""}" title="${esc(T(name))}"></span>`;
    })
    .join("");
}

function logicFace(device: Device, { T }: ViewContext): string {
  const r = logicReadout(device);
  const name = r.functionName === "" ? "—" : T(r.functionName);
  // A percentage read back from the bus can carry many decimals.
  const long = r.shown === "result" && r.text.length > 9 ? " long" : "";
  return (
    `<div class="faceLogic ${r.shown}${long}">` +
    `<div class="logicFunction">ƒ · ${esc(name)}</div>` +
    `<div class="logicDisplay"><div class="logicPins" aria-hidden="true">${inputPins(device, r.received, T)}</div>` +
    `<span class="logicArrow" aria-hidden="true">→</span>` +
    `<div class="logicValue">${esc(T(r.text))}</div></div>` +
    `<div class="logicPorts">${esc(T(`${r.inputs} wejść → 1 wynik`))}</div>` +
    `</div>`
  );
}

const FUNCTION_CHOICES: readonly Choice[] = Object.entries(LOGIC_FUNCTIONS).map(([op, fn]) => [op, fn.label]);
const LOGIC_DPT_CHOICES: readonly Choice[] = LOGIC_VALUE_DPTS.map((dpt) => [dpt, dptName(dpt)]);

// The count field stays visible for a function with a fixed count, disabled, showing the count
// the function has.
function countField(device: Device, T: ViewContext["T"]): string {
  const fixed = logicFunctionOf(device.params).inputs !== undefined;
  const field = numberField("inputs", "Liczba wejść", logicInputCount(device.params), { min: INPUTS_RANGE.min, max: INPUTS_RANGE.max, step: 1 }, T);
  return fixed ? field.replace("<input ", "<input disabled ") : field;
}

function weightFields(device: Device, T: ViewContext["T"]): string {
  const fields: string[] = [];
  for (let i = 0; i < logicInputCount(device.params); i++) {
    fields.push(numberField(weightParamKey(i), `Waga ${i + 1}`, logicWeight(device.params, i), { min: WEIGHT_RANGE.min, max: WEIGHT_RANGE.max, step: 0.1 }, T));
  }
  return `<div class="paramGrid">${fields.join("")}</div>`;
}

const LOGIC_NOTE =
  "Obliczenie jest wykonywane dopiero po odebraniu wartości ze wszystkich wejść. " +
  "Telegram z wynikiem jest wysyłany tylko wtedy, gdy wynik się zmieni. " +
  "GATE przekazuje wartość z wejścia „Wartość”, dopóki wejście „Zezwolenie” jest różne od 0. " +
  "XOR daje 1, gdy nieparzysta liczba wejść jest różna od 0. " +
  "Zmiana parametrów kasuje zapamiętane wartości wejść.";

function logicForm(device: Device, { T }: ViewContext): string {
  const p = device.params;
  const fn = logicFunctionOf(p);
  let html = selectField("op", "Funkcja", FUNCTION_CHOICES, typeof p.op === "string" ? p.op : "", T) + countField(device, T);
  if (usesInputType(fn)) html += selectField("inDpt", "Typ wejść", LOGIC_DPT_CHOICES, logicValueDpt(p.inDpt), T);
  if (usesResultType(fn)) html += selectField("outDpt", "Typ wyniku", LOGIC_DPT_CHOICES, logicValueDpt(p.outDpt), T);
  if (p.op === "weighted") html += weightFields(device, T);
  return html + formNote(LOGIC_NOTE, T);
}

export const logicView: DeviceView = {
  type: "logic",
  faceHtml: logicFace,
  paramsHtml: logicForm,
};
