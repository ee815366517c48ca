// Draws one page of the book: its colour, its elements (images, GIFs, text boxes, link areas,
// videos, sounds) in page coordinates, and its links. The reader and the page editor share it; each
// hands in its own `viewer`, which gives the addresses of files and is told what the page asks for. The page element is made only when the page
// is about to be shown, so a book of any length loads only the pictures in view.
import { bookPath, colour } from "./bookfiles.js";
import { el } from "./dom.js";
import { playMovie } from "./flash.js";
import { readingOrder } from "./pagelinks.js";
import { choosePicture } from "./picturechoice.js";

// Width and height are the size shown; the scales only tell how the original was sized to it,
// so they count only for an element that gives no size of its own.
export function place(node, e) {
  var w = e.width, h = e.height;
  if (!(w > 0 && h > 0) && e.orgwd > 0 && e.orght > 0) {
    w = e.orgwd * (e.scaleX > 0 ? e.scaleX : 1);
    h = e.orght * (e.scaleY > 0 ? e.scaleY : 1);
  }
  node.style.left = e.left + "px";
  node.style.top = e.top + "px";
  node.style.width = Math.max(0, w) + "px";
  node.style.height = Math.max(0, h) + "px";
  if (e.rotation) node.style.transform = "rotate(" + e.rotation + "deg)";
}

// What a click on an element or a link does; null when nothing.
export function actionOf(linktype, e) {
  if (linktype === "page" && e.page > 0) return { page: e.page - 1 };
  if (linktype === "url") {
    var url = String(e.url || "").trim();
    if (/^(https?:|mailto:)/i.test(url)) return { url: url, target: e.target === "_self" ? "_self" : "_blank" };
    var local = bookPath(url);
    if (local) return { url: local, local: true, target: e.target === "_self" ? "_self" : "_blank" };
    return null;
  }
  if (linktype === "email" && e.email) return { url: "mailto:" + String(e.email).trim(), target: "_self" };
  return null;
}

// `rect`: the link's box on the page (page units), which a screen reader's name for it comes from.
function bindAction(node, action, viewer, rect) {
  if (!action) return;
  node.classList.add("tl-link");
  node.tlLink = { action: action, rect: rect };
  // The address a click here opens: a program showing the book opens it only when the user's click
  // landed on an element that names it.
  if (action.url && typeof viewer.linkAddress === "function") node.setAttribute("data-link", viewer.linkAddress(action));
  node.addEventListener("click", function (ev) {
    ev.stopPropagation();
    viewer.follow(action);
  });
  node.addEventListener("pointerdown", function (ev) {
    ev.stopPropagation();
  });
  // In the reader a link is reached by Tab and followed by Enter or Space, and says where it goes.
  if (typeof viewer.linkLabel !== "function") return;
  node.tabIndex = 0;
  node.setAttribute("role", "link");
  node.setAttribute("aria-label", viewer.linkLabel(action, ""));
  node.addEventListener("keydown", function (ev) {
    if (ev.key !== "Enter" && ev.key !== " ") return;
    ev.preventDefault();
    ev.stopPropagation();
    viewer.follow(action);
  });
}

// A page colour with transparency lies on white paper, not on whatever is behind the book.
export function paper(css) {
  if (!css) return "#fff";
  return /^rgba/.test(css) ? "linear-gradient(" + css + "," + css + "), #fff" : css;
}

function picture(src, viewer, pageIndex, what, alt) {
  var img = el("img", "tl-picture");
  img.alt = alt || "";
  if (viewer.pictureWanted) img.fetchPriority = viewer.pictureWanted(pageIndex);
  img.draggable = false;
  img.decoding = "async";
  img.addEventListener("error", function () {
    img.classList.add("tl-missing");
    viewer.reportError(404, what + " of page " + (pageIndex + 1) + " is missing: " + decodeURIComponent(src));
  });
  img.addEventListener("load", function () {
    viewer.pictureLoaded(img);
  });
  viewer.pictureRequested(img, src);
  img.src = viewer.url(src);
  return img;
}

