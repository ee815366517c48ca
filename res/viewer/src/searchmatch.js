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

// Boxes (fractions of the page picture) of the words that the query covers: runs of consecutive words
// whose folded texts, joined by blanks, hold the query.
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
    const from = f.map[at], to = f.map[at + q.length];
    for (let k = 0; k < starts.length; k++) {
      if (starts[k].end <= from || starts[k].at >= to || marked[k]) continue;
      marked[k] = true;
      const w = list[starts[k].index];
      out.push({ x: w[1] / unit, y: w[2] / unit, w: (w[3] - w[1]) / unit, h: (w[4] - w[2]) / unit });
    }
  }
  return out;
}
