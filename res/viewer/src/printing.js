// Printing: the reader's pages, one page per sheet and each page whole, never the screen. The print
// button and Ctrl+P open the print dialog, which chooses the pages (the current page, the spread shown
// or a range, printrange.js); printPages then lays those pages out for the printer and asks the
// browser (or the program hosting the reader) to print with window.print(). Sheets the reader prints
// carry each page's largest picture, fetched only then. A print the browser starts from its own menu
// prints the spread shown from the pictures on the screen: such a print gives no time to load
// anything, and a reader who never prints should not download print pictures.
import { bookPath } from "./bookfiles.js";
import { el } from "./dom.js";
import { printPages as chosenPages } from "./printrange.js";
import { pagesOf } from "./spreads.js";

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

// The sheets to print: one per page, its largest picture (the page's print picture when it has one)
// with the page's other elements, whole on the sheet.
function printArea(viewer, pages, shownOnly) {
  const old = document.querySelector("body > .tl-print");
  if (old) old.parentNode.removeChild(old);
  const area = el("div", "tl-print");
  const b = viewer.book;
  for (const p of pages) {
    const page = b.pages[p];
    if (!page || page.pending) continue;
    const sheet = el("div", "tl-print-sheet");
    const img = el("img");
    img.alt = viewer.pageLabel(p);
    const cached = viewer.cache[p] && viewer.cache[p].tlPicture;
    let src = shownOnly && cached ? cached.img.getAttribute("src") : null;
    if (!src) {
      const path = bookPath(page.print, true) || (page.elements[0] && bookPath(page.elements[0].src, true));
      if (!path && cached) src = cached.img.getAttribute("src");
      else if (path) src = viewer.url(path);
    }
    if (!src) continue;
    img.src = src;
    img.setAttribute("data-page", String(p));
    const w = page.wide ? b.pagewidth * 2 : b.pagewidth;
    // The sheet keeps the page's shape, so a page never spills onto a second sheet.
    img.style.aspectRatio = w + " / " + b.pageheight;
    sheet.appendChild(img);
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
