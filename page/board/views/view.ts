// The board side of a device type: its face (what it shows and which controls it offers) and
// its parameter form. Markup is produced as text so a whole board is built in one pass, and so
// a failing type can be caught before anything on the board changes.
import type { Device } from "../../model/device.ts";
import type { Installation } from "../../model/installation.ts";
import type { StageId } from "../../model/stages.ts";

export interface ViewContext {
  step: StageId;
  T: (text: string) => string;
  // Read only: what a face may show of the rest of the installation (wires at a junction...).
  installation: Installation;
}

export interface DeviceView {
  readonly type: string;
  faceHtml(device: Device, context: ViewContext): string;
  paramsHtml(device: Device, context: ViewContext): string;
  // The terminals of the box (bus terminals carry data-terminal with their id); absent = the
  // one bus terminal of an ordinary KNX device.
  terminalsHtml?(device: Device, context: ViewContext): string;
  // A type that draws its whole box itself (junction, 230 V equipment) gives its inner markup
  // here; the frame (position, data attributes, selection marks) stays the board's.
  boxHtml?(device: Device, context: ViewContext): string;
  // The width of a box that its parameters size (the text label); absent = the catalogue's.
  boxWidth?(device: Device): number;
  // The room the parameter popover takes beside the box: it opens on the left when the box's
  // right edge plus this passes the board's; absent = the ordinary popover's.
  readonly popoverRoom?: number;
}
