// The side panels: contents, thumbnails, search, bookmarks, downloads, sharing and languages. The
// focus moves into an open panel and back to what opened it; on a wide screen the open panel stands
// beside the book, which shrinks to fit. On a small screen the panel lies over the book: a search hit
// opened there moves the panel aside, and it comes back as it was (results, scroll, the hit).
import { bookPath, colour } from "./bookfiles.js";
import { el, format } from "./dom.js";
import * as search from "./search.js";
import { pagesOf } from "./spreads.js";

// From this width on, a side panel sits beside the book instead of over it.
const PANEL_BESIDE = 1000;

const TITLES = {
  toc: ["LNG_TOC_TITLE", "Table of contents"], thumbnails: ["LNG_THUMBNAILS_TITLE", "Thumbnails"],
  search: ["LNG_SEARCH", "Search"], bookmarks: ["LNG_BOOKMARKS_TITLE", "Bookmarks"],
  download: ["LNG_DOWNLOAD_TITLE", "Download"], share: ["LNG_SHARE_TITLE", "Share this book"],
  language: ["LNG_LANGUAGE", "Language"]
};

// Closing a panel gives the focus back to what opened it (else to the book).
export function close(viewer) {
  dropAside(viewer);
  if (!viewer.panel) return;
  const hadFocus = viewer.panel.contains(document.activeElement);
  if (viewer.panel.parentNode) viewer.panel.parentNode.removeChild(viewer.panel);
  viewer.panel = null;
  place(viewer);
  const back = viewer.panelOpener;
  viewer.panelOpener = null;
  if (hadFocus || document.activeElement === document.body || !document.activeElement) {
    if (back && back.isConnected && back.offsetParent !== null) back.focus();
    else viewer.stage.focus();
  }
}

// On a wide screen the open panel takes its room beside the book, which shrinks to fit.
export function place(viewer) {
  const beside = !!viewer.panel && !viewer.single && viewer.root.getBoundingClientRect().width >= PANEL_BESIDE;
  if (beside === !!viewer.panelBeside) return;
  viewer.panelBeside = beside;
  viewer.root.classList.toggle("tl-panel-beside", beside);
  if (viewer.current >= 0) viewer.layout();
}

// Moves the open panel aside when it lies over the book (a small screen), so that the page it opened
// is in view; true when it did. The panel stays as it is until it comes back (open, or the button
// that stands in its place).
export function aside(viewer) {
  const panel = viewer.panel;
  if (!panel || viewer.panelBeside) return false;
  const body = panel.querySelector(".tl-panel-body");
  const focused = panel.contains(document.activeElement) ? document.activeElement : null;
  const back = el("button", "tl-panel-back");
  back.type = "button";
  const arrow = el("span", "", "\u2190 ");
  arrow.setAttribute("aria-hidden", "true");
  back.appendChild(arrow);
  back.appendChild(document.createTextNode(panel.querySelector("h2").textContent));
  back.addEventListener("click", () => open(viewer, panel.getAttribute("data-panel")));
  viewer.asidePanel = { panel, opener: viewer.panelOpener, scroll: body ? body.scrollTop : 0, focused, back };
  panel.hidden = true;
  viewer.panel = null;
  viewer.panelOpener = null;
  viewer.root.appendChild(back);
  if (focused) viewer.stage.focus({ preventScroll: true });
  return true;
}

// Shows the panel that was moved aside again, where it was.
function comeBack(viewer) {
  const kept = viewer.asidePanel;
  viewer.asidePanel = null;
  if (kept.back.parentNode) kept.back.parentNode.removeChild(kept.back);
  kept.panel.hidden = false;
  viewer.panel = kept.panel;
  viewer.panelOpener = kept.opener;
  place(viewer);
  const body = kept.panel.querySelector(".tl-panel-body");
  if (body) body.scrollTop = kept.scroll;
  const target = kept.focused && kept.focused.isConnected ? kept.focused : kept.panel.querySelector("h2");
  target.focus({ preventScroll: true });
}

function dropAside(viewer) {
  const kept = viewer.asidePanel;
  if (!kept) return;
  viewer.asidePanel = null;
  for (const n of [kept.panel, kept.back]) if (n.parentNode) n.parentNode.removeChild(n);
}

