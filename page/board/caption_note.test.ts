import assert from "node:assert/strict";
import { test } from "node:test";

import { faceCaptions } from "./caption_note.ts";

test("the note takes the first two distinct captions of a face, in face order", () => {
  const cases: Array<[face: string, captions: string[]]> = [
    ['<div class="a"><svg></svg></div>', []],
    ['<div data-caption="ŚWIATŁO WŁĄCZONE">ŚWIATŁO WŁĄCZONE</div>', ["ŚWIATŁO WŁĄCZONE"]],
    // A multi-key face repeats its captions: each counts once, and a third is left out.
    [
      '<i data-caption="OFF"></i><i data-caption="HINT"></i><i data-caption="OFF"></i><i data-caption="HINT"></i><i data-caption="ON"></i>',
      ["OFF", "HINT"],
    ],
    // An empty caption (a dimmer that is not ramping) takes no line.
    ['<i data-caption=""></i><i data-caption="  "></i><i data-caption="40%"></i>', ["40%"]],
    // Escaped texts stay escaped.
    ['<i data-caption="A &amp; B &quot;x&quot;"></i>', ["A &amp; B &quot;x&quot;"]],
  ];
  for (const [face, captions] of cases) assert.deepEqual(faceCaptions(face), captions, face);
});