// `viewer` gives the addresses of files (url), and may decide itself which names are files it
// may show (path); the reader takes only names inside the book.
export function drawElement(page, e, index, viewer, layer) {
  var node = null;
  var path = viewer.path || function (name, allowWeb) {
    return bookPath(name, allowWeb);
  };
  var src = e.src ? path(e.src, true) : null;
  var kind = e.kind;
  if (kind === "img" || kind === "gif") {
    if (e.yt || /\.swf$/i.test(e.src || "")) {
      // Web videos cannot play here, nor Flash movies without Ruffle: a quiet stand-in of their size.
      node = el("div", "tl-standin");
      if (!e.yt && src) playMovie(node, viewer.url(src));
    } else if (src) {
      node = el("div", "tl-elem");
      var img = picture(src, viewer, page.index, index === 0 ? "The page picture" : "A picture");
      if (e.keepar) img.style.objectFit = "contain";
      node.appendChild(img);
    } else {
      if (e.src) viewer.reportError(403, "A picture of page " + (page.index + 1) + " names a file outside the book: " + e.src);
      return null;
    }
  } else if (kind === "txt") {
    node = el("div", "tl-text");
    node.textContent = e.content.replace(/<br\s*\/?>/gi, "\n").replace(/<[^>]*>/g, "");
    node.style.color = colour(e.color) || "#000";
    node.style.fontFamily = '"' + String(e.font).replace(/["\\]/g, "") + '", sans-serif';
    node.style.fontSize = Math.max(1, Math.min(500, e.size)) + "px";
    node.style.fontWeight = e.bold ? "bold" : "normal";
    node.style.fontStyle = e.italic ? "italic" : "normal";
    node.style.textDecoration = e.underline ? "underline" : "none";
    node.style.textAlign = /^(left|right|center|justify)$/.test(e.align) ? e.align : "left";
    if (e.selectable) node.style.userSelect = "text";
  } else if (kind === "area") {
    node = el("div", "tl-area");
    node.style.background = colour(e.bgcolor) || "#fff";
    node.style.opacity = Math.max(0, Math.min(1, e.alpha));
  } else if (kind === "vid") {
    node = el("div", "tl-elem");
    if (src) {
      var v = el("video");
      v.preload = "none";
      v.controls = true;
      v.loop = e.loop;
      v.playsInline = true;
      var poster = path(e.preview);
      if (poster) v.poster = viewer.url(poster);
      v.src = viewer.url(src);
      v.setAttribute("data-autoplay", e.autoplay ? "1" : "0");
      // The author's video player colour: the frame around the picture and the bar below it.
      var skin = colour(e.guicolor, true);
      if (skin) {
        node.classList.add("tl-video");
        node.style.setProperty("--tl-video-skin", skin);
      }
      node.appendChild(v);
      viewer.media(page.index, v);
    }
  } else if (kind === "snd") {
    if (!src) return null;
    var a = el("audio");
    a.preload = "none";
    a.loop = e.loop;
    a.src = viewer.url(src);
    a.setAttribute("data-autoplay", "1");
    viewer.media(page.index, a);
    layer.appendChild(a);
    return a;
  } else {
    return null;
  }
  place(node, e);
  node.style.zIndex = String(index + 1);
  if (!e.mouseenabled) node.style.pointerEvents = "none";
  bindAction(node, actionOf(e.linktype, e), viewer, { x: e.left, y: e.top, width: e.width, height: e.height });
  layer.appendChild(node);
  return node;
}

// The part of the page box that is the page: the page picture's box when the import fitted a page
// smaller than the book's page into it, else the whole box. The picture is the first element and
// the page's own print file; anything else the author put first leaves the page whole.
export function paperBox(page, w, h) {
  var whole = { x: 0, y: 0, w: w, h: h };
  var e = page.elements[0];
  if (!e || e.kind !== "img" || e.yt || !(e.width > 0 && e.height > 0) || e.rotation) return whole;
  var name = function (v) {
    return String(v || "").replace(/\\/g, "/").split("/").pop().toLowerCase();
  };
  var mobile = [page.mobile1, page.mobile2].map(name);
  if (name(e.src) !== name(page.print) && mobile.indexOf(name(e.src)) < 0) return whole;
  var x = Math.max(0, e.left), y = Math.max(0, e.top);
  var right = Math.min(w, e.left + e.width), bottom = Math.min(h, e.top + e.height);
  // A sliver is no page; a picture within a pixel of the box fills it.
  if (right - x < w * 0.1 || bottom - y < h * 0.1) return whole;
  if (x < 1 && y < 1 && right > w - 1 && bottom > h - 1) return whole;
  return { x: x, y: y, w: right - x, h: bottom - y };
}

// The page picture (element 0) and the pictures that may stand for it: the two mobile pictures (the
// same picture made smaller) and, when it covers the whole page, the page thumbnail (drawn on a
// canvas of the page's shape). Sizes come from the book's picture list (0 when not known).
export function pictureChoices(viewer, page, e, w, h) {
  var sizes = (viewer.data && viewer.data.pictures) || {};
  var list = [];
  var add = function (name) {
    var p = bookPath(name);
    if (!p || list.some(function (c) {
      return c.path === p;
    })) return;
    var size = sizes[decodeURIComponent(p)] || [0, 0];
    list.push({ path: p, width: size[0], height: size[1] });
  };
  var whole = Math.abs(e.left) < 1 && Math.abs(e.top) < 1 && Math.abs(e.width - w) < 1 && Math.abs(e.height - h) < 1;
  // Without sizes the mobile reader keeps to the mobile pictures, the others to the page picture.
  if (viewer.mobile) add(page.mobile1);
  add(e.src);
  add(page.mobile1);
  add(page.mobile2);
  if (whole) add(page.thumb);
  return list;
}

// The page picture's holder with the picture that is sharp at the size the page shows now.
function pagePicture(viewer, page, e, w, h, node) {
  var choices = pictureChoices(viewer, page, e, w, h);
  var need = viewer.pictureNeed ? viewer.pictureNeed(e.width, e.height) : { width: 0, height: 0 };
  var chosen = choosePicture(choices, need.width, need.height, e.width, e.height);
  if (!chosen) return null;
  var holder = el("div", "tl-elem");
  place(holder, e);
  var alt = viewer.pageLabel ? viewer.pageLabel(page.index) : "";
  var img = picture(chosen.path, viewer, page.index, "The page picture", alt);
  if (e.keepar) img.style.objectFit = "contain";
  holder.appendChild(img);
  holder.style.zIndex = "1";
  if (!e.mouseenabled) holder.style.pointerEvents = "none";
  bindAction(holder, actionOf(e.linktype, e), viewer, { x: e.left, y: e.top, width: e.width, height: e.height });
  node.appendChild(holder);
  node.tlPicture = { img: img, choices: choices, chosen: chosen, element: e };
  return holder;
}

// The box (page units) of the page's picture, which the page's word boxes are fractions of: its first
// element when that is a picture, else the whole page.
export function pictureArea(book, page) {
  var e = page.elements[0];
  var w = page.wide ? book.pagewidth * 2 : book.pagewidth, h = book.pageheight;
  return e && (e.kind === "img" || e.kind === "gif") && e.width > 0 && e.height > 0 ?
    { left: e.left, top: e.top, width: e.width, height: e.height } : { left: 0, top: 0, width: w, height: h };
}

// The page's links (the PDF's link annotations), drawn again when they arrive after the page, in
// reading order: the order a keyboard walks them.
export function drawLinks(viewer, node, page) {
  Array.prototype.slice.call(node.querySelectorAll(".tl-pdflink")).forEach(function (n) {
    node.removeChild(n);
  });
  var rects = page.links.map(function (l) {
    return { x: l.x, y: l.y, width: l.width, height: l.height };
  });
  readingOrder(rects, viewer.book && viewer.book.ltr === false).forEach(function (k) {
    var l = page.links[k];
    var link = el("div", "tl-pdflink");
    place(link, { left: l.x, top: l.y, width: l.width, height: l.height, rotation: 0 });
    link.style.zIndex = "1000";
    var action = l.page > 0 ? { page: l.page - 1 } : actionOf("url", { url: l.url, target: "_blank" });
    bindAction(link, action, viewer, rects[k]);
    node.appendChild(link);
  });
}

// The element of page `index`, `w` x `h` page units; the caller scales it and shows its `paper`.
export function render(viewer, index) {
  var book = viewer.book;
  var page = book.pages[index];
  var w = page.wide ? book.pagewidth * 2 : book.pagewidth, h = book.pageheight;
  var node = el("div", "tl-page");
  node.setAttribute("data-page", String(index + 1));
  if (viewer.pageLabel) {
    node.setAttribute("role", "group");
    node.setAttribute("aria-label", viewer.pageLabel(index));
  }
  node.style.width = w + "px";
  node.style.height = h + "px";
  node.style.background = paper(colour(page.bgcolor, true));
  node.tlPaper = paperBox(page, w, h);
  var elements = page.elements.slice();
  var first = 0;
  var e0 = elements[0];
  if (e0 && e0.kind === "img" && e0.src && !e0.yt && !/\.swf$/i.test(e0.src) && e0.width > 0 && e0.height > 0) {
    if (pagePicture(viewer, page, e0, w, h, node)) first = 1;
  }
  for (var i = first; i < elements.length; i++) drawElement(page, elements[i], i, viewer, node);
  drawLinks(viewer, node, page);
  return node;
}

