// The book reader's state and the road from its start to a shown book: it reads the book's data,
// builds the stage, the bars and the page slots, and hands every other job to a module of its own
// (turning, showing spreads, layout, pictures, input, zoom, panels, search, text layer, printing,
// sound, the password prompt). Those modules talk to each other through the viewer, which keeps the
// few methods they share (and that a host or a test may call).
import { answer, call, log } from "./bridge.js";
import { hasPreloader, load, loadRest } from "./bookfiles.js";
import { el, format } from "./dom.js";
import { plainAddress, readable } from "./pagelinks.js";
import { drawLinks } from "./pages.js";
import * as input from "./input.js";
import * as look from "./look.js";
import * as media from "./media.js";
import * as pagesound from "./pagesound.js";
import * as panels from "./panels.js";
import * as password from "./password.js";
import * as pictures from "./pictures.js";
import * as printing from "./printing.js";
import * as showing from "./showing.js";
import * as stage from "./stage.js";
import * as textlayer from "./textlayer.js";
import * as toolbar from "./toolbar.js";
import * as turning from "./turning.js";
import * as zooming from "./zoom.js";
import { spreadOfPage } from "./spreads.js";

export class Viewer {
  constructor(root) {
    this.root = root;
    this.base = (root.getAttribute("data-base") || "").replace(/\/?$/, "/");
    if (this.base === "/") this.base = "";
    this.mobile = root.getAttribute("data-mobile") === "true";
    this.book = null;
    this.data = null;
    this.spreads = [];
    this.current = -1;
    this.showing = -1;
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
  }

  url(path) {
    return /^https?:/i.test(path) ? path : this.base + path;
  }

  // The book's preloader animation, when the book carries one.
  preloaderSource() {
    return hasPreloader() ? new URL(this.url("res/other/preloader.svg"), location.href).href : "";
  }

  text(key, fallback) {
    const t = this.data && this.data.texts[this.language];
    return t && typeof t[key] === "string" && t[key] !== "" ? t[key] : fallback;
  }

  reportError(code, text) {
    this.errors.push(code + ":" + text);
    call("flash_error", [code, text]);
  }

  pageLabel(page) {
    return format(this.text("LNG_THUMBNAILS_PAGE", "Page %s"), page + 1);
  }

  // A link's name for screen readers: the text it covers, when the page's words are known and are
  // words, then where it goes in plain words (never an address's escapes).
  linkLabel(action, covered) {
    const words = readable(covered) ? covered : "";
    if (action.page !== undefined) {
      if (!words) return this.pageLabel(action.page);
      return format(this.text("LNG_LINK_TO_PAGE", "%s, page %s"), words, action.page + 1);
    }
    const target = plainAddress(action.url, action.local) || this.text("LNG_LINK", "Link");
    return words ? words + ", " + target : target;
  }

  // A message inside the page: the reader never leaves a blank screen.
  message(text, fatal) {
    const box = el("div", "tl-message" + (fatal ? " tl-fatal" : ""));
    box.setAttribute("role", "alert");
    box.appendChild(el("p", "", text));
    if (!fatal) {
      const close = el("button", "tl-close", "\u2715");
      close.type = "button";
      close.setAttribute("aria-label", this.text("LNG_CLOSE", "Close"));
      close.addEventListener("click", () => box.parentNode && box.parentNode.removeChild(box));
      box.appendChild(close);
    }
    this.root.appendChild(box);
    return box;
  }

  // --- what the page drawing asks of its viewer (pages.js) ------------------------------------

  pictureRequested(img, src) {
    this.requested.push(src);
  }
  pictureLoaded(img) {
    pictures.pictureLoaded(this, img);
  }
  pictureNeed(w, h) {
    return pictures.pictureNeed(this, w, h);
  }
  pictureWanted(page) {
    return pictures.pictureWanted(this, page);
  }
  media(page, node) {
    media.register(this, page, node);
  }
  // The address a link opens: a book file, or a web address opened in this window, through the book's base.
  linkAddress(action) {
    const here = action.target === "_self" && !/^mailto:/i.test(action.url);
    return action.local || here ? this.url(action.url) : action.url;
  }
  follow(action) {
    if (action.page !== undefined) return this.goPage(action.page, "link");
    if (action.url) {
      if (action.target === "_self" && !/^mailto:/i.test(action.url)) location.href = this.linkAddress(action);
      else window.open(this.linkAddress(action), action.target === "_self" ? "_self" : "_blank", "noopener");
    }
  }

