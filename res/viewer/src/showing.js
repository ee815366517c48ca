// Which spread is shown: the page nodes (made when a page is about to show, kept for the spreads
// beside the one shown), the slots they stand in, the move to another spread (with a turn or
// without), the page in the address (#/page/N) and the one-page mode of narrow windows.
import { call } from "./bridge.js";
import { fillSlot as fill, whenIdle } from "./dom.js";
import { pagesToLetGo } from "./pagecache.js";
import { render } from "./pages.js";
import { build, pagesOf, spreadOfPage } from "./spreads.js";
import { dropHint } from "./look.js";
import * as textlayer from "./textlayer.js";
import * as turning from "./turning.js";

// Below this width the reader shows one page at a time.
const NARROW = 640;

export function firstPage(viewer) {
  const pages = pagesOf(viewer.spreads[viewer.current]);
  return pages.length ? pages[0] : 0;
}

export function pageNode(viewer, index) {
  if (index < 0 || !viewer.book.pages[index] || viewer.book.pages[index].pending) return null;
  let node = viewer.cache[index];
  if (!node) {
    node = viewer.cache[index] = render(viewer, index);
    textlayer.apply(viewer, index, node);
  }
  return node;
}

export function placeSpread(viewer, index) {
  const spread = viewer.spreads[index];
  if (spread.single >= 0) {
    fill(viewer.slots.left, pageNode(viewer, spread.single));
    fill(viewer.slots.right, null);
  } else if (spread.wide >= 0) {
    fill(viewer.slots.left, pageNode(viewer, spread.wide));
    fill(viewer.slots.right, null);
  } else {
    fill(viewer.slots.left, pageNode(viewer, spread.left));
    fill(viewer.slots.right, pageNode(viewer, spread.right));
  }
}

// The pages to keep loaded around the spread shown: the spreads beside it (the next one first, as a
// reader reads on), every page when the author asked to keep them all.
function pagesToKeep(viewer) {
  const wanted = [];
  const add = (p) => {
    if (wanted.indexOf(p) < 0) wanted.push(p);
  };
  for (const d of [0, 1, -1]) pagesOf(viewer.spreads[viewer.current + d]).forEach(add);
  if (viewer.book.maxloaded === 0 && viewer.complete) for (let i = 0; i < viewer.book.pages.length; i++) add(i);
  return wanted;
}

// Loads the neighbours of the spread shown. The pages kept loaded are at most the author's "Pages
// loaded" (never fewer than the spreads beside the one shown), the farthest let go first; 0 loads
// and keeps every page. New pages are made one at a time while the browser is idle, so that no long
// piece of work lands inside a turn.
export function preload(viewer) {
  const wanted = pagesToKeep(viewer);
  for (const k of pagesToLetGo(Object.keys(viewer.cache), wanted, viewer.book.maxloaded, firstPage(viewer))) {
    const n = viewer.cache[k];
    if (n.parentNode) n.parentNode.removeChild(n);
    delete viewer.cache[k];
    stopPageMedia(viewer, +k);
  }
  const missing = wanted.filter((p) => !viewer.cache[p] || !viewer.cache[p].parentNode);
  // A later call (the reader turned on) takes over: the pages this one still meant to make may be
  // the ones that call has just let go.
  const run = (viewer.preloadRun = (viewer.preloadRun || 0) + 1);
  const step = (deadline) => {
    if (viewer.disposed || run !== viewer.preloadRun) return;
    while (missing.length) {
      // A turn under way takes the frames; the rest waits for the next quiet moment.
      if (viewer.busy) return whenIdle(step, 500);
      const p = missing.shift();
      const node = pageNode(viewer, p);
      if (node && !node.parentNode) viewer.hidden.appendChild(node);
      if (node && node.tlPicture) decodeAhead(node.tlPicture.img);
      if (deadline && deadline.timeRemaining && deadline.timeRemaining() < 4) break;
    }
    if (missing.length) whenIdle(step, 500);
  };
  if (missing.length) whenIdle(step, 500);
}

// A picture waiting beside the spread is decoded before its turn shows it.
function decodeAhead(img) {
  if (!img || typeof img.decode !== "function") return;
  const go = () => img.decode().catch(() => {});
  if (img.complete) go();
  else img.addEventListener("load", go, { once: true });
}

function stopPageMedia(viewer, page) {
  for (const m of viewer.mediaByPage[page] || []) m.pause();
  delete viewer.mediaByPage[page];
}

