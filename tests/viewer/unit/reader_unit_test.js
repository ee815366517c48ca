// Unit tests of the reader's pure modules (spreads, geometry, book files), run under node without a
// browser: each module runs as the page runs it, in a context whose global object is its window.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");

const viewer = path.join(__dirname, "..", "..", "..", "res", "viewer");

function reader(extra) {
  const context = vm.createContext(Object.assign({ TextDecoder, console, location: { protocol: "file:" } }, extra));
  context.window = context;
  for (const file of ["bookfiles.js", "spreads.js", "geometry.js"])
    vm.runInContext(fs.readFileSync(path.join(viewer, file), "utf8"), context, { filename: file });
  return context;
}

function bookXml(pages, attributes) {
  return '<book pagewidth="600" pageheight="800" ' + (attributes || "") + "><chapter>" + pages.map((p) =>
    typeof p === "string" ? p : "<" + (p.wide ? "spreadpage" : "page") + ' bgcolor="1"><img src="res/pages/p' +
      p.n + '.jpg" width="600" height="800"/></' + (p.wide ? "spreadpage" : "page") + ">").join("") +
    "</chapter></book>";
}

// Values made in the modules' context have its prototypes: compare them as plain data.
function same(actual, expected, message) {
  assert.deepEqual(JSON.parse(JSON.stringify(actual)), expected, message);
}
// The book's faults are BookError objects with a message.
function fault(pattern) {
  return (e) => pattern.test(e && e.message);
}

const tests = [];
function test(name, body) {
  tests.push({ name, body });
}

// --- spreads -------------------------------------------------------------------------------------

test("spreads: a centred cover stands alone, then pairs; a simple page fills a spread", () => {
  const T = reader().Turnleaf;
  const pages = [{}, {}, {}, { wide: true }, {}, {}];
  const spreads = T.spreads.build(pages, { ltr: true, centercovers: true });
  same(spreads.map(T.spreads.pagesOf), [[0], [1, 2], [3], [4, 5]]);
  assert.equal(spreads[0].right, 0);
  assert.equal(spreads[0].left, -1);
  assert.equal(spreads[2].wide, 3);
  assert.equal(T.spreads.spreadOfPage(spreads, 5), 3);
  assert.equal(T.spreads.spreadOfPage(spreads, -1), 0);
  assert.equal(T.spreads.spreadOfPage(spreads, 99), 3);
});

test("spreads: a page left alone before a simple page keeps its side; right-to-left mirrors", () => {
  const T = reader().Turnleaf;
  const ltr = T.spreads.build([{}, {}, { wide: true }], { ltr: true, centercovers: false });
  same([ltr[0].left, ltr[0].right, ltr[1].wide], [0, 1, 2]);
  const rtl = T.spreads.build([{}, {}, {}], { ltr: false, centercovers: true });
  same([rtl[0].left, rtl[0].right], [0, -1]);
  same([rtl[1].left, rtl[1].right], [2, 1]);
  same(T.spreads.pagesOf(rtl[1]), [1, 2]);
});

test("spreads: one-page mode gives every page a spread of its own", () => {
  const T = reader().Turnleaf;
  const spreads = T.spreads.build([{}, { wide: true }, {}], { single: true });
  same(spreads.map((s) => s.single), [0, 1, 2]);
});

// --- geometry ------------------------------------------------------------------------------------

const CHOICES = [
  { path: "page.jpg", width: 1654, height: 2339 },
  { path: "i1.jpg", width: 566, height: 800 },
  { path: "i2.jpg", width: 1131, height: 1600 },
  { path: "thumb.png", width: 113, height: 160 }
];

test("geometry: the smallest picture that covers the need, the largest when none does", () => {
  const G = reader().Turnleaf.geometry;
  const cases = [[100, "thumb.png"], [116, "thumb.png"], [120, "i1.jpg"], [583, "i1.jpg"], [600, "i2.jpg"],
    [1160, "i2.jpg"], [1200, "page.jpg"], [1700, "page.jpg"], [9000, "page.jpg"]];
  for (const [need, wanted] of cases) {
    const chosen = G.choosePicture(CHOICES, need, need * 2339 / 1654, 600, 848);
    assert.equal(chosen.path, wanted, "need " + need);
  }
});

test("geometry: pictures of another shape or unknown size are passed over", () => {
  const G = reader().Turnleaf.geometry;
  const odd = CHOICES.concat([{ path: "square.png", width: 900, height: 900 }]);
  assert.equal(G.choosePicture(odd, 800, 1131, 600, 848).path, "i2.jpg");
  const unknown = [{ path: "page.jpg", width: 0, height: 0 }, { path: "i1.jpg", width: 0, height: 0 }];
  assert.equal(G.choosePicture(unknown, 300, 400, 600, 800).path, "page.jpg");
  assert.equal(G.choosePicture([], 300, 400, 600, 800), null);
  const some = [{ path: "page.jpg", width: 0, height: 0 }, { path: "i1.jpg", width: 566, height: 800 }];
  assert.equal(G.choosePicture(some, 300, 400, 600, 848).path, "i1.jpg");
});

test("geometry: zooming keeps the page point under the pointer", () => {
  const G = reader().Turnleaf.geometry;
  for (const [s0, s1] of [[0.8, 1.6], [1.6, 2.4], [2.4, 1.6]]) {
    const view = { scrollLeft: 120, scrollTop: 40, book0: { left: 30, top: 8 }, book1: { left: 8, top: 8 } };
    const x = 500, y = 300;
    const u = (view.scrollLeft + x - view.book0.left) / s0, v = (view.scrollTop + y - view.book0.top) / s0;
    const to = G.zoomScroll(view, x, y, s0, s1);
    assert.ok(Math.abs(view.book1.left + u * s1 - to.left - x) < 1e-9);
    assert.ok(Math.abs(view.book1.top + v * s1 - to.top - y) < 1e-9);
  }
});