  // --- start ----------------------------------------------------------------------------------

  start() {
    const road = /[?&]road=files\b/.test(location.search) ? "files" : "";
    this.root.classList.add("tl-root");
    this.root.textContent = "";
    this.times = { start: performance.now() };
    const loading = el("div", "tl-loading");
    // The book's preloader animation (a picture that moves by itself); a book without one shows the text.
    const source = this.preloaderSource();
    if (source) {
      const preloader = el("img", "tl-preloader");
      preloader.alt = "";
      preloader.addEventListener("error", () => preloader.parentNode && preloader.parentNode.removeChild(preloader));
      preloader.src = source;
      loading.appendChild(preloader);
    }
    loading.appendChild(el("div", "", "Loading..."));
    this.root.appendChild(loading);
    load(this.base, road).then((data) => {
      loading.parentNode && loading.parentNode.removeChild(loading);
      this.times.read = performance.now();
      this.complete = !data.partial;
      this.open(data);
      this.times.opened = performance.now();
    }).catch((e) => {
      loading.parentNode && loading.parentNode.removeChild(loading);
      const text = e && e.message ? e.message : String(e);
      this.reportError(500, text);
      this.message(text, true);
    });
  }

  chooseLanguage() {
    const codes = this.data.codes;
    if (!codes.length) return "";
    if (!this.book.ignoresyslang) {
      const wanted = (navigator.languages || [navigator.language || ""]).map((l) => String(l).toLowerCase());
      for (const w of wanted) {
        for (const code of codes) {
          const c = code.toLowerCase();
          if (w === c || w.split("-")[0] === c) return code;
        }
      }
    }
    return codes[0];
  }

  open(data) {
    const book = data.book;
    this.data = data;
    this.book = book;
    this.language = this.chooseLanguage();
    zooming.prepareSteps(this);
    this.root.setAttribute("dir", "ltr");
    look.background(this);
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
    toolbar.buildBars(this);
    input.bind(this);
    printing.bind(this);
    look.drawTags(this);
    if (!book.pages.length) {
      this.message("This book has no pages.", true);
      return;
    }
    for (const p of data.problems) {
      this.reportError(422, p);
      this.message(p, false);
    }
    media.prepareMusic(this);
    pagesound.prepare(this);
    this.root.classList.toggle("tl-hand", !!book.handcursor);
    look.miniMode(this);
    showing.layoutMode(this);
    toolbar.fit(this, false);
    let first = showing.pageFromHash(this);
    if (first < 0) first = Math.max(0, Math.min(book.pages.length - 1, book.startpage - 1));
    this.show(spreadOfPage(this.spreads, first), false, "open");
    window.addEventListener("resize", () => {
      if (this.disposed) return;
      look.miniMode(this);
      const page = this.firstPage();
      panels.place(this);
      const modeChanged = showing.layoutMode(this);
      // The bars fit the new width before the book takes the room they leave.
      toolbar.fit(this, false);
      if (modeChanged) this.show(spreadOfPage(this.spreads, page), false, "resize");
      else this.layout();
    });
    window.addEventListener("hashchange", () => showing.followHash(this));
    answer("dispose", () => this.dispose());
    if (book.slidestart) this.play(true);
    media.startMusic(this);
    if (book.fullscreenopened) media.fullscreenOnFirstGesture(this);
    if (this.startZoom >= 0 && this.startZoom !== this.zoomIndex) this.zoom(this.startZoom - this.zoomIndex);
    log("Book opened: " + book.pages.length + " pages");
  }

  // --- the whole book after the first spread ----------------------------------------------------

  // The whole book: the other pages, the contents, the page links and the picture list. Pages drawn
  // from the start data keep their nodes and get their links now.
  loadRest() {
    if (!this.restLoad) {
      this.restLoad = loadRest(this.base).then((full) => {
        if (!this.disposed) this.mergeBook(full);
      }).catch((e) => {
        const text = e && e.message ? e.message : String(e);
        this.reportError(500, text);
        this.message(text, false);
      });
    }
    return this.restLoad;
  }

  whenComplete() {
    return this.complete ? Promise.resolve() : this.loadRest();
  }

