// Page turns: the leaf that turns over between two spreads (by itself, or following a drag), its
// animation, the bounce of a page that may not turn, and in one-page mode the slide and the page that
// follows the finger. A turn touches only the leaf's transform in its frames; the pages under and on
// the leaf are made before it starts (showing.js keeps the spreads beside the shown one ready).
import { el, fillSlot as put } from "./dom.js";
import { pagesOf } from "./spreads.js";

// The time of a turn: "Flip Speed" 0 is slowest, 1 turns at once.
export function flipTime(viewer, hard) {
  const b = viewer.book;
  const speed = Math.max(0, Math.min(1, isFinite(b.dragspeed) ? b.dragspeed : 0.5));
  return Math.round((hard ? 1300 : 1040) * (1 - speed));
}

function turningPage(viewer, from, to) {
  const a = viewer.spreads[from], b = viewer.spreads[to];
  const toLeft = (to > from) === viewer.book.ltr;
  return { front: toLeft ? a.right : a.left, back: toLeft ? b.left : b.right, toLeft };
}

// Builds the turning leaf between two spreads; returns its controller ({ node, set(p), remove() }),
// or null when the pages there do not turn.
export function leaf(viewer, from, to) {
  const a = viewer.spreads[from], b = viewer.spreads[to], t = turningPage(viewer, from, to);
  if (a.wide >= 0 || b.wide >= 0) return null;
  const pages = viewer.book.pages;
  if (t.front >= 0 && !pages[t.front].turning) return null;
  // Under the leaf: the side that stays and the page that is uncovered.
  put(viewer.slots.left, viewer.pageNode(t.toLeft ? a.left : b.left));
  put(viewer.slots.right, viewer.pageNode(t.toLeft ? b.right : a.right));
  const s = viewer.pixelScale, pw = viewer.book.pagewidth * s, ph = viewer.book.pageheight * s;
  const node = el("div", "tl-leaf " + (t.toLeft ? "tl-to-left" : "tl-to-right"));
  const hard = (t.front >= 0 && pages[t.front].stiff) || (t.back >= 0 && pages[t.back].stiff);
  node.classList.add(hard ? "tl-hard" : "tl-soft");
  node.style.cssText = "left:" + (t.toLeft ? pw : 0) + "px;top:0;width:" + pw + "px;height:" + ph + "px";
  const front = el("div", "tl-face tl-front"), back = el("div", "tl-face tl-back");
  // The turning page stands against the spine on both of its sides, as in the slots: the leaf's
  // own turn carries the back face over to the other side, so both faces keep the leaf's side.
  front.setAttribute("data-side", t.toLeft ? "right" : "left");
  back.setAttribute("data-side", t.toLeft ? "right" : "left");
  const fn = viewer.pageNode(t.front), bn = viewer.pageNode(t.back);
  if (fn) front.appendChild(fn);
  else front.classList.add("tl-blank");
  if (bn) back.appendChild(bn);
  else back.classList.add("tl-blank");
  const shade = el("div", "tl-shade");
  node.appendChild(front);
  node.appendChild(back);
  node.appendChild(shade);
  viewer.bookNode.appendChild(node);
  viewer.layout();
  const sign = t.toLeft ? -1 : 1;
  // The leaf's look when it has turned the part p (0..1) of the way.
  const look = (p) => {
    p = Math.max(0, Math.min(1, p));
    const bend = hard ? 0 : Math.sin(p * Math.PI) * 4;
    return {
      transform: "rotateY(" + (sign * 180 * p) + "deg) skewY(" + (sign * -bend * (p < 0.5 ? 1 : -1)) + "deg)",
      opacity: String((hard ? 0.25 : 0.55) * Math.sin(p * Math.PI))
    };
  };
  return {
    node,
    shade,
    to,
    look,
    set(p) {
      const l = look(p);
      node.style.transform = l.transform;
      shade.style.opacity = l.opacity;
    },
    remove() {
      if (node.parentNode) node.parentNode.removeChild(node);
    }
  };
}

// Eases a turn in and out.
function ease(t) {
  return t < 0.5 ? 2 * t * t : 1 - Math.pow(-2 * t + 2, 2) / 2;
}

// Steps of the turn handed to the browser's animation at once: between them it moves in straight
// lines, too short to be seen as such.
const STEPS = 24;

// Turns the leaf from `from` to `to` (0..1) in `ms`, eased; `done` runs after the last frame. The
// browser runs the animation itself (off the page's own thread where it can), so a busy page does not
// stall the turn.
export function animate(viewer, turning, from, to, ms, done) {
  if (typeof turning.node.animate !== "function") return animateByFrames(viewer, turning, from, to, ms, done);
  const leafSteps = [], shadeSteps = [];
  for (let k = 0; k <= STEPS; k++) {
    const l = turning.look(from + (to - from) * ease(k / STEPS));
    leafSteps.push({ transform: l.transform });
    shadeSteps.push({ opacity: l.opacity });
  }
  const timing = { duration: ms, easing: "linear", fill: "forwards" };
  const moves = [turning.node.animate(leafSteps, timing), turning.shade.animate(shadeSteps, timing)];
  moves[0].finished.then(() => {
    if (viewer.disposed) return;
    turning.set(to);
    moves.forEach((m) => m.cancel());
    done();
  }, () => {});
}

