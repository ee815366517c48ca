// Matching of the reader's search, with no page or browser in it: it ignores letter case, accents and
// compatibility forms (a ligature "ﬁ" is "fi", a full-width "Ａ" is "A"), may keep to whole words, cuts
// clean snippets and finds the word boxes of a hit.

const MARKS = /[\u0300-\u036f]/g;
const WORD_CHAR = /[\p{L}\p{N}\p{M}]/u;
const HYPHENS = /^[-\u00ad\u2010]$/;
// eslint-disable-next-line no-control-regex
const JUNK = /[\u0000-\u001f\u007f-\u009f\ufffd\ue000-\uf8ff]/g;

export function isWordChar(c) {
  return !!c && WORD_CHAR.test(c);
}

// The text as it is compared, with the index in `s` of each of its characters (map has one more
// entry: the end). White space of any kind folds to one blank.
export function fold(s) {
  s = String(s || "");
  let out = "";
  const map = [];
  for (let i = 0; i < s.length;) {
    const cp = s.codePointAt(i), ch = String.fromCodePoint(cp);
    const rest = HYPHENS.test(ch) && isWordChar(out[out.length - 1]) ? /^\s+(?=\p{Ll})/u.exec(s.slice(i + 1, i + 12)) : null;
    if (rest) {
      // A word hyphenated at a line's end reads as one word ("ef- ficiently" is "efficiently").
      i += ch.length + rest[0].length;
      continue;
    }
    let f;
    if (/\s/.test(ch)) {
      f = out.length && out[out.length - 1] === " " ? "" : " ";
    } else {
      f = ch.normalize("NFKD").replace(MARKS, "").normalize("NFKC").toLowerCase()
        .replace(/\u00df/g, "ss").replace(/\u03c2/g, "\u03c3");
    }
    for (let k = 0; k < f.length; k++) {
      out += f[k];
      map.push(i);
    }
    i += ch.length;
  }
  map.push(s.length);
  return { text: out, map };
}

// Start indexes (in folded text) of the query in a folded text.
export function findAll(folded, q, wholeWords, limit) {
  const found = [];
  if (!q) return found;
  for (let at = folded.indexOf(q); at >= 0 && found.length < limit; at = folded.indexOf(q, at + 1)) {
    if (wholeWords && (isWordChar(folded[at - 1]) || isWordChar(folded[at + q.length]))) continue;
    found.push(at);
  }
  return found;
}

// Glyphs without text (controls, replacement and private-use characters) go; blanks fold to one.
export function cleanSnippet(s) {
  return String(s).replace(JUNK, " ").replace(/\s+/g, " ");
}

// A page's words as publishing wrote them ([word, x0, y0, x1, y1], the box in 1/unit of the page
// picture): only well-formed entries, at most `limit`.
export function pageWords(list, limit) {
  if (!Array.isArray(list)) return [];
  const out = [];
  for (const w of list) {
    if (out.length >= (limit || 20000)) break;
    if (Array.isArray(w) && w.length >= 5 && w.slice(1, 5).every((n) => typeof n === "number" && isFinite(n))) out.push(w);
  }
  return out;
}

// The search data: the page texts and, when publishing wrote them, the pages' word boxes
// ({ unit, pages: [[word, x0, y0, x1, y1], ...] per page } as JSON).
export class SearchData {
  constructor(texts, wordsJson) {
    this.pages = texts;
    this.folded = [];
    this.words = null;
    this.unit = 10000;
    if (wordsJson) {
      try {
        const w = JSON.parse(wordsJson);
        if (w && Array.isArray(w.pages)) {
          this.words = w.pages;
          this.unit = w.unit > 0 ? w.unit : 10000;
        }
      } catch {
        this.words = null;
      }
    }
  }

  foldedPage(i) {
    return this.folded[i] || (this.folded[i] = fold(this.pages[i]));
  }

  // Hits per page: [{ page, count, before, match, after }], at most `limit` pages.
  find(query, wholeWords, limit) {
    const q = fold(query).text.trim();
    const hits = [];
    if (!q) return hits;
    for (let i = 0; i < this.pages.length && hits.length < (limit || 500); i++) {
      const f = this.foldedPage(i);
      const at = findAll(f.text, q, wholeWords, 1000);
      if (!at.length) continue;
      const t = this.pages[i], start = f.map[at[0]], end = f.map[at[0] + q.length];
      let before = cleanSnippet(t.slice(Math.max(0, start - 40), start)).replace(/^\s+/, "");
      let after = cleanSnippet(t.slice(end, end + 60)).replace(/\s+$/, "");
      // A cut snippet starts and ends at whole words.
      if (start > 40) before = "\u2026" + before.replace(/^\S*\s?/, "");
      if (end + 60 < t.length) after = after.replace(/\s?\S*$/, "") + "\u2026";
      hits.push({ page: i, count: at.length, before, match: cleanSnippet(t.slice(start, end)), after });
    }
    return hits;
  }

