// Sizes and places that need no page: which of a page's pictures is sharp enough at the size it is
// shown, and where the view must scroll so that a point stays put while the book is zoomed.
(function () {
  "use strict";
  var T = (window.Turnleaf = window.Turnleaf || {});

  // Pictures whose side falls short of the need by at most this much still count as sharp: a
  // picture of 1236 pixels shows 1240 screen pixels as well as a picture of 1700 does.
  var SLACK = 0.97;
  // A picture of another shape than its place is a picture of something else.
  var SHAPE = 0.03;

  // choices: [{ path, width, height }] in any order, sizes in pixels (0 when unknown); needW x
  // needH: the device pixels the picture covers. The smallest picture that covers the need, else the
  // largest; pictures of unknown size only when no size is known at all (the first of them then).
  function choosePicture(choices, needW, needH, placeW, placeH) {
    var known = choices.filter(function (c) {
      if (!(c.width > 0 && c.height > 0)) return false;
      if (!(placeW > 0 && placeH > 0)) return true;
      return Math.abs(c.width / c.height - placeW / placeH) <= SHAPE * (placeW / placeH);
    });
    if (!known.length) return choices.length ? choices[0] : null;
    known.sort(function (a, b) {
      return a.width * a.height - b.width * b.height;
    });
    for (var i = 0; i < known.length; i++) {
      if (known[i].width >= needW * SLACK && known[i].height >= needH * SLACK) return known[i];
    }
    return known[known.length - 1];
  }

  // Zooming from scale s0 to s1 keeps the page point under (x, y) of the view in place. view: the
  // scroll offsets and the place of the book before (book0) and after (book1) inside the scrolled
  // sheet; (x, y) relative to the view's top left. Returns the new scroll offsets.
  function zoomScroll(view, x, y, s0, s1) {
    var u = (view.scrollLeft + x - view.book0.left) / s0;
    var v = (view.scrollTop + y - view.book0.top) / s0;
    return { left: view.book1.left + u * s1 - x, top: view.book1.top + v * s1 - y };
  }

  // The scale that fits a w x h book into an availW x availH room.
  function fitScale(w, h, availW, availH) {
    if (!(w > 0 && h > 0)) return 1;
    return Math.max(0.01, Math.min(availW / w, availH / h));
  }

  // The pages a print choice names, 0-based, in order: "page" (the first page shown), "spread" (the
  // pages shown) or "range" from..to (1-based, either order, clipped to the book).
  function printPages(choice, shown, from, to, pageCount) {
    if (choice === "page") return shown.length ? [shown[0]] : [];
    if (choice === "range") {
      var a = parseInt(from, 10), b = parseInt(to, 10);
      if (!isFinite(a)) a = 1;
      if (!isFinite(b)) b = a;
      if (a > b) {
        var t = a;
        a = b;
        b = t;
      }
      a = Math.max(1, a);
      b = Math.min(pageCount, b);
      var out = [];
      for (var p = a; p <= b; p++) out.push(p - 1);
      return out;
    }
    return shown.slice();
  }

  T.geometry = { choosePicture: choosePicture, zoomScroll: zoomScroll, fitScale: fitScale, printPages: printPages };
})();
