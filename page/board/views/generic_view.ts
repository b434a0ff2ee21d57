// The face of a type whose own face has not been drawn: its icon on a plain device front.
import { typeInfo } from "../../model/catalogue.ts";
import { esc } from "../dom.ts";
import type { DeviceView } from "./view.ts";

export function genericView(type: string): DeviceView {
  return {
    type,
    faceHtml: (_device, { T }) =>
      `<div class="faceGeneric" data-face="${esc(type)}"><span class="faceGenericIcon">${esc(
        typeInfo(type).icon,
      )}</span><span class="faceGenericName">${esc(T(typeInfo(type).name))}</span></div>`,
    paramsHtml: () => "",
  };
}
