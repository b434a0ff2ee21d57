// Brings an element in line with freshly built markup by changing only what differs:
// attributes, texts and the child nodes that are not alike. Elements that stay keep their
// identity, focus and layout, so a render that changes a few attributes of many boxes costs
// the browser only those attributes.
export function morph(from: Element, to: Element): void {
  syncAttributes(from, to);
  const fromChildren = Array.from(from.childNodes);
  const toChildren = Array.from(to.childNodes);
  const shared = Math.min(fromChildren.length, toChildren.length);
  for (let i = 0; i < shared; ++i) {
    const a = fromChildren[i]!;
    const b = toChildren[i]!;
    if (a.nodeType === Node.TEXT_NODE && b.nodeType === Node.TEXT_NODE) {
      if (a.nodeValue !== b.nodeValue) a.nodeValue = b.nodeValue;
    } else if (a instanceof Element && b instanceof Element && a.tagName === b.tagName) {
      morph(a, b);
    } else {
      a.replaceWith(b.cloneNode(true));
    }
  }
  for (let i = fromChildren.length - 1; i >= shared; --i) fromChildren[i]!.remove();
  for (let i = shared; i < toChildren.length; ++i) from.append(toChildren[i]!.cloneNode(true));
}

export function syncAttributes(from: Element, to: Element): void {
  for (const { name } of Array.from(from.attributes)) {
    if (!to.hasAttribute(name)) from.removeAttribute(name);
  }
  for (const { name, value } of Array.from(to.attributes)) {
    if (from.getAttribute(name) !== value) from.setAttribute(name, value);
  }
  // Form controls show their property, not their attribute, once the user has typed.
  if (from instanceof HTMLInputElement && to instanceof HTMLInputElement && from !== document.activeElement) {
    if (from.value !== to.value) from.value = to.value;
    if (from.checked !== to.checked) from.checked = to.checked;
  }
  if (from instanceof HTMLSelectElement && to instanceof HTMLSelectElement) {
    if (from.value !== to.value) from.value = to.value;
  }
}

// Brings an element's content in line with markup, keeping every node that stays alike: a
// face redrawn this way changes only the texts and attributes that moved, so the browser
// restyles and lays out those alone and running animations go on.
export function morphContent(element: Element, html: string): void {
  const next = element.cloneNode(false) as Element;
  next.innerHTML = html;
  morph(element, next);
}
