// The order and the names of a page's links, under node.
import assert from "node:assert/strict";
import { test } from "node:test";
import { coveredText, plainAddress, readable, readingOrder } from "../../../res/viewer/src/pagelinks.js";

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

test("links: text is read out only when it holds letters or digits", () => {
  const cases = [["Contents", true], ["3", true], ["\u00e9t\u00e9", true], ["\u0416\u0443\u043a", true], ["\u4e66", true],
    ["\u2759\u275a\u2758\u2759\u275a\u2758", false], ["\u2022 \u2023 \u25a0", false], ["...", false], ["", false], [null, false]];
  for (const [text, expected] of cases) assert.equal(readable(text), expected, String(text));
});

test("links: an address in plain words, without escapes, scheme, query or symbols", () => {
  const cases = [
    [["https://example.org/isbn/978-3-16-148410-0/Our%20Book"], "example.org/isbn/978-3-16-148410-0/Our Book"],
    [["http://www.example.com/caf%C3%A9/?ref=bar%20code#top"], "www.example.com/café"],
    [["https://shop.example/%E2%9D%99%E2%9D%9A%E2%9D%98/item"], "shop.example/item"],
    [["https://example.org/a%ZZb%FF"], "example.org/a ZZb"],
    [["mailto:first.last+news@example.org?subject=Hi"], "first.last+news@example.org"],
    [["res/downloads/Price%20list%202024.pdf", true], "Price list 2024.pdf"],
    [["https://%E2%9D%99%E2%9D%9A/"], ""],
    [[""], ""]
  ];
  for (const [args, expected] of cases) {
    const plain = plainAddress(...args);
    assert.equal(plain, expected, args[0]);
    assert.doesNotMatch(plain, /%[0-9a-f]{2}/i, args[0]);
  }
});
