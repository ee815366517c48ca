// The bars of the book's skin: their colour or picture (bars switched off, their height and insets,
// light buttons on dark bars), the button groups with the author's margins, the title and the page
// number in the author's font, the search box, the zoom bar, the language chooser, the logo, the side
// arrows, and the interface texts in the chosen language.
import { bookPath, colour } from "./bookfiles.js";
import { el, format } from "./dom.js";
import { pagesOf } from "./spreads.js";

// The buttons' ink on light and on dark bars (viewer.css).
const DARK_INK = [44, 51, 61], LIGHT_INK = [242, 244, 247];

const BUTTONS = {
  firstpage: { glyph: "\u21E4", key: "LNG_FIRST_PAGE", text: "First page" },
  previouse: { glyph: "\u25C0", key: "LNG_PREVIOUS_PAGE", text: "Previous page" },
  next: { glyph: "\u25B6", key: "LNG_NEXT_PAGE", text: "Next page" },
  lastpage: { glyph: "\u21E5", key: "LNG_LAST_PAGE", text: "Last page" },
  play: { glyph: "\u25B7", key: "LNG_PLAY", text: "Start slide show" },
  stop: { glyph: "\u25A0", key: "LNG_STOP", text: "Stop slide show" },
  music: { glyph: "\u266B", key: "LNG_MUSIC", text: "Background music on" },
  mute: { glyph: "\u266A", key: "LNG_MUTE", text: "Background music off" },
  toc: { glyph: "\u2630", key: "LNG_TOC", text: "Table of contents" },
  thumbnail: { glyph: "\u25A6", key: "LNG_THUMBNAILS", text: "Thumbnails" },
  bookmarks: { glyph: "\u2691", key: "LNG_BOOKMARKS", text: "Bookmarks" },
  zoomin: { glyph: "+", key: "LNG_ZOOM_IN", text: "Zoom in" },
  zoomout: { glyph: "\u2212", key: "LNG_ZOOM_OUT", text: "Zoom out" },
  search: { glyph: "\u2315", key: "LNG_SEARCH", text: "Search" },
  print: { glyph: "\u25A4", key: "LNG_PRINT", text: "Print" },
  download: { glyph: "\u2913", key: "LNG_DOWNLOAD", text: "Download" },
  share: { glyph: "\u2709", key: "LNG_SHARE", text: "Share" },
  fullscreen: { glyph: "\u2922", key: "LNG_FULLSCREEN", text: "Full screen" },
  exitfullscreen: { glyph: "\u2715", key: "LNG_EXIT_FULLSCREEN", text: "Exit full screen" }
};
const DEFAULT_GROUPS = [
  { name: "lefttop", side: "top", align: "left", buttons: ["firstpage", "previouse", "next", "lastpage"] },
  { name: "leftbottom", side: "bottom", align: "left", buttons: ["play", "stop", "music", "mute", "toc", "thumbnail", "bookmarks"] },
  { name: "rightbottom", side: "bottom", align: "right", buttons: ["zoomin", "zoomout", "search", "print", "download", "share"] },
  { name: "righttop", side: "top", align: "right", buttons: ["fullscreen", "exitfullscreen"] }
];

// The button groups of the skin (or the default ones): side, alignment, margins and buttons.
function groupsOf(skin) {
  if (!skin || !skin.groups.length) {
    return DEFAULT_GROUPS.map((g) => ({ name: g.name, side: g.side, align: g.align, buttons: g.buttons.map((n) => ({ name: n })) }));
  }
  return skin.groups.map((g) => {
    const anchors = String(g.anchors || "0,0").split(",");
    return { name: g.name || "", side: /ph/.test(anchors[1] || "") ? "bottom" : "top",
      align: /pw/.test(anchors[0] || "") ? "right" : "left", x: parseFloat(g.x), y: parseFloat(g.y),
      buttons: g.buttons.filter((b) => b.visible !== "false" && BUTTONS[b.name]) };
  });
}

function buttonWanted(viewer, name) {
  const b = viewer.book;
  if (name === "music" || name === "mute") return !!b.bgsound;
  if (name === "download") return !!bookPath(b.download, true) || b.pages.some((p) => !!bookPath(p.download, true));
  return true;
}

