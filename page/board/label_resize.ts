// The text label's resize grip: dragging it sets the label's width and height, where the grip
// of any other device scales it. The pointer's way is divided by the board zoom times the
// label's own scale, so the corner stays under the pointer; the box follows live and the size
// is recorded as one edit when the grip is let go. A standalone export shows the installation
// as it was built: its labels keep their size.
import type { Device } from "../model/device.ts";
import { labelLook, resizedLabel } from "../devices/types/text_label.ts";
import { readBootGlobals } from "../services/boot_globals.ts";
import { resizeBoard } from "./board_view.ts";
import { view } from "./context.ts";
import { deviceScale } from "./device_box.ts";
import { edit } from "./edits.ts";
import { onGripDrag, type Tool } from "./pointer_tools.ts";
import { invalidateBox } from "./render.ts";

// Takes the press and does nothing, so the grip does not fall back to scaling.
const HELD: Tool = { move() {}, end() {} };

function startLabelResize(event: PointerEvent, device: Device, box: HTMLElement): Tool {
  const look = labelLook(device.params);
  const start = { width: look.width, height: look.height };
  const factor = view.zoom * deviceScale(device);
  const origin = { x: event.clientX, y: event.clientY };
  const card = box.querySelector<HTMLElement>(".labelCard");
  let resized = false;
  box.setPointerCapture(event.pointerId);
  return {
    move(e) {
      const size = resizedLabel(start, e.clientX - origin.x, e.clientY - origin.y, factor);
      const now = labelLook(device.params);
      if (size.width === now.width && size.height === now.height) return;
      resized = true;
      device.params.width = size.width;
      device.params.height = size.height;
      box.style.width = `${size.width}px`;
      if (card) card.style.height = `${size.height}px`;
      // Sized in place: the box no longer matches its markup or its measurements.
      invalidateBox(device.id);
      resizeBoard();
    },
    // A cancelled drag keeps the size it reached, as a released one does.
    end() {
      if (resized) edit("param");
    },
  };
}

export function installLabelResize(): void {
  const standalone = readBootGlobals().autonomous;
  onGripDrag((event, device, box) => {
    if (device.type !== "textLabel") return null;
    return standalone ? HELD : startLabelResize(event, device, box);
  });
}
