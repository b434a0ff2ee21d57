// The bus junction: a passive branching block with one terminal of eight slots, gripped by
// its whole body. No name, address, face or objects.
import { JUNCTION_CAPACITY, wiresAtJunction } from "../../model/junction_slots.ts";
import { esc } from "../dom.ts";
import type { DeviceView } from "./view.ts";

export const junctionView: DeviceView = {
  type: "junction",
  faceHtml: () => "",
  paramsHtml: () => "",
  boxHtml(device, { T, installation }) {
    const wires = wiresAtJunction(installation, device.id);
    const state = wires >= JUNCTION_CAPACITY ? " used full" : wires > 0 ? " used" : "";
    const slots = Array.from({ length: JUNCTION_CAPACITY }, (_, i) => `<i class="${i < wires ? "on" : ""}"></i>`).join("");
    return (
      `<button type="button" class="deviceDelete" hidden>×</button>` +
      `<div class="junctionBody" data-grip="junction" title="${esc(T("Kostka przyłączeniowa"))}">` +
      `<span class="junctionTerminal busTerminal${state}" data-terminal="bus" title="${esc(
        `${T("Kostka KNX — ")}${wires}${T("/8 przewodów")}`,
      )}"><span class="junctionSlots">${slots}</span></span></div>`
    );
  },
};
