// Reading a book's files under node: names that stay inside the book, the book XML, the search text,
// the tail of mag.swf, picture sizes and the start data.
import assert from "node:assert/strict";
import { test } from "node:test";
import * as F from "../../../res/viewer/src/bookfiles.js";

function bookXml(pages, attributes) {
  return '<book pagewidth="600" pageheight="800" ' + (attributes || "") + "><chapter>" + pages.map((p) =>
    typeof p === "string" ? p : "<" + (p.wide ? "spreadpage" : "page") + ' bgcolor="1"><img src="res/pages/p' +
      p.n + '.jpg" width="600" height="800"/></' + (p.wide ? "spreadpage" : "page") + ">").join("") +
    "</chapter></book>";
}

const fault = (pattern) => (e) => pattern.test(e && e.message);

test("book files: names stay inside the book's folder", () => {
  const cases = [["res/pages/a b.jpg", "res/pages/a%20b.jpg"], ["res\\pages\\x.jpg", "res/pages/x.jpg"],
    ["../x.jpg", null], ["res/./x.jpg", null], ["/etc/passwd", null], ["file:///etc/passwd", null],
    ["javascript:alert(1)", null], ["", null], [null, null], ["http://example.org/a.jpg", null]];
  for (const [name, wanted] of cases) assert.equal(F.bookPath(name), wanted, String(name));
  assert.equal(F.bookPath("https://example.org/a.jpg", true), "https://example.org/a.jpg");
  assert.equal(F.bookPath("ftp://example.org/a.jpg", true), null);
});

test("book files: the book XML gives pages, simple pages and sane sizes", () => {
  const book = F.parseBook(bookXml([{ n: 0 }, { n: 1, wide: true }, { n: 2 }], 'ltr="false" startpage="2"'));
  assert.deepEqual(book.pages.map((p) => p.wide), [false, true, false]);
  assert.equal(book.pages[1].elements[0].src, "res/pages/p1.jpg");
  assert.deepEqual([book.ltr, book.startpage], [false, 2]);
  const odd = F.parseBook('<book pagewidth="-5" pageheight="1e9"><chapter/></book>');
  assert.deepEqual([odd.pagewidth, odd.pageheight], [600, 800]);
  assert.throws(() => F.parseBook("<book><chapter></book>"), fault(/damaged/));
  assert.throws(() => F.parseBook("<notabook/>"), fault(/holds no book/));
});

test("book files: the search text splits per page, simple pages taking two parts", () => {
  assert.deepEqual(F.splitSearch("\fa\f\fb\fc\f\fd\f\r\n", [{ wide: true }, {}, { wide: true }, {}]), ["a", "b", "c", "d"]);
  assert.deepEqual(F.splitSearch("", [{}, {}]), ["", ""]);
});

test("book files: the book at the tail of the movie, its length checked", () => {
  const xml = Buffer.from("<book/>");
  const image = Buffer.concat([Buffer.from("FWS movie"), Buffer.alloc(16), xml, Buffer.from([0, 0, 0, xml.length])]);
  assert.equal(F.tailOf(image), "<book/>");
  const damaged = Buffer.from(image);
  damaged[damaged.length - 1] = 200;
  assert.throws(() => F.tailOf(damaged), fault(/damaged/));
  assert.throws(() => F.tailOf(Buffer.alloc(5)), fault(/carries no book/));
});

test("book files: picture sizes keep sane numbers only", () => {
  const sizes = F.pictureSizes({ "a.jpg": [10, 20], "b.jpg": [0, 5], "c.jpg": "x", "d.jpg": [1e9, 2], "e.jpg": [3, 4, 5] });
  assert.deepEqual(sizes, { "a.jpg": [10, 20], "e.jpg": [3, 4] });
  assert.deepEqual(F.pictureSizes(null), {});
});

test("book files: the start data marks the pages it does not carry and tells what the book has", async () => {
  const xml = bookXml([{ n: 0 }, { n: 1 }, "<page/>", "<spreadpage/>", "<page/>"]);
  globalThis.window = globalThis;
  globalThis.location = { protocol: "file:" };
  try {
    globalThis.TurnleafBookStart = { version: 1, first: 0, last: 1, book: xml, pictures: { "res/pages/p0.jpg": [600, 800] },
      files: {}, preloader: true, pagetexts: true };
    const data = await F.load("", "");
    assert.deepEqual(data.partial, { first: 0, last: 1 });
    assert.deepEqual(data.book.pages.map((p) => !!p.pending), [false, false, true, true, true]);
    assert.deepEqual(data.book.pages.map((p) => p.wide), [false, false, false, true, false]);
    assert.deepEqual(data.pictures, { "res/pages/p0.jpg": [600, 800] });
    assert.equal(data.pageTexts, true);
    assert.equal(F.hasPreloader(), true);
    globalThis.TurnleafBookStart.preloader = "yes";
    assert.equal(F.hasPreloader(), false);
    // Start data that names no pages is no start data: the reader then needs the whole book (the
    // page then loads the data script, which a book opened from disk without it cannot).
    const asked = [];
    globalThis.document = {
      createElement: () => ({}),
      head: { appendChild: (script) => { asked.push(script.src); setTimeout(script.onerror, 0); } }
    };
    globalThis.TurnleafBookStart = { version: 1, first: 3, last: 1, book: xml };
    await assert.rejects(F.load("files/", ""), fault(/bookdata\.js\) is missing/));
    assert.deepEqual(asked, ["files/res/other/bookdata.js"]);
  } finally {
    for (const name of ["TurnleafBookStart", "document", "location", "window"]) delete globalThis[name];
  }
});
