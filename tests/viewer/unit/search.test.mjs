// The reader's search matching under node: folding, whole words, snippets and the word boxes of a hit.
import assert from "node:assert/strict";
import { test } from "node:test";
import { charBox, cleanSnippet, fold, pageWords, SearchData, wordBoxes } from "../../../res/viewer/src/searchmatch.js";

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

test("search: the boxes of a hit are the characters it covers, a phrase over two words gives two", () => {
  const words = [["Chapter", 100, 100, 900, 200], ["Three", 1000, 100, 1500, 200], ["Methods", 1600, 100, 2300, 200]];
  assert.deepEqual(wordBoxes(words, 10000, "three meth", false), [
    { x: 0.1, y: 0.01, w: 0.05, h: 0.01 }, { x: 0.16, y: 0.01, w: 0.04, h: 0.01 }]);
  assert.deepEqual(wordBoxes(words, 10000, "meth", true), []);
  assert.deepEqual(wordBoxes(null, 10000, "three", false), []);
  assert.deepEqual(pageWords([["a", 1, 2, 3, 4], ["b", 1, "x", 3, 4], "c", ["d", 1, 2, 3]]), [["a", 1, 2, 3, 4]]);
  const data = new SearchData(["x"], JSON.stringify({ unit: 100, pages: [[["x", 10, 20, 30, 40]]] }));
  assert.deepEqual(data.boxes(0, "x", false), [{ x: 0.1, y: 0.2, w: 0.2, h: 0.2 }]);
  assert.equal(new SearchData(["x"], "{damaged").words, null);
});

test("search: a hit inside a run marks its own characters, where the run says they begin", () => {
  const near = (box, want) => {
    for (const k of Object.keys(want)) assert.ok(Math.abs(box[k] - want[k]) < 1e-9, JSON.stringify(box) + " " + k);
  };
  // Chinese has no blanks: a line is one run, and its characters share its box evenly.
  const line = [["本期债券的信用评级为优等发行人主体评级稳定。", 1000, 500, 5400, 700]];
  const marks = wordBoxes(line, 10000, "评级", false);
  assert.equal(marks.length, 2);
  near(marks[0], { x: 0.24, w: 0.04, y: 0.05, h: 0.02 });
  near(marks[1], { x: 0.44, w: 0.04 });
  // A Latin word at the end of a longer run, at the places its characters' shares give them.
  const run = ["ab(cd", 0, 0, 1000, 100, "BCBDD"];
  near(wordBoxes([run], 1000, "cd", false)[0], { x: 0.4, w: 0.6 });
  near(wordBoxes([run], 1000, "b(", false)[0], { x: 0.1, w: 0.3 });
  // Text running leftward, downward and upward.
  assert.deepEqual(charBox(["abcd", 0, 0, 400, 100, "", 1], 0, 1), [300, 0, 400, 100]);
  assert.deepEqual(charBox(["abcd", 0, 0, 100, 400, "BDDD", 2], 1, 3), [0, 40, 100, 280]);
  assert.deepEqual(charBox(["abcd", 0, 0, 100, 400, "", 3], 3, 4), [0, 0, 100, 100]);
  // Shares that do not fit the word are not trusted: the word is shared evenly.
  assert.deepEqual(charBox(["abcd", 0, 0, 400, 100, "BC"], 2, 4), [200, 0, 400, 100]);
  assert.deepEqual(charBox(["abcd", 0, 0, 400, 100, "BC*D"], 2, 4), [200, 0, 400, 100]);
  assert.deepEqual(charBox(["abcd", 0, 0, 400, 100, "AAAA"], 2, 4), [200, 0, 400, 100]);
  // A folded character that stands for two ("ß") is marked whole when half of it is found.
  near(wordBoxes([["Maß", 0, 0, 300, 100]], 1000, "mas", false)[0], { x: 0, w: 0.3 });
});
