// The order and the names of a page's links, from their boxes and the page's word boxes, with no page
// or browser in it: a keyboard walks the links as a reader reads the page (rows from the top, each row
// in the book's reading direction), and a screen reader names each link by the text it covers, or by
// where it leads when that text is no words (a bar code's bars, ornaments).

// The indexes of `rects` ({ x, y, width, height }) in reading order. Boxes whose middles lie within
// half the smaller box's height of each other share a row.
export function readingOrder(rects, rightToLeft) {
  const items = rects.map((r, i) => ({ i, top: r.y, mid: r.y + r.height / 2, h: Math.max(0, r.height), x: r.x + r.width / 2 }));
  items.sort((a, b) => a.mid - b.mid || a.x - b.x);
  const rows = [];
  for (const item of items) {
    const row = rows[rows.length - 1];
    const last = row && row[row.length - 1];
    if (last && Math.abs(item.mid - last.mid) <= Math.min(item.h, last.h) / 2) row.push(item);
    else rows.push([item]);
  }
  const out = [];
  for (const row of rows) {
    row.sort((a, b) => (rightToLeft ? b.x - a.x : a.x - b.x));
    for (const item of row) out.push(item.i);
  }
  return out;
}

// Leader dots of a contents line and stray punctuation are no words worth reading out.
const LEADER = /^[.\u00b7\u2024\u2026\u22c5_\-\u2013\u2014]+$/;

// The text a link box covers: the words whose middle lies inside `rect` (page units), in the order
// publishing wrote them, joined by blanks. `words`: [word, x0, y0, x1, y1] in 1/unit of `area`, the
// page picture's box in page units.
export function coveredText(words, unit, area, rect) {
  if (!Array.isArray(words) || !(unit > 0) || !area || !(area.width > 0 && area.height > 0)) return "";
  const parts = [];
  let length = 0;
  for (const w of words) {
    if (!Array.isArray(w) || w.length < 5) continue;
    const cx = area.left + ((w[1] + w[3]) / 2 / unit) * area.width;
    const cy = area.top + ((w[2] + w[4]) / 2 / unit) * area.height;
    if (cx < rect.x || cx > rect.x + rect.width || cy < rect.y || cy > rect.y + rect.height) continue;
    const text = String(w[0]).replace(/\s+/g, " ").trim();
    if (!text || LEADER.test(text)) continue;
    parts.push(text);
    length += text.length + 1;
    if (length > 300) break;
  }
  return parts.join(" ");
}

// Text a screen reader can read out: it holds a letter or a digit. A run of symbols (a bar code drawn
// with "\u2759\u275a\u2758") is read out symbol by symbol, by name.
export function readable(text) {
  return /[\p{L}\p{N}]/u.test(String(text || ""));
}

// Percent escapes decoded where they spell UTF-8; any other escape is left out.
function unescape(text) {
  return text.replace(/(%[0-9a-f]{2})+/gi, (run) => {
    try {
      return decodeURIComponent(run);
    } catch {
      return " ";
    }
  });
}

// An address in plain words: without its scheme, query, fragment and escapes, and without runs of
// symbols; a mail address as it is; a file of the book by its name. "" when nothing readable is left.
export function plainAddress(url, local) {
  let s = String(url || "").trim();
  s = s.replace(/^mailto:/i, "").replace(/^[a-z][a-z0-9+.-]*:(\/\/)?/i, "");
  s = s.split(/[?#]/)[0];
  if (local) s = s.replace(/\/+$/, "").split("/").pop();
  s = unescape(s);
  // Keep letters, digits, marks and the punctuation of addresses; a symbol (or a control) becomes a blank.
  s = s.replace(/[^\p{L}\p{N}\p{M}\s./@_~:+-]+/gu, " ").replace(/\s+/g, " ")
    .replace(/\/(\s*\/)+/g, "/").replace(/[\s/]+$/, "").trim();
  return readable(s) ? s : "";
}
