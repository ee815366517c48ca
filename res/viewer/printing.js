// Printing: the reader's pages, one page per sheet and each page whole, never the screen. The print
// button and Ctrl+P ask which pages (the current page, the spread shown or a range); a print the
// browser starts from its menu prints the spread shown. Sheets carry each page's largest picture: for
// the browser's own print they are fetched a moment after a spread is shown (a print gives no time to
// load anything), and a picture not there yet is printed from the one on the screen. Loaded after
// viewer.js, whose viewer it extends.
(function () {
  "use strict";
  var T = window.Turnleaf;
  var F = T.files, S = T.spreads;
  var V = T.Viewer.prototype;

  function el(tag, cls, text) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  V.print = function () {
    this.askPrint();
  };

  V.closePrintDialog = function () {
    var box = this.root.querySelector(".tl-print-dialog");
    if (!box) return;
    box.parentNode.removeChild(box);
    var back = this.printOpener;
    this.printOpener = null;
    if (back && back.isConnected) back.focus();
    else this.stage.focus();
  };

  V.askPrint = function () {
    var self = this;
    if (this.root.querySelector(".tl-print-dialog")) return;
    var shown = S.pagesOf(this.spreads[this.current]);
    if (!shown.length) return;
    this.printOpener = document.activeElement;
    var box = el("form", "tl-dialog tl-print-dialog");
    box.setAttribute("role", "dialog");
    box.setAttribute("aria-labelledby", "tl-print-title");
    var title = el("h2", "", this.text("LNG_PRINT_TITLE", "Print"));
    title.id = "tl-print-title";
    box.appendChild(title);
    var count = this.book.pages.length;
    var option = function (value, text, checked) {
      var label = el("label", "tl-print-choice");
      var radio = el("input");
      radio.type = "radio";
      radio.name = "tl-print";
      radio.value = value;
      radio.checked = !!checked;
      label.appendChild(radio);
      label.appendChild(document.createTextNode(" " + text));
      box.appendChild(label);
      return label;
    };
    var spreadText = shown.length > 1 ? shown[0] + 1 + "-" + (shown[shown.length - 1] + 1) : String(shown[0] + 1);
    option("page", this.pageLabel(shown[0]), shown.length === 1);
    if (shown.length > 1) option("spread", this.text("LNG_PRINT_CURRENT", "Current pages") + " (" + spreadText + ")", true);
    var range = option("range", this.text("LNG_PRINT_RANGE", "Pages"), false);
    var number = function (value, label) {
      var input = el("input", "tl-print-number");
      input.type = "number";
      input.min = "1";
      input.max = String(count);
      input.value = String(value);
      input.setAttribute("aria-label", label);
      input.addEventListener("focus", function () {
        range.querySelector("input").checked = true;
      });
      range.appendChild(input);
      return input;
    };
    var from = number(shown[0] + 1, this.text("LNG_PRINT_FROM", "From page"));
    range.appendChild(document.createTextNode(" \u2013 "));
    var to = number(shown[shown.length - 1] + 1, this.text("LNG_PRINT_TO", "To page"));
    var buttons = el("div", "tl-dialog-buttons");
    var ok = el("button", "tl-ok", this.text("LNG_PRINT_OK", "Print"));
    ok.type = "submit";
    var cancel = el("button", "tl-cancel", this.text("LNG_PRINT_CANCEL", "Cancel"));
    cancel.type = "button";
    cancel.addEventListener("click", function () {
      self.closePrintDialog();
    });
    buttons.appendChild(ok);
    buttons.appendChild(cancel);
    box.appendChild(buttons);
    box.addEventListener("submit", function (ev) {
      ev.preventDefault();
      var checked = box.querySelector("input[name=tl-print]:checked");
      var pages = T.geometry.printPages(checked ? checked.value : "spread", shown, from.value, to.value, count);
      self.closePrintDialog();
      self.printPages(pages);
    });
    this.root.appendChild(box);
    (box.querySelector("input[name=tl-print]:checked") || ok).focus();
  };

  // The sheets to print: one per page, its largest picture (the page's print picture when it has one)
  // with the page's other elements, whole on the sheet.
  V.printArea = function (pages, shownOnly) {
    var self = this;
    var old = document.querySelector("body > .tl-print");
    if (old) old.parentNode.removeChild(old);
    var area = el("div", "tl-print");
    var b = this.book;
    pages.forEach(function (p) {
      var page = b.pages[p];
      if (!page || page.pending) return;
      var sheet = el("div", "tl-print-sheet");
      var img = el("img");
      img.alt = self.pageLabel(p);
      var cached = self.cache[p] && self.cache[p].tlPicture;
      var src = shownOnly && cached ? cached.img.getAttribute("src") : null;
      if (!src) {
        var path = F.bookPath(page.print, true) || (page.elements[0] && F.bookPath(page.elements[0].src, true));
        if (!path && cached) src = cached.img.getAttribute("src");
        else if (path) src = self.url(path);
      }
      if (!src) return;
      img.src = src;
      img.setAttribute("data-page", String(p));
      var w = page.wide ? b.pagewidth * 2 : b.pagewidth;
      // The sheet keeps the page's shape, so a page never spills onto a second sheet.
      img.style.aspectRatio = w + " / " + b.pageheight;
      sheet.appendChild(img);
      area.appendChild(sheet);
    });
    document.body.appendChild(area);
    return area;
  };

  function decoded(area) {
    return Promise.all(Array.prototype.slice.call(area.querySelectorAll("img")).map(function (i) {
      return i.decode ? i.decode().catch(function () {}) : Promise.resolve();
    }));
  }

  V.printPages = function (pages) {
    var self = this;
    var wanted = pages.slice(0, 2000);
    this.whenComplete().then(function () {
      var area = self.printArea(wanted, false);
      area.setAttribute("data-chosen", "1");
      return decoded(area).then(function () {
        self.printed = (self.printed || 0) + 1;
        window.print();
        // A hosting program is only asked to print by window.print(), which returns at once; it prints
        // the page afterwards, so the chosen sheets stay until that print of its own is over.
        if (window.TurnleafHost && area.parentNode) area.setAttribute("data-host", "waiting");
      });
    });
  };

  // The sheets of the spread shown with their largest pictures, made ready for the browser's own print
  // once the spread has stood for a moment. data-ready tells that every picture has arrived.
  var PREPARE_DELAY = 800;
  V.preparePrint = function () {
    var self = this;
    clearTimeout(this.printPrepareTimer);
    this.printPrepareTimer = setTimeout(function () {
      if (self.disposed || self.current < 0 || document.querySelector("body > .tl-print[data-chosen]")) return;
      var pages = S.pagesOf(self.spreads[self.current]);
      var key = pages.join(",");
      var old = document.querySelector("body > .tl-print[data-shown]");
      if (old && old.getAttribute("data-shown") === key) return;
      var area = self.printArea(pages, false);
      area.setAttribute("data-shown", key);
      decoded(area).then(function () {
        if (area.parentNode) area.setAttribute("data-ready", "1");
      });
    }, PREPARE_DELAY);
  };
  var preload = V.preload;
  V.preload = function () {
    var result = preload.apply(this, arguments);
    this.preparePrint();
    return result;
  };

  // A print the browser started (its menu): the pages shown. Sheets made ready for them print their
  // largest pictures; a picture still on its way is swapped for the one on the screen, as are all of
  // them when the spread changed since.
  V.beforePrint = function () {
    if (this.disposed || this.current < 0) return;
    var chosen = document.querySelector("body > .tl-print[data-chosen]");
    if (chosen) {
      if (chosen.getAttribute("data-host") === "waiting") chosen.setAttribute("data-host", "printing");
      return;
    }
    var pages = S.pagesOf(this.spreads[this.current]);
    var ready = document.querySelector("body > .tl-print[data-shown]");
    if (!ready || ready.getAttribute("data-shown") !== pages.join(",")) {
      this.printArea(pages, true);
      return;
    }
    var cache = this.cache;
    Array.prototype.forEach.call(ready.querySelectorAll("img"), function (img) {
      var onScreen = cache[img.getAttribute("data-page")] && cache[img.getAttribute("data-page")].tlPicture;
      if (!(img.complete && img.naturalWidth > 0) && onScreen) img.src = onScreen.img.getAttribute("src");
    });
  };
  V.afterPrint = function () {
    var area = document.querySelector("body > .tl-print");
    if (!area || area.getAttribute("data-host") === "waiting" || area.hasAttribute("data-shown")) return;
    area.parentNode.removeChild(area);
    this.preparePrint();
  };
})();
