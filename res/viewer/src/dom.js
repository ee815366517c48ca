// Small helpers every part of the reader uses to make its nodes and texts.

export function el(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}

// "%s of %s" with its blanks filled in order.
export function format(pattern, ...args) {
  let i = 0;
  return String(pattern).replace(/%s/g, () => (i < args.length ? String(args[i++]) : ""));
}

export function own(object, key) {
  return Object.prototype.hasOwnProperty.call(object, key);
}

// Runs `work` when the browser is idle (soon after at the latest): work that must not hold up a turn
// or the first spread.
export function whenIdle(work, timeout) {
  if (typeof window.requestIdleCallback === "function") return window.requestIdleCallback(work, { timeout: timeout || 1000 });
  return setTimeout(() => work({ timeRemaining: () => 8, didTimeout: true }), 16);
}

// Puts `node` (or nothing) into a page slot. A node already there stays where it is: moving it would
// make the browser lay the page out again.
export function fillSlot(slot, node) {
  for (const child of Array.from(slot.childNodes)) {
    if (child !== node) slot.removeChild(child);
  }
  if (node && node.parentNode !== slot) slot.appendChild(node);
  slot.classList.toggle("tl-empty", !node);
}
