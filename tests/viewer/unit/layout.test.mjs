// The reader's arithmetic of spreads, the book's place on the screen, picture choice and print
// ranges, under node without a browser.
import assert from "node:assert/strict";
import { test } from "node:test";
import { bookScale, edgeWidth, fitScale, paperFrame, placeBook, reflectionRoom, zoomScroll } from "../../../res/viewer/src/layout.js";
import { choosePicture } from "../../../res/viewer/src/picturechoice.js";
import { printPages } from "../../../res/viewer/src/printrange.js";
import { build, pagesOf, spreadOfPage } from "../../../res/viewer/src/spreads.js";

test("spreads: a centred cover stands alone, then pairs; a simple page fills a spread", () => {
  const spreads = build([{}, {}, {}, { wide: true }, {}, {}], { ltr: true, centercovers: true });
  assert.deepEqual(spreads.map(pagesOf), [[0], [1, 2], [3], [4, 5]]);
  assert.deepEqual([spreads[0].left, spreads[0].right, spreads[2].wide], [-1, 0, 3]);
  assert.deepEqual([5, -1, 99].map((p) => spreadOfPage(spreads, p)), [3, 0, 3]);
});

test("spreads: a page left alone before a simple page keeps its side; right-to-left mirrors", () => {
  const ltr = build([{}, {}, { wide: true }], { ltr: true, centercovers: false });
  assert.deepEqual([ltr[0].left, ltr[0].right, ltr[1].wide], [0, 1, 2]);
  const rtl = build([{}, {}, {}], { ltr: false, centercovers: true });
  assert.deepEqual([rtl[0].left, rtl[0].right, rtl[1].left, rtl[1].right], [0, -1, 2, 1]);
  assert.deepEqual(pagesOf(rtl[1]), [1, 2]);
  assert.deepEqual(build([{}, { wide: true }, {}], { single: true }).map((s) => s.single), [0, 1, 2]);
});

const BOOK = { pagewidth: 600, pageheight: 800, marginleft: 20, marginright: 20, margintop: 70, marginbottom: 75,
  reflection: false, reflectionoffset: 0 };

test("layout: a spread fits between the margins, never closer to the window than the side arrows", () => {
  const g = bookScale({ book: BOOK, room: { width: 1280, height: 800 }, bars: { top: 40, bottom: 40 }, narrow: false,
    single: false, panelBeside: false, zoom: 1 });
  // 48 px on either side at least; above and below the author's margins less the bars.
  assert.deepEqual([g.left, g.right, g.above, g.below], [48, 48, 30, 35]);
  assert.equal(g.fit, Math.min((1280 - 96) / 1200, (800 - 80 - 65) / 800));
  const wide = bookScale({ book: { ...BOOK, marginleft: 900 }, room: { width: 1280, height: 800 }, bars: { top: 40, bottom: 40 },
    narrow: false, single: false, panelBeside: true, zoom: 2 });
  assert.equal(wide.left, 320);
  assert.equal(wide.s, wide.fit * 2);
  assert.equal(wide.fit, Math.min((1280 - 300 - 320 - 48) / 1200, (800 - 80 - 65) / 800));
  const phone = bookScale({ book: BOOK, room: { width: 400, height: 800 }, bars: { top: 44, bottom: 44 }, narrow: true,
    single: true, panelBeside: false, zoom: 1 });
  assert.deepEqual([phone.left, phone.right, phone.above, phone.below], [8, 8, 4, 4]);
  assert.equal(phone.fit, Math.min(384 / 600, (800 - 88 - 8) / 800));
});

test("layout: a cover alone moves to the middle; a zoomed book is centred in a sheet with room around it", () => {
  const scale = { fit: 0.5, s: 0.5, left: 48, right: 48, above: 30, below: 35 };
  const stage = { width: 1280, height: 720 };
  const plain = placeBook({ book: BOOK, scale, stage, single: false, zoomed: false, cover: "" });
  assert.deepEqual(plain.book, { left: 340, top: 157.5, width: 600, height: 400 });
  assert.deepEqual(plain.sheet, stage);
  const cover = placeBook({ book: BOOK, scale, stage, single: false, zoomed: false, cover: "right" });
  assert.equal(cover.book.left, 340 - 150);
  const zoomed = placeBook({ book: BOOK, scale: { ...scale, s: 1.5 }, stage, single: false, zoomed: true, cover: "" });
  assert.deepEqual(zoomed.sheet, { width: 1800 + 2 * 340, height: 1200 + 2 * 160 });
  assert.deepEqual([zoomed.book.left, zoomed.book.top], [340, 160]);
  assert.equal(reflectionRoom({ ...BOOK, reflection: true, reflectionoffset: 10 }), 170);
});

