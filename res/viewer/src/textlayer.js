// Each shown page's text for screen readers (a text layer over the page, not seen) and the names of
// its links (the text each covers). The texts come page by page with the pages shown: publishing
// writes one small script per page, res/other/pagetext/text_NNNN.js (NNNN the page's index from 0,
// at least four digits), which hands the page's text and its word boxes to
// window.TurnleafPageText(index, { text, words }) (`words` the JSON text of [[word, x0, y0, x1, y1],
// ...] in 1/unit of the page picture). A book published without them gets its texts from the search
// data, once a search has loaded it.
import { runScript } from "./bookfiles.js";
import { el, whenIdle } from "./dom.js";
import { pictureArea } from "./pages.js";
import { coveredText } from "./pagelinks.js";
import { pageWords } from "./searchmatch.js";

const MAX_TEXT = 4 << 20;
const MAX_WORDS = 16 << 20;

function store(viewer) {
  if (!viewer.pageTexts) viewer.pageTexts = { received: {}, requested: {}, searched: null };
  return viewer.pageTexts;
}

function listen(viewer) {
  const texts = store(viewer);
  window.TurnleafPageText = (index, data) => {
    index = Number(index);
    if (!(Number.isInteger(index) && index >= 0 && index < viewer.book.pages.length)) return;
    if (!data || typeof data.text !== "string" || data.text.length > MAX_TEXT) return;
    let words = [];
    if (typeof data.words === "string" && data.words.length < MAX_WORDS) {
      try {
        words = pageWords(JSON.parse(data.words));
      } catch {
        words = [];
      }
    }
    texts.received[index] = { text: data.text, words, unit: data.unit > 0 ? data.unit : 10000 };
  };
}

function pageFile(index) {
  return "res/other/pagetext/text_" + String(index).padStart(4, "0") + ".js";
}

// Asks for the texts of the pages shown (each once).
export function want(viewer, pages) {
  if (!viewer.data || !viewer.data.pageTexts) return;
  const texts = store(viewer);
  if (window.TurnleafPageText === undefined) listen(viewer);
  for (const index of pages) {
    if (texts.requested[index]) continue;
    texts.requested[index] = true;
    runScript(viewer.url(pageFile(index))).then(() => {
      if (!viewer.disposed && viewer.cache[index]) apply(viewer, index, viewer.cache[index]);
    });
  }
}

// The search data stands in for the texts of pages that have none of their own.
export function fromSearch(viewer, data) {
  const texts = store(viewer);
  texts.searched = data;
  for (const k of Object.keys(viewer.cache)) apply(viewer, +k, viewer.cache[k]);
}

function textOf(viewer, index) {
  const texts = store(viewer);
  if (texts.received[index]) return texts.received[index];
  const data = texts.searched;
  if (!data) return null;
  return { text: data.pages[index] || "", words: pageWords(data.words && data.words[index]), unit: data.unit };
}

// Gives a page node its text layer and its links their names, once the page's text is at hand. A turn
// under way keeps its frames: the work waits until it has ended.
export function apply(viewer, index, node) {
  const found = viewer.pageTexts && textOf(viewer, index);
  if (!found || node.tlText === found) return;
  if (viewer.busy) {
    whenIdle(() => !viewer.disposed && apply(viewer, index, node), 500);
    return;
  }
  node.tlText = found;
  drawText(node, found.text);
  nameLinks(viewer, viewer.book.pages[index], node, found);
}

// The page's text for screen readers, over the page and not seen.
function drawText(node, text) {
  const old = node.querySelector(".tl-textlayer");
  if (old) node.removeChild(old);
  // eslint-disable-next-line no-control-regex
  text = String(text || "").replace(/[\u0000-\u0008\u000b-\u001f\u007f\ufffd]/g, " ").replace(/\s+/g, " ").trim();
  if (!text) return;
  const layer = el("div", "tl-textlayer");
  layer.textContent = text;
  node.insertBefore(layer, node.firstChild);
}

function nameLinks(viewer, page, node, found) {
  if (!page || !found.words.length) return;
  const area = pictureArea(viewer.book, page);
  for (const link of node.querySelectorAll(".tl-link[role=link]")) {
    const info = link.tlLink;
    if (!info || !info.rect) continue;
    const covered = coveredText(found.words, found.unit, area, info.rect);
    if (covered) link.setAttribute("aria-label", viewer.linkLabel(info.action, covered));
  }
}
