// The reader's input: a page corner dragged or a page half clicked turns the page (one-page mode: the
// page follows the finger), a zoomed page moves by dragging (or follows the mouse), the wheel zooms or
// turns, a double click zooms, and the keys: the author's keys, arrows, Page Up and Down, Home, End,
// Space, + and -, Escape, and Ctrl+P for the reader's own printing.
import { pagesOf } from "./spreads.js";
import * as turning from "./turning.js";
import { panBy } from "./zoom.js";

// Where a press may take hold of a page: the parts of the outer edge the author named ("top",
// "middle", "bottom": thirds of the page's height) and, with a drag range in pixels, only that
// close to the outer edge ("auto": anywhere on the page's half).
export function inDragArea(viewer, x, y, r) {
  const b = viewer.book;
  const parts = String(b.dragarea || "").toLowerCase().split(",").map((p) => p.trim())
    .filter((p) => p === "top" || p === "middle" || p === "bottom");
  if (parts.length) {
    const f = (y - r.top) / Math.max(1, r.height);
    const third = f < 1 / 3 ? "top" : f < 2 / 3 ? "middle" : "bottom";
    if (parts.indexOf(third) < 0) return false;
  }
  const range = parseFloat(b.dragrange);
  if (/^\s*auto\s*$/i.test(String(b.dragrange)) || !(range > 0)) return true;
  const reach = range * viewer.pixelScale;
  return x - r.left <= reach || r.right - x <= reach;
}

export function bind(viewer) {
  const stage = viewer.stage;
  let drag = null, pan = null;
  const zoomed = () => viewer.zoomIndex > viewer.fitIndex;
  stage.addEventListener("pointerdown", (ev) => {
    if (zoomed() && ev.button === 0 && !viewer.book.automove) {
      // A zoomed page is moved by dragging it.
      pan = { x: ev.clientX, y: ev.clientY, left: stage.scrollLeft, top: stage.scrollTop };
      return;
    }
    if (viewer.busy || ev.button !== 0) return;
    const r = viewer.bookNode.getBoundingClientRect();
    if (ev.clientX < r.left || ev.clientX > r.right || ev.clientY < r.top || ev.clientY > r.bottom) return;
    if (!viewer.single && !inDragArea(viewer, ev.clientX, ev.clientY, r)) return;
    drag = { x: ev.clientX, y: ev.clientY, moved: false, leaf: null, dir: null, width: r.width };
    if (!viewer.single) drag.dir = ev.clientX > r.left + r.width / 2 ? "left" : "right";
    try {
      stage.setPointerCapture(ev.pointerId);
    } catch {
      // not every pointer can be captured
    }
  });
  stage.addEventListener("pointermove", (ev) => {
    if (viewer.book.automove && zoomed() && ev.pointerType !== "touch") {
      // "Mouse Auto": the zoomed page follows the pointer, its edges reached at the stage's edges.
      const sr = stage.getBoundingClientRect();
      const fx = Math.max(0, Math.min(1, (ev.clientX - sr.left) / Math.max(1, sr.width)));
      const fy = Math.max(0, Math.min(1, (ev.clientY - sr.top) / Math.max(1, sr.height)));
      stage.scrollLeft = fx * (stage.scrollWidth - stage.clientWidth);
      stage.scrollTop = fy * (stage.scrollHeight - stage.clientHeight);
      return;
    }
    if (pan) {
      stage.scrollLeft = pan.left - (ev.clientX - pan.x);
      stage.scrollTop = pan.top - (ev.clientY - pan.y);
      return;
    }
    if (!drag) return;
    const dx = ev.clientX - drag.x;
    if (!drag.moved && Math.abs(dx) < 6) return;
    drag.moved = true;
    if (viewer.single) {
      turning.followFinger(viewer, drag, dx);
      return;
    }
    if (!drag.leaf) {
      const forward = (drag.dir === "left") === viewer.book.ltr;
      const to = viewer.current + (forward ? 1 : -1);
      if (to < 0 || to >= viewer.spreads.length) return;
      if (pagesOf(viewer.spreads[to]).some((p) => viewer.book.pages[p].pending)) {
        drag = null;
        viewer.go(to, "turn");
        return;
      }
      drag.leaf = turning.leaf(viewer, viewer.current, to);
      if (!drag.leaf) {
        viewer.placeSpread(viewer.current);
        viewer.layout();
        drag = null;
        return;
      }
      viewer.busy = true;
    }
    drag.p = Math.max(0, Math.min(1, (drag.dir === "left" ? -dx : dx) / drag.width));
    drag.leaf.set(drag.p);
  });
  stage.addEventListener("pointerup", (ev) => {
    pan = null;
    if (!drag) return;
    const d = drag;
    drag = null;
    const dx = ev.clientX - d.x;
    if (viewer.single) {
      const r = viewer.bookNode.getBoundingClientRect();
      if (d.moved) turning.releaseFinger(viewer, d, dx);
      else viewer.turnVisual(ev.clientX > r.left + r.width / 2 ? "left" : "right");
      return;
    }
    if (d.leaf) turning.release(viewer, d.leaf, d.p);
    else if (!d.moved) viewer.turnVisual(d.dir);
  });
  stage.addEventListener("pointercancel", () => {
    if (drag && viewer.single && drag.moved) turning.releaseFinger(viewer, drag, 0);
    if (drag && drag.leaf) turning.drop(viewer, drag.leaf);
    drag = null;
  });
  stage.addEventListener("dblclick", (ev) => {
    if (viewer.book.zoomdoubleclick)
      viewer.zoom(viewer.zoomIndex !== viewer.fitIndex ? viewer.fitIndex - viewer.zoomIndex : 1, ev.clientX, ev.clientY);
  });
  // The mouse wheel zooms ("Mouse wheel zoom") or turns the pages; a zoomed book scrolls.
  let lastWheel = -Infinity;
  stage.addEventListener("wheel", (ev) => {
    if (!ev.deltaY) return;
    if (viewer.book.zoomwheel) {
      ev.preventDefault();
      viewer.zoom(ev.deltaY < 0 ? 1 : -1, ev.clientX, ev.clientY);
      return;
    }
    if (ev.ctrlKey || zoomed()) return;
    ev.preventDefault();
    // One turn a notch; a touchpad's stream of small steps turns once.
    const now = performance.now();
    if (now - lastWheel < 450 || viewer.busy) return;
    lastWheel = now;
    viewer.go(viewer.current + (ev.deltaY > 0 ? 1 : -1), "wheel");
  }, { passive: false });
  // The browser's own pinch zoom shows the pages larger: they get sharper pictures.
  if (window.visualViewport) {
    window.visualViewport.addEventListener("resize", () => {
      if (!viewer.disposed && viewer.current >= 0) viewer.sharpen();
    });
  }
  document.addEventListener("keydown", (ev) => key(viewer, ev));
  document.addEventListener("fullscreenchange", () => viewer.toggles());
}

