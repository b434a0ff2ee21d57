// The face frame that the 4-channel DIN modules share (relays, blinds): a dark front with the
// module's name, its 230 V state and the row of four channel cells that each view draws.
import { esc } from "../dom.ts";

export function module4Face(name: string, fed: boolean, cellsClass: string, cells: string, T: (text: string) => string): string {
  return (
    `<div class="faceModule4"><div class="module4Head"><span>${esc(name)}</span>` +
    `<span class="module4Mains${fed ? " ok" : ""}">${esc(fed ? "230 V OK" : T("BRAK 230 V"))}</span></div>` +
    `<div class="${cellsClass}">${cells}</div></div>`
  );
}