  // Boxes (fractions of the page picture) of the words of page `page` that the query covers.
  boxes(page, query, wholeWords) {
    return wordBoxes(this.words && this.words[page], this.unit, query, wholeWords);
  }
}

const SHARE_DIGITS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Where each of a word's n characters begins along it, and where the last ends, as fractions of its
// length: from its shares (one base64url digit a character, each its advance), else evenly.
function characterEdges(shares, n) {
  const fits = typeof shares === "string" && shares.length === n;
  const steps = fits ? Array.from(shares, (c) => SHARE_DIGITS.indexOf(c)) : [];
  const total = steps.reduce((a, v) => a + v, 0);
  const even = steps.length !== n || steps.some((v) => v < 0) || !(total > 0);
  const edges = [0];
  let sum = 0;
  for (let i = 0; i < n; i++) {
    sum += even ? 1 : steps[i];
    edges.push(sum / (even ? n : total));
  }
  return edges;
}

// The part of a word's box that its characters lo..hi (UTF-16 units of its text) take, in its unit. A
// word may say how long each of its characters is and which way it runs ([word, x0, y0, x1, y1, shares,
// direction], SearchWords.h in production/ tells the form: direction 1 leftward, 2 downward, 3 upward);
// else they share its box evenly from left to right.
export function charBox(w, lo, hi) {
  const n = String(w[0]).length;
  let x0 = w[1], y0 = w[2], x1 = w[3], y1 = w[4];
  if (n < 2 || (lo <= 0 && hi >= n)) return [x0, y0, x1, y1];
  const direction = [1, 2, 3].indexOf(w[6]) >= 0 ? w[6] : 0;
  const length = direction >= 2 ? y1 - y0 : x1 - x0;
  const edges = characterEdges(w[5], n);
  const edge = (i) => length * edges[Math.max(0, Math.min(n, i))];
  const a = edge(lo), b = Math.max(a, edge(hi));
  if (direction === 0) [x0, x1] = [x0 + a, x0 + b];
  else if (direction === 1) [x0, x1] = [x1 - b, x1 - a];
  else if (direction === 2) [y0, y1] = [y0 + a, y0 + b];
  else [y0, y1] = [y1 - b, y1 - a];
  return [x0, y0, x1, y1];
}

// Boxes (fractions of the page picture) of the characters that the query covers: in runs of
// consecutive words whose folded texts, joined by blanks, hold the query, the part of each word's box
// that the characters found take.
export function wordBoxes(list, unit, query, wholeWords) {
  const q = fold(query).text.trim();
  if (!Array.isArray(list) || !q) return [];
  // The words joined by blanks, folded as a whole (a hyphenated word spans two boxes).
  let raw = "";
  const starts = [];
  for (let i = 0; i < list.length; i++) {
    if (!Array.isArray(list[i])) continue;
    if (raw) raw += " ";
    starts.push({ at: raw.length, end: raw.length + String(list[i][0]).length, index: i });
    raw += String(list[i][0]);
  }
  const f = fold(raw), out = [], marked = {};
  for (const at of findAll(f.text, q, wholeWords, 500)) {
    // The raw characters the hit touches: all of one that folded into several ("ß" into "ss").
    let last = at + q.length - 1;
    while (f.map[last + 1] === f.map[last]) last++;
    const from = f.map[at], to = f.map[last + 1];
    for (let k = 0; k < starts.length; k++) {
      const s = starts[k];
      if (s.end <= from || s.at >= to) continue;
      const lo = Math.max(from, s.at) - s.at, hi = Math.min(to, s.end) - s.at;
      if (marked[k + ":" + lo]) continue;
      marked[k + ":" + lo] = true;
      const [x0, y0, x1, y1] = charBox(list[s.index], lo, hi);
      out.push({ x: x0 / unit, y: y0 / unit, w: (x1 - x0) / unit, h: (y1 - y0) / unit });
    }
  }
  return out;
}
