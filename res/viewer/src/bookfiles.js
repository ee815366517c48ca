// Reads a book's files: the book XML at the tail of res/other/mag.swf, the skin text
// res/other/toolbar.swf, the language files, res/other/toc.xml, res/other/search.txt and the page
// links of res/other/links.json (in older books, of res/mobile/properties.json). They come from the
// book's data script (bookdata.js, loaded by the page with a script tag, since browsers refuse
// requests for local files) or, over HTTP,
// from the files themselves; both roads give the same texts. Everything here distrusts the files:
// sizes and counts are bounded and a damaged file gives a message, never an exception.

var LIMITS = { pages: 20000, elements: 500, text: 64 * 1024 * 1024, tocItems: 20000, tocDepth: 32 };
export const LANGUAGE_FILES = ["toolbar", "magazine", "bookmarkbox", "bookmarks", "thumbnails", "download", "toc", "share",
  "searchbox", "print", "zoom", "slideshow", "password"];

export function BookError(message) {
  this.message = message;
}

// A path of the book, checked: relative, inside the book's folder, "/" separated. Web addresses
// (http, https) are returned as they are when allowWeb; anything else gives null.
export function bookPath(value, allowWeb) {
  if (value === null || value === undefined) return null;
  var p = String(value).trim().replace(/\\/g, "/");
  if (!p) return null;
  if (/^[a-z][a-z0-9+.-]*:/i.test(p)) return allowWeb && /^https?:\/\//i.test(p) ? p : null;
  if (p.charAt(0) === "/") return null;
  var parts = p.split("/");
  for (var i = 0; i < parts.length; i++) {
    if (parts[i] === ".." || parts[i] === ".") return null;
  }
  return parts.map(encodeURIComponent).join("/");
}

function parseXml(text, what) {
  if (typeof text !== "string" || !text.length) throw new BookError(what + " is empty.");
  if (text.length > LIMITS.text) throw new BookError(what + " is too large.");
  var start = text.indexOf("<");
  if (start < 0) throw new BookError(what + " holds no XML.");
  var doc = new DOMParser().parseFromString(text.slice(start), "application/xml");
  var err = doc.getElementsByTagName("parsererror")[0];
  if (err || !doc.documentElement) {
    var detail = err ? err.textContent.replace(/\s+/g, " ").trim().slice(0, 200) : "";
    throw new BookError(what + " is damaged" + (detail ? ": " + detail : "."));
  }
  return doc.documentElement;
}