test("geometry: print choices name the pages in order, a range clipped to the book", () => {
  const G = reader().Turnleaf.geometry;
  same(G.printPages("page", [3, 4], "", "", 9), [3]);
  same(G.printPages("spread", [3, 4], "", "", 9), [3, 4]);
  same(G.printPages("range", [3, 4], "4", "2", 9), [1, 2, 3]);
  same(G.printPages("range", [0], "0", "99", 3), [0, 1, 2]);
  same(G.printPages("range", [0], "x", "", 3), [0]);
  assert.equal(G.fitScale(1200, 800, 600, 800), 0.5);
});

// --- book files ----------------------------------------------------------------------------------

test("book files: names stay inside the book's folder", () => {
  const F = reader().Turnleaf.files;
  const cases = [["res/pages/a b.jpg", "res/pages/a%20b.jpg"], ["res\\pages\\x.jpg", "res/pages/x.jpg"],
    ["../x.jpg", null], ["res/./x.jpg", null], ["/etc/passwd", null], ["file:///etc/passwd", null],
    ["javascript:alert(1)", null], ["", null], [null, null], ["http://example.org/a.jpg", null]];
  for (const [name, wanted] of cases) assert.equal(F.bookPath(name), wanted, String(name));
  assert.equal(F.bookPath("https://example.org/a.jpg", true), "https://example.org/a.jpg");
  assert.equal(F.bookPath("ftp://example.org/a.jpg", true), null);
});

test("book files: the book XML gives pages, simple pages and sane sizes", () => {
  const F = reader().Turnleaf.files;
  const book = F.parseBook(bookXml([{ n: 0 }, { n: 1, wide: true }, { n: 2 }], 'ltr="false" startpage="2"'));
  assert.equal(book.pages.length, 3);
  same(book.pages.map((p) => p.wide), [false, true, false]);
  assert.equal(book.pages[1].elements[0].src, "res/pages/p1.jpg");
  assert.equal(book.ltr, false);
  assert.equal(book.startpage, 2);
  const odd = F.parseBook('<book pagewidth="-5" pageheight="1e9"><chapter/></book>');
  same([odd.pagewidth, odd.pageheight], [600, 800]);
  assert.throws(() => F.parseBook("<book><chapter></book>"), fault(/damaged/));
  assert.throws(() => F.parseBook("<notabook/>"), fault(/holds no book/));
});

test("book files: the search text splits per page, simple pages taking two parts", () => {
  const F = reader().Turnleaf.files;
  const pages = [{ wide: true }, {}, { wide: true }, {}];
  same(F.splitSearch("\fa\f\fb\fc\f\fd\f\r\n", pages), ["a", "b", "c", "d"]);
  same(F.splitSearch("", [{}, {}]), ["", ""]);
});

test("book files: the book at the tail of the movie, its length checked", () => {
  const F = reader().Turnleaf.files;
  const xml = Buffer.from("<book/>");
  const image = Buffer.concat([Buffer.from("FWS movie"), Buffer.alloc(16), xml, Buffer.from([0, 0, 0, xml.length])]);
  assert.equal(F.tailOf(image), "<book/>");
  const damaged = Buffer.from(image);
  damaged[damaged.length - 1] = 200;
  assert.throws(() => F.tailOf(damaged), fault(/damaged/));
  assert.throws(() => F.tailOf(Buffer.alloc(5)), fault(/carries no book/));
});

test("book files: picture sizes keep sane numbers only", () => {
  const F = reader().Turnleaf.files;
  const sizes = F.pictureSizes({ "a.jpg": [10, 20], "b.jpg": [0, 5], "c.jpg": "x", "d.jpg": [1e9, 2], "e.jpg": [3, 4, 5] });
  same(sizes, { "a.jpg": [10, 20], "e.jpg": [3, 4] });
  same(F.pictureSizes(null), {});
});

test("book files: the start data marks the pages it does not carry", async () => {
  const xml = bookXml([{ n: 0 }, { n: 1 }, "<page/>", "<spreadpage/>", "<page/>"]);
  const context = reader({});
  context.TurnleafBookStart = { version: 1, first: 0, last: 1, book: xml, pictures: { "res/pages/p0.jpg": [600, 800] },
    files: {} };
  const data = await context.Turnleaf.files.load("", "");
  same(data.partial, { first: 0, last: 1 });
  same(data.book.pages.map((p) => !!p.pending), [false, false, true, true, true]);
  same(data.book.pages.map((p) => p.wide), [false, false, false, true, false]);
  same(data.pictures, { "res/pages/p0.jpg": [600, 800] });
  // Start data that names no pages is no start data: the reader then needs the whole book.
  // (The page then loads the data script, which a book opened from disk without it cannot.)
  const asked = [];
  context.document = {
    createElement: () => ({}),
    head: { appendChild: (script) => { asked.push(script.src); setTimeout(script.onerror, 0); } }
  };
  context.TurnleafBookStart = { version: 1, first: 3, last: 1, book: xml };
  await assert.rejects(context.Turnleaf.files.load("files/", ""), fault(/bookdata\.js\) is missing/));
  same(asked, ["files/res/other/bookdata.js"]);
});

(async () => {
  let failed = 0;
  for (const t of tests) {
    try {
      await t.body();
      console.log("ok   " + t.name);
    } catch (e) {
      failed++;
      console.log("FAIL " + t.name + "\n     " + String(e && e.stack || e).split("\n").slice(0, 4).join("\n     "));
    }
  }
  console.log(tests.length - failed + " of " + tests.length + " passed");
  process.exit(failed ? 1 : 0);
})();
