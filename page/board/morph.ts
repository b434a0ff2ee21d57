// Brings an element in line with freshly built markup by changing only what differs:
// attributes, texts and the child nodes that are not alike. Elements that stay keep their
// identity, focus and layout, so a render that changes a few attributes of many boxes costs
// the browser only those attributes.
// `pair`, when given, is told of each kept node and the fresh one whose content it takes on,
// before it does (the language layer moves what it remembers of their texts over).
export function morph(from: Element, to: Element, pair?: (kept: Node, fresh: Node) => void): void {
  pair?.(from, to);
  syncAttributes(from, to);
  // `to` is freshly parsed markup that nobody keeps: its nodes are moved over, not copied.
  let a = from.firstChild;
  let b = to.firstChild;
  while (a && b) {
    const nextA: ChildNode | null = a.nextSibling;
    const nextB: ChildNode | null = b.nextSibling;
    if (a.nodeType === Node.TEXT_NODE && b.nodeType === Node.TEXT_NODE) {
      pair?.(a, b);
      if (a.nodeValue !== b.nodeValue) a.nodeValue = b.nodeValue;
    } else if (a.nodeType === Node.ELEMENT_NODE && b.nodeType === Node.ELEMENT_NODE && (a as Element).tagName === (b as Element).tagName) {
      morph(a as Element, b as Element, pair);
    } else {
      from.replaceChild(b, a);
    }
    a = nextA;
    b = nextB;
  }
  while (a) {
    const next: ChildNode | null = a.nextSibling;
    a.remove();
    a = next;
  }
  while (b) {
    const next: ChildNode | null = b.nextSibling;
    from.append(b);
    b = next;
  }
}

export function syncAttributes(from: Element, to: Element): void {
  const wanted = to.attributes;
  for (let i = 0; i < wanted.length; ++i) {
    const { name, value } = wanted[i]!;
    if (from.getAttribute(name) !== value) from.setAttribute(name, value);
  }
  // Every wanted attribute is there now: any more are left over.
  if (from.attributes.length > wanted.length) {
    for (const { name } of Array.from(from.attributes)) if (!to.hasAttribute(name)) from.removeAttribute(name);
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
