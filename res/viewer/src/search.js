// The reader's search: the search panel, the book's search data (loaded at the first search only: the
// first spread and the page turns never wait for it), the hits with their snippets, and the marks
// over the found words of an opened hit, placed by the word boxes publishing wrote.
import { fetchSearchText, runScript, splitSearch } from "./bookfiles.js";
import { el, format } from "./dom.js";
import { pictureArea } from "./pages.js";
import { SearchData } from "./searchmatch.js";
import { pagesOf, spreadOfPage } from "./spreads.js";
import * as textlayer from "./textlayer.js";

// Loads the search data once: the search script beside the book data, else search.txt over HTTP.
export function data(viewer) {
  if (!viewer.searchLoad) {
    const made = (loaded) => {
      const text = loaded && typeof loaded.text === "string" ? loaded.text : null;
      if (text !== null) return new SearchData(splitSearch(text, viewer.book.pages), loaded.words);
      return fetchSearchText(viewer.base).then((t) => new SearchData(splitSearch(t || "", viewer.book.pages), null));
    };
    const ready = window.TurnleafSearchData ? Promise.resolve(true) : runScript(viewer.url("res/other/searchdata.js"));
    viewer.searchLoad = ready.then(() => made(window.TurnleafSearchData)).then((found) => {
      // A book without texts of its own pages gets its text layers from here.
      textlayer.fromSearch(viewer, found);
      return found;
    });
  }
  return viewer.searchLoad;
}

export function panel(viewer, body, query, entry) {
  const form = el("form", "tl-search-form");
  const input = el("input");
  input.type = "search";
  input.value = query || (viewer.searchInput ? viewer.searchInput.value : "");
  input.placeholder = viewer.text("LNG_SEARCHBOX_HINT", "Search the book");
  input.setAttribute("aria-label", input.placeholder);
  const go = el("button", "", viewer.text("LNG_SEARCHBOX_GO", "Go"));
  go.type = "submit";
  form.appendChild(input);
  form.appendChild(go);
  const whole = el("label", "tl-search-whole");
  const wholeBox = el("input");
  wholeBox.type = "checkbox";
  wholeBox.checked = !!viewer.searchWholeWords;
  whole.appendChild(wholeBox);
  whole.appendChild(document.createTextNode(" " + viewer.text("LNG_SEARCHBOX_WHOLE", "Whole words")));
  body.appendChild(form);
  body.appendChild(whole);
  const results = el("div", "tl-results");
  body.appendChild(results);
  const run = () => {
    results.textContent = "";
    viewer.searchWholeWords = wholeBox.checked;
    // One query: the toolbar's box shows what the panel searches for.
    if (viewer.searchInput) viewer.searchInput.value = input.value;
    if (!input.value.trim()) return;
    results.appendChild(el("p", "tl-count", viewer.text("LNG_SEARCHBOX_BUSY", "Searching...")));
    data(viewer).then((found) => {
      results.textContent = "";
      const q = input.value, wholeWords = wholeBox.checked;
      const hits = found.find(q, wholeWords, 500);
      results.appendChild(el("p", "tl-count", hits.length ? format(viewer.text("LNG_SEARCHBOX_RESULTS", "%s results"), hits.length) :
        viewer.text("LNG_SEARCHBOX_NONE", "Nothing found")));
      for (const h of hits) {
        const a = entry("", h.page, () => showFound(viewer, h.page, q, wholeWords));
        a.classList.add("tl-hit");
        a.appendChild(el("b", "", format(viewer.text("LNG_THUMBNAILS_PAGE", "Page %s"), h.page + 1)));
        const snippet = el("span", "tl-snippet");
        snippet.appendChild(document.createTextNode(h.before));
        snippet.appendChild(el("mark", "", h.match));
        snippet.appendChild(document.createTextNode(h.after));
        a.appendChild(snippet);
        results.appendChild(a);
      }
    });
  };
  form.addEventListener("submit", (ev) => {
    ev.preventDefault();
    run();
  });
  wholeBox.addEventListener("change", run);
  run();
  if (!input.value) input.focus();
}

// Opens a found page and marks the words found on it. A panel over the book (a small screen) would
// hide them: it moves aside.
function showFound(viewer, page, query, wholeWords) {
  viewer.found = { query, wholeWords };
  viewer.panelAside();
  viewer.goPage(page, "search");
  Promise.all([data(viewer), viewer.whenComplete()]).then(([found]) => {
    // The spread of the hit, whether or not its turn has ended: its page elements are the cached ones.
    for (const p of pagesOf(viewer.spreads[spreadOfPage(viewer.spreads, page)])) mark(viewer, p, found.boxes(p, query, wholeWords));
  });
}

// Marks the boxes on a drawn page, over its picture.
function mark(viewer, pageIndex, boxes) {
  const node = viewer.pageNode(pageIndex);
  if (!node) return;
  const old = node.querySelector(".tl-found");
  if (old) old.parentNode.removeChild(old);
  if (!boxes.length) return;
  const area = pictureArea(viewer.book, viewer.book.pages[pageIndex]);
  const layer = el("div", "tl-found");
  layer.style.left = area.left + "px";
  layer.style.top = area.top + "px";
  layer.style.width = area.width + "px";
  layer.style.height = area.height + "px";
  for (const b of boxes) {
    const m = el("div", "tl-found-word");
    m.style.left = b.x * 100 + "%";
    m.style.top = b.y * 100 + "%";
    m.style.width = b.w * 100 + "%";
    m.style.height = b.h * 100 + "%";
    layer.appendChild(m);
  }
  node.appendChild(layer);
}