  mergeBook(full) {
    const before = this.data.problems;
    for (const p of full.problems) {
      if (before.indexOf(p) >= 0) continue;
      this.reportError(422, p);
      this.message(p, false);
    }
    if (full.book.pages.length !== this.book.pages.length) {
      this.reportError(422, "The book's data files do not agree on its pages.");
    }
    this.data = full;
    this.book = full.book;
    if (full.codes.indexOf(this.language) < 0) this.language = this.chooseLanguage();
    this.complete = true;
    for (const k of Object.keys(this.cache)) {
      if (!this.book.pages[+k]) continue;
      drawLinks(this, this.cache[k], this.book.pages[+k]);
      // The links just drawn get their names again.
      this.cache[k].tlText = null;
      textlayer.apply(this, +k, this.cache[k]);
    }
    this.sharpen();
    if (this.current >= 0) this.preload();
  }

  // Pictures of the first spread painted: the host learns that the book is ready.
  whenPainted() {
    const imgs = Array.from(this.bookNode.querySelectorAll("img"));
    // decode() settles once a picture is loaded and decoded (or has failed), so the frame after
    // it shows the spread as the reader sees it.
    Promise.all(imgs.map((i) => (i.decode ? i.decode().catch(() => {}) : Promise.resolve()))).then(() => {
      requestAnimationFrame(() => requestAnimationFrame(() => {
        if (this.firstPaint || this.disposed) return;
        this.firstPaint = performance.now();
        if (this.book.cornerhint) look.cornerHint(this);
        call("onMagazineComplete", [String(this.book.zoominit)]);
        // The rest of the book's data now, before anybody turns; and what a turn needs: the page sound
        // (the spreads beside come once their pictures are in).
        this.whenComplete();
        pagesound.prepareSoon(this);
      }));
    });
  }

  // --- what the modules share through the viewer -----------------------------------------------

  firstPage() {
    return showing.firstPage(this);
  }
  pageNode(index) {
    return showing.pageNode(this, index);
  }
  placeSpread(index) {
    showing.placeSpread(this, index);
  }
  preload() {
    showing.preload(this);
  }
  show(index, animate, why) {
    return showing.show(this, index, animate, why);
  }
  go(index, why) {
    showing.go(this, index, why);
  }
  goPage(page, why) {
    showing.goPage(this, page, why);
  }
  turnVisual(direction) {
    showing.turnVisual(this, direction);
  }
  layout() {
    stage.layout(this);
  }
  frame(box, side, left, width) {
    stage.frame(this, box, side, left, width);
  }
  scale() {
    return stage.scale(this);
  }
  // The time of a turn, from the book's flip speed.
  flipTime(hard) {
    return turning.flipTime(this, hard);
  }
  // The turning leaf between two spreads, as turning.js builds it (tests show it halfway).
  leaf(from, to) {
    return turning.leaf(this, from, to);
  }
  sharpen() {
    pictures.sharpen(this);
  }
  zoom(delta, clientX, clientY) {
    zooming.zoom(this, delta, clientX, clientY);
  }
  play(on) {
    media.slideShow(this, on);
  }
  sound(on) {
    media.music(this, on);
  }
  fullscreen(on) {
    media.fullscreen(this, on);
  }
  toggles() {
    toolbar.toggles(this);
  }
  // The bars, the side arrows and the screen reader learn of the spread now shown.
  toolbarShown() {
    toolbar.spreadShown(this);
  }
  playMedia() {
    media.playMedia(this);
  }
  turnSound() {
    pagesound.play(this);
  }
  labels() {
    toolbar.labels(this);
  }
  openPanel(kind, argument) {
    return panels.open(this, kind, argument);
  }
  closePanel() {
    panels.close(this);
  }
  panelAside() {
    return panels.aside(this);
  }
  askPassword(index, animate, why) {
    password.ask(this, index, animate, why);
  }
  print() {
    printing.askPrint(this);
  }
  // Closes the print dialog when one is open; true when it did.
  closeDialog() {
    return printing.closeDialog(this);
  }

  action(name) {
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
      case "print": return this.print();
      case "fullscreen": return this.fullscreen(true);
      case "exitfullscreen": return this.fullscreen(false);
      case "thumbnail": return this.openPanel("thumbnails");
      default: return this.openPanel(name);
    }
  }

  dispose() {
    if (this.disposed) return;
    this.disposed = true;
    this.play(false);
    media.stopAll(this);
    pagesound.dispose(this);
    this.root.textContent = "";
  }
}