export function buildBars(viewer) {
  const skin = viewer.data.skin, book = viewer.book;
  viewer.top = el("div", "tl-bar tl-top");
  viewer.bottom = el("div", "tl-bar tl-bottom");
  viewer.top.setAttribute("role", "toolbar");
  viewer.bottom.setAttribute("role", "toolbar");
  viewer.root.appendChild(viewer.top);
  viewer.root.appendChild(viewer.bottom);
  if (skin) {
    const drawn = [];
    for (const bar of skin.bars) {
      const anchors = String(bar.anchors || "");
      const target = /ph/.test(anchors.split(",")[1] || "") ? viewer.bottom : viewer.top;
      drawn.push(target);
      paintBar(viewer, target, bar);
    }
    // A bar the author switched off goes with everything on it: buttons, title, search, zoom bar,
    // page number.
    viewer.top.classList.toggle("tl-off", drawn.indexOf(viewer.top) < 0);
    viewer.bottom.classList.toggle("tl-off", drawn.indexOf(viewer.bottom) < 0);
  }
  viewer.buttons = {};
  for (const g of groupsOf(skin)) {
    const holder = el("div", "tl-group tl-" + g.align);
    holder.setAttribute("data-group", g.name);
    // The author's button margin: the group's distance from its side of the window.
    if (g.x >= 0) holder.style[g.align === "right" ? "marginRight" : "marginLeft"] = Math.min(300, g.x) + "px";
    // ... and from the window's top (groups on top) or bottom edge.
    if (g.y >= 0 && g.y <= 60) {
      holder.style.alignSelf = g.side === "bottom" ? "flex-end" : "flex-start";
      holder.style[g.side === "bottom" ? "marginBottom" : "marginTop"] = g.y + "px";
    }
    for (const b of g.buttons) {
      if (!buttonWanted(viewer, b.name)) continue;
      const info = BUTTONS[b.name];
      const button = el("button", "tl-btn");
      button.type = "button";
      button.setAttribute("data-action", b.name);
      const image = b.image ? bookPath(b.image) : null;
      if (image) {
        const img = el("img");
        img.alt = "";
        img.src = viewer.url(image);
        img.addEventListener("error", () => {
          button.textContent = info.glyph;
          fit(viewer);
        });
        img.addEventListener("load", () => fit(viewer));
        button.appendChild(img);
      } else {
        button.textContent = info.glyph;
      }
      button.addEventListener("click", () => viewer.action(b.name));
      viewer.buttons[b.name] = button;
      holder.appendChild(button);
    }
    (g.side === "bottom" ? viewer.bottom : viewer.top).appendChild(holder);
  }
  // Title, search box and language chooser on top; the page number below.
  const title = el("div", "tl-title");
  const titleText = skin && skin.title && skin.title.text;
  title.textContent = titleText || book.title || "";
  if (skin && skin.title) {
    textStyle(title, skin.title, viewer.top);
    const titleUrl = String(skin.title.url || "").trim();
    if (/^(https?:\/\/.+|mailto:.+)$/i.test(titleUrl)) {
      title.classList.add("tl-link");
      title.setAttribute("data-link", titleUrl);
      title.addEventListener("click", () => viewer.follow({ url: titleUrl, target: "_blank" }));
    }
  }
  viewer.top.appendChild(title);
  const tools = el("div", "tl-tools");
  if (!skin || !skin.searchbox || skin.searchbox.visible !== "false") {
    const form = el("form", "tl-searchbox");
    form.setAttribute("role", "search");
    viewer.searchInput = el("input");
    viewer.searchInput.type = "search";
    form.appendChild(viewer.searchInput);
    form.addEventListener("submit", (ev) => {
      ev.preventDefault();
      viewer.openPanel("search", viewer.searchInput.value);
    });
    // In a window too narrow for the box, a button stands in its place and opens the search panel.
    const open = el("button", "tl-btn tl-searchbox-open", BUTTONS.search.glyph);
    open.type = "button";
    // With the look of the skin's own search button, when it has one.
    const icon = viewer.buttons.search && viewer.buttons.search.querySelector("img");
    if (icon) {
      const copy = icon.cloneNode();
      copy.addEventListener("error", () => (open.textContent = BUTTONS.search.glyph));
      open.textContent = "";
      open.appendChild(copy);
    }
    open.addEventListener("click", () => viewer.openPanel("search", viewer.searchInput.value));
    viewer.buttons.searchbox = open;
    form.appendChild(open);
    tools.appendChild(form);
  }
  if (skin && skin.zoombar && skin.zoombar.visible !== "false" && book.zoombar) {
    // The zoom bar: a slider over the zoom steps.
    viewer.zoomBar = el("input", "tl-zoombar");
    viewer.zoomBar.type = "range";
    viewer.zoomBar.min = "0";
    viewer.zoomBar.step = "1";
    viewer.zoomBar.addEventListener("input", () => viewer.zoom(parseInt(viewer.zoomBar.value, 10) - viewer.zoomIndex));
    tools.appendChild(viewer.zoomBar);
  }
  if (viewer.data.codes.length > 1) {
    const lang = el("button", "tl-btn tl-lang");
    lang.type = "button";
    lang.setAttribute("data-action", "language");
    lang.addEventListener("click", () => viewer.openPanel("language"));
    viewer.buttons.language = lang;
    tools.appendChild(lang);
  }
  viewer.top.appendChild(tools);
  viewer.pageNumber = el("div", "tl-pagenumber");
  if (skin && skin.pagenumber === null && skin.groups.length) viewer.pageNumber.style.display = "none";
  if (skin && skin.pagenumber) textStyle(viewer.pageNumber, skin.pagenumber, viewer.bottom);
  viewer.bottom.appendChild(viewer.pageNumber);
  viewer.nav = { prev: el("button", "tl-side tl-side-left", "\u2039"), next: el("button", "tl-side tl-side-right", "\u203A") };
  viewer.nav.prev.addEventListener("click", () => viewer.turnVisual("right"));
  viewer.nav.next.addEventListener("click", () => viewer.turnVisual("left"));
  viewer.root.appendChild(viewer.nav.prev);
  viewer.root.appendChild(viewer.nav.next);
  // Turning buttons point the way the pages go: mirrored in a right-to-left book.
  viewer.root.classList.toggle("tl-rtl", !book.ltr);
  drawLogo(viewer, skin && skin.logo);
  labels(viewer);
}

