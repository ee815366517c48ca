// Where the book stands on the screen, worked out from numbers alone (stage.js reads the window and
// applies the result): the scale that fits it between the author's margins, its place in a zoomed
// sheet, the box of a page's paper, the thickness of the page edges and the scroll that keeps a
// point in place while zooming. Sizes are CSS pixels; the book's sizes are page units.

// The width of a panel that stands beside the book on a wide screen.
export const PANEL_WIDTH = 300;

// The room (in page units) the book's reflection takes below it.
export function reflectionRoom(book) {
  return book.reflection ? 0.2 * book.pageheight + Math.max(0, Math.min(book.reflectionoffset, book.pageheight)) : 0;
}

// The scale of the book in a `room` (the reader's box) with bars of the given heights: `fit` fills the
// room between the margins, `s` is that times the zoom. The author's margins run from the window's
// edges to the book, bars included; never less than room for the side arrows and a small gap beside
// the bars, never more than a quarter of the window. A narrow view (one page, mini mode) keeps small
// fixed margins.
export function bookScale({ book, room, bars, narrow, single, panelBeside, zoom }) {
  const m = (v, least, most) => Math.max(least, Math.min(isFinite(v) ? v : 0, most));
  const left = narrow ? 8 : m(book.marginleft, 48, room.width * 0.25);
  const right = narrow ? 8 : m(book.marginright, 48, room.width * 0.25);
  const above = narrow ? 4 : m(book.margintop - bars.top, 10, room.height * 0.25);
  const below = narrow ? 4 : m(book.marginbottom - bars.bottom, 10, room.height * 0.25);
  const beside = panelBeside ? PANEL_WIDTH : 0;
  const availW = Math.max(50, room.width - beside - left - right);
  const availH = Math.max(50, room.height - bars.top - bars.bottom - above - below);
  const w = single ? book.pagewidth : 2 * book.pagewidth;
  const fit = Math.min(availW / w, availH / (book.pageheight + reflectionRoom(book)));
  return { fit, s: fit * zoom, topH: bars.top, bottomH: bars.bottom, above, below, left, right };
}

// The scale that fits a w x h book into an availW x availH room.
export function fitScale(w, h, availW, availH) {
  if (!(w > 0 && h > 0)) return 1;
  return Math.max(0.01, Math.min(availW / w, availH / h));
}

// The sheet (the scrolled area of the stage) and the book's box on it. `scale` comes from bookScale;
// `stage` is the stage's inner size; `cover` is "left" or "right" when a cover stands alone on that
// side of a spread (it moves to the middle). A zoomed book keeps the room it had around it, so any
// point of it can stay under the pointer.
export function placeBook({ book, scale, stage, single, zoomed, cover }) {
  const s = scale.s, pw = book.pagewidth * s, ph = book.pageheight * s;
  const w = single ? pw : 2 * pw, room = reflectionRoom(book) * s;
  let padX = 8, padY = 8;
  if (zoomed) {
    padX = Math.max(8, (stage.width - (single ? 1 : 2) * book.pagewidth * scale.fit) / 2);
    padY = Math.max(8, (stage.height - (book.pageheight + reflectionRoom(book)) * scale.fit) / 2);
  }
  const across = Math.max(stage.width, w + 2 * padX), down = Math.max(stage.height, ph + room + 2 * padY);
  const shift = single ? 0 : cover === "right" ? -pw / 2 : cover === "left" ? pw / 2 : 0;
  // Between the margins; a zoomed book is centred in its sheet.
  const centre = zoomed ? across / 2 : (scale.left + (stage.width - scale.right)) / 2;
  const middle = zoomed ? down / 2 : (stage.height + scale.above - scale.below) / 2;
  return {
    sheet: { width: across, height: down },
    book: { left: Math.max(8, centre - w / 2 + shift), top: Math.max(8, middle - (ph + room) / 2), width: w, height: ph },
    pageWidth: pw, pageHeight: ph
  };
}

// A page's paper in its slot (or turning face) of `width` pixels at `left`: a page smaller than the
// book's page (`paper`, page units, or null for the whole page) stands against the spine ("left"
// and "right" pages) or in the middle, at the height the import gave it. Returns the box and the
// shift of the page's own drawing inside it.
export function paperFrame(paper, side, left, width, s, pageHeight) {
  if (!paper) return { box: { left, top: 0, width, height: pageHeight * s }, shift: null };
  const w = paper.w * s, x = side === "left" ? width - w : side === "right" ? 0 : paper.x * s;
  return { box: { left: left + x, top: paper.y * s, width: w, height: paper.h * s }, shift: { x: -paper.x * s, y: -paper.y * s } };
}

// The width in pixels of the page edge on one side: a thick book shows more edge; the pages still to
// read and those read share it. `count`: the pages on that side, `pages`: all pages.
export function edgeWidth(thickness, count, pages, s) {
  const thick = Math.max(0, Math.min(5, thickness || 0));
  if (!(thick > 0 && count > 0)) return 0;
  return Math.max(1, Math.round(thick * 12 * s * Math.min(1, count / Math.max(1, pages - 1))));
}

// Zooming from scale s0 to s1 keeps the page point under (x, y) of the view in place. view: the
// scroll offsets and the place of the book before (book0) and after (book1) inside the scrolled
// sheet; (x, y) relative to the view's top left. Returns the new scroll offsets.
export function zoomScroll(view, x, y, s0, s1) {
  const u = (view.scrollLeft + x - view.book0.left) / s0;
  const v = (view.scrollTop + y - view.book0.top) / s0;
  return { left: view.book1.left + u * s1 - x, top: view.book1.top + v * s1 - y };
}
