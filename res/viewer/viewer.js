// The book reader: spreads with page turns, the toolbar of the book's skin, panels (contents,
// thumbnails, search, bookmarks, downloads, sharing, languages), zoom, keys, slide show, the
// reader password prompt and the page in the address (#/page/N). It starts by itself on the
// element #turnleaf of the page that loads it; data-base names the book's folder relative to the
// page, data-mobile="true" makes it the mobile reader (one page at a time, the mobile pictures).
(function () {
  "use strict";
  var T = (window.Turnleaf = window.Turnleaf || {});
  var F = T.files, S = T.spreads, P = T.pages, B = T.bridge;

  var BUTTONS = {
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
  var DEFAULT_GROUPS = [
    { name: "lefttop", side: "top", align: "left", buttons: ["firstpage", "previouse", "next", "lastpage"] },
    { name: "leftbottom", side: "bottom", align: "left", buttons: ["play", "stop", "music", "mute", "toc", "thumbnail", "bookmarks"] },
    { name: "rightbottom", side: "bottom", align: "right", buttons: ["zoomin", "zoomout", "search", "print", "download", "share"] },
    { name: "righttop", side: "top", align: "right", buttons: ["fullscreen", "exitfullscreen"] }
  ];
  var NARROW = 640;
  // Where this script lies: the reader's other scripts load from beside it.
  var VIEWER_FOLDER = (function () {
    var src = document.currentScript && document.currentScript.src;
    return src ? src.replace(/[^\/]*$/, "") : "viewer/";
  })();
  // From this width on, a side panel sits beside the book instead of over it.
  var PANEL_BESIDE = 1000, PANEL_WIDTH = 300;
  // The buttons' ink on light and on dark bars (viewer.css).
  var DARK_INK = [44, 51, 61], LIGHT_INK = [242, 244, 247];

  function el(tag, cls, text) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }
  function format(pattern) {
    var args = Array.prototype.slice.call(arguments, 1), i = 0;
    return String(pattern).replace(/%s/g, function () {
      return i < args.length ? String(args[i++]) : "";
    });
  }

  function Viewer(root) {
    this.root = root;
    this.base = (root.getAttribute("data-base") || "").replace(/\/?$/, "/");
    if (this.base === "/") this.base = "";
    this.mobile = root.getAttribute("data-mobile") === "true";
    this.book = null;
    this.spreads = [];
    this.current = -1;
    this.zoomIndex = 0;
    this.fitIndex = 0;
    this.startZoom = -1;
    this.zoomSteps = [1];
    this.cache = {};
    this.mediaByPage = {};
    this.requested = [];
    this.errors = [];
    this.pageChanges = [];
    this.firstPaint = 0;
    this.unlocked = false;
    this.busy = false;
    this.disposed = false;
    this.timer = null;
    this.panel = null;
    this.language = "";
    // False while only the start data is at hand (the first spread's pages in full).
    this.complete = true;
    this.restLoad = null;
    this.texts = null;
  }

  Viewer.prototype.url = function (path) {
    return /^https?:/i.test(path) ? path : this.base + path;
  };
  Viewer.prototype.preloaderSource = function () {
    return new URL(this.url("res/other/preloader.svg"), location.href).href;
  };
  Viewer.prototype.text = function (key, fallback) {
    var t = this.data && this.data.texts[this.language];
    return t && typeof t[key] === "string" && t[key] !== "" ? t[key] : fallback;
  };
  Viewer.prototype.reportError = function (code, text) {
    this.errors.push(code + ":" + text);
    B.call("flash_error", [code, text]);
  };
  Viewer.prototype.pictureRequested = function (img, src) {
    this.requested.push(src);
  };
  Viewer.prototype.pictureLoaded = function () {};

  // The device pixels a w x h (page units) picture covers at the present zoom, on this screen and
  // under the browser's own pinch zoom.
  Viewer.prototype.pictureNeed = function (w, h) {
    var s = this.scale().s;
    var dpr = window.devicePixelRatio || 1;
    var pinch = window.visualViewport && window.visualViewport.scale > 1 ? window.visualViewport.scale : 1;
    return { width: w * s * dpr * pinch, height: h * s * dpr * pinch };
  };
  // The pictures of the spread being shown go first; those of the pages beside it wait.
  Viewer.prototype.pictureWanted = function (page) {
    return S.pagesOf(this.spreads[this.showing]).indexOf(page) >= 0 ? "high" : "low";
  };
  Viewer.prototype.pageLabel = function (page) {
    return format(this.text("LNG_THUMBNAILS_PAGE", "Page %s"), page + 1);
  };
  Viewer.prototype.linkLabel = function (action) {
    if (action.page !== undefined) return this.pageLabel(action.page);
    return String(action.url || "").replace(/^mailto:/i, "");
  };
  Viewer.prototype.pageText = function (page) {
    return this.texts ? this.texts[page] || "" : "";
  };

  // Pages shown larger than their picture allows get a sharper one; the picture on the screen stays
  // until the sharper one has arrived.
  Viewer.prototype.sharpen = function () {
    var G = T.geometry;
    for (var k in this.cache) {
      if (!Object.prototype.hasOwnProperty.call(this.cache, k)) continue;
      var info = this.cache[k].tlPicture;
      if (!info) continue;
      var e = info.element, need = this.pictureNeed(e.width, e.height);
      var best = G.choosePicture(info.choices, need.width, need.height, e.width, e.height);
      if (!best || best === info.chosen || best.width * best.height <= info.chosen.width * info.chosen.height) continue;
      this.swapPicture(info, best);
    }
  };
  Viewer.prototype.swapPicture = function (info, best) {
    var self = this, next = new Image();
    info.chosen = best;
    this.pictureRequested(next, best.path);
    next.onload = function () {
      if (info.chosen === best) info.img.src = next.src;
    };
    next.onerror = function () {
      self.reportError(404, "The page picture is missing: " + decodeURIComponent(best.path));
    };
    next.src = this.url(best.path);
  };
  Viewer.prototype.media = function (page, node) {
    (this.mediaByPage[page] = this.mediaByPage[page] || []).push(node);
  };

  // A message inside the page: the reader never leaves a blank screen.
  Viewer.prototype.message = function (text, fatal) {
    var box = el("div", "tl-message" + (fatal ? " tl-fatal" : ""));
    box.setAttribute("role", "alert");
    box.appendChild(el("p", "", text));
    if (!fatal) {
      var close = el("button", "tl-close", "\u2715");
      close.type = "button";
      close.setAttribute("aria-label", this.text("LNG_CLOSE", "Close"));
      close.addEventListener("click", function () {
        box.parentNode && box.parentNode.removeChild(box);
      });
      box.appendChild(close);
    }
    this.root.appendChild(box);
    return box;
  };

  // --- start ----------------------------------------------------------------------------------

  Viewer.prototype.start = function () {
    var self = this;
    var road = /[?&]road=files\b/.test(location.search) ? "files" : "";
    this.root.classList.add("tl-root");
    this.root.textContent = "";
    this.times = { start: performance.now() };
    var loading = el("div", "tl-loading");
    // The book's preloader animation (a picture that moves by itself); a book without one shows the text.
    var preloader = el("img", "tl-preloader");
    preloader.alt = "";
    preloader.addEventListener("error", function () {
      preloader.parentNode && preloader.parentNode.removeChild(preloader);
    });
    preloader.src = this.preloaderSource();
    loading.appendChild(preloader);
    loading.appendChild(el("div", "", "Loading..."));
    this.root.appendChild(loading);
    F.load(this.base, road).then(function (data) {
      loading.parentNode && loading.parentNode.removeChild(loading);
      self.times.read = performance.now();
      self.complete = !data.partial;
      self.open(data);
      self.times.opened = performance.now();
    }).catch(function (e) {
      loading.parentNode && loading.parentNode.removeChild(loading);
      var text = e && e.message ? e.message : String(e);
      self.reportError(500, text);
      self.message(text, true);
    });
  };

  Viewer.prototype.chooseLanguage = function () {
    var codes = this.data.codes;
    if (!codes.length) return "";
    if (!this.book.ignoresyslang) {
      var wanted = (navigator.languages || [navigator.language || ""]).map(function (l) {
        return String(l).toLowerCase();
      });
      for (var i = 0; i < wanted.length; i++) {
        for (var k = 0; k < codes.length; k++) {
          var c = codes[k].toLowerCase();
          if (wanted[i] === c || wanted[i].split("-")[0] === c) return codes[k];
        }
      }
    }
    return codes[0];
  };

  Viewer.prototype.open = function (data) {
    var self = this, book = data.book;
    this.data = data;
    this.book = book;
    this.language = this.chooseLanguage();
    this.zoomSteps = String(book.zoomsnap).split(",").map(function (s) {
      return parseFloat(s);
    }).filter(function (z) {
      return isFinite(z) && z > 0 && z <= Math.max(book.zoommaxscale, 1) * 4;
    }).sort(function (a, b) {
      return a - b;
    });
    if (this.zoomSteps.indexOf(1) < 0) this.zoomSteps.unshift(1);
    this.zoomSteps = this.zoomSteps.filter(function (z) {
      return z >= 1;
    });
    // "Min Step": the reader may zoom out below the size that fills the stage, down to the smallest step.
    var least = book.zoomminscale;
    if (!book.useminfixzoom && least > 0.05 && least < 1) this.zoomSteps.unshift(least);
    this.fitIndex = this.zoomSteps.indexOf(1);
    // "Zoom in start": the book opens at the author's zoom (a factor of the size that fills the stage).
    var start = parseFloat(String(book.zoominit).replace(",", "."));
    if (!book.zoomliquidscaling && start > 0 && Math.abs(start - 1) > 0.001 && start <= 10) {
      if (this.zoomSteps.indexOf(start) < 0) this.zoomSteps.push(start);
      this.zoomSteps.sort(function (a, b) {
        return a - b;
      });
      this.fitIndex = this.zoomSteps.indexOf(1);
      this.startZoom = this.zoomSteps.indexOf(start);
    }
    this.zoomIndex = this.fitIndex;
    this.root.setAttribute("dir", "ltr");
    this.background();
    this.stage = el("div", "tl-stage");
    // The book is one region a keyboard can reach (and scroll when zoomed).
    this.stage.setAttribute("role", "main");
    this.stage.tabIndex = 0;
    this.sheet = el("div", "tl-sheet");
    this.bookNode = el("div", "tl-book");
    this.slots = { left: el("div", "tl-slot tl-left"), right: el("div", "tl-slot tl-right") };
    this.bookNode.appendChild(this.slots.left);
    this.bookNode.appendChild(this.slots.right);
    this.sheet.appendChild(this.bookNode);
    this.stage.appendChild(this.sheet);
    this.root.appendChild(this.stage);
    this.hidden = el("div", "tl-preload");
    this.hidden.setAttribute("aria-hidden", "true");
    this.root.appendChild(this.hidden);
    // Page changes are read out by screen readers.
    this.live = el("div", "tl-sr");
    this.live.setAttribute("aria-live", "polite");
    this.live.setAttribute("aria-atomic", "true");
    this.root.appendChild(this.live);
    this.buildBars();
    this.bindInput();
    this.drawTags();
    if (!book.pages.length) {
      this.message("This book has no pages.", true);
      return;
    }
    data.problems.forEach(function (p) {
      self.reportError(422, p);
      self.message(p, false);
    });
    if (book.bgsound) {
      var sound = F.bookPath(book.bgsound, false);
      if (sound) {
        this.music = el("audio");
        this.music.loop = true;
        this.music.preload = "none";
        this.music.src = this.url(sound);
        this.music.setAttribute("data-autoplay", "1");
        this.root.appendChild(this.music);
      }
    }
    this.root.classList.toggle("tl-hand", !!book.handcursor);
    this.miniMode();
    this.layoutMode();
    var first = this.pageFromHash();
    if (first < 0) first = Math.max(0, Math.min(book.pages.length - 1, book.startpage - 1));
    this.show(S.spreadOfPage(this.spreads, first), false, "open");
    window.addEventListener("resize", function () {
      if (self.disposed) return;
      self.miniMode();
      var page = self.firstPage();
      self.placePanel();
      if (self.layoutMode()) self.show(S.spreadOfPage(self.spreads, page), false, "resize");
      else self.layout();
    });
    window.addEventListener("hashchange", function () {
      var p = self.pageFromHash();
      if (p >= 0 && p !== self.firstPage() && S.pagesOf(self.spreads[self.current]).indexOf(p) < 0) self.goPage(p, "hash");
    });
    B.answer("dispose", function () {
      self.dispose();
    });
    if (book.slidestart) this.play(true);
    this.startMusic();
    if (book.fullscreenopened) this.fullscreenOnFirstGesture();
    if (this.startZoom >= 0 && this.startZoom !== this.zoomIndex) this.zoom(this.startZoom - this.zoomIndex);
    B.log("Book opened: " + book.pages.length + " pages");
  };

  Viewer.prototype.pageFromHash = function () {
    var m = /^#\/page\/(\d{1,7})$/.exec(location.hash || "");
    if (!m) return -1;
    var n = parseInt(m[1], 10) - 1;
    return n >= 0 && n < this.book.pages.length ? n : -1;
  };

  // Mini mode: in a window that fits in the author's mini size (a book embedded small in a web page)
  // the book shows alone, without bars, logo and side arrows. Phones and the mobile page keep them.
  Viewer.prototype.miniMode = function () {
    var b = this.book;
    var mini = !!b.minimode && !this.mobile && window.innerWidth <= b.miniwidth &&
      window.innerHeight <= b.miniheight;
    this.mini = mini;
    this.root.classList.toggle("tl-mini", mini);
  };

  // The background music starts with the book; a browser that allows sound only after the reader's
  // first click or key starts it then, unless the reader switched it off before.
  Viewer.prototype.startMusic = function () {
    var self = this;
    if (!this.music) return;
    var p = this.music.play();
    var later = function () {
      document.removeEventListener("pointerdown", later, true);
      document.removeEventListener("keydown", later, true);
      if (!self.musicOff && !self.disposed && self.music.paused) self.sound(true);
    };
    if (p && p.then) {
      p.then(function () {
        self.toggles();
      }, function () {
        document.addEventListener("pointerdown", later, true);
        document.addEventListener("keydown", later, true);
        self.toggles();
      });
    }
  };

  // Browsers allow full screen only from a click or a key: the book asks on the reader's first one.
  Viewer.prototype.fullscreenOnFirstGesture = function () {
    var self = this;
    this.fullscreenArmed = true;
    var ask = function () {
      document.removeEventListener("pointerdown", ask, true);
      document.removeEventListener("keydown", ask, true);
      self.fullscreenArmed = false;
      if (!self.disposed && !document.fullscreenElement) self.fullscreen(true);
    };
    document.addEventListener("pointerdown", ask, true);
    document.addEventListener("keydown", ask, true);
  };

  // One page at a time on the mobile page and in narrow windows; true when the mode changed.
  Viewer.prototype.layoutMode = function () {
    var w = window.innerWidth, h = window.innerHeight, b = this.book;
    var single = this.mobile || w < NARROW || w / Math.max(1, h) < (b.pagewidth / b.pageheight) * 1.15;
    if (this.spreads.length && single === this.single) return false;
    this.single = single;
    this.root.classList.toggle("tl-single", single);
    this.spreads = S.build(b.pages, { single: single, ltr: b.ltr, centercovers: b.centercovers });
    this.cache = {};
    return true;
  };

  Viewer.prototype.background = function () {
    var b = this.book, box = b.background, css = F.colour(b.bgcolor) || "#ccc";
    var m = box && /^\s*(color|gradient|image)\((.*)\)\s*$/i.exec(box.background || "");
    var bg = el("div", "tl-background");
    if (m) {
      var kind = m[1].toLowerCase(), arg = m[2];
      if (kind === "color") css = F.colour(parseFloat(arg)) || css;
      else if (kind === "gradient") {
        var parts = arg.split(",");
        var c2 = F.colour(parseFloat(parts[1])) || css, c1 = F.colour(parseFloat(parts[2])) || css;
        css = (/radial/i.test(parts[0]) ? "radial-gradient(" : "linear-gradient(") + c2 + "," + c1 + ")";
      } else if (kind === "image") {
        var path = F.bookPath(arg);
        if (path) {
          bg.style.backgroundImage = 'url("' + this.url(path) + '")';
          // Tile, Center (the picture in its own size) or Stretch (over the whole stage).
          var centred = /\(\s*pw\s*-\s*w\s*\)/i.test(box.anchors || "");
          bg.style.backgroundRepeat = box.repeat ? "repeat" : "no-repeat";
          bg.style.backgroundSize = box.repeat || centred ? "auto" : "100% 100%";
          bg.style.backgroundPosition = box.repeat ? "0 0" : "center";
        }
      }
      if (box.alpha >= 0 && box.alpha < 1) bg.style.opacity = String(box.alpha);
    } else if (b.bggradient) {
      css = "radial-gradient(#fff," + css + ")";
    }
    bg.style.backgroundColor = /gradient/.test(css) ? "" : css;
    if (/gradient/.test(css)) bg.style.backgroundImage = css;
    this.root.appendChild(bg);
  };

  // --- the toolbar ----------------------------------------------------------------------------

  Viewer.prototype.buildBars = function () {
    var self = this, skin = this.data.skin, book = this.book;
    this.top = el("div", "tl-bar tl-top");
    this.bottom = el("div", "tl-bar tl-bottom");
    this.top.setAttribute("role", "toolbar");
    this.bottom.setAttribute("role", "toolbar");
    this.root.appendChild(this.top);
    this.root.appendChild(this.bottom);
    if (skin) {
      var drawn = [];
      skin.bars.forEach(function (bar) {
        var anchors = String(bar.anchors || "");
        var target = /ph/.test(anchors.split(",")[1] || "") ? self.bottom : self.top;
        drawn.push(target);
        self.paintBar(target, bar);
      });
      // A bar the author switched off goes with everything on it: buttons, title, search, zoom bar,
      // page number.
      this.top.classList.toggle("tl-off", drawn.indexOf(this.top) < 0);
      this.bottom.classList.toggle("tl-off", drawn.indexOf(this.bottom) < 0);
    }
    var groups = [];
    if (skin && skin.groups.length) {
      skin.groups.forEach(function (g) {
        var anchors = String(g.anchors || "0,0").split(",");
        groups.push({ name: g.name || "", side: /ph/.test(anchors[1] || "") ? "bottom" : "top",
          align: /pw/.test(anchors[0] || "") ? "right" : "left", x: parseFloat(g.x), y: parseFloat(g.y),
          buttons: g.buttons.filter(function (b) {
            return b.visible !== "false" && BUTTONS[b.name];
          }).map(function (b) {
            return b;
          }) });
      });
    } else {
      DEFAULT_GROUPS.forEach(function (g) {
        groups.push({ name: g.name, side: g.side, align: g.align, buttons: g.buttons.map(function (n) {
          return { name: n };
        }) });
      });
    }
    this.buttons = {};
    groups.forEach(function (g) {
      var holder = el("div", "tl-group tl-" + g.align);
      holder.setAttribute("data-group", g.name);
      // The author's button margin: the group's distance from its side of the window.
      if (g.x >= 0) holder.style[g.align === "right" ? "marginRight" : "marginLeft"] = Math.min(300, g.x) + "px";
      // ... and from the window's top (groups on top) or bottom edge.
      if (g.y >= 0 && g.y <= 60) {
        holder.style.alignSelf = g.side === "bottom" ? "flex-end" : "flex-start";
        holder.style[g.side === "bottom" ? "marginBottom" : "marginTop"] = g.y + "px";
      }
      g.buttons.forEach(function (b) {
        if (!self.buttonWanted(b.name)) return;
        var info = BUTTONS[b.name];
        var button = el("button", "tl-btn");
        button.type = "button";
        button.setAttribute("data-action", b.name);
        var image = b.image ? F.bookPath(b.image) : null;
        if (image) {
          var img = el("img");
          img.alt = "";
          img.src = self.url(image);
          img.addEventListener("error", function () {
            button.textContent = info.glyph;
          });
          button.appendChild(img);
        } else {
          button.textContent = info.glyph;
        }
        button.addEventListener("click", function () {
          self.action(b.name);
        });
        self.buttons[b.name] = button;
        holder.appendChild(button);
      });
      (g.side === "bottom" ? self.bottom : self.top).appendChild(holder);
    });
    // Title, search box and language chooser on top; the page number below.
    var title = el("div", "tl-title");
    var titleText = skin && skin.title && skin.title.text;
    title.textContent = titleText || book.title || "";
    if (skin && skin.title) {
      textStyle(title, skin.title, this.top);
      var titleUrl = String(skin.title.url || "").trim();
      if (/^(https?:\/\/.+|mailto:.+)$/i.test(titleUrl)) {
        title.classList.add("tl-link");
        title.setAttribute("data-link", titleUrl);
        title.addEventListener("click", function () {
          self.follow({ url: titleUrl, target: "_blank" });
        });
      }
    }
    this.top.appendChild(title);
    var tools = el("div", "tl-tools");
    if (!skin || !skin.searchbox || skin.searchbox.visible !== "false") {
      var form = el("form", "tl-searchbox");
      form.setAttribute("role", "search");
      this.searchInput = el("input");
      this.searchInput.type = "search";
      form.appendChild(this.searchInput);
      form.addEventListener("submit", function (ev) {
        ev.preventDefault();
        self.openPanel("search", self.searchInput.value);
      });
      tools.appendChild(form);
    }
    if (skin && skin.zoombar && skin.zoombar.visible !== "false" && book.zoombar) {
      // The zoom bar: a slider over the zoom steps.
      this.zoomBar = el("input", "tl-zoombar");
      this.zoomBar.type = "range";
      this.zoomBar.min = "0";
      this.zoomBar.step = "1";
      this.zoomBar.addEventListener("input", function () {
        self.zoom(parseInt(self.zoomBar.value, 10) - self.zoomIndex);
      });
      tools.appendChild(this.zoomBar);
    }
    if (this.data.codes.length > 1) {
      var lang = el("button", "tl-btn tl-lang");
      lang.type = "button";
      lang.setAttribute("data-action", "language");
      lang.addEventListener("click", function () {
        self.openPanel("language");
      });
      this.buttons.language = lang;
      tools.appendChild(lang);
    }
    this.top.appendChild(tools);
    this.pageNumber = el("div", "tl-pagenumber");
    if (skin && skin.pagenumber === null && skin.groups.length) this.pageNumber.style.display = "none";
    if (skin && skin.pagenumber) textStyle(this.pageNumber, skin.pagenumber, this.bottom);
    this.bottom.appendChild(this.pageNumber);
    this.nav = { prev: el("button", "tl-side tl-side-left", "\u2039"), next: el("button", "tl-side tl-side-right", "\u203A") };
    this.nav.prev.addEventListener("click", function () {
      self.turnVisual("right");
    });
    this.nav.next.addEventListener("click", function () {
      self.turnVisual("left");
    });
    this.root.appendChild(this.nav.prev);
    this.root.appendChild(this.nav.next);
    // Turning buttons point the way the pages go: mirrored in a right-to-left book.
    this.root.classList.toggle("tl-rtl", !book.ltr);
    this.drawLogo(skin && skin.logo);
    this.labels();
  };

  // The author's font, size, colour and style of a bar's text (the title, the page number). On a bar of
  // the author's colour the text keeps a contrast of at least 4.5:1 (WCAG AA).
  function textStyle(node, t, bar) {
    var c = t.color !== undefined && t.color !== "" ? F.colour(parseFloat(t.color)) : null;
    if (c) {
      var n = parseInt(c.slice(1), 16);
      var rgb = bar && bar.seenColour ? readableOn([n >> 16 & 255, n >> 8 & 255, n & 255], bar.seenColour) : null;
      node.style.color = rgb ? "rgb(" + rgb.join(",") + ")" : c;
    }
    var size = parseFloat(t.size);
    if (size > 0) node.style.fontSize = Math.min(48, size) + "px";
    var font = String(t.font || "").replace(/["\\;{}]/g, "").trim();
    if (font) node.style.fontFamily = '"' + font + '", "DejaVu Sans", sans-serif';
    if (t.bold !== undefined) node.style.fontWeight = t.bold === "true" ? "bold" : "normal";
    if (t.italic !== undefined) node.style.fontStyle = t.italic === "true" ? "italic" : "normal";
    if (t.underline !== undefined) node.style.textDecoration = t.underline === "true" ? "underline" : "none";
  }

  // Relative luminance and contrast ratio of sRGB colours, as WCAG defines them.
  function luminance(rgb) {
    var lin = function (c) {
      c /= 255;
      return c <= 0.04045 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(rgb[0]) + 0.7152 * lin(rgb[1]) + 0.0722 * lin(rgb[2]);
  }
  function contrast(a, b) {
    var la = luminance(a), lb = luminance(b);
    return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
  }
  // The text colour where it reads on the background at 4.5:1, else the nearest one that does: mixed
  // toward white or black (whichever reads better there), keeping its hue.
  function readableOn(text, back) {
    if (contrast(text, back) >= 4.5) return text;
    var end = contrast([255, 255, 255], back) >= contrast([0, 0, 0], back) ? 255 : 0;
    var mix = function (f) {
      return text.map(function (c) {
        return Math.round(c + (end - c) * f);
      });
    };
    var low = 0, high = 1;
    for (var i = 0; i < 16; i++) {
      var mid = (low + high) / 2;
      if (contrast(mix(mid), back) >= 4.5) high = mid;
      else low = mid;
    }
    return mix(high);
  }

  // A bar's colour (its transparency only on the colour, so buttons and page number stay clear) or
  // picture; on a dark colour the buttons and the page number are drawn light.
  Viewer.prototype.paintBar = function (target, bar) {
    var m = /^(color|image)\((.*)\)$/i.exec(bar.background || "");
    // The bar's height and its distance from the window's left and right edges ("0+left" and
    // "pw-right" in its anchors).
    var height = parseFloat(bar.height);
    if (height >= 16 && height <= 120) target.style.height = height + "px";
    var anchors = String(bar.anchors || "").split(",");
    var inset = function (part, sign) {
      var v = new RegExp("\\" + sign + "\\s*(\\d+(?:\\.\\d+)?)\\s*$").exec(part || "");
      return v ? Math.min(400, parseFloat(v[1])) : 0;
    };
    if (inset(anchors[0], "+")) target.style.left = inset(anchors[0], "+") + "px";
    if (inset(anchors[2], "-")) target.style.right = inset(anchors[2], "-") + "px";
    var alpha = parseFloat(bar.alpha);
    if (!(alpha >= 0 && alpha <= 1)) alpha = 1;
    if (m && m[1].toLowerCase() === "color") {
      var n = parseFloat(m[2]);
      var hex = F.colour(n);
      if (!hex) return;
      var r = n >> 16 & 255, g = n >> 8 & 255, b = n & 255;
      target.style.background = "rgba(" + r + "," + g + "," + b + "," + alpha + ")";
      // The colour as it shows over the light page around it; the buttons take the light or the dark
      // ink, whichever reads better on it.
      target.seenColour = [r, g, b].map(function (c) {
        return Math.round(c * alpha + 255 * (1 - alpha));
      });
      target.classList.toggle("tl-dark", contrast(LIGHT_INK, target.seenColour) > contrast(DARK_INK, target.seenColour));
    } else if (m) {
      var p = F.bookPath(m[2]);
      if (p) target.style.backgroundImage = 'url("' + this.url(p) + '")';
      if (alpha < 1) target.style.opacity = String(alpha);
    }
  };

  // The author's logo in its corner of the stage, a link when it has an address.
  Viewer.prototype.drawLogo = function (logo) {
    var path = logo && F.bookPath(logo.image);
    if (!path) return;
    var self = this, img = el("img", "tl-logo");
    img.alt = "";
    img.draggable = false;
    img.src = this.url(path);
    var w = parseFloat(logo.width), h = parseFloat(logo.height);
    if (w > 0) img.style.width = Math.min(1000, w) + "px";
    if (h > 0) img.style.height = Math.min(1000, h) + "px";
    var anchors = String(logo.anchors || "0,0").split(",");
    img.classList.add(/pw/.test(anchors[0]) ? "tl-logo-right" : "tl-logo-left");
    img.classList.add(/ph/.test(anchors[1] || "") ? "tl-logo-bottom" : "tl-logo-top");
    var url = String(logo.url || "").trim();
    if (/^(https?:\/\/.+|mailto:.+)$/i.test(url)) {
      img.classList.add("tl-link");
      img.setAttribute("data-link", url);
      img.addEventListener("click", function () {
        self.follow({ url: url, target: "_blank" });
      });
    }
    this.logo = img;
    this.root.appendChild(img);
  };

  Viewer.prototype.buttonWanted = function (name) {
    var b = this.book;
    if (name === "music" || name === "mute") return !!b.bgsound;
    if (name === "download") {
      return !!F.bookPath(b.download, true) || b.pages.some(function (p) {
        return !!F.bookPath(p.download, true);
      });
    }
    if (name === "toc") return true;
    return true;
  };

  // Tag mode: the author's bookmarks stand out of the book's edge as coloured tags, each opening its
  // page (box mode lists them in the bookmarks panel only).
  Viewer.prototype.drawTags = function () {
    var self = this, book = this.book;
    if (String(book.bookmarktype).toLowerCase() !== "tag" || !book.bookmarks.length) return;
    var holder = el("div", "tl-tags");
    holder.setAttribute("role", "navigation");
    holder.setAttribute("aria-label", this.text("LNG_BOOKMARKS", "Bookmarks"));
    book.bookmarks.slice(0, 40).forEach(function (m) {
      var page = Math.max(0, Math.min(book.pages.length - 1, m.page - 1));
      var tag = el("button", "tl-tag", m.title || format(self.text("LNG_THUMBNAILS_PAGE", "Page %s"), page + 1));
      tag.type = "button";
      tag.style.backgroundColor = F.colour(m.color) || "#f0c040";
      tag.addEventListener("click", function (ev) {
        ev.stopPropagation();
        self.goPage(page, "bookmark");
      });
      tag.addEventListener("pointerdown", function (ev) {
        ev.stopPropagation();
      });
      holder.appendChild(tag);
    });
    this.bookNode.appendChild(holder);
  };

  // The interface texts in the chosen language.
  Viewer.prototype.labels = function () {
    for (var name in this.buttons) {
      if (!Object.prototype.hasOwnProperty.call(this.buttons, name)) continue;
      var info = BUTTONS[name];
      var label = info ? this.text(info.key, info.text) : this.text("LNG_LANGUAGE", "Language");
      this.buttons[name].title = label;
      this.buttons[name].setAttribute("aria-label", label);
    }
    if (this.buttons.language) this.buttons.language.textContent = this.language;
    if (this.zoomBar) {
      this.zoomBar.max = String(this.zoomSteps.length - 1);
      this.zoomBar.value = String(this.zoomIndex);
      this.zoomBar.setAttribute("aria-label", this.text("LNG_ZOOM", "Zoom"));
    }
    if (this.searchInput) {
      this.searchInput.placeholder = this.text("LNG_SEARCHBOX_HINT", "Search the book");
      this.searchInput.setAttribute("aria-label", this.searchInput.placeholder);
    }
    this.nav.prev.title = this.text("LNG_PREVIOUS_PAGE", "Previous page");
    this.nav.next.title = this.text("LNG_NEXT_PAGE", "Next page");
    this.nav.prev.setAttribute("aria-label", this.nav.prev.title);
    this.nav.next.setAttribute("aria-label", this.nav.next.title);
    this.top.setAttribute("aria-label", this.text("LNG_TOOLBAR", "Book tools"));
    this.bottom.setAttribute("aria-label", this.text("LNG_NAVIGATION", "Pages"));
    this.stage.setAttribute("aria-label", this.book.title || this.text("LNG_BOOK", "Book"));
    this.toggles();
    if (this.current >= 0) this.updatePageNumber();
  };

  Viewer.prototype.toggles = function () {
    var show = function (b, on) {
      if (b) b.style.display = on ? "" : "none";
    };
    var full = !!document.fullscreenElement;
    show(this.buttons.fullscreen, !full);
    show(this.buttons.exitfullscreen, full);
    show(this.buttons.play, !this.timer);
    show(this.buttons.stop, !!this.timer);
    var playing = this.music && !this.music.paused;
    show(this.buttons.music, !playing);
    show(this.buttons.mute, !!playing);
  };

  Viewer.prototype.updatePageNumber = function () {
    var pages = S.pagesOf(this.spreads[this.current]).map(function (p) {
      return p + 1;
    });
    var shown = pages.length > 1 ? pages[0] + "-" + pages[pages.length - 1] : String(pages[0] || "");
    this.pageNumber.textContent = format(this.text("LNG_PAGE_OF", "%s of %s"), shown, this.book.pages.length);
  };

  Viewer.prototype.announce = function () {
    var pages = S.pagesOf(this.spreads[this.current]);
    var said = pages.map(this.pageLabel, this).join(", ");
    this.live.textContent = said + " (" + format(this.text("LNG_PAGE_OF", "%s of %s"), pages.map(function (p) {
      return p + 1;
    }).join("-"), this.book.pages.length) + ")";
  };

  Viewer.prototype.action = function (name) {
    switch (name) {
      case "firstpage": return this.goPage(0, "button");
      case "lastpage": return this.goPage(this.book.pages.length - 1, "button");
      case "previouse": return this.go(this.current - 1, "button");
      case "next": return this.go(this.current + 1, "button");
      case "play": return this.play(true);
      case "stop": return this.play(false);
      case "music": return this.sound(true);
      case "mute": return this.sound(false);
      case "zoomin": return this.zoom(1);
      case "zoomout": return this.zoom(-1);
      case "print": return this.print && this.print();
      case "fullscreen": return this.fullscreen(true);
      case "exitfullscreen": return this.fullscreen(false);
      case "thumbnail": return this.openPanel("thumbnails");
      default: return this.openPanel(name);
    }
  };

  // --- showing spreads ----------------------------------------------------------------------

  Viewer.prototype.firstPage = function () {
    var pages = S.pagesOf(this.spreads[this.current]);
    return pages.length ? pages[0] : 0;
  };

  Viewer.prototype.pageNode = function (index) {
    if (index < 0 || !this.book.pages[index] || this.book.pages[index].pending) return null;
    var node = this.cache[index];
    if (!node) node = this.cache[index] = P.render(this, index);
    return node;
  };

  Viewer.prototype.scale = function () {
    var b = this.book, r = this.root.getBoundingClientRect();
    var narrow = this.single || this.mini;
    var barH = function (bar) {
      return bar.classList.contains("tl-off") ? 0 : bar.offsetHeight || 40;
    };
    var topH = this.mini ? 0 : barH(this.top), bottomH = this.mini ? 0 : barH(this.bottom);
    // The author's margins: from the window's edges to the book, bars included; never less than room
    // for the side arrows and a small gap beside the bars, never more than a quarter of the window.
    var m = function (v, least, most) {
      return Math.max(least, Math.min(isFinite(v) ? v : 0, most));
    };
    var left = narrow ? 8 : m(b.marginleft, 48, r.width * 0.25), right = narrow ? 8 : m(b.marginright, 48, r.width * 0.25);
    var above = narrow ? 4 : m(b.margintop - topH, 10, r.height * 0.25), below = narrow ? 4 : m(b.marginbottom - bottomH, 10, r.height * 0.25);
    var beside = this.panelBeside ? PANEL_WIDTH : 0;
    var availW = Math.max(50, r.width - beside - left - right), availH = Math.max(50, r.height - topH - bottomH - above - below);
    var w = this.single ? b.pagewidth : 2 * b.pagewidth;
    var fit = Math.min(availW / w, availH / (b.pageheight + this.reflectionRoom()));
    return { fit: fit, s: fit * this.zoomSteps[this.zoomIndex], topH: topH, bottomH: bottomH, above: above, below: below,
      left: left, right: right };
  };

  // The room (in page units) the book's reflection takes below it.
  Viewer.prototype.reflectionRoom = function () {
    var b = this.book;
    return b.reflection ? 0.2 * b.pageheight + Math.max(0, Math.min(b.reflectionoffset, b.pageheight)) : 0;
  };

  Viewer.prototype.layout = function () {
    var b = this.book, g = this.scale(), s = g.s;
    var spread = this.spreads[this.current];
    var pw = b.pagewidth * s, ph = b.pageheight * s;
    var w = this.single ? pw : 2 * pw;
    this.stage.style.top = g.topH + "px";
    this.stage.style.bottom = g.bottomH + "px";
    this.stage.style.left = (this.panelBeside ? PANEL_WIDTH : 0) + "px";
    var sw = this.stage.clientWidth, sh = this.stage.clientHeight;
    var zoomed = this.zoomIndex > this.fitIndex, room = this.reflectionRoom() * s;
    // A zoomed book keeps the room it had around it, so any point of it can stay under the pointer.
    var padX = 8, padY = 8;
    if (zoomed) {
      padX = Math.max(8, (sw - (this.single ? 1 : 2) * b.pagewidth * g.fit) / 2);
      padY = Math.max(8, (sh - (b.pageheight + this.reflectionRoom()) * g.fit) / 2);
    }
    var across = Math.max(sw, w + 2 * padX), down = Math.max(sh, ph + room + 2 * padY);
    this.sheet.style.width = across + "px";
    this.sheet.style.height = down + "px";
    var shift = 0;
    if (!this.single && spread && spread.wide < 0) {
      // A cover alone stands in the middle.
      if (spread.left < 0 && spread.right >= 0) shift = -pw / 2;
      else if (spread.right < 0 && spread.left >= 0) shift = pw / 2;
    }
    this.bookNode.style.width = w + "px";
    this.bookNode.style.height = ph + "px";
    // Between the margins; a zoomed book is centred in its sheet.
    var centre = zoomed ? across / 2 : (g.left + (sw - g.right)) / 2;
    this.bookNode.style.left = Math.max(8, centre - w / 2 + shift) + "px";
    var middle = zoomed ? down / 2 : (sh + g.above - g.below) / 2;
    this.bookNode.style.top = Math.max(8, middle - (ph + room) / 2) + "px";
    var slots = this.slots;
    this.pixelScale = s;
    if (this.single) {
      this.frame(slots.left, "middle", 0, pw);
      slots.right.style.cssText = "display:none";
    } else if (spread && spread.wide >= 0) {
      this.frame(slots.left, "middle", 0, 2 * pw);
      slots.right.style.cssText = "display:none";
    } else {
      this.frame(slots.left, "left", 0, pw);
      this.frame(slots.right, "right", pw, pw);
    }
    var leaves = this.bookNode.querySelectorAll(".tl-leaf");
    for (var f = 0; f < leaves.length; f++) {
      var front = leaves[f].querySelector(".tl-front"), back = leaves[f].querySelector(".tl-back");
      this.frame(front, front.getAttribute("data-side"), 0, pw);
      this.frame(back, back.getAttribute("data-side"), 0, pw);
      // The shade darkens the turning paper, not the stage beside a small page.
      leaves[f].querySelector(".tl-shade").style.cssText = front.style.cssText;
    }
    this.stage.classList.toggle("tl-zoomed", this.zoomIndex > this.fitIndex);
    this.bookLook(s, spread);
    this.sharpen();
  };

  // The book's own look: its reflection, the shade of its spine and the edges of the pages on either
  // side, as thick as the pages there.
  Viewer.prototype.bookLook = function (s, spread) {
    var b = this.book, node = this.bookNode;
    if (b.reflection && !this.mini) {
      var a = Math.max(0, Math.min(1, b.reflectionalpha));
      var shade = "rgba(0,0,0," + a + ")";
      var mask = b.reflectionfade ? "linear-gradient(transparent 55%, " + shade + ")" : "linear-gradient(" + shade + ", " + shade + ")";
      node.style.webkitBoxReflect = "below " + Math.round(Math.max(0, b.reflectionoffset) * s) + "px " + mask;
    } else {
      node.style.webkitBoxReflect = "";
    }
    var c = Number(b.spinecolor) % 0x1000000, curve = Math.max(-0.5, Math.min(0.5, b.spinecurvature || 0));
    node.style.setProperty("--tl-spine", (c >> 16 & 255) + "," + (c >> 8 & 255) + "," + (c & 255));
    node.style.setProperty("--tl-spine-a", String(Math.abs(curve) * 0.36));
    node.style.setProperty("--tl-spine-a2", String(Math.abs(curve) * 0.28));
    var pages = b.pages.length, shown = S.pagesOf(spread);
    var before = shown.length ? Math.min.apply(null, shown) : 0, after = shown.length ? pages - 1 - Math.max.apply(null, shown) : 0;
    var thick = Math.max(0, Math.min(5, b.pagethickness || 0));
    var self = this;
    var edge = function (which, count) {
      var e = node.querySelector(".tl-edge-" + which);
      if (!e) {
        e = el("div", "tl-edge tl-edge-" + which);
        e.setAttribute("aria-hidden", "true");
        node.appendChild(e);
      }
      // A thick book shows more edge; the pages still to read and those read share it.
      var width = thick > 0 && count > 0 ? Math.max(1, Math.round(thick * 12 * s * Math.min(1, count / Math.max(1, pages - 1)))) : 0;
      // Against the outer side of the paper, which may be narrower than the book's page.
      var slot = which === "left" ? self.slots.left : self.slots.right;
      if (slot.classList.contains("tl-empty") || slot.style.display === "none") width = 0;
      e.style.display = width ? "" : "none";
      if (!width) return;
      e.style.width = width + "px";
      e.style.left = (which === "left" ? slot.offsetLeft - width : slot.offsetLeft + slot.offsetWidth) + "px";
      e.style.top = slot.offsetTop + 1 + "px";
      e.style.height = Math.max(0, slot.offsetHeight - 2) + "px";
    };
    var ltr = b.ltr, single = this.single || !spread || spread.wide >= 0;
    edge("left", single ? 0 : ltr ? before : after);
    edge("right", single ? 0 : ltr ? after : before);
  };

  // Places a page's paper in its slot (or turning face) of `width` pixels at `left`: a page smaller
  // than the book's page stands against the spine ("left" and "right" pages) or in the middle, at
  // the height the import gave it, so no band of page colour lies beside it.
  Viewer.prototype.frame = function (box, side, left, width) {
    var s = this.pixelScale, ph = this.book.pageheight * s;
    var node = box.querySelector(".tl-page");
    var p = node && node.tlPaper;
    if (!p) {
      box.style.cssText = "left:" + left + "px;top:0;width:" + width + "px;height:" + ph + "px";
      if (node) node.style.transform = "scale(" + s + ")";
      return;
    }
    var w = p.w * s, x = side === "left" ? width - w : side === "right" ? 0 : p.x * s;
    box.style.cssText = "left:" + (left + x) + "px;top:" + p.y * s + "px;width:" + w + "px;height:" + p.h * s + "px";
    node.style.transform = "translate(" + -p.x * s + "px," + -p.y * s + "px) scale(" + s + ")";
  };

  function fill(slot, node) {
    slot.textContent = "";
    slot.classList.toggle("tl-empty", !node);
    if (node) slot.appendChild(node);
  }

  Viewer.prototype.placeSpread = function (index) {
    var spread = this.spreads[index];
    if (spread.single >= 0) {
      fill(this.slots.left, this.pageNode(spread.single));
      fill(this.slots.right, null);
    } else if (spread.wide >= 0) {
      fill(this.slots.left, this.pageNode(spread.wide));
      fill(this.slots.right, null);
    } else {
      fill(this.slots.left, this.pageNode(spread.left));
      fill(this.slots.right, this.pageNode(spread.right));
    }
  };

  // Loads the neighbours of the spread shown. The pages kept loaded are at most the author's "Pages
  // loaded" (never fewer than the spreads beside the one shown), the farthest let go first; 0 loads
  // and keeps every page.
  Viewer.prototype.preload = function () {
    var keep = {}, self = this, all = this.book.maxloaded === 0 && this.complete;
    var hold = function (p) {
      keep[p] = true;
      var node = self.pageNode(p);
      if (node && !node.parentNode) self.hidden.appendChild(node);
    };
    for (var d = -1; d <= 1; d++) S.pagesOf(this.spreads[this.current + d]).forEach(hold);
    if (all) for (var i = 0; i < this.book.pages.length; i++) hold(i);
    var cap = Math.max(this.book.maxloaded > 0 ? this.book.maxloaded : Infinity, Object.keys(keep).length);
    var centre = this.firstPage();
    var loaded = Object.keys(this.cache).filter(function (k) {
      return Object.prototype.hasOwnProperty.call(self.cache, k);
    }).sort(function (a, b) {
      return Math.abs(a - centre) - Math.abs(b - centre);
    });
    var kept = 0;
    loaded.forEach(function (k) {
      if (keep[k]) kept++;
    });
    loaded.forEach(function (k) {
      if (keep[k]) return;
      if (kept < cap) {
        kept++;
        return;
      }
      var n = self.cache[k];
      if (n.parentNode) n.parentNode.removeChild(n);
      delete self.cache[k];
      self.stopMedia(+k);
    });
  };

  Viewer.prototype.show = function (index, animate, why) {
    var self = this;
    if (index < 0 || index >= this.spreads.length || this.busy) return;
    var before = this.current;
    var pages = S.pagesOf(this.spreads[index]);
    if (!this.unlocked && this.book.password && pages.some(function (p) {
      return p + 1 >= self.book.pwstart;
    })) {
      return this.askPassword(index, animate, why);
    }
    if (pages.some(function (p) {
      return self.book.pages[p].pending;
    })) {
      // A page the start data does not carry: shown once the whole book has arrived.
      this.root.classList.add("tl-waiting");
      return this.whenComplete().then(function () {
        self.root.classList.remove("tl-waiting");
        if (self.book.pages.every(function (p) {
          return !p.pending;
        })) self.show(index, animate, why);
      });
    }
    var finish = function () {
      if (index !== before) self.dropHint();
      self.current = index;
      self.showing = index;
      self.placeSpread(index);
      self.layout();
      // The pages beside the spread are asked for once the spread's own pictures are in.
      self.visibleLoaded().then(function () {
        if (self.current === index && !self.disposed) self.preload();
      });
      self.updatePageNumber();
      self.announce();
      self.playMedia();
      self.updateHash(why);
      self.nav.prev.disabled = index === 0 && self.book.ltr || index === self.spreads.length - 1 && !self.book.ltr;
      self.nav.next.disabled = index === self.spreads.length - 1 && self.book.ltr || index === 0 && !self.book.ltr;
      var first = self.firstPage();
      self.pageChanges.push(first);
      B.call("onPageChange", [first]);
      if (!self.firstPaint) self.whenPainted();
    };
    this.showing = index;
    if (animate && before >= 0 && index !== before) this.flipSound();
    if (animate && before >= 0 && Math.abs(index - before) >= 1 && !this.single) this.flip(before, index, finish);
    else if (animate && before >= 0 && this.single) this.slide(before, index, finish);
    else finish();
  };

  // The rustle of a turning page, made here (the book carries no sound file for it); only when the
  // author left page sounds on.
  Viewer.prototype.flipSound = function () {
    if (!this.book.pagesounds) return;
    this.flipSounds = (this.flipSounds || 0) + 1;
    try {
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      var ctx = this.audio || (this.audio = new Context());
      var length = Math.floor(ctx.sampleRate * 0.18), buffer = ctx.createBuffer(1, length, ctx.sampleRate);
      var data = buffer.getChannelData(0);
      for (var i = 0; i < length; i++) data[i] = (Math.random() * 2 - 1) * Math.pow(1 - i / length, 2) * 0.35;
      var source = ctx.createBufferSource(), filter = ctx.createBiquadFilter();
      filter.type = "bandpass";
      filter.frequency.value = 2400;
      source.buffer = buffer;
      source.connect(filter);
      filter.connect(ctx.destination);
      source.start();
    } catch (e) {
      // No sound on this system: the page turns all the same.
    }
  };

  Viewer.prototype.go = function (index, why) {
    if (index < 0 || index >= this.spreads.length || index === this.current) return;
    this.show(index, why !== "hash", why);
  };
  Viewer.prototype.goPage = function (page, why) {
    page = Math.max(0, Math.min(this.book.pages.length - 1, page));
    this.go(S.spreadOfPage(this.spreads, page), why);
  };
  // A turn by its direction on screen: "left" moves the right-hand page over to the left.
  Viewer.prototype.turnVisual = function (direction) {
    var forward = (direction === "left") === this.book.ltr;
    this.go(this.current + (forward ? 1 : -1), "turn");
  };

  Viewer.prototype.updateHash = function (why) {
    var hash = "#/page/" + (this.firstPage() + 1);
    if (location.hash === hash) return;
    try {
      if (why === "open" || why === "resize") history.replaceState(null, "", hash);
      else if (why !== "hash") history.pushState(null, "", hash);
    } catch (e) {
      // Some hosts refuse history changes; the reader works without them.
    }
  };

  // Settles when the pictures of the spread on the screen have loaded (or failed).
  Viewer.prototype.visibleLoaded = function () {
    var imgs = Array.prototype.slice.call(this.bookNode.querySelectorAll(".tl-slot img"));
    return Promise.all(imgs.map(function (i) {
      if (i.complete) return Promise.resolve();
      return new Promise(function (resolve) {
        i.addEventListener("load", resolve);
        i.addEventListener("error", resolve);
      });
    }));
  };

  // The whole book, after the first spread: the other pages, the contents, the page links and the
  // picture list. Pages drawn from the start data keep their nodes and get their links now.
  Viewer.prototype.loadRest = function () {
    var self = this;
    if (!this.restLoad) {
      this.restLoad = F.loadRest(this.base).then(function (full) {
        if (!self.disposed) self.mergeBook(full);
      }).catch(function (e) {
        var text = e && e.message ? e.message : String(e);
        self.reportError(500, text);
        self.message(text, false);
      });
    }
    return this.restLoad;
  };
  Viewer.prototype.whenComplete = function () {
    return this.complete ? Promise.resolve() : this.loadRest();
  };
  Viewer.prototype.mergeBook = function (full) {
    var self = this, before = this.data.problems;
    full.problems.forEach(function (p) {
      if (before.indexOf(p) >= 0) return;
      self.reportError(422, p);
      self.message(p, false);
    });
    if (full.book.pages.length !== this.book.pages.length) {
      this.reportError(422, "The book's data files do not agree on its pages.");
    }
    this.data = full;
    this.book = full.book;
    if (full.codes.indexOf(this.language) < 0) this.language = this.chooseLanguage();
    this.complete = true;
    for (var k in this.cache) {
      if (Object.prototype.hasOwnProperty.call(this.cache, k) && this.book.pages[+k])
        P.drawLinks(this, this.cache[k], this.book.pages[+k]);
    }
    this.sharpen();
    if (this.current >= 0) this.preload();
  };

  // The page texts as the pages' text layers, read from the search data when the reader is idle.
  Viewer.prototype.loadTexts = function () {
    var self = this;
    if (this.textLoad) return this.textLoad;
    this.textLoad = this.searchData().then(function (data) {
      if (self.disposed) return;
      self.texts = data.pages;
      for (var k in self.cache) {
        if (Object.prototype.hasOwnProperty.call(self.cache, k)) P.drawText(self.cache[k], self.pageText(+k));
      }
    }, function () {});
    return this.textLoad;
  };

  // Pictures of the first spread painted: the host learns that the book is ready.
  Viewer.prototype.whenPainted = function () {
    var self = this;
    var imgs = Array.prototype.slice.call(this.bookNode.querySelectorAll("img"));
    // decode() settles once a picture is loaded and decoded (or has failed), so the frame after
    // it shows the spread as the reader sees it.
    Promise.all(imgs.map(function (i) {
      return i.decode ? i.decode().catch(function () {}) : Promise.resolve();
    })).then(function () {
      requestAnimationFrame(function () {
        requestAnimationFrame(function () {
          if (self.firstPaint || self.disposed) return;
          self.firstPaint = performance.now();
          if (self.book.cornerhint) self.cornerHint();
          B.call("onMagazineComplete", [String(self.book.zoominit)]);
          // The page texts come when a keyboard or a screen reader moves into the book (see bindInput),
          // else a while after the whole book, so that the first spread never waits for them.
          self.whenComplete().then(function () {
            setTimeout(function () {
              if (window.requestIdleCallback) window.requestIdleCallback(function () {
                self.loadTexts();
              }, { timeout: 4000 });
              else self.loadTexts();
            }, 5000);
          });
        });
      });
    });
  };

  // The corner of the next page lifts a little, a few times, to show that the book turns; it goes at
  // the first turn.
  Viewer.prototype.cornerHint = function () {
    if (this.spreads.length < 2 || this.current >= this.spreads.length - 1) return;
    var slot = this.book.ltr ? this.slots.right : this.slots.left;
    if (slot.classList.contains("tl-empty") || slot.style.display === "none") slot = this.slots.left;
    var hint = el("div", "tl-corner-hint " + (this.book.ltr ? "tl-corner-right" : "tl-corner-left"));
    hint.setAttribute("aria-hidden", "true");
    slot.appendChild(hint);
    this.hint = hint;
  };
  Viewer.prototype.dropHint = function () {
    if (this.hint && this.hint.parentNode) this.hint.parentNode.removeChild(this.hint);
    this.hint = null;
  };

  // The time of a turn: "Flip Speed" 0 is slowest, 1 turns at once.
  Viewer.prototype.flipTime = function (hard) {
    var speed = Math.max(0, Math.min(1, isFinite(this.book.dragspeed) ? this.book.dragspeed : 0.5));
    return Math.round((hard ? 1300 : 1040) * (1 - speed));
  };

  // --- page turns -----------------------------------------------------------------------------

  Viewer.prototype.turningPage = function (from, to) {
    var a = this.spreads[from], b = this.spreads[to];
    var toLeft = (to > from) === this.book.ltr;
    return { front: toLeft ? a.right : a.left, back: toLeft ? b.left : b.right, toLeft: toLeft };
  };

  // Builds the turning leaf between two spreads; returns its controller.
  Viewer.prototype.leaf = function (from, to) {
    var a = this.spreads[from], b = this.spreads[to], t = this.turningPage(from, to);
    if (a.wide >= 0 || b.wide >= 0) return null;
    var pages = this.book.pages;
    if (t.front >= 0 && !pages[t.front].turning) return null;
    // Under the leaf: the side that stays and the page that is uncovered.
    fill(this.slots.left, this.pageNode(t.toLeft ? a.left : b.left));
    fill(this.slots.right, this.pageNode(t.toLeft ? b.right : a.right));
    var s = this.pixelScale, pw = this.book.pagewidth * s, ph = this.book.pageheight * s;
    var leaf = el("div", "tl-leaf " + (t.toLeft ? "tl-to-left" : "tl-to-right"));
    var hard = (t.front >= 0 && pages[t.front].stiff) || (t.back >= 0 && pages[t.back].stiff);
    leaf.classList.add(hard ? "tl-hard" : "tl-soft");
    leaf.style.cssText = "left:" + (t.toLeft ? pw : 0) + "px;top:0;width:" + pw + "px;height:" + ph + "px";
    var front = el("div", "tl-face tl-front"), back = el("div", "tl-face tl-back");
    // The turning page stands against the spine on both of its sides, as in the slots: the leaf's
    // own turn carries the back face over to the other side, so both faces keep the leaf's side.
    front.setAttribute("data-side", t.toLeft ? "right" : "left");
    back.setAttribute("data-side", t.toLeft ? "right" : "left");
    var fn = this.pageNode(t.front), bn = this.pageNode(t.back);
    if (fn) front.appendChild(fn);
    else front.classList.add("tl-blank");
    if (bn) back.appendChild(bn);
    else back.classList.add("tl-blank");
    var shade = el("div", "tl-shade");
    leaf.appendChild(front);
    leaf.appendChild(back);
    leaf.appendChild(shade);
    this.bookNode.appendChild(leaf);
    this.layout();
    var sign = t.toLeft ? -1 : 1;
    return {
      node: leaf,
      set: function (p) {
        p = Math.max(0, Math.min(1, p));
        var bend = hard ? 0 : Math.sin(p * Math.PI) * 4;
        leaf.style.transform = "rotateY(" + (sign * 180 * p) + "deg) skewY(" + (sign * -bend * (p < 0.5 ? 1 : -1)) + "deg)";
        shade.style.opacity = String((hard ? 0.25 : 0.55) * Math.sin(p * Math.PI));
      },
      remove: function () {
        if (leaf.parentNode) leaf.parentNode.removeChild(leaf);
      }
    };
  };

  Viewer.prototype.animateLeaf = function (leaf, from, to, ms, done) {
    var start = performance.now(), self = this;
    function step(now) {
      if (self.disposed) return;
      var t = Math.min(1, (now - start) / ms);
      var e = t < 0.5 ? 2 * t * t : 1 - Math.pow(-2 * t + 2, 2) / 2;
      leaf.set(from + (to - from) * e);
      if (t < 1) requestAnimationFrame(step);
      else done();
    }
    requestAnimationFrame(step);
  };

  Viewer.prototype.flip = function (from, to, finish) {
    var self = this;
    var near = to > from ? from + 1 : from - 1;
    // A long jump turns one leaf, from the spread shown straight to the target.
    var leaf = this.leaf(from, to);
    if (!leaf) {
      if (this.spreads[from].wide >= 0 || this.spreads[to].wide >= 0 || Math.abs(to - from) > 1 || near !== to) return finish();
      return this.bounce();
    }
    var hard = leaf.node.classList.contains("tl-hard"), ms = this.flipTime(hard);
    if (ms <= 0) {
      leaf.remove();
      return finish();
    }
    this.busy = true;
    this.animateLeaf(leaf, 0, 1, ms, function () {
      leaf.remove();
      self.busy = false;
      finish();
    });
  };

  Viewer.prototype.bounce = function () {
    this.bookNode.classList.remove("tl-bounce");
    void this.bookNode.offsetWidth;
    this.bookNode.classList.add("tl-bounce");
  };

  // One page at a time: the page follows the finger, with the next one (in the direction it moves)
  // beside it; let go past a fifth of the page, the turn completes, else the page slides back.
  Viewer.prototype.follow1 = function (drag, dx) {
    var direction = dx < 0 ? "left" : "right";
    if (!drag.peek || drag.peek.direction !== direction) {
      if (drag.peek) drag.peek.remove();
      drag.peek = this.peek(direction);
    }
    // Past the first or last page the book gives only a little.
    var moved = drag.peek.to < 0 ? dx / 3 : dx;
    this.bookNode.classList.remove("tl-settle");
    this.bookNode.style.transform = "translateX(" + moved + "px)";
    drag.shift = moved;
  };

  Viewer.prototype.peek = function (direction) {
    var forward = (direction === "left") === this.book.ltr;
    var to = this.current + (forward ? 1 : -1);
    var out = { direction: direction, to: -1, node: null, remove: function () {} };
    if (to < 0 || to >= this.spreads.length) return out;
    var node = this.pageNode(S.pagesOf(this.spreads[to])[0]);
    if (!node) return out;
    var pw = this.book.pagewidth * this.pixelScale;
    var holder = el("div", "tl-slot tl-peek");
    holder.appendChild(node);
    this.frame(holder, "middle", (direction === "left" ? 1 : -1) * (pw + 16), pw);
    this.bookNode.appendChild(holder);
    out.to = to;
    out.node = holder;
    out.remove = function () {
      if (holder.parentNode) holder.parentNode.removeChild(holder);
    };
    return out;
  };

  Viewer.prototype.release1 = function (drag, dx) {
    var self = this, peek = drag.peek;
    var width = this.bookNode.getBoundingClientRect().width;
    var complete = peek && peek.to >= 0 && Math.abs(dx) > Math.max(30, width / 5);
    var target = complete ? (peek.direction === "left" ? -1 : 1) * (width + 16) : 0;
    this.busy = true;
    this.bookNode.classList.add("tl-settle");
    this.bookNode.style.transform = "translateX(" + target + "px)";
    setTimeout(function () {
      self.bookNode.classList.remove("tl-settle");
      self.bookNode.style.transform = "";
      self.busy = false;
      if (complete) {
        self.flipSound();
        self.show(peek.to, false, "turn");
      }
      if (peek) peek.remove();
      self.preload();
    }, 200);
  };

  Viewer.prototype.slide = function (from, to, finish) {
    var self = this;
    this.busy = true;
    var out = (to > from) === this.book.ltr ? "tl-out-left" : "tl-out-right";
    this.bookNode.classList.add(out);
    setTimeout(function () {
      self.bookNode.classList.remove(out);
      self.busy = false;
      finish();
    }, 180);
  };

  // Dragging a page corner turns the page; a click on a page's outer half turns it too.
  Viewer.prototype.bindInput = function () {
    var self = this, drag = null;
    var pan = null;
    this.stage.addEventListener("pointerdown", function (ev) {
      if (self.zoomIndex > self.fitIndex && ev.button === 0 && !self.book.automove) {
        // A zoomed page is moved by dragging it.
        pan = { x: ev.clientX, y: ev.clientY, left: self.stage.scrollLeft, top: self.stage.scrollTop };
        return;
      }
      if (self.busy || ev.button !== 0) return;
      var r = self.bookNode.getBoundingClientRect();
      if (ev.clientX < r.left || ev.clientX > r.right || ev.clientY < r.top || ev.clientY > r.bottom) return;
      if (!self.single && !self.inDragArea(ev.clientX, ev.clientY, r)) return;
      drag = { x: ev.clientX, y: ev.clientY, moved: false, leaf: null, dir: null, width: r.width };
      if (!self.single) {
        var rightHalf = ev.clientX > r.left + r.width / 2;
        drag.dir = rightHalf ? "left" : "right";
      }
      try {
        self.stage.setPointerCapture(ev.pointerId);
      } catch (e) {
        // not every pointer can be captured
      }
    });
    this.stage.addEventListener("pointermove", function (ev) {
      if (self.book.automove && self.zoomIndex > self.fitIndex && ev.pointerType !== "touch") {
        // "Mouse Auto": the zoomed page follows the pointer, its edges reached at the stage's edges.
        var sr = self.stage.getBoundingClientRect();
        var fx = Math.max(0, Math.min(1, (ev.clientX - sr.left) / Math.max(1, sr.width)));
        var fy = Math.max(0, Math.min(1, (ev.clientY - sr.top) / Math.max(1, sr.height)));
        self.stage.scrollLeft = fx * (self.stage.scrollWidth - self.stage.clientWidth);
        self.stage.scrollTop = fy * (self.stage.scrollHeight - self.stage.clientHeight);
        return;
      }
      if (pan) {
        self.stage.scrollLeft = pan.left - (ev.clientX - pan.x);
        self.stage.scrollTop = pan.top - (ev.clientY - pan.y);
        return;
      }
      if (!drag) return;
      var dx = ev.clientX - drag.x;
      if (!drag.moved && Math.abs(dx) < 6) return;
      drag.moved = true;
      if (self.single) {
        self.follow1(drag, dx);
        return;
      }
      if (!drag.leaf) {
        var forward = (drag.dir === "left") === self.book.ltr;
        var to = self.current + (forward ? 1 : -1);
        if (to < 0 || to >= self.spreads.length) return;
        if (S.pagesOf(self.spreads[to]).some(function (p) {
          return self.book.pages[p].pending;
        })) {
          drag = null;
          self.go(to, "turn");
          return;
        }
        drag.to = to;
        drag.leaf = self.leaf(self.current, to);
        if (!drag.leaf) {
          self.placeSpread(self.current);
          self.layout();
          drag = null;
          return;
        }
        self.busy = true;
      }
      var p = (drag.dir === "left" ? -dx : dx) / drag.width;
      drag.p = Math.max(0, Math.min(1, p));
      drag.leaf.set(drag.p);
    });
    var end = function (ev) {
      pan = null;
      if (!drag) return;
      var d = drag;
      drag = null;
      var dx = ev.clientX - d.x;
      if (self.single) {
        var r = self.bookNode.getBoundingClientRect();
        if (d.moved) self.release1(d, dx);
        else self.turnVisual(ev.clientX > r.left + r.width / 2 ? "left" : "right");
        return;
      }
      if (d.leaf) {
        var complete = d.p > 0.25;
        self.animateLeaf(d.leaf, d.p, complete ? 1 : 0, Math.max(1, Math.min(300, self.flipTime(false) * 0.6)), function () {
          d.leaf.remove();
          self.busy = false;
          if (complete) {
            self.current = -1;
            self.show(d.to, false, "turn");
          } else {
            self.placeSpread(self.current);
            self.layout();
          }
        });
      } else if (!d.moved) {
        self.turnVisual(d.dir);
      }
    };
    this.stage.addEventListener("pointerup", end);
    this.stage.addEventListener("pointercancel", function () {
      if (drag && self.single && drag.moved) self.release1(drag, 0);
      if (drag && drag.leaf) {
        drag.leaf.remove();
        self.busy = false;
        self.placeSpread(self.current);
        self.layout();
      }
      drag = null;
    });
    this.stage.addEventListener("dblclick", function (ev) {
      if (self.book.zoomdoubleclick)
        self.zoom(self.zoomIndex !== self.fitIndex ? self.fitIndex - self.zoomIndex : 1, ev.clientX, ev.clientY);
    });
    // The mouse wheel zooms ("Mouse wheel zoom") or turns the pages; a zoomed book scrolls.
    var lastWheel = -Infinity;
    this.stage.addEventListener("wheel", function (ev) {
      if (!ev.deltaY) return;
      if (self.book.zoomwheel) {
        ev.preventDefault();
        self.zoom(ev.deltaY < 0 ? 1 : -1, ev.clientX, ev.clientY);
        return;
      }
      if (ev.ctrlKey || self.zoomIndex > self.fitIndex) return;
      ev.preventDefault();
      // One turn a notch; a touchpad's stream of small steps turns once.
      var now = performance.now();
      if (now - lastWheel < 450 || self.busy) return;
      lastWheel = now;
      self.go(self.current + (ev.deltaY > 0 ? 1 : -1), "wheel");
    }, { passive: false });
    // The browser's own pinch zoom shows the pages larger: they get sharper pictures.
    if (window.visualViewport) {
      window.visualViewport.addEventListener("resize", function () {
        if (!self.disposed && self.current >= 0) self.sharpen();
      });
    }
    document.addEventListener("keydown", function (ev) {
      self.key(ev);
    });
    this.stage.addEventListener("focusin", function () {
      if (self.firstPaint) self.loadTexts();
    });
    document.addEventListener("fullscreenchange", function () {
      self.toggles();
    });
    // Printing lives in printing.js, loaded after this script; a page without it prints nothing.
    window.addEventListener("beforeprint", function () {
      if (self.beforePrint) self.beforePrint();
    });
    window.addEventListener("afterprint", function () {
      if (self.afterPrint) self.afterPrint();
    });
  };

  // Where a press may take hold of a page: the parts of the outer edge the author named ("top",
  // "middle", "bottom": thirds of the page's height) and, with a drag range in pixels, only that
  // close to the outer edge ("auto": anywhere on the page's half).
  Viewer.prototype.inDragArea = function (x, y, r) {
    var b = this.book;
    var parts = String(b.dragarea || "").toLowerCase().split(",").map(function (p) {
      return p.trim();
    }).filter(function (p) {
      return p === "top" || p === "middle" || p === "bottom";
    });
    if (parts.length) {
      var f = (y - r.top) / Math.max(1, r.height);
      var third = f < 1 / 3 ? "top" : f < 2 / 3 ? "middle" : "bottom";
      if (parts.indexOf(third) < 0) return false;
    }
    var range = parseFloat(b.dragrange);
    if (/^\s*auto\s*$/i.test(String(b.dragrange)) || !(range > 0)) return true;
    var reach = range * this.pixelScale;
    return x - r.left <= reach || r.right - x <= reach;
  };

  Viewer.prototype.key = function (ev) {
    if (this.disposed || !this.book) return;
    if (this.firstPaint) this.loadTexts();
    var tag = (ev.target && ev.target.tagName) || "";
    if ((ev.ctrlKey || ev.metaKey) && !ev.altKey && (ev.key === "p" || ev.key === "P")) {
      // The browser's own print would print the screen; the reader offers its pages instead.
      ev.preventDefault();
      if (this.askPrint) this.askPrint();
      return;
    }
    if (ev.key === "Escape" && this.closePrintDialog && this.root.querySelector(".tl-print-dialog")) {
      this.closePrintDialog();
      return;
    }
    if (tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT") {
      if (ev.key === "Escape") this.closePanel();
      return;
    }
    if (ev.ctrlKey || ev.metaKey || ev.altKey) return;
    var k = this.book.keys, code = ev.keyCode;
    var handled = true;
    // Buttons and links answer Space and Enter themselves; anywhere else Space turns the page.
    var control = tag === "BUTTON" || tag === "A" || (ev.target && ev.target.getAttribute && ev.target.getAttribute("role") === "link");
    var zoomed = this.zoomIndex > this.fitIndex;
    var step = 0.1;
    if (k.next && code === k.next) this.go(this.current + 1, "key");
    else if (k.prev && code === k.prev) this.go(this.current - 1, "key");
    else if (k.first && code === k.first) this.goPage(0, "key");
    else if (k.last && code === k.last) this.goPage(this.book.pages.length - 1, "key");
    else if (k.zoomin && code === k.zoomin) this.zoom(1);
    else if (k.zoomout && code === k.zoomout) this.zoom(-1);
    else if (k.fullscreen && code === k.fullscreen) this.fullscreen(!document.fullscreenElement);
    else if (zoomed && /^Arrow/.test(ev.key)) this.panBy(ev.key === "ArrowLeft" ? -step : ev.key === "ArrowRight" ? step : 0,
      ev.key === "ArrowUp" ? -step : ev.key === "ArrowDown" ? step : 0);
    else if (ev.key === " " && !control) this.go(this.current + (ev.shiftKey ? -1 : 1), "key");
    else if (ev.key === "ArrowRight") this.turnVisual("left");
    else if (ev.key === "ArrowLeft") this.turnVisual("right");
    else if (ev.key === "PageDown") this.go(this.current + 1, "key");
    else if (ev.key === "PageUp") this.go(this.current - 1, "key");
    else if (ev.key === "Home") this.goPage(0, "key");
    else if (ev.key === "End") this.goPage(this.book.pages.length - 1, "key");
    else if (ev.key === "+" || ev.key === "=") this.zoom(1);
    else if (ev.key === "-") this.zoom(-1);
    else if (ev.key === "Escape" && this.panel) this.closePanel();
    else handled = false;
    if (handled) ev.preventDefault();
  };

  // Zooms by `delta` steps about a point of the screen (clientX, clientY), which stays where it is:
  // the pointer, else the focused element of the book, else the middle of the view.
  Viewer.prototype.zoom = function (delta, clientX, clientY) {
    var i = Math.max(0, Math.min(this.zoomSteps.length - 1, this.zoomIndex + delta));
    if (i === this.zoomIndex) return;
    var r = this.stage.getBoundingClientRect();
    if (clientX === undefined) {
      var focus = document.activeElement;
      if (focus && focus !== this.stage && this.bookNode.contains(focus)) {
        var f = focus.getBoundingClientRect();
        clientX = f.left + f.width / 2;
        clientY = f.top + f.height / 2;
      } else {
        clientX = r.left + r.width / 2;
        clientY = r.top + r.height / 2;
      }
    }
    var x = Math.max(0, Math.min(r.width, clientX - r.left)), y = Math.max(0, Math.min(r.height, clientY - r.top));
    var view = { scrollLeft: this.stage.scrollLeft, scrollTop: this.stage.scrollTop,
      book0: { left: this.bookNode.offsetLeft, top: this.bookNode.offsetTop } };
    var s0 = this.pixelScale;
    // The book moves to its new place at once: the view's scroll makes up for it in the same frame.
    var book = this.bookNode;
    book.style.transition = "none";
    this.zoomIndex = i;
    if (this.zoomBar) this.zoomBar.value = String(i);
    this.layout();
    view.book1 = { left: book.offsetLeft, top: book.offsetTop };
    var to = T.geometry.zoomScroll(view, x, y, s0, this.pixelScale);
    this.stage.scrollLeft = to.left;
    this.stage.scrollTop = to.top;
    requestAnimationFrame(function () {
      book.style.transition = "";
    });
  };

  // Moves a zoomed view by fractions of its size.
  Viewer.prototype.panBy = function (fx, fy) {
    this.stage.scrollLeft += fx * this.stage.clientWidth;
    this.stage.scrollTop += fy * this.stage.clientHeight;
  };

  // --- slide show, sound, media, full screen, print -------------------------------------------

  Viewer.prototype.play = function (on) {
    var self = this;
    if (this.timer) clearInterval(this.timer);
    this.timer = null;
    if (on) {
      var delay = Math.max(0.5, Math.min(3600, this.book.slidedelay)) * 1000;
      this.timer = setInterval(function () {
        if (self.busy) return;
        if (self.current < self.spreads.length - 1) self.go(self.current + 1, "play");
        else if (self.book.sliderepeat) self.go(0, "play");
        else self.play(false);
      }, delay);
    }
    this.toggles();
  };

  Viewer.prototype.sound = function (on) {
    if (!this.music) return;
    var self = this;
    if (on) {
      var p = this.music.play();
      if (p && p.then) p.then(function () {
        self.toggles();
      }, function () {
        self.toggles();
      });
    } else this.music.pause();
    this.musicOff = !on;
    this.toggles();
  };

  Viewer.prototype.playMedia = function () {
    var shown = S.pagesOf(this.spreads[this.current]);
    for (var k in this.mediaByPage) {
      if (!Object.prototype.hasOwnProperty.call(this.mediaByPage, k)) continue;
      var on = shown.indexOf(+k) >= 0;
      this.mediaByPage[k].forEach(function (m) {
        if (!on) m.pause();
        else if (m.getAttribute("data-autoplay") === "1" && m.paused) {
          var p = m.play();
          if (p && p.catch) p.catch(function () {});
        }
      });
    }
  };
  Viewer.prototype.stopMedia = function (page) {
    (this.mediaByPage[page] || []).forEach(function (m) {
      m.pause();
    });
    delete this.mediaByPage[page];
  };

  Viewer.prototype.fullscreen = function (on) {
    var self = this;
    var fail = function () {
      B.call("fullscreen_error", []);
    };
    try {
      if (on && !document.fullscreenElement) {
        var p = this.root.requestFullscreen ? this.root.requestFullscreen() : null;
        if (!p) fail();
        else p.catch(fail);
      } else if (!on && document.fullscreenElement) {
        document.exitFullscreen().catch(fail);
      }
    } catch (e) {
      fail();
    }
    setTimeout(function () {
      self.toggles();
    }, 300);
  };

  // --- the password prompt --------------------------------------------------------------------
  // The password is part of the book's files: the prompt keeps casual readers out, nothing more.

  Viewer.prototype.askPassword = function (index, animate, why) {
    var self = this;
    if (this.root.querySelector(".tl-password")) return;
    var box = el("form", "tl-password tl-dialog");
    box.appendChild(el("h2", "", this.text("LNG_PASSWORD_TITLE", "This book is protected")));
    box.appendChild(el("p", "", this.text("LNG_PASSWORD_PROMPT", "Please enter the password")));
    var input = el("input");
    input.type = "password";
    input.setAttribute("aria-label", this.text("LNG_PASSWORD_PROMPT", "Please enter the password"));
    box.setAttribute("role", "dialog");
    box.setAttribute("aria-label", this.text("LNG_PASSWORD_TITLE", "This book is protected"));
    box.appendChild(input);
    var wrong = el("p", "tl-wrong", "");
    box.appendChild(wrong);
    var ok = el("button", "tl-ok", this.text("LNG_PASSWORD_OK", "OK"));
    ok.type = "submit";
    box.appendChild(ok);
    box.addEventListener("submit", function (ev) {
      ev.preventDefault();
      if (input.value === self.book.password) {
        self.unlocked = true;
        box.parentNode.removeChild(box);
        self.show(index, animate, why);
      } else {
        wrong.textContent = self.text("LNG_PASSWORD_WRONG", "The password is not correct");
      }
    });
    this.root.appendChild(box);
    if (this.current < 0) {
      // Nothing may show before the password: the first free spread, or none.
      var free = -1;
      for (var i = 0; i < this.spreads.length && free < 0; i++) {
        if (S.pagesOf(this.spreads[i]).every(function (p) {
          return p + 1 < self.book.pwstart;
        })) free = i;
      }
      if (free >= 0) this.show(free, false, why);
    }
    input.focus();
  };

  // --- panels ---------------------------------------------------------------------------------

  // Closing a panel gives the focus back to what opened it (else to the book).
  Viewer.prototype.closePanel = function () {
    if (!this.panel) return;
    var hadFocus = this.panel.contains(document.activeElement);
    if (this.panel.parentNode) this.panel.parentNode.removeChild(this.panel);
    this.panel = null;
    this.placePanel();
    var back = this.panelOpener;
    this.panelOpener = null;
    if (hadFocus || document.activeElement === document.body || !document.activeElement) {
      if (back && back.isConnected && back.offsetParent !== null) back.focus();
      else this.stage.focus();
    }
  };

  // On a wide screen the open panel takes its room beside the book, which shrinks to fit.
  Viewer.prototype.placePanel = function () {
    var beside = !!this.panel && !this.single && this.root.getBoundingClientRect().width >= PANEL_BESIDE;
    if (beside === !!this.panelBeside) return;
    this.panelBeside = beside;
    this.root.classList.toggle("tl-panel-beside", beside);
    if (this.current >= 0) this.layout();
  };

  Viewer.prototype.openPanel = function (kind, argument) {
    var self = this;
    if (!this.complete && (kind === "toc" || kind === "thumbnails")) {
      // The contents and the thumbnails need the whole book.
      return this.whenComplete().then(function () {
        self.openPanel(kind, argument);
      });
    }
    var same = this.panel && this.panel.getAttribute("data-panel") === kind;
    var opener = this.panel ? this.panelOpener : document.activeElement;
    this.closePanel();
    if (same && argument === undefined) return;
    this.panelOpener = opener;
    var titles = {
      toc: ["LNG_TOC_TITLE", "Table of contents"], thumbnails: ["LNG_THUMBNAILS_TITLE", "Thumbnails"],
      search: ["LNG_SEARCH", "Search"], bookmarks: ["LNG_BOOKMARKS_TITLE", "Bookmarks"],
      download: ["LNG_DOWNLOAD_TITLE", "Download"], share: ["LNG_SHARE_TITLE", "Share this book"],
      language: ["LNG_LANGUAGE", "Language"]
    };
    if (!titles[kind]) return;
    var panel = el("div", "tl-panel tl-panel-" + kind);
    panel.setAttribute("data-panel", kind);
    panel.setAttribute("role", "dialog");
    panel.setAttribute("aria-labelledby", "tl-panel-title");
    var head = el("div", "tl-panel-head");
    var heading = el("h2", "", this.text(titles[kind][0], titles[kind][1]));
    heading.id = "tl-panel-title";
    heading.tabIndex = -1;
    head.appendChild(heading);
    var close = el("button", "tl-close", "\u2715");
    close.type = "button";
    close.title = this.text("LNG_CLOSE", "Close");
    close.setAttribute("aria-label", close.title);
    close.addEventListener("click", function () {
      self.closePanel();
    });
    head.appendChild(close);
    panel.appendChild(head);
    var body = el("div", "tl-panel-body");
    panel.appendChild(body);
    this.root.appendChild(panel);
    this.panel = panel;
    this.placePanel();
    this["panel_" + kind](body, argument);
    // The focus moves into the panel: its field when it has one, else its first entry, else its title.
    if (!panel.contains(document.activeElement)) {
      var first = body.querySelector("input, a[href], button, [tabindex='0']");
      (first || heading).focus();
    }
  };

  function entry(text, page, onClick) {
    var a = el("a", "tl-entry");
    a.href = "#/page/" + (page + 1);
    a.textContent = text;
    a.addEventListener("click", function (ev) {
      ev.preventDefault();
      onClick();
    });
    return a;
  }

  Viewer.prototype.panel_toc = function (body) {
    var self = this;
    if (!this.data.toc.length) {
      body.appendChild(el("p", "tl-empty-note", this.text("LNG_TOC_EMPTY", "This book has no table of contents")));
      return;
    }
    (function list(items, into) {
      var ul = el("ul", "tl-toc");
      items.forEach(function (item) {
        var li = el("li");
        var page = Math.max(0, item.page - 1);
        li.appendChild(entry(item.title, page, function () {
          self.goPage(page, "toc");
        }));
        var num = el("span", "tl-toc-page", String(item.page));
        li.appendChild(num);
        if (item.children.length) list(item.children, li);
        ul.appendChild(li);
      });
      into.appendChild(ul);
    })(this.data.toc, body);
  };

  Viewer.prototype.panel_thumbnails = function (body) {
    var self = this, book = this.book;
    var grid = el("div", "tl-thumbs");
    book.pages.forEach(function (page, i) {
      var path = F.bookPath(page.thumb) || F.bookPath(String(book.thumbpath).replace("{{num}}", String(i)));
      var a = entry("", i, function () {
        self.goPage(i, "thumbnail");
      });
      a.className = "tl-thumb";
      if (path) {
        var img = el("img");
        img.loading = "lazy";
        img.alt = "";
        img.src = self.url(path);
        a.appendChild(img);
      }
      a.appendChild(el("span", "", format(self.text("LNG_THUMBNAILS_PAGE", "Page %s"), i + 1)));
      grid.appendChild(a);
    });
    body.appendChild(grid);
  };

  Viewer.prototype.panel_search = function (body, query) {
    var self = this;
    var form = el("form", "tl-search-form");
    var input = el("input");
    input.type = "search";
    input.value = query || (this.searchInput ? this.searchInput.value : "");
    input.placeholder = this.text("LNG_SEARCHBOX_HINT", "Search the book");
    input.setAttribute("aria-label", input.placeholder);
    var go = el("button", "", this.text("LNG_SEARCHBOX_GO", "Go"));
    go.type = "submit";
    form.appendChild(input);
    form.appendChild(go);
    var whole = el("label", "tl-search-whole");
    var wholeBox = el("input");
    wholeBox.type = "checkbox";
    wholeBox.checked = !!this.searchWholeWords;
    whole.appendChild(wholeBox);
    whole.appendChild(document.createTextNode(" " + this.text("LNG_SEARCHBOX_WHOLE", "Whole words")));
    body.appendChild(form);
    body.appendChild(whole);
    var results = el("div", "tl-results");
    body.appendChild(results);
    var run = function () {
      results.textContent = "";
      self.searchWholeWords = wholeBox.checked;
      if (!input.value.trim()) return;
      results.appendChild(el("p", "tl-count", self.text("LNG_SEARCHBOX_BUSY", "Searching...")));
      self.searchData().then(function (data) {
        results.textContent = "";
        var q = input.value, wholeWords = wholeBox.checked;
        var hits = data.find(q, wholeWords, 500);
        results.appendChild(el("p", "tl-count", hits.length ? format(self.text("LNG_SEARCHBOX_RESULTS", "%s results"), hits.length) :
          self.text("LNG_SEARCHBOX_NONE", "Nothing found")));
        hits.forEach(function (h) {
          var a = entry("", h.page, function () {
            self.showFound(h.page, q, wholeWords);
          });
          a.classList.add("tl-hit");
          a.appendChild(el("b", "", format(self.text("LNG_THUMBNAILS_PAGE", "Page %s"), h.page + 1)));
          var snippet = el("span", "tl-snippet");
          snippet.appendChild(document.createTextNode(h.before));
          snippet.appendChild(el("mark", "", h.match));
          snippet.appendChild(document.createTextNode(h.after));
          a.appendChild(snippet);
          results.appendChild(a);
        });
      });
    };
    form.addEventListener("submit", function (ev) {
      ev.preventDefault();
      run();
    });
    wholeBox.addEventListener("change", run);
    run();
    if (!input.value) input.focus();
  };

  // The search code and data, loaded on the first search only.
  Viewer.prototype.searchData = function () {
    var self = this;
    if (!this.searchLoad) {
      this.searchLoad = new Promise(function (resolve, reject) {
        if (T.search) {
          resolve();
          return;
        }
        var script = document.createElement("script");
        script.src = VIEWER_FOLDER + "search.js";
        script.onload = function () {
          resolve();
        };
        script.onerror = function () {
          reject(new Error("The reader's search (search.js) could not be loaded."));
        };
        document.head.appendChild(script);
      }).then(function () {
        return T.search.load(self);
      });
    }
    return this.searchLoad;
  };

  // Opens a found page and marks the words found on it.
  Viewer.prototype.showFound = function (page, query, wholeWords) {
    var self = this;
    this.found = { query: query, wholeWords: wholeWords };
    this.goPage(page, "search");
    Promise.all([this.searchData(), this.whenComplete()]).then(function (loaded) {
      var data = loaded[0];
      // The spread of the hit, whether or not its turn has ended: its page elements are the cached ones.
      S.pagesOf(self.spreads[S.spreadOfPage(self.spreads, page)]).forEach(function (p) {
        T.search.mark(self, p, data.boxes(p, query, wholeWords));
      });
    });
  };

  Viewer.prototype.panel_bookmarks = function (body) {
    var self = this, book = this.book;
    var key = "turnleaf-marks-" + book.uid, marks = [];
    try {
      marks = JSON.parse(localStorage.getItem(key) || "[]").filter(function (n) {
        return typeof n === "number" && n >= 0 && n < book.pages.length;
      });
    } catch (e) {
      marks = [];
    }
    var save = function () {
      try {
        localStorage.setItem(key, JSON.stringify(marks));
      } catch (e) {
        // storage may be off; the marks then last for this visit
      }
    };
    var list = el("div", "tl-marks");
    book.bookmarks.forEach(function (m) {
      var page = Math.max(0, Math.min(book.pages.length - 1, m.page - 1));
      var a = entry(m.title || format(self.text("LNG_THUMBNAILS_PAGE", "Page %s"), page + 1), page, function () {
        self.goPage(page, "bookmark");
      });
      a.style.borderLeftColor = F.colour(m.color) || "#999";
      list.appendChild(a);
    });
    var redraw = function () {
      Array.prototype.slice.call(list.querySelectorAll(".tl-own")).forEach(function (n) {
        list.removeChild(n);
      });
      marks.forEach(function (page) {
        var a = entry(format(self.text("LNG_THUMBNAILS_PAGE", "Page %s"), page + 1), page, function () {
          self.goPage(page, "bookmark");
        });
        a.classList.add("tl-own");
        list.appendChild(a);
      });
    };
    var add = el("button", "tl-add", this.text("LNG_BOOKMARKS_ADD", "Mark this page"));
    add.type = "button";
    add.addEventListener("click", function () {
      var p = self.firstPage();
      if (marks.indexOf(p) < 0) marks.push(p);
      save();
      redraw();
    });
    var clear = el("button", "tl-clear", this.text("LNG_BOOKMARKS_CLEAR", "Remove all marks"));
    clear.type = "button";
    clear.addEventListener("click", function () {
      marks = [];
      save();
      redraw();
    });
    body.appendChild(add);
    body.appendChild(clear);
    body.appendChild(list);
    redraw();
    if (!book.bookmarks.length && !marks.length)
      list.appendChild(el("p", "tl-empty-note", this.text("LNG_BOOKMARKBOX_EMPTY", "No bookmarks yet")));
  };

  Viewer.prototype.panel_download = function (body) {
    var self = this, book = this.book;
    var add = function (text, path) {
      var a = el("a", "tl-entry", text);
      a.href = self.url(path);
      a.setAttribute("download", "");
      body.appendChild(a);
    };
    var whole = F.bookPath(book.download, true);
    if (whole) add(this.text("LNG_DOWNLOAD_BOOK", "Download the whole book"), whole);
    S.pagesOf(this.spreads[this.current]).forEach(function (p) {
      var path = F.bookPath(book.pages[p].download, true);
      if (path) add(self.text("LNG_DOWNLOAD_PAGE", "Download this page") + " (" + (p + 1) + ")", path);
    });
  };

  Viewer.prototype.panel_share = function (body) {
    var link = location.href.split("#")[0] + "#/page/" + (this.firstPage() + 1);
    var field = el("input");
    field.readOnly = true;
    field.value = link;
    field.setAttribute("aria-label", this.text("LNG_SHARE_LINK", "Link to this page"));
    body.appendChild(el("p", "", this.text("LNG_SHARE_LINK", "Link to this page")));
    body.appendChild(field);
    var mail = el("a", "tl-entry", this.text("LNG_SHARE_EMAIL", "Send by e-mail"));
    mail.href = "mailto:?subject=" + encodeURIComponent(this.book.title) + "&body=" + encodeURIComponent(link);
    body.appendChild(mail);
  };

  Viewer.prototype.panel_language = function (body) {
    var self = this;
    var flags = (F.bookPath(this.book.flagpath) || "res/flags").replace(/\/?$/, "/");
    this.data.codes.forEach(function (code) {
      var b = el("button", "tl-entry tl-language");
      b.type = "button";
      var img = el("img");
      img.alt = "";
      img.src = self.url(flags + encodeURIComponent(code) + ".png");
      b.appendChild(img);
      b.appendChild(el("span", "", (self.data.texts[code] && self.data.texts[code].LNG_LANGUAGE_NAME) || code));
      b.addEventListener("click", function () {
        self.language = code;
        self.labels();
        self.closePanel();
      });
      body.appendChild(b);
    });
  };

  // --- links and the end ----------------------------------------------------------------------

  // The address a link opens: a book file, or a web address opened in this window, through the book's base.
  Viewer.prototype.linkAddress = function (action) {
    var here = action.target === "_self" && !/^mailto:/i.test(action.url);
    return action.local || here ? this.url(action.url) : action.url;
  };

  Viewer.prototype.follow = function (action) {
    if (action.page !== undefined) return this.goPage(action.page, "link");
    if (action.url) {
      if (action.target === "_self" && !/^mailto:/i.test(action.url)) location.href = this.linkAddress(action);
      else window.open(this.linkAddress(action), action.target === "_self" ? "_self" : "_blank", "noopener");
    }
  };

  Viewer.prototype.dispose = function () {
    if (this.disposed) return;
    this.disposed = true;
    this.play(false);
    if (this.music) this.music.pause();
    for (var k in this.mediaByPage) if (Object.prototype.hasOwnProperty.call(this.mediaByPage, k)) this.stopMedia(+k);
    this.root.textContent = "";
  };

  T.Viewer = Viewer;
  function boot() {
    var root = document.getElementById("turnleaf");
    if (!root || T.viewer) return;
    T.viewer = new Viewer(root);
    T.viewer.start();
  }
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", boot);
  else boot();
})();