// The author's font, size, colour and style of a bar's text (the title, the page number). On a bar of
// the author's colour the text keeps a contrast of at least 4.5:1 (WCAG AA).
function textStyle(node, t, bar) {
  const c = t.color !== undefined && t.color !== "" ? colour(parseFloat(t.color)) : null;
  if (c) {
    const n = parseInt(c.slice(1), 16);
    const rgb = bar && bar.seenColour ? readableOn([n >> 16 & 255, n >> 8 & 255, n & 255], bar.seenColour) : null;
    node.style.color = rgb ? "rgb(" + rgb.join(",") + ")" : c;
  }
  const size = parseFloat(t.size);
  if (size > 0) node.style.fontSize = Math.min(48, size) + "px";
  const font = String(t.font || "").replace(/["\\;{}]/g, "").trim();
  if (font) node.style.fontFamily = '"' + font + '", "DejaVu Sans", sans-serif';
  if (t.bold !== undefined) node.style.fontWeight = t.bold === "true" ? "bold" : "normal";
  if (t.italic !== undefined) node.style.fontStyle = t.italic === "true" ? "italic" : "normal";
  if (t.underline !== undefined) node.style.textDecoration = t.underline === "true" ? "underline" : "none";
}

// Relative luminance and contrast ratio of sRGB colours, as WCAG defines them.
function luminance(rgb) {
  const lin = (c) => {
    c /= 255;
    return c <= 0.04045 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(rgb[0]) + 0.7152 * lin(rgb[1]) + 0.0722 * lin(rgb[2]);
}

function contrast(a, b) {
  const la = luminance(a), lb = luminance(b);
  return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
}

// The text colour where it reads on the background at 4.5:1, else the nearest one that does: mixed
// toward white or black (whichever reads better there), keeping its hue.
export function readableOn(text, back) {
  if (contrast(text, back) >= 4.5) return text;
  const end = contrast([255, 255, 255], back) >= contrast([0, 0, 0], back) ? 255 : 0;
  const mix = (f) => text.map((c) => Math.round(c + (end - c) * f));
  let low = 0, high = 1;
  for (let i = 0; i < 16; i++) {
    const mid = (low + high) / 2;
    if (contrast(mix(mid), back) >= 4.5) high = mid;
    else low = mid;
  }
  return mix(high);
}

// A bar's colour (its transparency only on the colour, so buttons and page number stay clear) or
// picture; the buttons take the light or the dark ink, whichever reads better on the colour.
function paintBar(viewer, target, bar) {
  const m = /^(color|image)\((.*)\)$/i.exec(bar.background || "");
  // The bar's height and its distance from the window's left and right edges ("0+left" and
  // "pw-right" in its anchors).
  const height = parseFloat(bar.height);
  if (height >= 16 && height <= 120) target.style.height = height + "px";
  const anchors = String(bar.anchors || "").split(",");
  const inset = (part, sign) => {
    const v = new RegExp("\\" + sign + "\\s*(\\d+(?:\\.\\d+)?)\\s*$").exec(part || "");
    return v ? Math.min(400, parseFloat(v[1])) : 0;
  };
  if (inset(anchors[0], "+")) target.style.left = inset(anchors[0], "+") + "px";
  if (inset(anchors[2], "-")) target.style.right = inset(anchors[2], "-") + "px";
  let alpha = parseFloat(bar.alpha);
  if (!(alpha >= 0 && alpha <= 1)) alpha = 1;
  if (m && m[1].toLowerCase() === "color") {
    const n = parseFloat(m[2]);
    if (!colour(n)) return;
    const r = n >> 16 & 255, g = n >> 8 & 255, b = n & 255;
    target.style.background = "rgba(" + r + "," + g + "," + b + "," + alpha + ")";
    // The colour as it shows over the light page around it.
    target.seenColour = [r, g, b].map((c) => Math.round(c * alpha + 255 * (1 - alpha)));
    target.classList.toggle("tl-dark", contrast(LIGHT_INK, target.seenColour) > contrast(DARK_INK, target.seenColour));
  } else if (m) {
    const p = bookPath(m[2]);
    if (p) target.style.backgroundImage = 'url("' + viewer.url(p) + '")';
    if (alpha < 1) target.style.opacity = String(alpha);
  }
}

// The author's logo in its corner of the stage, a link when it has an address.
function drawLogo(viewer, logo) {
  const path = logo && bookPath(logo.image);
  if (!path) return;
  const img = el("img", "tl-logo");
  img.alt = "";
  img.draggable = false;
  img.src = viewer.url(path);
  const w = parseFloat(logo.width), h = parseFloat(logo.height);
  if (w > 0) img.style.width = Math.min(1000, w) + "px";
  if (h > 0) img.style.height = Math.min(1000, h) + "px";
  const anchors = String(logo.anchors || "0,0").split(",");
  img.classList.add(/pw/.test(anchors[0]) ? "tl-logo-right" : "tl-logo-left");
  img.classList.add(/ph/.test(anchors[1] || "") ? "tl-logo-bottom" : "tl-logo-top");
  const url = String(logo.url || "").trim();
  if (/^(https?:\/\/.+|mailto:.+)$/i.test(url)) {
    img.classList.add("tl-link");
    img.setAttribute("data-link", url);
    img.addEventListener("click", () => viewer.follow({ url, target: "_blank" }));
  }
  viewer.logo = img;
  viewer.root.appendChild(img);
}

// The interface texts in the chosen language.
export function labels(viewer) {
  for (const name of Object.keys(viewer.buttons)) {
    const info = BUTTONS[name];
    const label = name === "searchbox" ? viewer.text("LNG_SEARCH", "Search") :
      info ? viewer.text(info.key, info.text) : viewer.text("LNG_LANGUAGE", "Language");
    viewer.buttons[name].title = label;
    viewer.buttons[name].setAttribute("aria-label", label);
  }
  if (viewer.buttons.language) viewer.buttons.language.textContent = viewer.language;
  if (viewer.zoomBar) {
    viewer.zoomBar.max = String(viewer.zoomSteps.length - 1);
    viewer.zoomBar.value = String(viewer.zoomIndex);
    viewer.zoomBar.setAttribute("aria-label", viewer.text("LNG_ZOOM", "Zoom"));
  }
  if (viewer.searchInput) {
    viewer.searchInput.placeholder = viewer.text("LNG_SEARCHBOX_HINT", "Search the book");
    viewer.searchInput.setAttribute("aria-label", viewer.searchInput.placeholder);
  }
  const nav = viewer.nav;
  nav.prev.title = viewer.text("LNG_PREVIOUS_PAGE", "Previous page");
  nav.next.title = viewer.text("LNG_NEXT_PAGE", "Next page");
  nav.prev.setAttribute("aria-label", nav.prev.title);
  nav.next.setAttribute("aria-label", nav.next.title);
  viewer.top.setAttribute("aria-label", viewer.text("LNG_TOOLBAR", "Book tools"));
  viewer.bottom.setAttribute("aria-label", viewer.text("LNG_NAVIGATION", "Pages"));
  viewer.stage.setAttribute("aria-label", viewer.book.title || viewer.text("LNG_BOOK", "Book"));
  toggles(viewer);
  if (viewer.current >= 0) updatePageNumber(viewer);
  fit(viewer);
}

// How a bar too narrow for its controls makes room, step by step. The top bar: the search box and the
// zoom bar narrow; the search box gives way to a button; the bar takes as many rows as it needs (where
// the search box is a box again), with the button only when even that is not enough. The bottom bar
// takes more rows.
const FIT_CLASSES = ["tl-fit-narrow", "tl-fit-button", "tl-fit-rows"];
const TOP_STEPS = [[], ["tl-fit-narrow"], ["tl-fit-narrow", "tl-fit-button"], ["tl-fit-narrow", "tl-fit-rows"],
  FIT_CLASSES];
const BOTTOM_STEPS = [[], ["tl-fit-rows"]];

// Every control of the bars inside the window, whole, at any width: for each bar the first of its
// steps at which they fit. A bar that changed its height lays the book out again, unless the caller does.
export function fit(viewer, relayout = true) {
  if (!viewer.top || viewer.disposed) return;
  const heights = [viewer.top.offsetHeight, viewer.bottom.offsetHeight];
  for (const [bar, steps] of [[viewer.top, TOP_STEPS], [viewer.bottom, BOTTOM_STEPS]]) {
    for (const step of steps) {
      for (const name of FIT_CLASSES) bar.classList.toggle(name, step.indexOf(name) >= 0);
      if (controlsInside(bar)) break;
    }
  }
  // A narrow search box asks in one word.
  if (viewer.searchInput) {
    const narrow = viewer.top.classList.contains("tl-fit-narrow");
    viewer.searchInput.placeholder = narrow ? viewer.text("LNG_SEARCH", "Search") :
      viewer.text("LNG_SEARCHBOX_HINT", "Search the book");
  }
  const moved = viewer.top.offsetHeight !== heights[0] || viewer.bottom.offsetHeight !== heights[1];
  if (relayout && moved && viewer.current >= 0) viewer.layout();
}

function controlsInside(bar) {
  const room = bar.getBoundingClientRect();
  const right = Math.min(room.right, document.documentElement.clientWidth), left = Math.max(room.left, 0);
  for (const c of bar.querySelectorAll("button, input, select, a[href]")) {
    const r = c.getBoundingClientRect();
    if (!r.width || !r.height) continue;
    const outside = r.left < left - 0.5 || r.right > right + 0.5 || r.top < room.top - 0.5 || r.bottom > room.bottom + 0.5;
    if (outside) return false;
  }
  return true;
}

// The buttons that come in pairs show the one that applies now.
export function toggles(viewer) {
  const show = (b, on) => {
    if (b) b.style.display = on ? "" : "none";
  };
  const full = !!document.fullscreenElement;
  show(viewer.buttons.fullscreen, !full);
  show(viewer.buttons.exitfullscreen, full);
  show(viewer.buttons.play, !viewer.timer);
  show(viewer.buttons.stop, !!viewer.timer);
  const playing = viewer.music && !viewer.music.paused;
  show(viewer.buttons.music, !playing);
  show(viewer.buttons.mute, !!playing);
}

function updatePageNumber(viewer) {
  const pages = pagesOf(viewer.spreads[viewer.current]).map((p) => p + 1);
  const shown = pages.length > 1 ? pages[0] + "-" + pages[pages.length - 1] : String(pages[0] || "");
  viewer.pageNumber.textContent = format(viewer.text("LNG_PAGE_OF", "%s of %s"), shown, viewer.book.pages.length);
}

// A new spread: its page number, the side arrows at the book's ends, and the words a screen reader says.
export function spreadShown(viewer) {
  const index = viewer.current, last = viewer.spreads.length - 1, ltr = viewer.book.ltr;
  updatePageNumber(viewer);
  const pages = pagesOf(viewer.spreads[index]);
  viewer.live.textContent = pages.map((p) => viewer.pageLabel(p)).join(", ") + " (" +
    format(viewer.text("LNG_PAGE_OF", "%s of %s"), pages.map((p) => p + 1).join("-"), viewer.book.pages.length) + ")";
  viewer.nav.prev.disabled = (index === 0 && ltr) || (index === last && !ltr);
  viewer.nav.next.disabled = (index === last && ltr) || (index === 0 && !ltr);
}