function animateByFrames(viewer, turning, from, to, ms, done) {
  const start = performance.now();
  const step = (now) => {
    if (viewer.disposed) return;
    const t = Math.min(1, Math.max(0, now - start) / ms);
    turning.set(from + (to - from) * ease(t));
    if (t < 1) requestAnimationFrame(step);
    else done();
  };
  requestAnimationFrame(step);
}

// The leaf's last frame is on the screen: the spread it uncovered takes its place (the pages the
// leaf held move into the slots while it still covers them), then the leaf goes.
function land(viewer, turning, finish) {
  finish();
  turning.remove();
}

// A turn from spread `from` to spread `to`; a long jump turns one leaf, from the spread shown
// straight to the target.
export function flip(viewer, from, to, finish) {
  const near = to > from ? from + 1 : from - 1;
  const turning = leaf(viewer, from, to);
  if (!turning) {
    if (viewer.spreads[from].wide >= 0 || viewer.spreads[to].wide >= 0 || Math.abs(to - from) > 1 || near !== to) return finish();
    return bounce(viewer);
  }
  const ms = flipTime(viewer, turning.node.classList.contains("tl-hard"));
  if (ms <= 0) {
    turning.remove();
    return finish();
  }
  viewer.busy = true;
  animate(viewer, turning, 0, 1, ms, () => {
    viewer.busy = false;
    land(viewer, turning, finish);
  });
}

// A dragged leaf let go: it turns on past a quarter of the way, else falls back.
export function release(viewer, turning, p) {
  const complete = p > 0.25;
  animate(viewer, turning, p, complete ? 1 : 0, Math.max(1, Math.min(300, flipTime(viewer, false) * 0.6)), () => {
    viewer.busy = false;
    if (complete) {
      viewer.current = -1;
      land(viewer, turning, () => viewer.show(turning.to, false, "turn"));
    } else {
      viewer.placeSpread(viewer.current);
      viewer.layout();
      turning.remove();
    }
  });
}

// A dragged leaf dropped without a turn (the pointer was taken away).
export function drop(viewer, turning) {
  turning.remove();
  viewer.busy = false;
  viewer.placeSpread(viewer.current);
  viewer.layout();
}

export function bounce(viewer) {
  viewer.bookNode.classList.remove("tl-bounce");
  void viewer.bookNode.offsetWidth;
  viewer.bookNode.classList.add("tl-bounce");
}

// One page at a time: the page slides out, the next one shows.
export function slide(viewer, from, to, finish) {
  viewer.busy = true;
  const out = (to > from) === viewer.book.ltr ? "tl-out-left" : "tl-out-right";
  viewer.bookNode.classList.add(out);
  setTimeout(() => {
    viewer.bookNode.classList.remove(out);
    viewer.busy = false;
    finish();
  }, 180);
}

// One page at a time: the page follows the finger, with the next one (in the direction it moves)
// beside it; let go past a fifth of the page, the turn completes, else the page slides back.
export function followFinger(viewer, drag, dx) {
  const direction = dx < 0 ? "left" : "right";
  if (!drag.peek || drag.peek.direction !== direction) {
    if (drag.peek) drag.peek.remove();
    drag.peek = peek(viewer, direction);
  }
  // Past the first or last page the book gives only a little.
  const moved = drag.peek.to < 0 ? dx / 3 : dx;
  viewer.bookNode.classList.remove("tl-settle");
  viewer.bookNode.style.transform = "translateX(" + moved + "px)";
  drag.shift = moved;
}

function peek(viewer, direction) {
  const forward = (direction === "left") === viewer.book.ltr;
  const to = viewer.current + (forward ? 1 : -1);
  const out = { direction, to: -1, node: null, remove() {} };
  if (to < 0 || to >= viewer.spreads.length) return out;
  const node = viewer.pageNode(pagesOf(viewer.spreads[to])[0]);
  if (!node) return out;
  const pw = viewer.book.pagewidth * viewer.pixelScale;
  const holder = el("div", "tl-slot tl-peek");
  holder.appendChild(node);
  viewer.frame(holder, "middle", (direction === "left" ? 1 : -1) * (pw + 16), pw);
  viewer.bookNode.appendChild(holder);
  out.to = to;
  out.node = holder;
  out.remove = () => holder.parentNode && holder.parentNode.removeChild(holder);
  return out;
}

export function releaseFinger(viewer, drag, dx) {
  const p = drag.peek;
  const width = viewer.bookNode.getBoundingClientRect().width;
  const complete = p && p.to >= 0 && Math.abs(dx) > Math.max(30, width / 5);
  const target = complete ? (p.direction === "left" ? -1 : 1) * (width + 16) : 0;
  viewer.busy = true;
  viewer.bookNode.classList.add("tl-settle");
  viewer.bookNode.style.transform = "translateX(" + target + "px)";
  setTimeout(() => {
    viewer.bookNode.classList.remove("tl-settle");
    viewer.bookNode.style.transform = "";
    viewer.busy = false;
    if (complete) {
      viewer.turnSound();
      viewer.show(p.to, false, "turn");
    }
    if (p) p.remove();
    viewer.preload();
  }, 200);
}