// Settles when the pictures of the spread on the screen have loaded (or failed).
export function visibleLoaded(viewer) {
  const imgs = Array.from(viewer.bookNode.querySelectorAll(".tl-slot img"));
  return Promise.all(imgs.map((i) => (i.complete ? Promise.resolve() : new Promise((resolve) => {
    i.addEventListener("load", resolve);
    i.addEventListener("error", resolve);
  }))));
}

export function show(viewer, index, animate, why) {
  if (index < 0 || index >= viewer.spreads.length || viewer.busy) return;
  const book = viewer.book;
  const before = viewer.current;
  const pages = pagesOf(viewer.spreads[index]);
  if (!viewer.unlocked && book.password && pages.some((p) => p + 1 >= book.pwstart)) {
    return viewer.askPassword(index, animate, why);
  }
  if (pages.some((p) => book.pages[p].pending)) {
    // A page the start data does not carry: shown once the whole book has arrived.
    viewer.root.classList.add("tl-waiting");
    return viewer.whenComplete().then(() => {
      viewer.root.classList.remove("tl-waiting");
      if (viewer.book.pages.every((p) => !p.pending)) show(viewer, index, animate, why);
    });
  }
  const finish = () => {
    if (index !== before) dropHint(viewer);
    viewer.current = index;
    viewer.showing = index;
    placeSpread(viewer, index);
    viewer.layout();
    viewer.toolbarShown();
    viewer.playMedia();
    updateHash(viewer, why);
    const first = firstPage(viewer);
    viewer.pageChanges.push(first);
    call("onPageChange", [first]);
    if (!viewer.firstPaint) viewer.whenPainted();
    // The spread's texts come with it; the pages beside it are made once its own pictures are in.
    textlayer.want(viewer, pagesOf(viewer.spreads[index]));
    visibleLoaded(viewer).then(() => {
      if (viewer.current === index && !viewer.disposed) preload(viewer);
    });
  };
  viewer.showing = index;
  if (animate && before >= 0 && index !== before) viewer.turnSound();
  if (animate && before >= 0 && Math.abs(index - before) >= 1 && !viewer.single) turning.flip(viewer, before, index, finish);
  else if (animate && before >= 0 && viewer.single) turning.slide(viewer, before, index, finish);
  else finish();
}

export function go(viewer, index, why) {
  if (index < 0 || index >= viewer.spreads.length || index === viewer.current) return;
  show(viewer, index, why !== "hash", why);
}

export function goPage(viewer, page, why) {
  page = Math.max(0, Math.min(viewer.book.pages.length - 1, page));
  go(viewer, spreadOfPage(viewer.spreads, page), why);
}

// A turn by its direction on screen: "left" moves the right-hand page over to the left.
export function turnVisual(viewer, direction) {
  const forward = (direction === "left") === viewer.book.ltr;
  go(viewer, viewer.current + (forward ? 1 : -1), "turn");
}

export function pageFromHash(viewer) {
  const m = /^#\/page\/(\d{1,7})$/.exec(location.hash || "");
  if (!m) return -1;
  const n = parseInt(m[1], 10) - 1;
  return n >= 0 && n < viewer.book.pages.length ? n : -1;
}

export function followHash(viewer) {
  const p = pageFromHash(viewer);
  if (p >= 0 && p !== firstPage(viewer) && pagesOf(viewer.spreads[viewer.current]).indexOf(p) < 0) goPage(viewer, p, "hash");
}

function updateHash(viewer, why) {
  const hash = "#/page/" + (firstPage(viewer) + 1);
  if (location.hash === hash) return;
  try {
    if (why === "open" || why === "resize") history.replaceState(null, "", hash);
    else if (why !== "hash") history.pushState(null, "", hash);
  } catch {
    // Some hosts refuse history changes; the reader works without them.
  }
}

// One page at a time on the mobile page and in narrow windows; true when the mode changed.
export function layoutMode(viewer) {
  const w = window.innerWidth, h = window.innerHeight, b = viewer.book;
  const single = viewer.mobile || w < NARROW || w / Math.max(1, h) < (b.pagewidth / b.pageheight) * 1.15;
  if (viewer.spreads.length && single === viewer.single) return false;
  viewer.single = single;
  viewer.root.classList.toggle("tl-single", single);
  viewer.spreads = build(b.pages, { single, ltr: b.ltr, centercovers: b.centercovers });
  viewer.cache = {};
  return true;
}
