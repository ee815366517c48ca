// Zoom: the author's zoom steps (the smallest step, the zoom at the start), zooming about the point
// under the pointer (or the focus) so it stays in place, and moving a zoomed view.
import { zoomScroll } from "./layout.js";

export function prepareSteps(viewer) {
  const book = viewer.book;
  let steps = String(book.zoomsnap).split(",").map((s) => parseFloat(s))
    .filter((z) => isFinite(z) && z > 0 && z <= Math.max(book.zoommaxscale, 1) * 4).sort((a, b) => a - b);
  if (steps.indexOf(1) < 0) steps.unshift(1);
  steps = steps.filter((z) => z >= 1);
  // "Min Step": the reader may zoom out below the size that fills the stage, down to the smallest step.
  const least = book.zoomminscale;
  if (!book.useminfixzoom && least > 0.05 && least < 1) steps.unshift(least);
  viewer.zoomSteps = steps;
  viewer.fitIndex = steps.indexOf(1);
  // "Zoom in start": the book opens at the author's zoom (a factor of the size that fills the stage).
  const start = parseFloat(String(book.zoominit).replace(",", "."));
  if (!book.zoomliquidscaling && start > 0 && Math.abs(start - 1) > 0.001 && start <= 10) {
    if (steps.indexOf(start) < 0) steps.push(start);
    steps.sort((a, b) => a - b);
    viewer.fitIndex = steps.indexOf(1);
    viewer.startZoom = steps.indexOf(start);
  }
  viewer.zoomIndex = viewer.fitIndex;
}

// Zooms by `delta` steps about a point of the screen (clientX, clientY), which stays where it is:
// the pointer, else the focused element of the book, else the middle of the view.
export function zoom(viewer, delta, clientX, clientY) {
  const i = Math.max(0, Math.min(viewer.zoomSteps.length - 1, viewer.zoomIndex + delta));
  if (i === viewer.zoomIndex) return;
  const stage = viewer.stage, r = stage.getBoundingClientRect();
  if (clientX === undefined) {
    const focus = document.activeElement;
    if (focus && focus !== stage && viewer.bookNode.contains(focus)) {
      const f = focus.getBoundingClientRect();
      clientX = f.left + f.width / 2;
      clientY = f.top + f.height / 2;
    } else {
      clientX = r.left + r.width / 2;
      clientY = r.top + r.height / 2;
    }
  }
  const x = Math.max(0, Math.min(r.width, clientX - r.left)), y = Math.max(0, Math.min(r.height, clientY - r.top));
  const book = viewer.bookNode;
  const view = { scrollLeft: stage.scrollLeft, scrollTop: stage.scrollTop, book0: { left: book.offsetLeft, top: book.offsetTop } };
  const s0 = viewer.pixelScale;
  // The book moves to its new place at once: the view's scroll makes up for it in the same frame.
  book.style.transition = "none";
  viewer.zoomIndex = i;
  if (viewer.zoomBar) viewer.zoomBar.value = String(i);
  viewer.layout();
  view.book1 = { left: book.offsetLeft, top: book.offsetTop };
  const to = zoomScroll(view, x, y, s0, viewer.pixelScale);
  stage.scrollLeft = to.left;
  stage.scrollTop = to.top;
  requestAnimationFrame(() => (book.style.transition = ""));
}

// Moves a zoomed view by fractions of its size.
export function panBy(viewer, fx, fy) {
  viewer.stage.scrollLeft += fx * viewer.stage.clientWidth;
  viewer.stage.scrollTop += fy * viewer.stage.clientHeight;
}
