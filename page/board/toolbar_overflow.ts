// The tool strip keeps to one row: tools that do not fit wrap into rows that stay hidden
// behind a "⋯" button, which shows them over the board until the next click elsewhere.
import { T } from "../services/i18n.ts";
import { byId, esc } from "./dom.ts";
import { onStageChanged } from "./stages.ts";

export function installToolbarOverflow(): void {
  const tools = byId("stageTools");
  const clip = document.createElement("div");
  clip.id = "stageToolsClip";
  tools.replaceWith(clip);
  clip.append(tools);
  const more = document.createElement("button");
  more.type = "button";
  more.id = "stageToolsMore";
  more.className = "toolsMore";
  more.hidden = true;
  more.title = T("Więcej narzędzi");
  more.setAttribute("aria-label", T("Więcej narzędzi"));
  more.setAttribute("aria-expanded", "false");
  more.innerHTML = esc("⋯");
  clip.after(more);

  const close = () => {
    clip.classList.remove("open");
    more.setAttribute("aria-expanded", "false");
  };
  // The strip's height tells whether its tools wrapped; a first tool wider than the strip
  // would be cut off, so then every tool waits behind the button.
  new ResizeObserver(() => {
    const first = tools.querySelector<HTMLElement>(":scope > :not([hidden]) > *:not([hidden])");
    const row = first ? first.offsetHeight + 4 : 0;
    const tight = first !== null && first.offsetWidth > clip.clientWidth;
    if (clip.classList.contains("tight") !== tight) clip.classList.toggle("tight", tight);
    const overflowing = tight || (row > 0 && tools.offsetHeight > row + 2);
    if (more.hidden === overflowing) more.hidden = !overflowing;
    if (!overflowing) close();
  }).observe(tools);
  more.addEventListener("click", () => {
    const open = clip.classList.toggle("open");
    more.setAttribute("aria-expanded", String(open));
  });
  document.addEventListener("pointerdown", (event) => {
    const target = event.target as Element;
    if (clip.classList.contains("open") && !clip.contains(target) && !more.contains(target)) close();
  });
  onStageChanged(close);
}
