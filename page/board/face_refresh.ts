// Redraws one device's face in place when a telegram reaches it, so the board is not rebuilt
// and running animations (lamps, blinds, the power flow) carry on.
import type { Device } from "../model/device.ts";
import { T } from "../services/i18n.ts";
import { clock, editor, installation } from "./context.ts";
import { boxElement, measurementStamp } from "./box_geometry.ts";
import { refreshCaptionNote } from "./caption_note.ts";
import { morphContent } from "./morph.ts";
import { faceRedrawn } from "./render.ts";
import { viewOf } from "./views/registry.ts";

const HIGHLIGHT_MS = 650;

// The markup each face element was last given here, and the box's measurement stamp then: a
// render that wrote the box since (it forgets the box's measurements) may have changed the face.
const writtenFaces = new WeakMap<HTMLElement, { html: string; stamp: string }>();

// Faces asked for since the last frame, each redrawn once in the next one: a burst of telegrams
// (or a row of buttons pressed at once) reaches the same face many times, and the presses'
// own task stays short. The highlight is kept if any of the requests wanted it.
const pending = new Map<string, { device: Device; highlight: boolean }>();
let frameAsked = false;
// The share of one frame the redraws take; the rest waits for the next frame.
const FRAME_BUDGET_MS = 4;
// A frame begun late (after a long task, such as twenty presses at once) keeps this much of
// its interval for the browser's own drawing, and leaves the faces to the next frame.
const FRAME_INTERVAL_MS = 1000 / 60;
const DRAWING_RESERVE_MS = 8;
// A frame that had no time for any face is followed by one that redraws at least one.
let starved = false;

export function refreshFace(device: Device, highlight: boolean): void {
  if (typeof requestAnimationFrame !== "function") {
    redrawFace(device, highlight);
    return;
  }
  const known = pending.get(device.id);
  if (known) {
    known.device = device;
    known.highlight ||= highlight;
  } else {
    pending.set(device.id, { device, highlight });
  }
  askFrame();
}

function askFrame(): void {
  if (frameAsked) return;
  frameAsked = true;
  requestAnimationFrame(redrawPending);
}

function redrawPending(frameTime: number): void {
  frameAsked = false;
  const began = performance.now();
  const frameBegan = Number.isFinite(frameTime) ? frameTime : began;
  const until = Math.min(began + FRAME_BUDGET_MS, frameBegan + FRAME_INTERVAL_MS - DRAWING_RESERVE_MS);
  if (began >= until && !starved) {
    starved = true;
    askFrame();
    return;
  }
  starved = false;
  for (const [id, { device, highlight }] of pending) {
    pending.delete(id);
    redrawFace(device, highlight);
    if (pending.size > 0 && performance.now() > until) {
      askFrame();
      return;
    }
  }
}

function redrawFace(device: Device, highlight: boolean): void {
  // The render cycle keeps each device's box: no search through the board per arrival.
  const box = boxElement(device.id);
  if (!box) return;
  const face = box.querySelector<HTMLElement>(".deviceFace");
  if (face) {
    const html = viewOf(device.type).faceHtml(device, { step: editor.step, T, installation });
    // A face that would show what it shows already is left alone (a burst of telegrams
    // reaches many faces that do not change).
    const stamp = measurementStamp(box);
    const written = writtenFaces.get(face);
    if (written?.html !== html || written.stamp !== stamp) {
      morphContent(face, html);
      refreshCaptionNote(box, html);
      writtenFaces.set(face, { html, stamp });
      // The box now differs from the markup it was built from.
      faceRedrawn(device.id);
    }
  } else {
    faceRedrawn(device.id);
  }
  if (!highlight) return;
  // The ring restarts on the next frame: forcing a layout here would cost a frame per arrival
  // while many telegrams fly.
  box.classList.remove("telegramHit");
  clock().requestFrame(() => {
    box.classList.add("telegramHit");
    clock().setTimeout(() => box.classList.remove("telegramHit"), HIGHLIGHT_MS);
  });
}
