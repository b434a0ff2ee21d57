// The presence sensor: a ceiling detector whose lens the learner clicks to be "seen", the
// occupancy state under it and the hint that each click restarts the hold time; the form with
// the output width, the hold time, the two values and the slave input.
import type { Device } from "../../model/device.ts";
import { PRESENCE_OUTPUT_CHOICES, presence, presenceDptOf, presenceOccupied, presenceValueMax } from "../../devices/types/presence.ts";
import { esc } from "../dom.ts";
import { checkField, formNote, numberField, selectField } from "./param_fields.ts";
import type { DeviceView, ViewContext } from "./view.ts";

export const DETECT_TEXT = "Wykryj obecność";
export const SLAVE_NOTE = "Slave: telegram 1 wyzwala lub odnawia czas podtrzymania; telegram 0 nie wyłącza natychmiast.";

// Rings of the Fresnel lens, each cut into facets as on a real detector dome.
function lensFacets(): string {
  const parts: string[] = [];
  const rings: ReadonlyArray<readonly [radius: number, facets: number, turn: number]> = [
    [24, 12, 0],
    [16.5, 8, 22.5],
  ];
  for (const [radius, facets, turn] of rings) {
    parts.push(`<circle class="lensRing" cx="40" cy="40" r="${radius}"></circle>`);
    for (let i = 0; i < facets; i++) {
      const angle = ((turn + (360 / facets) * i) * Math.PI) / 180;
      const inner = radius - 7.5;
      const x1 = 40 + Math.cos(angle) * inner;
      const y1 = 40 + Math.sin(angle) * inner;
      const x2 = 40 + Math.cos(angle) * radius;
      const y2 = 40 + Math.sin(angle) * radius;
      parts.push(`<path class="lensFacet" d="M${x1.toFixed(1)} ${y1.toFixed(1)}L${x2.toFixed(1)} ${y2.toFixed(1)}"></path>`);
    }
  }
  return parts.join("");
}

const LENS_SVG =
  `<svg class="presenceLensPicture" viewBox="0 0 80 80" aria-hidden="true">` +
  `<circle class="lensWaves" cx="40" cy="40" r="38"></circle>` +
  `<circle class="lensHousing" cx="40" cy="40" r="33"></circle>` +
  `<circle class="lensDome" cx="40" cy="40" r="25"></circle>` +
  lensFacets() +
  `<circle class="lensCentre" cx="40" cy="40" r="9"></circle>` +
  `<ellipse class="lensShine" cx="32" cy="30" rx="7" ry="4" transform="rotate(-30 32 30)"></ellipse>` +
  `<circle class="lensLed" cx="40" cy="70" r="2.4"></circle>` +
  `</svg>`;

function presenceFace(device: Device, { T }: ViewContext): string {
  const occupied = presenceOccupied(device);
  const detect = T(DETECT_TEXT);
  return (
    `<div class="facePresence${occupied ? " occupied" : ""}">` +
    `<button type="button" class="presenceLens" data-presence-detect title="${esc(detect)}" aria-label="${esc(detect)}">` +
    `${LENS_SVG}<span class="presenceLensLabel">${esc(detect)}</span></button>` +
    `<div class="presenceState" role="status">${esc(T(occupied ? "Obecność" : "Brak obecności"))}</div>` +
    `<div class="presenceHint">${esc(T("Każde kliknięcie odnawia czas podtrzymania."))}</div>` +
    `</div>`
  );
}

function presenceForm(device: Device, { T }: ViewContext): string {
  const p = device.params;
  const hold = presence.paramRanges!.holdSeconds!;
  const max = presenceValueMax(p);
  const value = (key: string, label: string) => numberField(key, label, p[key], { min: 0, max, step: 1 }, T);
  const slave = p.slaveEnabled === true;
  return (
    `<div class="paramGrid">` +
    selectField("outputDpt", "Wyjście 1 / 8 / 16 bitów", PRESENCE_OUTPUT_CHOICES, presenceDptOf(p), T) +
    numberField("holdSeconds", "Czas podtrzymania [s]", p.holdSeconds, { min: hold.min, max: hold.max, step: 1 }, T) +
    value("occupiedValue", "Wartość przy obecności") +
    value("vacantValue", "Wartość przy braku obecności") +
    `</div>` +
    checkField("slaveEnabled", "Włącz wejście Slave / obecność zewnętrzna", slave, T) +
    (slave ? formNote(SLAVE_NOTE, T) : "")
  );
}

export const presenceView: DeviceView = {
  type: "presence",
  faceHtml: presenceFace,
  paramsHtml: presenceForm,
};
