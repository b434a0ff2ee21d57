// The scene module: the run button, how many of the ten channels are in use and how the scene
// is started; the form with the ten channels, each opening once the one before has a DPT.
import type { Device } from "../../model/device.ts";
import { DPT_IDS, dptName, dptRange, isDptKey } from "../../model/dpt_catalog.ts";
import {
  SCENE_CHANNELS,
  configuredSceneChannels,
  sceneChannelOpen,
  sceneChannelsOf,
  sceneDptKey,
  sceneValueKey,
} from "../../devices/types/scene.ts";
import { esc } from "../dom.ts";
import { formNote, numberField, selectField, type Choice } from "./param_fields.ts";
import type { DeviceView, ViewContext } from "./view.ts";

function sceneFace(device: Device, { T }: ViewContext): string {
  const count = configuredSceneChannels(device.params);
  const pips = Array.from({ length: SCENE_CHANNELS }, (_, i) => `<span class="scenePip${i < count ? " on" : ""}"></span>`).join("");
  return (
    `<div class="faceScene">` +
    `<button type="button" class="sceneRun" data-scene-run>${esc(T("▶ URUCHOM SCENĘ"))}</button>` +
    `<div class="scenePips" aria-hidden="true">${pips}</div>` +
    `<div class="sceneCount">${esc(`${count} / ${SCENE_CHANNELS} ${T("kanałów")}`)}</div>` +
    `<div class="sceneHint">${esc(T("kliknięcie lub wejście 1-bit"))}</div>` +
    `</div>`
  );
}

const UNUSED = "— nieużywany —";
const DPT_CHOICES: readonly Choice[] = [["", UNUSED], ...DPT_IDS.map((id): Choice => [id, dptName(id)])];

function sceneForm(device: Device, { T }: ViewContext): string {
  const channels = sceneChannelsOf(device.params);
  const rows = channels
    .map((channel, i) => {
      const n = i + 1;
      const closed = !sceneChannelOpen(device.params, n);
      const dpt = isDptKey(channel.dpt) ? channel.dpt : "";
      // An unused channel holds a value of the 1-bit range.
      const range = dptRange(dpt === "" ? "1.001" : dpt);
      return (
        `<div class="sceneChannelRow${closed ? " closed" : ""}" data-scene-channel="${n}">` +
        selectField(sceneDptKey(n), `Kanał ${n}`, DPT_CHOICES, dpt, T, { disabled: closed }) +
        numberField(sceneValueKey(n), "Wartość", channel.value, range, T, { disabled: closed }) +
        `</div>`
      );
    })
    .join("");
  return (
    `<div class="sceneChannels">${rows}</div>` +
    formNote(
      "Kanały włączają się kolejno: kanał można ustawić, gdy poprzedni ma wybrany typ DPT; usunięcie typu kanału czyści wszystkie następne. " +
        "Scena uruchamia się po kliknięciu bloku lub telegramem 1-bitowym 1 na obiekcie „Wyzwolenie sceny”.",
      T,
    )
  );
}

export const sceneView: DeviceView = {
  type: "scene",
  faceHtml: sceneFace,
  paramsHtml: sceneForm,
};
