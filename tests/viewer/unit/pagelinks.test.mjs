// The order and the names of a page's links, under node.
import assert from "node:assert/strict";
import { test } from "node:test";
import { coveredText, readingOrder } from "../../../res/viewer/src/pagelinks.js";

test("links: rows from the top, each row in reading direction, whatever order the file gives", () => {
  // A contents page as a PDF lists its links: bottom to top; two links share the last row.
  const rects = [
    { x: 100, y: 700, width: 300, height: 20 },
    { x: 420, y: 702, width: 100, height: 16 },
    { x: 100, y: 400, width: 300, height: 20 },
    { x: 100, y: 100, width: 300, height: 20 }
  ];
  assert.deepEqual(readingOrder(rects, false), [3, 2, 0, 1]);
  assert.deepEqual(readingOrder(rects, true), [3, 2, 1, 0]);
  assert.deepEqual(readingOrder([], false), []);
});

test("links: a link's name is the text it covers, leader dots left out", () => {
  const area = { left: 50, top: 0, width: 500, height: 800 };
  // Word boxes in ten-thousandths of the page picture.
  const words = [["3", 1000, 1000, 1200, 1200], ["Methods", 1300, 1000, 2600, 1200], ["......", 2700, 1000, 8000, 1200],
    ["112", 8200, 1000, 8800, 1200], ["Next", 1000, 2000, 2000, 2200]];
  const link = { x: 100, y: 75, width: 400, height: 30 };
  assert.equal(coveredText(words, 10000, area, link), "3 Methods 112");
  assert.equal(coveredText(words, 10000, area, { x: 100, y: 75, width: 100, height: 30 }), "3 Methods");
  assert.equal(coveredText(words, 10000, area, { x: 0, y: 0, width: 10, height: 10 }), "");
  assert.equal(coveredText(null, 10000, area, link), "");
});
