// The book's look around its pages: the background (colour, gradient or picture), bookmarks as tags
// on the book's edge, mini mode in a small window and the corner that lifts to show the book turns.
import { bookPath, colour } from "./bookfiles.js";
import { el, format } from "./dom.js";

export function background(viewer) {
  const b = viewer.book, box = b.background;
  let css = colour(b.bgcolor) || "#ccc";
  const m = box && /^\s*(color|gradient|image)\((.*)\)\s*$/i.exec(box.background || "");
  const bg = el("div", "tl-background");
  if (m) {
    const kind = m[1].toLowerCase(), arg = m[2];
    if (kind === "color") css = colour(parseFloat(arg)) || css;
    else if (kind === "gradient") {
      const parts = arg.split(",");
      const c2 = colour(parseFloat(parts[1])) || css, c1 = colour(parseFloat(parts[2])) || css;
      css = (/radial/i.test(parts[0]) ? "radial-gradient(" : "linear-gradient(") + c2 + "," + c1 + ")";
    } else if (kind === "image") {
      const path = bookPath(arg);
      if (path) {
        bg.style.backgroundImage = 'url("' + viewer.url(path) + '")';
        // Tile, Center (the picture in its own size) or Stretch (over the whole stage).
        const centred = /\(\s*pw\s*-\s*w\s*\)/i.test(box.anchors || "");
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
  viewer.root.appendChild(bg);
}

// Tag mode: the author's bookmarks stand out of the book's edge as coloured tags, each opening its
// page (box mode lists them in the bookmarks panel only).
export function drawTags(viewer) {
  const book = viewer.book;
  if (String(book.bookmarktype).toLowerCase() !== "tag" || !book.bookmarks.length) return;
  const holder = el("div", "tl-tags");
  holder.setAttribute("role", "navigation");
  holder.setAttribute("aria-label", viewer.text("LNG_BOOKMARKS", "Bookmarks"));
  for (const m of book.bookmarks.slice(0, 40)) {
    const page = Math.max(0, Math.min(book.pages.length - 1, m.page - 1));
    const tag = el("button", "tl-tag", m.title || format(viewer.text("LNG_THUMBNAILS_PAGE", "Page %s"), page + 1));
    tag.type = "button";
    tag.style.backgroundColor = colour(m.color) || "#f0c040";
    tag.addEventListener("click", (ev) => {
      ev.stopPropagation();
      viewer.goPage(page, "bookmark");
    });
    tag.addEventListener("pointerdown", (ev) => ev.stopPropagation());
    holder.appendChild(tag);
  }
  viewer.bookNode.appendChild(holder);
}

// Mini mode: in a window that fits in the author's mini size (a book embedded small in a web page)
// the book shows alone, without bars, logo and side arrows. Phones and the mobile page keep them.
export function miniMode(viewer) {
  const b = viewer.book;
  viewer.mini = !!b.minimode && !viewer.mobile && window.innerWidth <= b.miniwidth && window.innerHeight <= b.miniheight;
  viewer.root.classList.toggle("tl-mini", viewer.mini);
}

// The corner of the next page lifts a little, a few times, to show that the book turns; it goes at
// the first turn.
export function cornerHint(viewer) {
  if (viewer.spreads.length < 2 || viewer.current >= viewer.spreads.length - 1) return;
  let slot = viewer.book.ltr ? viewer.slots.right : viewer.slots.left;
  if (slot.classList.contains("tl-empty") || slot.style.display === "none") slot = viewer.slots.left;
  const hint = el("div", "tl-corner-hint " + (viewer.book.ltr ? "tl-corner-right" : "tl-corner-left"));
  hint.setAttribute("aria-hidden", "true");
  slot.appendChild(hint);
  viewer.hint = hint;
}

export function dropHint(viewer) {
  if (viewer.hint && viewer.hint.parentNode) viewer.hint.parentNode.removeChild(viewer.hint);
  viewer.hint = null;
}