test("layout: a small page's paper stands against the spine; page edges grow with the pages on their side", () => {
  const paper = { x: 50, y: 100, w: 500, h: 600 };
  assert.deepEqual(paperFrame(paper, "left", 0, 300, 0.5, 800).box, { left: 50, top: 50, width: 250, height: 300 });
  assert.deepEqual(paperFrame(paper, "right", 300, 300, 0.5, 800).box, { left: 300, top: 50, width: 250, height: 300 });
  assert.deepEqual(paperFrame(paper, "right", 300, 300, 0.5, 800).shift, { x: -25, y: -50 });
  assert.deepEqual(paperFrame(null, "left", 0, 300, 0.5, 800), { box: { left: 0, top: 0, width: 300, height: 400 }, shift: null });
  assert.deepEqual([edgeWidth(0.3, 0, 100, 1), edgeWidth(0.3, 99, 100, 1), edgeWidth(0.3, 1, 100, 1), edgeWidth(9, 99, 100, 1)],
    [0, 4, 1, 60]);
});

test("layout: zooming keeps the page point under the pointer", () => {
  for (const [s0, s1] of [[0.8, 1.6], [1.6, 2.4], [2.4, 1.6]]) {
    const view = { scrollLeft: 120, scrollTop: 40, book0: { left: 30, top: 8 }, book1: { left: 8, top: 8 } };
    const x = 500, y = 300;
    const u = (view.scrollLeft + x - view.book0.left) / s0, v = (view.scrollTop + y - view.book0.top) / s0;
    const to = zoomScroll(view, x, y, s0, s1);
    assert.ok(Math.abs(view.book1.left + u * s1 - to.left - x) < 1e-9);
    assert.ok(Math.abs(view.book1.top + v * s1 - to.top - y) < 1e-9);
  }
  assert.equal(fitScale(1200, 800, 600, 800), 0.5);
});

const CHOICES = [
  { path: "page.jpg", width: 1654, height: 2339 },
  { path: "i1.jpg", width: 566, height: 800 },
  { path: "i2.jpg", width: 1131, height: 1600 },
  { path: "thumb.png", width: 113, height: 160 }
];

test("pictures: the smallest picture that covers the need, the largest when none does", () => {
  const cases = [[100, "thumb.png"], [116, "thumb.png"], [120, "i1.jpg"], [583, "i1.jpg"], [600, "i2.jpg"],
    [1160, "i2.jpg"], [1200, "page.jpg"], [1700, "page.jpg"], [9000, "page.jpg"]];
  for (const [need, wanted] of cases) assert.equal(choosePicture(CHOICES, need, need * 2339 / 1654, 600, 848).path, wanted, "need " + need);
});

test("pictures: pictures of another shape or unknown size are passed over", () => {
  assert.equal(choosePicture(CHOICES.concat([{ path: "square.png", width: 900, height: 900 }]), 800, 1131, 600, 848).path, "i2.jpg");
  assert.equal(choosePicture([{ path: "page.jpg", width: 0, height: 0 }, { path: "i1.jpg", width: 0, height: 0 }], 300, 400, 600, 800).path,
    "page.jpg");
  assert.equal(choosePicture([], 300, 400, 600, 800), null);
  assert.equal(choosePicture([{ path: "page.jpg", width: 0, height: 0 }, { path: "i1.jpg", width: 566, height: 800 }], 300, 400, 600, 848).path,
    "i1.jpg");
});

test("print: a choice names the pages in order, a range clipped to the book", () => {
  const cases = [
    [["page", [3, 4], "", "", 9], [3]],
    [["spread", [3, 4], "", "", 9], [3, 4]],
    [["range", [3, 4], "4", "2", 9], [1, 2, 3]],
    [["range", [0], "0", "99", 3], [0, 1, 2]],
    [["range", [0], "x", "", 3], [0]],
    [["page", [], "", "", 3], []]
  ];
  for (const [args, wanted] of cases) assert.deepEqual(printPages(...args), wanted, JSON.stringify(args));
});
