// A header button with its drop-down menu: the button opens and closes it, Escape closes it
// and gives the focus back, a press anywhere else closes it. The caller fills the menu and
// says what an entry does.
export function installDropMenu(
  button: HTMLElement,
  menu: HTMLElement,
  options: { fill?: () => void; firstEntry: string },
): (open: boolean) => void {
  const setOpen = (open: boolean) => {
    if (open) options.fill?.();
    menu.hidden = !open;
    button.setAttribute("aria-expanded", String(open));
    if (open) menu.querySelector<HTMLElement>(options.firstEntry)?.focus();
  };
  button.addEventListener("click", () => setOpen(Boolean(menu.hidden)));
  document.addEventListener("keydown", (event) => {
    if (event.key !== "Escape" || menu.hidden) return;
    setOpen(false);
    button.focus();
  });
  document.addEventListener("pointerdown", (event) => {
    if (menu.hidden || (event.target instanceof Node && (menu.contains(event.target) || button.contains(event.target)))) return;
    setOpen(false);
  });
  return setOpen;
}