export function open(viewer, kind, argument) {
  if (!viewer.complete && (kind === "toc" || kind === "thumbnails")) {
    // The contents and the thumbnails need the whole book.
    return viewer.whenComplete().then(() => open(viewer, kind, argument));
  }
  const kept = viewer.asidePanel;
  if (kept && !viewer.panel && argument === undefined && kept.panel.getAttribute("data-panel") === kind) {
    comeBack(viewer);
    return;
  }
  const same = viewer.panel && viewer.panel.getAttribute("data-panel") === kind;
  const opener = viewer.panel ? viewer.panelOpener : document.activeElement;
  close(viewer);
  if (same && argument === undefined) return;
  if (!TITLES[kind]) return;
  viewer.panelOpener = opener;
  const panel = el("div", "tl-panel tl-panel-" + kind);
  panel.setAttribute("data-panel", kind);
  panel.setAttribute("role", "dialog");
  panel.setAttribute("aria-labelledby", "tl-panel-title");
  const head = el("div", "tl-panel-head");
  const heading = el("h2", "", viewer.text(TITLES[kind][0], TITLES[kind][1]));
  heading.id = "tl-panel-title";
  heading.tabIndex = -1;
  head.appendChild(heading);
  const closer = el("button", "tl-close", "\u2715");
  closer.type = "button";
  closer.title = viewer.text("LNG_CLOSE", "Close");
  closer.setAttribute("aria-label", closer.title);
  closer.addEventListener("click", () => close(viewer));
  head.appendChild(closer);
  panel.appendChild(head);
  const body = el("div", "tl-panel-body");
  panel.appendChild(body);
  viewer.root.appendChild(panel);
  viewer.panel = panel;
  place(viewer);
  BODIES[kind](viewer, body, argument);
  // The focus moves into the panel: its field when it has one, else its first entry, else its title.
  if (!panel.contains(document.activeElement)) {
    const first = body.querySelector("input, a[href], button, [tabindex='0']");
    (first || heading).focus();
  }
}

// A panel entry that opens a page.
export function entry(text, page, onClick) {
  const a = el("a", "tl-entry");
  a.href = "#/page/" + (page + 1);
  a.textContent = text;
  a.addEventListener("click", (ev) => {
    ev.preventDefault();
    onClick();
  });
  return a;
}

function toc(viewer, body) {
  if (!viewer.data.toc.length) {
    body.appendChild(el("p", "tl-empty-note", viewer.text("LNG_TOC_EMPTY", "This book has no table of contents")));
    return;
  }
  const list = (items, into) => {
    const ul = el("ul", "tl-toc");
    for (const item of items) {
      const li = el("li");
      const page = Math.max(0, item.page - 1);
      li.appendChild(entry(item.title, page, () => viewer.goPage(page, "toc")));
      li.appendChild(el("span", "tl-toc-page", String(item.page)));
      if (item.children.length) list(item.children, li);
      ul.appendChild(li);
    }
    into.appendChild(ul);
  };
  list(viewer.data.toc, body);
}

function thumbnails(viewer, body) {
  const book = viewer.book;
  const grid = el("div", "tl-thumbs");
  book.pages.forEach((page, i) => {
    const path = bookPath(page.thumb) || bookPath(String(book.thumbpath).replace("{{num}}", String(i)));
    const a = entry("", i, () => viewer.goPage(i, "thumbnail"));
    a.className = "tl-thumb";
    if (path) {
      const img = el("img");
      img.loading = "lazy";
      img.alt = "";
      img.src = viewer.url(path);
      a.appendChild(img);
    }
    a.appendChild(el("span", "", format(viewer.text("LNG_THUMBNAILS_PAGE", "Page %s"), i + 1)));
    grid.appendChild(a);
  });
  body.appendChild(grid);
}

