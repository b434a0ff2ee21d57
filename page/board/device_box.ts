// The markup of one device box on the board: head, face, inline configuration, parameter
// popover, terminals and resize grip. Pure text from the model, so the whole board can be
// produced before anything on it changes.
import type { Device, GroupObject } from "../model/device.ts";
import type { Installation } from "../model/installation.ts";
import type { StageId } from "../model/stages.ts";
import { allows } from "../model/stage_rules.ts";
import { carriesIndividualAddress, isBusDevice, typeInfo } from "../model/catalogue.ts";
import { sameDptSize } from "../model/dpt_catalog.ts";
import { captionCountAttribute, captionNoteHtml, faceCaptions } from "./caption_note.ts";
import { esc } from "./dom.ts";
import { drawnWidth, isMountedApparatus } from "./mains/box_sizes.ts";
import { mountedKnxCard } from "./mains/mounted_module.ts";
import { portsHtml } from "./mains/ports_markup.ts";
import { viewOf } from "./views/registry.ts";
import type { ViewContext } from "./views/view.ts";

export interface BoardArea {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface BoxContext {
  step: StageId;
  // The part of the board in or near the viewport, in board units; boxes outside it may skip
  // layout until they scroll into view.
  nearView: BoardArea;
  installation: Installation;
  selected: string | null;
  multiSelection: ReadonlySet<string>;
  liveIds: ReadonlySet<string>;
  anyBusWire: boolean;
  expandAll: boolean;
  boardWidth: number;
  zIndex: number;
  // The board gives the Polish texts as they stand: the boxes are translated as they are
  // written, so their markup does not depend on the interface language.
  T: (text: string) => string;
}

const POPOVER_WIDTH = 270;

export function deviceScale(device: Device): number {
  const scale = device.scale;
  if (typeof scale !== "number" || !Number.isFinite(scale)) return 1;
  return Math.min(3, Math.max(0.15, scale));
}

// Whether the inline configuration block shows in this stage for this device.
export function showsConfiguration(device: Device, context: BoxContext): boolean {
  if (!allows(context.step, "compactView")) return true;
  if (context.step === "params" || context.step === "address") {
    return context.expandAll || context.selected === device.id;
  }
  return false;
}

function subtitle(device: Device, T: BoxContext["T"]): string {
  if (device.type === "power") return T("Zasilanie magistrali");
  // 230 V equipment and labels are not on the bus and carry no individual address.
  if (!isBusDevice(device.type)) return "";
  return device.ia || T("wpisz adres poniżej");
}

// The chooser lists every address of the object's size that it does not carry yet.
function addressChooser(object: GroupObject, context: BoxContext): string {
  const { T } = context;
  const options = context.installation.groups
    .filter((group) => sameDptSize(group.dpt, object.dpt) && !object.gas.includes(group.ga))
    .map((group) => {
      const mark = group.dpt === object.dpt ? "" : ` · ${T("inny typ DPT")}`;
      return `<option value="${esc(group.ga)}">${esc(group.ga)} · ${esc(group.name)}${esc(mark)}</option>`;
    })
    .join("");
  return (
    `<select class="gaChooser" data-action="linkAddress" data-object="${esc(object.key)}">` +
    `<option value="">${esc(T("Dodaj adres grupowy"))}</option>${options}</select>`
  );
}

function addressButtons(object: GroupObject, index: number, T: BoxContext["T"]): string {
  const key = esc(object.key);
  return (
    `<span class="gaButtons">` +
    `<button type="button" data-action="addressUp" data-object="${key}" data-index="${index}" title="▲">▲</button>` +
    `<button type="button" data-action="addressDown" data-object="${key}" data-index="${index}" title="▼">▼</button>` +
    `<button type="button" data-action="addressRemove" data-object="${key}" data-index="${index}" title="${esc(T("Usuń"))}">×</button>` +
    `</span>`
  );
}

// Objects with their addresses. Linking and ordering addresses belongs to the address stage,
// so only there, and only in an unfolded box, do the chooser and the order/remove controls
// appear (a folded box would carry a hidden chooser of every group for each object).
function objectList(device: Device, context: BoxContext, shown: boolean): string {
  const { T } = context;
  const editing = shown && allows(context.step, "addressing");
  const rows = device.objects.map((object) => {
    const direction = object.direction === "send" ? "WYJŚCIE" : "WEJŚCIE";
    const addresses = object.gas.length
      ? object.gas
          .map(
            (ga, index) =>
              `<li class="gaItem"><span class="gaIndex">${index + 1}.</span><span class="gaText">${esc(ga)}</span>` +
              `${editing ? addressButtons(object, index, T) : ""}</li>`,
          )
          .join("")
      : `<li class="gaEmpty">${esc(T("Brak przypisanego adresu"))}</li>`;
    return (
      `<div class="objectRow" data-object="${esc(object.key)}">` +
      `<div class="objectHead"><span class="objectName">${esc(T(object.name))}</span>` +
      `<span class="objectMeta"><span class="objectDirection ${object.direction}">${esc(T(direction))}</span>` +
      `<span class="objectDpt">DPT ${esc(object.dpt)}</span></span></div>` +
      `<ul class="gaList">${addresses}</ul>${editing ? addressChooser(object, context) : ""}</div>`
    );
  });
  return rows.join("");
}

function configuration(device: Device, context: BoxContext, shown: boolean): string {
  const { T } = context;
  if (!carriesIndividualAddress(device.type)) return "";
  // Which stage unlocks a control is named on it; the render applies the stage's locks (see
  // lockControls), so the markup is the same in every stage.
  const addressing = ` data-lock="addressing"`;
  const paramsLocked = ` data-lock="editParams"`;
  let html =
    `<div class="deviceConfig">` +
    `<label class="iaField"><span>${esc(T("Adres indywidualny"))}</span>` +
    `<input class="iaInput" data-action="individualAddress" placeholder="${esc(T("wstaw adres..."))}" value="${esc(device.ia)}"${addressing}></label>`;
  if (device.type !== "ipInterface") {
    html +=
      `<button type="button" class="paramsButton" data-action="toggleParams"${paramsLocked}>⚙ ${esc(T("PARAMETRY"))}</button>` +
      `<div class="objectsCaption">${esc(T("OBIEKTY KOMUNIKACYJNE"))}</div>` +
      `<div class="objectList">${objectList(device, context, shown)}</div>`;
  }
  return `${html}</div>`;
}

// The unscaled width of the box as its type sizes it.
function boxWidth(device: Device): number {
  return viewOf(device.type).boxWidth?.(device) ?? typeInfo(device.type).width;
}

// The popover opens to the left when it would leave the board on the right.
function popoverOnLeft(device: Device, context: BoxContext): boolean {
  const width = boxWidth(device) * deviceScale(device);
  return device.x + width + (viewOf(device.type).popoverRoom ?? POPOVER_WIDTH) > context.boardWidth;
}

function popover(device: Device, context: BoxContext): string {
  const { T } = context;
  if (!device.paramsOpen || context.step !== "params") return "";
  const side = popoverOnLeft(device, context) ? " left" : "";
  return (
    `<div class="paramsPopover${side}" data-popover="${esc(device.id)}">` +
    `<div class="popoverHead"><span>${esc(T("Parametry: "))}${esc(device.name)}</span>` +
    `<button type="button" class="popoverClose" data-action="closeParams" title="${esc(T("Zamknij parametry"))}">×</button></div>` +
    `<div class="popoverBody">${viewOf(device.type).paramsHtml(device, viewContext(context))}</div></div>`
  );
}

// Boxes are at most this tall at scale 1; a box that cannot reach the area is far from view.
const TALLEST_BOX = 900;

function farFromView(device: Device, area: BoardArea): boolean {
  const scale = deviceScale(device);
  const right = device.x + boxWidth(device) * scale;
  const bottom = device.y + TALLEST_BOX * scale;
  return right < area.left || device.x > area.right || bottom < area.top || device.y > area.bottom;
}

// What a box's markup takes from the board's state: with the device record, the installation
// fields the markup read and the behaviours' own state (whose changes invalidate the box),
// equal keys give equal markup.
export function boxStateKey(device: Device, context: BoxContext): string {
  const id = device.id;
  const flags = [
    context.expandAll,
    context.anyBusWire,
    context.selected === id,
    context.multiSelection.has(id),
    context.liveIds.has(id),
    farFromView(device, context.nearView),
    device.paramsOpen === true && context.step === "params" && popoverOnLeft(device, context),
  ];
  return `${context.step}|${flags.map((flag) => (flag ? 1 : 0)).join("")}|${context.zIndex}`;
}

function viewContext(context: BoxContext): ViewContext {
  return { step: context.step, T: context.T, installation: context.installation };
}

// The whole box. Throws when the type's view fails; the render cycle catches that and keeps
// the previous board.
export function deviceBoxHtml(device: Device, context: BoxContext): string {
  const { T } = context;
  const info = typeInfo(device.type);
  const scale = deviceScale(device);
  const view = viewOf(device.type);
  const face = view.boxHtml ? "" : view.faceHtml(device, viewContext(context));
  const classes = ["device", `type-${device.type}`];
  if (context.selected === device.id) classes.push("selected");
  if (context.multiSelection.has(device.id) && context.selected !== device.id) classes.push("multiSelected");
  if (device.paramsOpen && context.step === "params") classes.push("popoverOpen");
  if (context.anyBusWire && isBusDevice(device.type) && !context.liveIds.has(device.id)) {
    classes.push("disconnected");
  }
  const showConfig = showsConfiguration(device, context);
  if (!showConfig) classes.push("compact");
  if (farFromView(device, context.nearView)) classes.push("offscreen");

  const programming = !carriesIndividualAddress(device.type)
    ? ""
    : `<button type="button" class="progButton${device.program ? " on" : ""}" data-action="program" title="Prog" data-lock="addressing"></button>`;
  const head =
    `<div class="deviceHead" data-grip="head"><span class="deviceIcon">${esc(info.icon)}</span>` +
    `<div class="deviceTitles"><div class="deviceName">${esc(T(device.name))}</div>` +
    `<div class="deviceSub">${esc(subtitle(device, T))}</div></div>` +
    programming +
    `</div>`;
  // Apparatus on a DIN rail are module fronts of their rail width.
  const mounted = isMountedApparatus(device);
  // A type that draws its own box (the 230 V loads) marks its face's captions the same way.
  const inner = view.boxHtml ? view.boxHtml(device, viewContext(context)) : "";
  const captions = mounted ? [] : faceCaptions(view.boxHtml ? inner : face);
  const terminalMarkup = view.terminalsHtml
    ? view.terminalsHtml(device, viewContext(context))
    : isBusDevice(device.type)
      ? `<span class="busTerminal" data-terminal="bus" title="${esc(T("Zacisk magistralny KNX"))}"></span>`
      : "";
  // The row runs: 230 V inputs, bus terminals, 230 V outputs.
  const ports = portsHtml(device, T, mounted);
  const terminals =
    terminalMarkup || ports.inputs || ports.outputs
      ? `<div class="terminalRow">${ports.inputs}${terminalMarkup}${ports.outputs}${ports.note}</div>`
      : "";
  const grip = allows(context.step, "resizeDevices")
    ? `<div class="resizeGrip" data-grip="resize" title="${esc(T("Przeciągnij, aby zmienić rozmiar"))}"${
        scale === 1 ? "" : ` style="transform:scale(${1 / scale})"`
      }>◢</div>`
    : "";
  // The scale goes to the style sheet too: the compact title and the caption note keep their
  // size on the screen whatever the device scale.
  const transform = scale === 1 ? "" : `transform:scale(${scale});--device-scale:${scale};`;
  const frame =
    `<div class="${classes.join(" ")}" data-device-id="${esc(device.id)}" data-type="${esc(device.type)}" ` +
    (device.velBoardId ? `data-mounted="${esc(device.velBoardId)}" ` : "") +
    `${captionCountAttribute(captions)}` +
    `style="left:${device.x}px;top:${device.y}px;width:${view.boxWidth?.(device) ?? drawnWidth(context.installation, device)}px;z-index:${context.zIndex};${transform}">`;
  if (view.boxHtml) {
    return `${frame}${inner}${captionNoteHtml(captions)}${popover(device, context)}${grip}</div>`;
  }
  if (mounted) {
    // Its configuration floats under the module while it is being edited.
    const editing = showConfig && carriesIndividualAddress(device.type) && (context.selected === device.id || (context.expandAll && allows(context.step, "expandAll")));
    return (
      frame +
      mountedKnxCard(context.installation, device, T, programming) +
      (editing ? `<div class="mountedConfig">${configuration(device, context, showConfig)}</div>${popover(device, context)}` : "") +
      `${terminals}${grip}</div>`
    );
  }
  return (
    frame +
    `<button type="button" class="deviceDelete" hidden>×</button>` +
    `<div class="deviceCard">${head}` +
    // The configuration is in the markup in every stage and folds away by the box's class:
    // stages that differ only in folding it do not rebuild the boxes.
    `<div class="deviceBody"><div class="deviceFace">${face}</div>${configuration(device, context, showConfig)}</div></div>` +
    captionNoteHtml(captions) +
    `${showConfig ? popover(device, context) : ""}${terminals}${grip}</div>`
  );
}
