// The reader's search, loaded with the book's search data on the first search (the first spread
// needs neither): matching that ignores letter case, accents and compatibility forms (a ligature
// "ﬁ" is "fi", a full-width "Ａ" is "A"), an optional whole-word rule, clean snippets, and the marks
// over the found words on the page picture, placed by the word boxes publishing wrote.
(function () {
  "use strict";
  var T = (window.Turnleaf = window.Turnleaf || {});

  var MARKS = /[\u0300-\u036f]/g;
  var WORD_CHAR = /[\p{L}\p{N}\p{M}]/u;
  var HYPHENS = /^[-\u00ad\u2010]$/;
  var JUNK = /[\u0000-\u001f\u007f-\u009f\ufffd\ue000-\uf8ff]/g;

  // The text as it is compared, with the index in `s` of each of its characters (map has one more
  // entry: the end). White space of any kind folds to one blank.
  function fold(s) {
    s = String(s || "");
    var out = "", map = [];
    for (var i = 0; i < s.length;) {
      var cp = s.codePointAt(i), ch = String.fromCodePoint(cp);
      var f;
      var rest = HYPHENS.test(ch) && isWordChar(out[out.length - 1]) ? /^\s+(?=\p{Ll})/u.exec(s.slice(i + 1, i + 12)) : null;
      if (rest) {
        // A word hyphenated at a line's end reads as one word ("ef- ficiently" is "efficiently").
        i += ch.length + rest[0].length;
        continue;
      }
      if (/\s/.test(ch)) {
        f = out.length && out[out.length - 1] === " " ? "" : " ";
      } else {
        f = ch.normalize("NFKD").replace(MARKS, "").normalize("NFKC").toLowerCase()
          .replace(/\u00df/g, "ss").replace(/\u03c2/g, "\u03c3");
      }
      for (var k = 0; k < f.length; k++) {
        out += f[k];
        map.push(i);
      }
      i += ch.length;
    }
    map.push(s.length);
    return { text: out, map: map };
  }

  function isWordChar(c) {
    return !!c && WORD_CHAR.test(c);
  }

  // Start indexes (in folded text) of the query in a folded text.
  function findAll(folded, q, wholeWords, limit) {
    var found = [];
    if (!q) return found;
    for (var at = folded.indexOf(q); at >= 0 && found.length < limit; at = folded.indexOf(q, at + 1)) {
      if (wholeWords && (isWordChar(folded[at - 1]) || isWordChar(folded[at + q.length]))) continue;
      found.push(at);
    }
    return found;
  }

  // Glyphs without text (controls, replacement and private-use characters) go; blanks fold to one.
  function cleanSnippet(s) {
    return String(s).replace(JUNK, " ").replace(/\s+/g, " ");
  }

  // The search data: { pages: [text per page], words: [[word, x0, y0, x1, y1] per page] | null,
  // unit }. `texts` are the page texts the book's search.txt gave (for a book without a search
  // script).
  function SearchData(texts, wordsJson) {
    this.pages = texts;
    this.folded = [];
    this.words = null;
    this.unit = 10000;
    if (wordsJson) {
      try {
        var w = JSON.parse(wordsJson);
        if (w && Array.isArray(w.pages)) {
          this.words = w.pages;
          this.unit = w.unit > 0 ? w.unit : 10000;
        }
      } catch (e) {
        this.words = null;
      }
    }
  }

  SearchData.prototype.foldedPage = function (i) {
    return this.folded[i] || (this.folded[i] = fold(this.pages[i]));
  };

  // Hits per page: [{ page, count, snippet }], at most `limit` pages.
  SearchData.prototype.find = function (query, wholeWords, limit) {
    var q = fold(query).text.trim();
    var hits = [];
    if (!q) return hits;
    for (var i = 0; i < this.pages.length && hits.length < (limit || 500); i++) {
      var f = this.foldedPage(i);
      var at = findAll(f.text, q, wholeWords, 1000);
      if (!at.length) continue;
      var t = this.pages[i], start = f.map[at[0]], end = f.map[at[0] + q.length];
      var before = t.slice(Math.max(0, start - 40), start), after = t.slice(end, end + 60);
      before = cleanSnippet(before).replace(/^\s+/, "");
      after = cleanSnippet(after).replace(/\s+$/, "");
      // A cut snippet starts and ends at whole words.
      if (start > 40) before = "\u2026" + before.replace(/^\S*\s?/, "");
      if (end + 60 < t.length) after = after.replace(/\s?\S*$/, "") + "\u2026";
      hits.push({ page: i, count: at.length, before: before, match: cleanSnippet(t.slice(start, end)), after: after });
    }
    return hits;
  };

  // Boxes (fractions of the page picture) of the words of page `page` that the query covers: runs of
  // consecutive words whose folded texts, joined by blanks, hold the query.
  SearchData.prototype.boxes = function (page, query, wholeWords) {
    var list = this.words && this.words[page];
    var q = fold(query).text.trim();
    if (!Array.isArray(list) || !q) return [];
    // The words joined by blanks, folded as a whole (a hyphenated word spans two boxes).
    var raw = "", starts = [];
    for (var i = 0; i < list.length; i++) {
      if (!Array.isArray(list[i])) continue;
      if (raw) raw += " ";
      starts.push({ at: raw.length, end: raw.length + String(list[i][0]).length, index: i });
      raw += String(list[i][0]);
    }
    var f = fold(raw), u = this.unit, out = [], marked = {};
    findAll(f.text, q, wholeWords, 500).forEach(function (at) {
      var from = f.map[at], to = f.map[at + q.length];
      for (var k = 0; k < starts.length; k++) {
        if (starts[k].end <= from || starts[k].at >= to || marked[k]) continue;
        marked[k] = true;
        var w = list[starts[k].index];
        out.push({ x: w[1] / u, y: w[2] / u, w: (w[3] - w[1]) / u, h: (w[4] - w[2]) / u });
      }
    });
    return out;
  };

  // Loads the search data once: the search script beside the book data, else search.txt over HTTP.
  var pending = null;
  function load(viewer) {
    if (pending) return pending;
    pending = new Promise(function (resolve) {
      var done = function (data) {
        var text = data && typeof data.text === "string" ? data.text : null;
        if (text !== null) {
          resolve(new SearchData(T.files.splitSearch(text, viewer.book.pages), data.words));
          return;
        }
        T.files.fetchSearchText(viewer.base).then(function (t) {
          resolve(new SearchData(T.files.splitSearch(t || "", viewer.book.pages), null));
        });
      };
      if (window.TurnleafSearchData) {
        done(window.TurnleafSearchData);
        return;
      }
      var script = document.createElement("script");
      script.src = viewer.url("res/other/searchdata.js");
      script.onload = function () {
        done(window.TurnleafSearchData);
      };
      script.onerror = function () {
        done(null);
      };
      document.head.appendChild(script);
    });
    return pending;
  }

  // Marks the boxes on a drawn page, over its picture (the first element when it is a picture).
  function mark(viewer, pageIndex, boxes) {
    var node = viewer.pageNode(pageIndex);
    if (!node) return;
    var old = node.querySelector(".tl-found");
    if (old) old.parentNode.removeChild(old);
    if (!boxes.length) return;
    var page = viewer.book.pages[pageIndex];
    var e = page.elements[0];
    var w = page.wide ? viewer.book.pagewidth * 2 : viewer.book.pagewidth, h = viewer.book.pageheight;
    var area = e && (e.kind === "img" || e.kind === "gif") && e.width > 0 && e.height > 0 ?
      { left: e.left, top: e.top, width: e.width, height: e.height } : { left: 0, top: 0, width: w, height: h };
    var layer = document.createElement("div");
    layer.className = "tl-found";
    layer.style.left = area.left + "px";
    layer.style.top = area.top + "px";
    layer.style.width = area.width + "px";
    layer.style.height = area.height + "px";
    boxes.forEach(function (b) {
      var m = document.createElement("div");
      m.className = "tl-found-word";
      m.style.left = b.x * 100 + "%";
      m.style.top = b.y * 100 + "%";
      m.style.width = b.w * 100 + "%";
      m.style.height = b.h * 100 + "%";
      layer.appendChild(m);
    });
    node.appendChild(layer);
  }

  T.search = { fold: fold, load: load, mark: mark, SearchData: SearchData, cleanSnippet: cleanSnippet };
})();