function bookmarks(viewer, body) {
  const book = viewer.book;
  const key = "turnleaf-marks-" + book.uid;
  let marks = [];
  try {
    marks = JSON.parse(localStorage.getItem(key) || "[]").filter((n) => typeof n === "number" && n >= 0 && n < book.pages.length);
  } catch {
    marks = [];
  }
  const save = () => {
    try {
      localStorage.setItem(key, JSON.stringify(marks));
    } catch {
      // storage may be off; the marks then last for this visit
    }
  };
  const list = el("div", "tl-marks");
  for (const m of book.bookmarks) {
    const page = Math.max(0, Math.min(book.pages.length - 1, m.page - 1));
    const a = entry(m.title || format(viewer.text("LNG_THUMBNAILS_PAGE", "Page %s"), page + 1), page, () => viewer.goPage(page, "bookmark"));
    a.style.borderLeftColor = colour(m.color) || "#999";
    list.appendChild(a);
  }
  const redraw = () => {
    for (const n of Array.from(list.querySelectorAll(".tl-own"))) list.removeChild(n);
    for (const page of marks) {
      const a = entry(format(viewer.text("LNG_THUMBNAILS_PAGE", "Page %s"), page + 1), page, () => viewer.goPage(page, "bookmark"));
      a.classList.add("tl-own");
      list.appendChild(a);
    }
  };
  const add = el("button", "tl-add", viewer.text("LNG_BOOKMARKS_ADD", "Mark this page"));
  add.type = "button";
  add.addEventListener("click", () => {
    const p = viewer.firstPage();
    if (marks.indexOf(p) < 0) marks.push(p);
    save();
    redraw();
  });
  const clear = el("button", "tl-clear", viewer.text("LNG_BOOKMARKS_CLEAR", "Remove all marks"));
  clear.type = "button";
  clear.addEventListener("click", () => {
    marks = [];
    save();
    redraw();
  });
  body.appendChild(add);
  body.appendChild(clear);
  body.appendChild(list);
  redraw();
  if (!book.bookmarks.length && !marks.length)
    list.appendChild(el("p", "tl-empty-note", viewer.text("LNG_BOOKMARKBOX_EMPTY", "No bookmarks yet")));
}

function download(viewer, body) {
  const book = viewer.book;
  const add = (text, path) => {
    const a = el("a", "tl-entry", text);
    a.href = viewer.url(path);
    a.setAttribute("download", "");
    body.appendChild(a);
  };
  const whole = bookPath(book.download, true);
  if (whole) add(viewer.text("LNG_DOWNLOAD_BOOK", "Download the whole book"), whole);
  for (const p of pagesOf(viewer.spreads[viewer.current])) {
    const path = bookPath(book.pages[p].download, true);
    if (path) add(viewer.text("LNG_DOWNLOAD_PAGE", "Download this page") + " (" + (p + 1) + ")", path);
  }
}

function share(viewer, body) {
  const link = location.href.split("#")[0] + "#/page/" + (viewer.firstPage() + 1);
  const field = el("input");
  field.readOnly = true;
  field.value = link;
  field.setAttribute("aria-label", viewer.text("LNG_SHARE_LINK", "Link to this page"));
  body.appendChild(el("p", "", viewer.text("LNG_SHARE_LINK", "Link to this page")));
  body.appendChild(field);
  const mail = el("a", "tl-entry", viewer.text("LNG_SHARE_EMAIL", "Send by e-mail"));
  mail.href = "mailto:?subject=" + encodeURIComponent(viewer.book.title) + "&body=" + encodeURIComponent(link);
  body.appendChild(mail);
}

function language(viewer, body) {
  const flags = (bookPath(viewer.book.flagpath) || "res/flags").replace(/\/?$/, "/");
  for (const code of viewer.data.codes) {
    const b = el("button", "tl-entry tl-language");
    b.type = "button";
    const img = el("img");
    img.alt = "";
    img.src = viewer.url(flags + encodeURIComponent(code) + ".png");
    b.appendChild(img);
    b.appendChild(el("span", "", (viewer.data.texts[code] && viewer.data.texts[code].LNG_LANGUAGE_NAME) || code));
    b.addEventListener("click", () => {
      viewer.language = code;
      viewer.labels();
      close(viewer);
    });
    body.appendChild(b);
  }
}

const BODIES = {
  toc, thumbnails, bookmarks, download, share, language,
  search: (viewer, body, query) => search.panel(viewer, body, query, entry)
};
