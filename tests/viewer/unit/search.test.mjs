// The reader's search matching under node: folding, whole words, snippets and the word boxes of a hit.
import assert from "node:assert/strict";
import { test } from "node:test";
import { cleanSnippet, fold, pageWords, SearchData, wordBoxes } from "../../../res/viewer/src/searchmatch.js";

test("search: case, accents, ligatures, full-width forms, sharp s and final sigma fold alike", () => {
  const cases = [["Ａpple", "apple"], ["\ufb01nal", "final"], ["Café", "cafe"], ["Straße", "strasse"],
    ["ΟΔΟΣ", "οδοσ"], ["  two\t\nblanks ", " two blanks "], ["ef- ficiently", "efficiently"], ["well- Known", "well- known"]];
  for (const [text, folded] of cases) assert.equal(fold(text).text, folded, text);
  // Every folded character knows where it came from.
  const f = fold("x\ufb01y");
  assert.deepEqual(f.map, [0, 1, 1, 2, 3]);
});

test("search: hits per page with clean snippets, whole words kept apart", () => {
  const data = new SearchData(["The final report", "nothing", "finally, the end\u0001 of the \ufb01nal part"], null);
  const hits = data.find("FINAL", false, 10);
  assert.deepEqual(hits.map((h) => [h.page, h.count]), [[0, 1], [2, 2]]);
  assert.deepEqual([hits[0].before, hits[0].match, hits[0].after], ["The ", "final", " report"]);
  assert.deepEqual(data.find("final", true, 10).map((h) => [h.page, h.count]), [[0, 1], [2, 1]]);
  assert.deepEqual(data.find("   ", false, 10), []);
  assert.equal(cleanSnippet("a\u0001\ufffd\ue000b  c"), "a b c");
  const long = new SearchData(["word ".repeat(30) + "target " + "more ".repeat(30)], null);
  const cut = long.find("target", false, 10)[0];
  assert.ok(cut.before.startsWith("\u2026") && cut.after.endsWith("\u2026"), JSON.stringify(cut));
  assert.ok(!/^\u2026\S*\s\S*r$/.test(cut.before) && !cut.before.includes("wor "), "cut at whole words: " + cut.before);
});

test("search: the boxes of a hit are the words it covers, a phrase over two words gives two", () => {
  const words = [["Chapter", 100, 100, 900, 200], ["Three", 1000, 100, 1500, 200], ["Methods", 1600, 100, 2500, 200]];
  assert.deepEqual(wordBoxes(words, 10000, "three meth", false), [
    { x: 0.1, y: 0.01, w: 0.05, h: 0.01 }, { x: 0.16, y: 0.01, w: 0.09, h: 0.01 }]);
  assert.deepEqual(wordBoxes(words, 10000, "meth", true), []);
  assert.deepEqual(wordBoxes(null, 10000, "three", false), []);
  assert.deepEqual(pageWords([["a", 1, 2, 3, 4], ["b", 1, "x", 3, 4], "c", ["d", 1, 2, 3]]), [["a", 1, 2, 3, 4]]);
  const data = new SearchData(["x"], JSON.stringify({ unit: 100, pages: [[["x", 10, 20, 30, 40]]] }));
  assert.deepEqual(data.boxes(0, "x", false), [{ x: 0.1, y: 0.2, w: 0.2, h: 0.2 }]);
  assert.equal(new SearchData(["x"], "{damaged").words, null);
});
