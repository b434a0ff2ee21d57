// The fields of a parameter form. Each input carries data-param with the parameter key, which
// is all the board needs to route its change to the device's parameter handling.
import { esc } from "../dom.ts";

type Translate = (text: string) => string;

export type Choice = readonly [value: string, text: string];

// A field that is shown but cannot be changed now (it opens once another one is set).
export interface FieldOptions {
  disabled?: boolean;
}

const disabledAttr = (options: FieldOptions | undefined) => (options?.disabled ? " disabled" : "");

export function selectField(
  key: string,
  label: string,
  choices: readonly Choice[],
  current: string,
  T: Translate,
  options?: FieldOptions,
): string {
  const items = choices
    .map(([value, text]) => `<option value="${esc(value)}"${value === current ? " selected" : ""}>${esc(T(text))}</option>`)
    .join("");
  return `<label class="paramField"><span>${esc(T(label))}</span><select data-param="${esc(key)}"${disabledAttr(options)}>${items}</select></label>`;
}

export interface NumberLimits {
  min: number;
  max: number;
  step: number;
}

export function numberField(key: string, label: string, value: unknown, limits: NumberLimits, T: Translate, options?: FieldOptions): string {
  const shown = typeof value === "number" || typeof value === "string" ? String(value) : "";
  return (
    `<label class="paramField"><span>${esc(T(label))}</span>` +
    `<input type="number" data-param="${esc(key)}" value="${esc(shown)}" min="${limits.min}" max="${limits.max}" step="${limits.step}"${disabledAttr(options)}></label>`
  );
}

export function textField(key: string, label: string, value: unknown, T: Translate): string {
  const shown = typeof value === "string" || typeof value === "number" ? String(value) : "";
  return `<label class="paramField"><span>${esc(T(label))}</span><input type="text" data-param="${esc(key)}" value="${esc(shown)}"></label>`;
}

export function checkField(key: string, label: string, checked: boolean, T: Translate): string {
  return (
    `<label class="paramCheck"><input type="checkbox" data-param="${esc(key)}"${checked ? " checked" : ""}>` +
    `<span>${esc(T(label))}</span></label>`
  );
}

export function formNote(text: string, T: Translate): string {
  return `<div class="paramNote">${esc(T(text))}</div>`;
}
