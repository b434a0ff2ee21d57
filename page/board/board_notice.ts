// A notice over the board that stays longer than a toast (the render error).
import { clock } from "./context.ts";
import { byId } from "./dom.ts";

export function boardNotice(text: string, ms: number): void {
  const element = byId("boardNotice");
  element.textContent = text;
  element.hidden = false;
  clock().setTimeout(() => {
    element.hidden = true;
  }, ms);
}
