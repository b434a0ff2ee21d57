// The state captions of a face (key label, press hint, lamp, dimmer, blind and climate states)
// carry their text in `data-caption`. In the layout and run stages the style sheet hides them
// in the face and shows the box's caption note instead: at most the first two distinct ones,
// at a constant size on the screen whatever the device scale. The note is in the markup in
// every stage, so a stage change leaves the boxes' content as it is.

export const NOTE_CAPTIONS = 2;

const CAPTION = /\sdata-caption="([^"]*)"/g;

// The captions of a face's markup in face order, distinct and not empty; attribute values are
// already escaped, so they go into the note as they stand.
export function faceCaptions(faceHtml: string, limit = NOTE_CAPTIONS): string[] {
  const found: string[] = [];
  for (const match of faceHtml.matchAll(CAPTION)) {
    const text = match[1]!.trim();
    if (text === "" || found.includes(text)) continue;
    found.push(text);
    if (found.length === limit) break;
  }
  return found;
}

// The box's frame tells how many lines its note has: the picture moves down to make room.
export function captionCountAttribute(captions: readonly string[]): string {
  return captions.length === 0 ? "" : `data-captions="${captions.length}" `;
}

function noteLines(captions: readonly string[]): string {
  return captions.map((text) => `<span class="captionLine">${text}</span>`).join("");
}

export function captionNoteHtml(captions: readonly string[]): string {
  return captions.length === 0 ? "" : `<div class="captionNote">${noteLines(captions)}</div>`;
}

// A face redrawn in place brings its box's note along.
export function refreshCaptionNote(box: HTMLElement, faceHtml: string): void {
  if (box.dataset.mounted) return;
  const captions = faceCaptions(faceHtml);
  const count = captions.length === 0 ? undefined : String(captions.length);
  if (box.dataset.captions !== count) {
    if (count) box.dataset.captions = count;
    else delete box.dataset.captions;
  }
  let note = box.querySelector<HTMLElement>(":scope > .captionNote");
  if (!count) {
    note?.remove();
    return;
  }
  const content = noteLines(captions);
  if (!note) {
    note = document.createElement("div");
    note.className = "captionNote";
    const card = box.querySelector(":scope > .deviceCard");
    if (card) card.after(note);
    else box.append(note);
  }
  if (note.innerHTML !== content) note.innerHTML = content;
}
