// Printing: the reader's pages, one page per sheet and each page whole, never the screen. The print
// button and Ctrl+P open the print dialog, which chooses the pages (the current page, the spread shown
// or a range, printrange.js); printPages then lays those pages out for the printer and asks the
// browser (or the program hosting the reader) to print with window.print(). Sheets the reader prints
// carry each page as the reader shows it: its largest picture, fetched only then, with the elements
// the author placed on the page. A print the browser starts from its own menu prints the spread shown
// from the pictures on the screen: such a print gives no time to load anything, and a reader who never
// prints should not download print pictures.
import { bookPath, colour } from "./bookfiles.js";
import { el } from "./dom.js";
import { drawElement, paper, paperBox, place } from "./pages.js";
import { printPages as chosenPages } from "./printrange.js";
import { pagesOf } from "./spreads.js";

// A length in pixels in a style text.
const PIXELS = /(^|[\s:(,])(-?\d*\.?\d+(?:e[-+]?\d+)?)px\b/gi;

export function bind(viewer) {
  window.addEventListener("beforeprint", () => beforePrint(viewer));
  window.addEventListener("afterprint", () => afterPrint(viewer));
}

// Closes the print dialog when it is open; true when it was.
export function closeDialog(viewer) {
  const box = viewer.root.querySelector(".tl-print-dialog");
  if (!box) return false;
  box.parentNode.removeChild(box);
  const back = viewer.printOpener;
  viewer.printOpener = null;
  if (back && back.isConnected) back.focus();
  else viewer.stage.focus();
  return true;
}

// The print dialog: which pages to print.
export function askPrint(viewer) {
  if (viewer.root.querySelector(".tl-print-dialog")) return;
  const shown = pagesOf(viewer.spreads[viewer.current]);
  if (!shown.length) return;
  viewer.printOpener = document.activeElement;
  const box = el("form", "tl-dialog tl-print-dialog");
  box.setAttribute("role", "dialog");
  box.setAttribute("aria-labelledby", "tl-print-title");
  const title = el("h2", "", viewer.text("LNG_PRINT_TITLE", "Print"));
  title.id = "tl-print-title";
  box.appendChild(title);
  const count = viewer.book.pages.length;
  const option = (value, text, checked) => {
    const label = el("label", "tl-print-choice");
    const radio = el("input");
    radio.type = "radio";
    radio.name = "tl-print";
    radio.value = value;
    radio.checked = !!checked;
    label.appendChild(radio);
    label.appendChild(document.createTextNode(" " + text));
    box.appendChild(label);
    return label;
  };
  const spreadText = shown.length > 1 ? shown[0] + 1 + "-" + (shown[shown.length - 1] + 1) : String(shown[0] + 1);
  option("page", viewer.pageLabel(shown[0]), shown.length === 1);
  if (shown.length > 1) option("spread", viewer.text("LNG_PRINT_CURRENT", "Current pages") + " (" + spreadText + ")", true);
  const range = option("range", viewer.text("LNG_PRINT_RANGE", "Pages"), false);
  const number = (value, label) => {
    const input = el("input", "tl-print-number");
    input.type = "number";
    input.min = "1";
    input.max = String(count);
    input.value = String(value);
    input.setAttribute("aria-label", label);
    input.addEventListener("focus", () => (range.querySelector("input").checked = true));
    range.appendChild(input);
    return input;
  };
  const from = number(shown[0] + 1, viewer.text("LNG_PRINT_FROM", "From page"));
  range.appendChild(document.createTextNode(" \u2013 "));
  const to = number(shown[shown.length - 1] + 1, viewer.text("LNG_PRINT_TO", "To page"));
  const buttons = el("div", "tl-dialog-buttons");
  const ok = el("button", "tl-ok", viewer.text("LNG_PRINT_OK", "Print"));
  ok.type = "submit";
  const cancel = el("button", "tl-cancel", viewer.text("LNG_PRINT_CANCEL", "Cancel"));
  cancel.type = "button";
  cancel.addEventListener("click", () => closeDialog(viewer));
  buttons.appendChild(ok);
  buttons.appendChild(cancel);
  box.appendChild(buttons);
  box.addEventListener("submit", (ev) => {
    ev.preventDefault();
    const checked = box.querySelector("input[name=tl-print]:checked");
    const pages = chosenPages(checked ? checked.value : "spread", shown, from.value, to.value, count);
    closeDialog(viewer);
    printPages(viewer, pages);
  });
  viewer.root.appendChild(box);
  (box.querySelector("input[name=tl-print]:checked") || ok).focus();
}

// What the page drawing asks of its viewer, for a sheet: the reader's file addresses, and nothing
// recorded, reported or played (a sheet is never on the screen).
function sheetViewer(viewer) {
  const nothing = () => {};
  return { url: (path) => viewer.url(path), data: viewer.data, reportError: nothing, pictureRequested: nothing,
    pictureLoaded: nothing, media: nothing };
}

// The source of a page's picture on its sheet: the picture on the screen (a print the browser started
// gives no time to load another), else the page's print picture, else its own picture.
function pictureSource(viewer, p, page, shownOnly) {
  const cached = viewer.cache[p] && viewer.cache[p].tlPicture;
  if (shownOnly && cached) return cached.img.getAttribute("src");
  const path = bookPath(page.print, true) || (page.elements[0] && bookPath(page.elements[0].src, true));
  if (path) return viewer.url(path);
  return cached ? cached.img.getAttribute("src") : null;
}

// One page as the reader shows it: its paper, its picture and the elements the author placed on it
// (text, pictures, areas, a video's still), in page units. Movies and sounds have nothing to print.
function drawSheetPage(viewer, p, page, src) {
  const b = viewer.book, w = page.wide ? b.pagewidth * 2 : b.pagewidth, h = b.pageheight;
  const node = el("div", "tl-print-page");
  node.style.width = w + "px";
  node.style.height = h + "px";
  node.style.background = paper(colour(page.bgcolor, true));
  const drawer = sheetViewer(viewer), printed = { index: p };
  let shown = 0;
  const still = (e, i, path, alt) => {
    const holder = el("div", "tl-elem");
    place(holder, e);
    const img = el("img", "tl-picture");
    img.alt = alt;
    img.src = path;
    if (e.keepar) img.style.objectFit = "contain";
    holder.appendChild(img);
    holder.style.zIndex = String(i + 1);
    node.appendChild(holder);
    shown++;
    return img;
  };
  page.elements.forEach((e, i) => {
    const movie = e.yt || /\.swf$/i.test(e.src || "");
    if (i === 0 && src && e.kind === "img" && !movie) {
      still(e, i, src, viewer.pageLabel(p)).setAttribute("data-page", String(p));
    } else if (e.kind === "vid") {
      if (bookPath(e.preview)) still(e, i, viewer.url(bookPath(e.preview)), "");
    } else if (!movie && e.kind !== "snd" && drawElement(printed, e, i, drawer, node)) {
      shown++;
    }
  });
  return shown ? node : null;
}

// The page drawn in page units (CSS pixels) on a sheet of any size: every length becomes a multiple of
// --tl-unit, the length of a page unit on the sheet, so that the page fills the sheet whole. (Scaling
// the page as a picture, by a transform or an SVG box, is what older engines print wrongly.)
function inSheetUnits(node) {
  for (const e of [node, ...node.querySelectorAll("*")]) {
    const css = e.getAttribute("style");
    if (css && /px/.test(css)) e.setAttribute("style", css.replace(PIXELS, "$1calc($2 * var(--tl-unit))"));
  }
}

// The sheets to print: one per page, the page whole on it as the reader shows it, from its largest
// picture (or the one on the screen).
function printArea(viewer, pages, shownOnly) {
  const old = document.querySelector("body > .tl-print");
  if (old) old.parentNode.removeChild(old);
  const area = el("div", "tl-print");
  const b = viewer.book;
  for (const p of pages) {
    const page = b.pages[p];
    if (!page || page.pending) continue;
    const node = drawSheetPage(viewer, p, page, pictureSource(viewer, p, page, shownOnly));
    if (!node) continue;
    // Only the paper: a page smaller than the book's is printed as the reader shows it.
    const box = paperBox(page, page.wide ? b.pagewidth * 2 : b.pagewidth, b.pageheight);
    node.style.left = -box.x + "px";
    node.style.top = -box.y + "px";
    const frame = el("div", "tl-print-paper");
    frame.style.width = box.w + "px";
    frame.style.height = box.h + "px";
    frame.appendChild(node);
    inSheetUnits(frame);
    // A page unit on the sheet: the page as large as the sheet (its printable area) allows.
    frame.style.setProperty("--tl-unit", "min(calc(100vw / " + box.w + "), calc((100vh - 1px) / " + box.h + "))");
    const sheet = el("div", "tl-print-sheet");
    sheet.setAttribute("data-page", String(p));
    sheet.appendChild(frame);
    area.appendChild(sheet);
  }
  document.body.appendChild(area);
  return area;
}

function decoded(area) {
  const imgs = Array.from(area.querySelectorAll("img"));
  return Promise.all(imgs.map((i) => (i.decode ? i.decode().catch(() => {}) : Promise.resolve())));
}

// Prints the given pages (0-based): lays them out, waits for their pictures, asks for the print.
export function printPages(viewer, pages) {
  const wanted = pages.slice(0, 2000);
  viewer.whenComplete().then(() => {
    const area = printArea(viewer, wanted, false);
    area.setAttribute("data-chosen", "1");
    return decoded(area).then(() => {
      viewer.printed = (viewer.printed || 0) + 1;
      window.print();
      // A hosting program is only asked to print by window.print(), which returns at once; it prints
      // the page afterwards, so the chosen sheets stay until that print of its own is over.
      if (window.TurnleafHost && area.parentNode) area.setAttribute("data-host", "waiting");
    });
  });
}

// A print the browser started (its menu): the pages shown, from the pictures on the screen.
function beforePrint(viewer) {
  if (viewer.disposed || viewer.current < 0) return;
  const chosen = document.querySelector("body > .tl-print[data-chosen]");
  if (chosen) {
    if (chosen.getAttribute("data-host") === "waiting") chosen.setAttribute("data-host", "printing");
    return;
  }
  printArea(viewer, pagesOf(viewer.spreads[viewer.current]), true);
}

function afterPrint(viewer) {
  const area = document.querySelector("body > .tl-print");
  if (!area || area.getAttribute("data-host") === "waiting") return;
  area.parentNode.removeChild(area);
}
