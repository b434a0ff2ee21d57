// Redraws one device's face in place when a telegram reaches it, so the board is not rebuilt
// and running animations (lamps, blinds, the power flow) carry on.
import type { Device } from "../model/device.ts";
import { T } from "../services/i18n.ts";
import { clock, editor, installation } from "./context.ts";
import { boxElement } from "./box_geometry.ts";
import { refreshCaptionNote } from "./caption_note.ts";
import { morphContent } from "./morph.ts";
import { faceRedrawn } from "./render.ts";
import { viewOf } from "./views/registry.ts";

const HIGHLIGHT_MS = 650;

export function refreshFace(device: Device, highlight: boolean): void {
  // The render cycle keeps each device's box: no search through the board per arrival.
  const box = boxElement(device.id);
  if (!box) return;
  const face = box.querySelector<HTMLElement>(".deviceFace");
  if (face) {
    const html = viewOf(device.type).faceHtml(device, { step: editor.step, T, installation });
    morphContent(face, html);
    refreshCaptionNote(box, html);
  }
  // The box now differs from the markup it was built from.
  faceRedrawn(device.id);
  if (!highlight) return;
  // The ring restarts on the next frame: forcing a layout here would cost a frame per arrival
  // while many telegrams fly.
  box.classList.remove("telegramHit");
  clock().requestFrame(() => {
    box.classList.add("telegramHit");
    clock().setTimeout(() => box.classList.remove("telegramHit"), HIGHLIGHT_MS);
  });
}
