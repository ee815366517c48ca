// The book on the stage: reads the window's and the bars' sizes, places the sheet, the book, its
// slots and a turning leaf's faces as layout.js works them out, and draws the book's own look (its
// reflection, the shade of its spine and the edges of the pages on either side).
import { el } from "./dom.js";
import { bookScale, edgeWidth, paperFrame, PANEL_WIDTH, placeBook } from "./layout.js";
import { pagesOf } from "./spreads.js";

// A bar the author switched off takes no room.
function barHeight(bar) {
  return bar.classList.contains("tl-off") ? 0 : bar.offsetHeight || 40;
}

export function scale(viewer) {
  const r = viewer.root.getBoundingClientRect();
  const bars = {
    top: viewer.mini ? 0 : barHeight(viewer.top),
    bottom: viewer.mini ? 0 : barHeight(viewer.bottom)
  };
  return bookScale({ book: viewer.book, room: { width: r.width, height: r.height }, bars, narrow: viewer.single || viewer.mini,
    single: viewer.single, panelBeside: viewer.panelBeside, zoom: viewer.zoomSteps[viewer.zoomIndex] });
}

export function layout(viewer) {
  const book = viewer.book, g = scale(viewer), spread = viewer.spreads[viewer.current];
  viewer.stage.style.top = g.topH + "px";
  viewer.stage.style.bottom = g.bottomH + "px";
  // The side panels stand between the bars, whatever their height.
  viewer.root.style.setProperty("--tl-top", g.topH + "px");
  viewer.root.style.setProperty("--tl-bottom", g.bottomH + "px");
  viewer.stage.style.left = (viewer.panelBeside ? PANEL_WIDTH : 0) + "px";
  let cover = "";
  if (!viewer.single && spread && spread.wide < 0) {
    // A cover alone stands in the middle.
    if (spread.left < 0 && spread.right >= 0) cover = "right";
    else if (spread.right < 0 && spread.left >= 0) cover = "left";
  }
  const zoomed = viewer.zoomIndex > viewer.fitIndex;
  const place = placeBook({ book, scale: g, stage: { width: viewer.stage.clientWidth, height: viewer.stage.clientHeight },
    single: viewer.single, zoomed, cover });
  viewer.sheet.style.width = place.sheet.width + "px";
  viewer.sheet.style.height = place.sheet.height + "px";
  const node = viewer.bookNode;
  node.style.width = place.book.width + "px";
  node.style.height = place.book.height + "px";
  node.style.left = place.book.left + "px";
  node.style.top = place.book.top + "px";
  viewer.pixelScale = g.s;
  const pw = place.pageWidth, slots = viewer.slots;
  // The slots' boxes as placed here (the page edges stand against them; reading them back from the
  // page would make the browser lay it out once more).
  const boxes = {};
  if (viewer.single) {
    boxes.left = frame(viewer, slots.left, "middle", 0, pw);
    slots.right.style.cssText = "display:none";
  } else if (spread && spread.wide >= 0) {
    boxes.left = frame(viewer, slots.left, "middle", 0, 2 * pw);
    slots.right.style.cssText = "display:none";
  } else {
    boxes.left = frame(viewer, slots.left, "left", 0, pw);
    boxes.right = frame(viewer, slots.right, "right", pw, pw);
  }
  for (const leaf of node.querySelectorAll(".tl-leaf")) {
    const front = leaf.querySelector(".tl-front"), back = leaf.querySelector(".tl-back");
    frame(viewer, front, front.getAttribute("data-side"), 0, pw);
    frame(viewer, back, back.getAttribute("data-side"), 0, pw);
    // The shade darkens the turning paper, not the stage beside a small page.
    leaf.querySelector(".tl-shade").style.cssText = front.style.cssText;
  }
  viewer.stage.classList.toggle("tl-zoomed", zoomed);
  bookLook(viewer, g.s, spread, boxes);
  viewer.sharpen();
}

// Places a page's paper in its slot (or turning face) of `width` pixels at `left`; returns its box.
export function frame(viewer, box, side, left, width) {
  const s = viewer.pixelScale;
  const node = box.querySelector(".tl-page");
  const f = paperFrame(node && node.tlPaper, side, left, width, s, viewer.book.pageheight);
  const css = "left:" + f.box.left + "px;top:" + f.box.top + "px;width:" + f.box.width + "px;height:" + f.box.height + "px";
  box.style.cssText = css;
  if (node) node.style.transform = (f.shift ? "translate(" + f.shift.x + "px," + f.shift.y + "px) " : "") + "scale(" + s + ")";
  return f.box;
}

// The book's own look: its reflection, the shade of its spine and the edges of the pages on either
// side, as thick as the pages there.
function bookLook(viewer, s, spread, boxes) {
  const b = viewer.book, node = viewer.bookNode;
  if (b.reflection && !viewer.mini) {
    const a = Math.max(0, Math.min(1, b.reflectionalpha));
    const shade = "rgba(0,0,0," + a + ")";
    const mask = b.reflectionfade ? "linear-gradient(transparent 55%, " + shade + ")" : "linear-gradient(" + shade + ", " + shade + ")";
    node.style.webkitBoxReflect = "below " + Math.round(Math.max(0, b.reflectionoffset) * s) + "px " + mask;
  } else {
    node.style.webkitBoxReflect = "";
  }
  const c = Number(b.spinecolor) % 0x1000000, curve = Math.max(-0.5, Math.min(0.5, b.spinecurvature || 0));
  node.style.setProperty("--tl-spine", (c >> 16 & 255) + "," + (c >> 8 & 255) + "," + (c & 255));
  node.style.setProperty("--tl-spine-a", String(Math.abs(curve) * 0.36));
  node.style.setProperty("--tl-spine-a2", String(Math.abs(curve) * 0.28));
  const pages = b.pages.length, shown = pagesOf(spread);
  const before = shown.length ? Math.min(...shown) : 0, after = shown.length ? pages - 1 - Math.max(...shown) : 0;
  const edge = (which, count) => {
    let e = node.querySelector(".tl-edge-" + which);
    if (!e) {
      e = el("div", "tl-edge tl-edge-" + which);
      e.setAttribute("aria-hidden", "true");
      node.appendChild(e);
    }
    let width = edgeWidth(b.pagethickness, count, pages, s);
    // Against the outer side of the paper, which may be narrower than the book's page.
    const slot = which === "left" ? viewer.slots.left : viewer.slots.right, box = boxes[which];
    if (!box || slot.classList.contains("tl-empty")) width = 0;
    e.style.display = width ? "" : "none";
    if (!width) return;
    e.style.width = width + "px";
    e.style.left = (which === "left" ? box.left - width : box.left + box.width) + "px";
    e.style.top = box.top + 1 + "px";
    e.style.height = Math.max(0, box.height - 2) + "px";
  };
  const single = viewer.single || !spread || spread.wide >= 0;
  edge("left", single ? 0 : b.ltr ? before : after);
  edge("right", single ? 0 : b.ltr ? after : before);
}
