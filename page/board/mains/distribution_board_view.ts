// The distribution board: a cabinet with its supply block (L, N and PE joined into one main
// cable at the L+N+PE terminal) and its DIN rails with numbered module slots. Only the head
// and the supply block take the pointer; through the rest the cables under the board stay
// visible and pressable.
import type { Device } from "../../model/device.ts";
import {
  BOARD_WIDTH,
  RAIL_LEFT,
  RAIL_INNER_WIDTH,
  RAIL_PITCH,
  RAIL_TOP,
  boardHeight,
  boardModules,
  boardRails,
  moduleUnit,
} from "../../model/din_rails.ts";
import { portsOf } from "../../model/ports.ts";
import { esc } from "../dom.ts";
import type { DeviceView, ViewContext } from "../views/view.ts";
import { BOARD_COLOUR_NOTE, colourNote, portPill } from "./ports_markup.ts";

const fmt = (n: number) => Number(n.toFixed(2));

// The module track of one rail, with the slot numbers under it.
function rail(board: Device, index: number): string {
  const unit = moduleUnit(board);
  const top = RAIL_TOP + index * RAIL_PITCH;
  const numbers = Array.from(
    { length: boardModules(board) },
    (_, slot) => `<span style="left:${fmt(RAIL_LEFT + slot * unit)}px;width:${fmt(unit)}px">${slot + 1}</span>`,
  ).join("");
  return (
    `<div class="dbRail" style="top:${top}px">` +
    `<span class="dbRailName">${index + 1}</span>` +
    `<span class="dbRailTrack" style="left:${RAIL_LEFT - 6}px;width:${RAIL_INNER_WIDTH + 12}px"></span>` +
    `<span class="dbSlots">${numbers}</span></div>`
  );
}

// Three conductors from their terminals into the one main cable.
function supplySymbol(): string {
  return (
    `<svg class="dbSupplySymbol" viewBox="0 0 92 44" aria-hidden="true">` +
    `<path class="conductor brown" d="M14 10 V20 Q14 30 38 36"/>` +
    `<path class="conductor blue" d="M46 10 V36"/>` +
    `<path class="conductor greenYellow" d="M78 10 V20 Q78 30 54 36"/>` +
    `<rect class="terminal brown" x="6" y="0" width="16" height="12" rx="2"/>` +
    `<rect class="terminal blue" x="38" y="0" width="16" height="12" rx="2"/>` +
    `<rect class="terminal greenYellow" x="70" y="0" width="16" height="12" rx="2"/>` +
    `<text x="14" y="9">L</text><text x="46" y="9">N</text><text class="dark" x="78" y="9">PE</text>` +
    `<path class="mainCable" d="M38 36 H54"/></svg>`
  );
}

function boxHtml(board: Device, { T }: ViewContext): string {
  const rails = boardRails(board);
  const modules = boardModules(board);
  const main = portsOf("distributionBoard")[0]!;
  const legend =
    `<span class="dbLegendRow"><i class="brown"></i>${esc(T("L → zabezpieczenie"))}</span>` +
    `<span class="dbLegendRow"><i class="blue"></i>${esc(T("N wspólne"))}</span>` +
    `<span class="dbLegendRow"><i class="greenYellow"></i>${esc(T("PE wspólne"))}</span>`;
  return (
    `<button type="button" class="deviceDelete" hidden>×</button>` +
    `<div class="dbBox" style="width:${BOARD_WIDTH}px;height:${boardHeight(board)}px">` +
    `<div class="deviceHead dbHead" data-grip="head"><span class="deviceIcon">▥</span>` +
    `<div class="deviceTitles"><div class="deviceName">${esc(T(board.name))}</div>` +
    `<div class="deviceSub">${esc(`${rails} × ${modules} TE · 230 V AC`)}</div></div></div>` +
    `<div class="dbSupply">${supplySymbol()}<div class="dbLegend">${legend}</div>` +
    `<span class="dbMain">${portPill(board, main, T)}</span></div>` +
    `<div class="dbNote">${colourNote(BOARD_COLOUR_NOTE, T)}</div>` +
    Array.from({ length: rails }, (_, i) => rail(board, i)).join("") +
    `</div>`
  );
}

export const distributionBoardView: DeviceView = {
  type: "distributionBoard",
  faceHtml: () => "",
  paramsHtml: () => "",
  boxHtml,
};