export function key(viewer, ev) {
  if (viewer.disposed || !viewer.book) return;
  const tag = (ev.target && ev.target.tagName) || "";
  if ((ev.ctrlKey || ev.metaKey) && !ev.altKey && (ev.key === "p" || ev.key === "P")) {
    // The browser's own print would print the screen; the reader offers its pages instead.
    ev.preventDefault();
    viewer.print();
    return;
  }
  if (ev.key === "Escape" && viewer.closeDialog()) return;
  if (tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT") {
    if (ev.key === "Escape") viewer.closePanel();
    return;
  }
  if (ev.ctrlKey || ev.metaKey || ev.altKey) return;
  const k = viewer.book.keys, code = ev.keyCode;
  // Buttons and links answer Space and Enter themselves; anywhere else Space turns the page.
  const control = tag === "BUTTON" || tag === "A" || (ev.target && ev.target.getAttribute && ev.target.getAttribute("role") === "link");
  const zoomedIn = viewer.zoomIndex > viewer.fitIndex;
  const step = 0.1;
  let handled = true;
  if (k.next && code === k.next) viewer.go(viewer.current + 1, "key");
  else if (k.prev && code === k.prev) viewer.go(viewer.current - 1, "key");
  else if (k.first && code === k.first) viewer.goPage(0, "key");
  else if (k.last && code === k.last) viewer.goPage(viewer.book.pages.length - 1, "key");
  else if (k.zoomin && code === k.zoomin) viewer.zoom(1);
  else if (k.zoomout && code === k.zoomout) viewer.zoom(-1);
  else if (k.fullscreen && code === k.fullscreen) viewer.fullscreen(!document.fullscreenElement);
  else if (zoomedIn && /^Arrow/.test(ev.key)) panBy(viewer, ev.key === "ArrowLeft" ? -step : ev.key === "ArrowRight" ? step : 0,
    ev.key === "ArrowUp" ? -step : ev.key === "ArrowDown" ? step : 0);
  else if (ev.key === " " && !control) viewer.go(viewer.current + (ev.shiftKey ? -1 : 1), "key");
  else if (ev.key === "ArrowRight") viewer.turnVisual("left");
  else if (ev.key === "ArrowLeft") viewer.turnVisual("right");
  else if (ev.key === "PageDown") viewer.go(viewer.current + 1, "key");
  else if (ev.key === "PageUp") viewer.go(viewer.current - 1, "key");
  else if (ev.key === "Home") viewer.goPage(0, "key");
  else if (ev.key === "End") viewer.goPage(viewer.book.pages.length - 1, "key");
  else if (ev.key === "+" || ev.key === "=") viewer.zoom(1);
  else if (ev.key === "-") viewer.zoom(-1);
  else if (ev.key === "Escape" && viewer.panel) viewer.closePanel();
  else handled = false;
  if (handled) ev.preventDefault();
}