// The book XML can hold thousands of pages; this small reader is many times faster than the
// browser's XML parser on it and still refuses text that is not well-formed. Elements become
// { name, attrs (names in lower case), children }; text and comments are skipped.
var ENTITIES = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'" };
function decode(v) {
  if (v.indexOf("&") < 0) return v;
  return v.replace(/&(#x[0-9a-fA-F]{1,6}|#[0-9]{1,7}|[a-z]{2,4});/g, function (all, e) {
    if (e.charAt(0) === "#") {
      var n = e.charAt(1) === "x" ? parseInt(e.slice(2), 16) : parseInt(e.slice(1), 10);
      return n > 0 && n <= 0x10FFFF ? String.fromCodePoint(n) : "\uFFFD";
    }
    return ENTITIES[e] || all;
  });
}
function parseXmlTree(text, what) {
  if (typeof text !== "string" || !text.length) throw new BookError(what + " is empty.");
  if (text.length > LIMITS.text) throw new BookError(what + " is too large.");
  var tag = /<!--[\s\S]*?-->|<\?[\s\S]*?\?>|<!\[CDATA\[[\s\S]*?\]\]>|<!DOCTYPE[^>]*>|<(\/?)([A-Za-z_][\w:.-]*)((?:\s+[^\s=/>]+\s*=\s*(?:"[^"]*"|'[^']*'))*)\s*(\/?)>|</g;
  var stack = [], root = null, m;
  var damaged = function (why) {
    return new BookError(what + " is damaged: " + why + ".");
  };
  while ((m = tag.exec(text))) {
    if (m[0] === "<") throw damaged("a stray \"<\" at " + m.index);
    if (m[2] === undefined) continue;
    if (m[1]) {
      var open = stack.pop();
      if (!open || open.name !== m[2]) throw damaged("</" + m[2] + "> closes nothing at " + m.index);
      continue;
    }
    if (root && !stack.length) throw damaged("a second root element at " + m.index);
    // Attributes are read when first asked for: most page elements are never shown.
    var node = { name: m[2], raw: m[3], attrs: null, children: [] };
    if (stack.length) stack[stack.length - 1].children.push(node);
    else root = node;
    if (!m[4]) {
      if (stack.length >= 64) throw damaged("elements nested too deep");
      stack.push(node);
    }
  }
  if (!root) throw new BookError(what + " holds no XML.");
  if (stack.length) throw damaged("<" + stack[stack.length - 1].name + "> is not closed");
  return root;
}

// Attribute readers, matched without regard to letter case like the model does.
var ATTRIBUTE = /([^\s=/>]+)\s*=\s*(?:"([^"]*)"|'([^']*)')/g;
function attrs(node) {
  if (node.raw !== undefined) {
    if (!node.attrs) {
      var found = {}, a;
      ATTRIBUTE.lastIndex = 0;
      while ((a = ATTRIBUTE.exec(node.raw))) found[a[1].toLowerCase()] = decode(a[2] !== undefined ? a[2] : a[3]);
      node.attrs = found;
    }
    return node.attrs;
  }
  var map = {};
  for (var i = 0; i < node.attributes.length; i++) map[node.attributes[i].name.toLowerCase()] = node.attributes[i].value;
  return map;
}
function num(map, name, fallback) {
  var v = map[name];
  if (v === undefined || v === "") return fallback;
  var n = parseFloat(String(v).replace(",", "."));
  return isFinite(n) ? n : fallback;
}
function int(map, name, fallback) {
  var n = num(map, name, fallback);
  return Math.round(n);
}
function bool(map, name, fallback) {
  var v = map[name];
  if (v === undefined || v === "") return fallback;
  return String(v).toLowerCase() === "true";
}
function str(map, name, fallback) {
  var v = map[name];
  return v === undefined ? fallback : v;
}

// 0xRRGGBB (with an alpha byte above it for pages and chapters) as a CSS colour.
export function colour(value, withAlpha) {
  var n = Number(value);
  if (!isFinite(n) || n < 0) return null;
  var rgb = n % 0x1000000;
  var hex = "#" + ("000000" + Math.floor(rgb).toString(16)).slice(-6);
  if (!withAlpha || n < 0x1000000) return hex;
  var a = Math.floor(n / 0x1000000) % 256;
  return "rgba(" + (rgb >> 16 & 255) + "," + (rgb >> 8 & 255) + "," + (rgb & 255) + "," + (a / 255).toFixed(3) + ")";
}

export function parseElement(node) {
  var a = attrs(node);
  var kind = node.name;
  var e = {
    kind: kind,
    left: num(a, "left", 0), top: num(a, "top", 0), width: num(a, "width", 0), height: num(a, "height", 0),
    rotation: num(a, "rotation", 0), scaleX: num(a, "scalex", 1), scaleY: num(a, "scaley", 1),
    orgwd: num(a, "orgwd", 0), orght: num(a, "orght", 0),
    mouseenabled: bool(a, "mouseenabled", true), priority: num(a, "priority", 10),
    linktype: str(a, "linktype", ""), url: str(a, "url", ""), target: str(a, "target", "_blank"),
    page: int(a, "page", 1), email: str(a, "email", ""),
    src: str(a, "src", ""), keepar: bool(a, "keepar", false), yt: bool(a, "yt", false),
    bgcolor: num(a, "bgcolor", 16777215), alpha: num(a, "alpha", kind === "area" ? 0.2 : 1),
    align: str(a, "align", "left"), color: num(a, "color", 0), content: str(a, "content", ""),
    bold: bool(a, "bold", false), italic: bool(a, "italic", false), underline: bool(a, "underline", false),
    size: num(a, "size", 12), font: str(a, "font", "Tahoma"), selectable: bool(a, "selectable", false),
    autoplay: bool(a, "autoplay", true), loop: bool(a, "loop", true), preview: str(a, "preview", ""),
    delay: num(a, "delay", 0), onlywhenactive: bool(a, "onlywhenactive", true),
    guicolor: num(a, "guicolor", 3425907507)
  };
  return e;
}

export function parseBook(xml) {
  var root = parseXmlTree(xml, "The book (res/other/mag.swf)");
  if (root.name.toLowerCase() !== "book") throw new BookError("The book (res/other/mag.swf) holds no book.");
  var a = attrs(root);
  var book = {
    title: str(a, "title", ""), uid: str(a, "uid", ""),
    pagewidth: num(a, "pagewidth", 0), pageheight: num(a, "pageheight", 0),
    ltr: bool(a, "ltr", true), startpage: int(a, "startpage", 1), centercovers: bool(a, "centercovers", true),
    bgcolor: num(a, "bgcolor", 13421772), bggradient: bool(a, "bggradient", false),
    slidedelay: num(a, "slidedelay", 3), sliderepeat: bool(a, "sliderepeat", false), slidestart: bool(a, "slidestart", false),
    zoominit: str(a, "zoominit", "0.5"), zoomsnap: str(a, "zoomsnap", "1,2,3,5"),
    zoommaxscale: num(a, "zoommaxscale", 5), zoomwheel: bool(a, "zoomwheel", false),
    zoomdoubleclick: bool(a, "zoomdoubleclick", false),
    password: str(a, "password", ""), pwstart: int(a, "pwstart", 1),
    marginleft: num(a, "marginleft", 20), marginright: num(a, "marginright", 20),
    margintop: num(a, "margintop", 70), marginbottom: num(a, "marginbottom", 75),
    keys: {
      fullscreen: int(a, "keyfullscreen", 0), prev: int(a, "keyprevpage", 0), next: int(a, "keynextpage", 0),
      first: int(a, "keyfirstpage", 0), last: int(a, "keylastpage", 0), zoomin: int(a, "keyzoomin", 0),
      zoomout: int(a, "keyzoomout", 0)
    },
    thumbpath: str(a, "thumbpath", "res/thumbnails/thumb_{{num}}.png"),
    langpath: str(a, "langpath", "res/languages/"), flagpath: str(a, "flagpath", "res/flags/"),
    lang: str(a, "lang", ""), ignoresyslang: bool(a, "ignoresyslang", false),
    download: str(a, "download", ""), fullscreenopened: bool(a, "fullscreenopened", false),
    pagesounds: bool(a, "pagesounds", true),
    reflection: bool(a, "reflection", false), reflectionalpha: num(a, "reflectionalpha", 0.25),
    reflectionfade: bool(a, "reflectionfade", false), reflectionoffset: num(a, "reflectionoffset", 0),
    minimode: bool(a, "minimode", false), miniwidth: num(a, "miniwidth", 400), miniheight: num(a, "miniheight", 300),
    pagethickness: num(a, "pagethickness", 0.3), spinecurvature: num(a, "spinecurvature", -0.5),
    spinecolor: num(a, "spinecolor", 13421772),
    dragarea: str(a, "dragarea", "top,middle,bottom"), dragrange: str(a, "dragrange", "auto"),
    dragspeed: num(a, "dragspeed", 0.5), maxloaded: int(a, "maxloaded", 30), cornerhint: bool(a, "cornerhint", false),
    handcursor: bool(a, "handcursor", true), zoomliquidscaling: bool(a, "zoomliquidscaling", true),
    zoomminscale: num(a, "zoomminscale", 0.1), useminfixzoom: bool(a, "useminfixzoom", true),
    automove: bool(a, "automove", false), zoombar: bool(a, "zoombar", true),
    bookmarktype: str(a, "bookmarktype", "tag"),
    background: null, bookmarks: [], pages: [], bgsound: ""
  };
  if (!(book.pagewidth > 0 && book.pageheight > 0 && book.pagewidth < 100000 && book.pageheight < 100000)) {
    book.pagewidth = 600;
    book.pageheight = 800;
  }
  root.children.forEach(function (c) {
    var name = c.name.toLowerCase();
    if (name === "background") {
      var box = c.children.filter(function (k) {
        return k.name.toLowerCase() === "box";
      })[0];
      if (box) {
        var b = attrs(box);
        book.background = { background: str(b, "background", ""), repeat: bool(b, "backgroundrepeat", false),
          alpha: num(b, "alpha", 1), anchors: str(b, "anchors", "") };
      }
    } else if (name === "bookmarks") {
      c.children.slice(0, 1000).forEach(function (m) {
        var ma = attrs(m);
        book.bookmarks.push({ title: str(ma, "title", ""), page: int(ma, "page", 1), color: num(ma, "color", 0) });
      });
    } else if (name === "chapter") {
      var ca = attrs(c);
      if (!book.bgsound) book.bgsound = str(ca, "bgsound", "");
      c.children.forEach(function (p) {
        var pn = p.name.toLowerCase();
        if (pn !== "page" && pn !== "spreadpage") return;
        if (book.pages.length >= LIMITS.pages) throw new BookError("The book has more than " + LIMITS.pages + " pages.");
        // Only the element name is needed to lay out spreads ("spreadpage" is a simple page, its
        // setter keeps the two in step); the rest is read when the page is first shown.
        var page = { index: book.pages.length, wide: pn === "spreadpage", links: [] };
        var nodes = p.children.slice(0, LIMITS.elements), elements = null, pa = null;
        var lazy = function (name, read) {
          Object.defineProperty(page, name, {
            enumerable: true,
            get: function () {
              if (!pa) pa = attrs(p);
              return read(pa);
            }
          });
        };
        lazy("bgcolor", function (a) { return num(a, "bgcolor", 4291611852); });
        lazy("stiff", function (a) { return bool(a, "stiff", false); });
        lazy("turning", function (a) { return bool(a, "turningenabled", true); });
        lazy("print", function (a) { return str(a, "print", ""); });
        lazy("download", function (a) { return str(a, "download", ""); });
        lazy("thumb", function (a) { return str(a, "pagethumb", ""); });
        lazy("mobile1", function (a) { return str(a, "mobilefile1", ""); });
        lazy("mobile2", function (a) { return str(a, "mobilefile2", ""); });
        Object.defineProperty(page, "elements", {
          enumerable: true,
          get: function () {
            if (!elements) elements = nodes.map(parseElement);
            return elements;
          }
        });
        book.pages.push(page);
      });
    }
  });
  return book;
}

// The skin: bars, title, page number, search box, language chooser, button groups, logo, zoom bar.
// Fields the authoring program did not fill ("###name###") count as not given.
function filled(v) {
  return v !== undefined && v !== null && String(v).indexOf("###") < 0 ? v : undefined;
}
export function parseSkin(text) {
  var root = parseXml(text, "The toolbar skin (res/other/toolbar.swf)");
  var skin = { bars: [], groups: [], title: null, pagenumber: null, searchbox: null, language: null, logo: null,
    zoombar: null };
  function read(node) {
    var a = attrs(node), out = {};
    for (var k in a) if (Object.prototype.hasOwnProperty.call(a, k)) out[k] = filled(a[k]);
    return out;
  }
  var count = 0;
  (function walk(node, depth) {
    for (var n = node.firstElementChild; n && depth < 8 && count < 2000; n = n.nextElementSibling, count++) {
      var name = n.nodeName.toLowerCase();
      if (name === "box") skin.bars.push(read(n));
      else if (name === "group") {
        var g = read(n);
        g.buttons = [];
        for (var b = n.firstElementChild; b && g.buttons.length < 64; b = b.nextElementSibling) {
          if (b.nodeName.toLowerCase() === "button") g.buttons.push(read(b));
        }
        skin.groups.push(g);
      } else if (name in skin && name !== "bars" && name !== "groups") skin[name] = read(n);
      else walk(n, depth + 1);
    }
  })(root, 0);
  return skin;
}

function parseLanguageFile(text, what, into) {
  var root = parseXml(text, what);
  var texts = root.getElementsByTagName("text");
  for (var i = 0; i < texts.length && i < 2000; i++) {
    var name = texts[i].getAttribute("name");
    if (name) into[name] = texts[i].textContent;
  }
}

export function parseToc(text) {
  var root = parseXml(text, "The table of contents (res/other/toc.xml)");
  var count = 0;
  function walk(node, depth) {
    var items = [];
    if (depth > LIMITS.tocDepth) return items;
    for (var n = node.firstElementChild; n && count < LIMITS.tocItems; n = n.nextElementSibling) {
      count++;
      var page = parseInt(n.getAttribute("page"), 10);
      items.push({ title: n.getAttribute("value") || "", page: isFinite(page) ? page : 0, children: walk(n, depth + 1) });
    }
    return items;
  }
  return walk(root, 0);
}

// search.txt: one line; each page's text followed by a form feed (a simple page, which fills a
// spread, has one more; a simple first page has one in front).
export function splitSearch(text, pages) {
  var parts = String(text || "").replace(/\r?\n$/, "").split("\f");
  var out = [], at = 0;
  if (pages.length && pages[0].wide) at++;
  for (var i = 0; i < pages.length; i++) {
    out.push(at < parts.length ? parts[at] : "");
    at += pages[i].wide ? 2 : 1;
  }
  return out;
}

// Links of properties.json (the PDF's link annotations), per page index.
function mobileLinks(text, pageCount) {
  var links = [];
  if (!text) return links;
  var data;
  try {
    data = JSON.parse(text);
  } catch {
    return links;
  }
  var found = 0;
  function walk(v, depth) {
    if (!v || typeof v !== "object" || depth > 12 || found > 100000) return;
    found++;
    if (Array.isArray(v)) {
      for (var i = 0; i < v.length; i++) walk(v[i], depth + 1);
      return;
    }
    if (v.id !== undefined && v.links !== undefined) {
      var idx = parseInt(v.id, 10) - 1;
      var list = v.links.link || v.links;
      if (!Array.isArray(list)) list = [list];
      if (idx >= 0 && idx < pageCount) {
        links[idx] = links[idx] || [];
        for (var k = 0; k < list.length && k < 500; k++) {
          var l = list[k];
          if (!l || typeof l !== "object") continue;
          var url = l.urls && (l.urls.url || l.urls);
          if (Array.isArray(url)) url = url[0];
          if (url && typeof url === "object") url = url.src;
          // The target page is written as an element with the page number as its "id".
          var target = l.page && typeof l.page === "object" ? l.page.id : l.page;
          links[idx].push({ x: +l.x || 0, y: +l.y || 0, width: +l.width || 0, height: +l.height || 0,
            page: parseInt(target, 10) || 0, url: typeof url === "string" ? url : "" });
        }
      }
      return;
    }
    for (var key in v) if (Object.prototype.hasOwnProperty.call(v, key)) walk(v[key], depth + 1);
  }
  walk(data, 0);
  return links;
}

// res/other/links.json: the links of the book's pages, in page units, per page index; null when
// the book has no such file (a book published before it existed keeps its mobile links).
function bookLinks(text, pageCount) {
  if (typeof text !== "string") return null;
  var data;
  try {
    data = JSON.parse(text);
  } catch {
    return null;
  }
  var links = [];
  var pages = data && Array.isArray(data.pages) ? data.pages : [];
  for (var i = 0; i < pages.length && i < LIMITS.pages; i++) {
    var p = pages[i];
    var idx = p ? parseInt(p.index, 10) : -1;
    if (!(idx >= 0 && idx < pageCount) || !Array.isArray(p.links)) continue;
    links[idx] = links[idx] || [];
    for (var k = 0; k < p.links.length && links[idx].length < 500; k++) {
      var l = p.links[k];
      if (!l || typeof l !== "object") continue;
      links[idx].push({ x: +l.x || 0, y: +l.y || 0, width: +l.width || 0, height: +l.height || 0,
        page: parseInt(l.page, 10) || 0, url: typeof l.url === "string" ? l.url : "" });
    }
  }
  return links;
}

// --- the two roads ---------------------------------------------------------------------------

export function tailOf(buffer) {
  var bytes = new Uint8Array(buffer);
  if (bytes.length < 20) throw new BookError("The book (res/other/mag.swf) carries no book data.");
  var n = ((bytes[bytes.length - 4] << 24) >>> 0) + (bytes[bytes.length - 3] << 16) + (bytes[bytes.length - 2] << 8) +
    bytes[bytes.length - 1];
  if (n === 0 || n > bytes.length - 20 || n > LIMITS.text)
    throw new BookError("The book data at the end of res/other/mag.swf is damaged (length " + n + ").");
  return new TextDecoder("utf-8").decode(bytes.subarray(bytes.length - 4 - n, bytes.length - 4));
}

function fetchText(base, path, binary) {
  return fetch(base + path, { cache: "no-cache" }).then(function (r) {
    if (!r.ok) return null;
    return binary ? r.arrayBuffer() : r.text();
  }, function () {
    return null;
  });
}

function languageCodes(book) {
  var codes = [];
  String(book.lang || "").split(",").forEach(function (c) {
    c = c.trim();
    if (c && bookPath(c) === c && codes.indexOf(c) < 0) codes.push(c);
  });
  return codes;
}

// The texts by path, from the data script.
function fromScript(data) {
  if (!data || typeof data !== "object" || typeof data.book !== "string")
    return Promise.reject(new BookError("The book's data file (res/other/bookdata.js) is damaged."));
  return Promise.resolve({ book: data.book, files: data.files || {}, pictures: data.pictures, pageTexts: data.pagetexts === true });
}

// The start data: the book with only some pages in full (first..last), the skin and the languages.
function fromStart(data) {
  var first = data && parseInt(data.first, 10), last = data && parseInt(data.last, 10);
  if (!data || typeof data.book !== "string" || !(first >= 0 && last >= first)) return null;
  return { book: data.book, files: data.files || {}, pictures: data.pictures, pageTexts: data.pagetexts === true,
    partial: { first: first, last: last } };
}

// Whether the book carries its preloader animation (res/other/preloader.svg), as its data scripts
// tell; a book read from its files over HTTP shows none.
export function hasPreloader() {
  var data = window.TurnleafBookStart || window.TurnleafBookData;
  return !!data && typeof data === "object" && data.preloader === true;
}

// Picture sizes by name: { name: [width, height] } with sane numbers only.
export function pictureSizes(map) {
  var out = {};
  if (!map || typeof map !== "object") return out;
  var count = 0;
  for (var name in map) {
    if (!Object.prototype.hasOwnProperty.call(map, name) || ++count > LIMITS.pages * 4) continue;
    var v = map[name];
    if (Array.isArray(v) && v[0] > 0 && v[1] > 0 && v[0] < 100000 && v[1] < 100000) out[name] = [+v[0], +v[1]];
  }
  return out;
}

// Runs a script of the book once; resolves true when it ran, false when it could not be loaded.
export function runScript(url) {
  return new Promise(function (resolve) {
    var script = document.createElement("script");
    script.src = url;
    script.onload = function () {
      resolve(true);
    };
    script.onerror = function () {
      resolve(false);
    };
    document.head.appendChild(script);
  });
}

// The same texts, read from the files over HTTP.
function fromFiles(base) {
  var out = { book: null, files: {} };
  return fetchText(base, "res/other/mag.swf", true).then(function (buffer) {
    if (!buffer) throw new BookError("The book (res/other/mag.swf) could not be read.");
    out.book = tailOf(buffer);
    var book = parseBook(out.book);
    var langPath = bookPath(book.langpath) || "res/languages";
    langPath = langPath.replace(/\/?$/, "/");
    // The search text waits for the first search (fetchSearchText).
    var wanted = ["res/other/toolbar.swf", "res/other/toc.xml", "res/mobile/properties.json", "res/other/links.json"];
    languageCodes(book).forEach(function (code) {
      LANGUAGE_FILES.forEach(function (f) {
        wanted.push(langPath + code + "/" + f + ".xml");
      });
    });
    return Promise.all(wanted.map(function (path) {
      return fetchText(base, path, false).then(function (text) {
        if (text !== null) out.files[decodeURIComponent(path)] = text;
      });
    }));
  }).then(function () {
    return out;
  });
}

// search.txt over HTTP (a book without its search script); null when it cannot be read.
export function fetchSearchText(base) {
  if (!/^https?:$/.test(location.protocol)) return Promise.resolve(null);
  return fetchText(base, "res/other/search.txt", false);
}

// Reads the book; resolves with { book, skin, texts (per language code), toc, pictures, problems,
// partial, pageTexts (the book carries a text script per page, res/other/pagetext/) }. With only the
// start data at hand, `partial` names the pages given in full, the others are marked `pending`, and
// loadRest reads the whole book.
export function load(base, road) {
  var data = window.TurnleafBookData;
  var web = /^https?:$/.test(location.protocol);
  var start = fromStart(window.TurnleafBookStart);
  var source;
  if (road === "files" && web) source = fromFiles(base);
  else if (data) source = fromScript(data);
  else if (start) source = Promise.resolve(start);
  else return loadRest(base);
  return source.then(assemble);
}

// The whole book, from its data script (loaded now when the page did not load it), else over
// HTTP from the files themselves.
export function loadRest(base) {
  var web = /^https?:$/.test(location.protocol);
  var ready = window.TurnleafBookData ? Promise.resolve(true) : runScript(base + "res/other/bookdata.js");
  return ready.then(function () {
    if (window.TurnleafBookData) return fromScript(window.TurnleafBookData);
    if (web) return fromFiles(base);
    throw new BookError("The book's data file (res/other/bookdata.js) is missing, and a book " +
      "opened from disk cannot be read without it.");
  }).then(assemble);
}

function assemble(raw) {
  var book = parseBook(raw.book);
  var files = raw.files;
  var result = { book: book, skin: null, texts: {}, codes: languageCodes(book), toc: [], problems: [],
    pictures: pictureSizes(raw.pictures), partial: raw.partial || null, pageTexts: raw.pageTexts === true };
  if (raw.partial) {
    for (var p = 0; p < book.pages.length; p++) {
      if (p < raw.partial.first || p > raw.partial.last) book.pages[p].pending = true;
    }
  }
  if (typeof files["res/other/toolbar.swf"] === "string") {
    try {
      result.skin = parseSkin(files["res/other/toolbar.swf"]);
    } catch (e) {
      result.problems.push(e.message || String(e));
    }
  }
  var langPath = (decodeURIComponent(bookPath(book.langpath) || "res/languages")).replace(/\/?$/, "/");
  result.codes = result.codes.filter(function (code) {
    var texts = {}, any = false;
    LANGUAGE_FILES.forEach(function (f) {
      var path = langPath + code + "/" + f + ".xml";
      if (typeof files[path] !== "string") return;
      any = true;
      try {
        parseLanguageFile(files[path], "The language file " + path, texts);
      } catch (e) {
        result.problems.push(e.message || String(e));
      }
    });
    result.texts[code] = texts;
    return any;
  });
  if (typeof files["res/other/toc.xml"] === "string") {
    try {
      result.toc = parseToc(files["res/other/toc.xml"]);
    } catch (e) {
      result.problems.push(e.message || String(e));
    }
  }
  var links = bookLinks(files["res/other/links.json"], book.pages.length) ||
    mobileLinks(files["res/mobile/properties.json"], book.pages.length);
  for (var i = 0; i < book.pages.length; i++) book.pages[i].links = links[i] || [];
  return result;
}

