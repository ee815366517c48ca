// What plays: the book's background music (started with the book, or at the reader's first click or
// key where the browser wants one), the pages' videos and sounds (playing only while their page
// shows), the slide show, and full screen.
import { call } from "./bridge.js";
import { bookPath } from "./bookfiles.js";
import { el } from "./dom.js";
import { pagesOf } from "./spreads.js";

export function prepareMusic(viewer) {
  const book = viewer.book;
  if (!book.bgsound) return;
  const sound = bookPath(book.bgsound, false);
  if (!sound) return;
  viewer.music = el("audio");
  viewer.music.loop = true;
  viewer.music.preload = "none";
  viewer.music.src = viewer.url(sound);
  viewer.music.setAttribute("data-autoplay", "1");
  viewer.root.appendChild(viewer.music);
}

// The background music starts with the book; a browser that allows sound only after the reader's
// first click or key starts it then, unless the reader switched it off before.
export function startMusic(viewer) {
  if (!viewer.music) return;
  const p = viewer.music.play();
  const later = () => {
    document.removeEventListener("pointerdown", later, true);
    document.removeEventListener("keydown", later, true);
    if (!viewer.musicOff && !viewer.disposed && viewer.music.paused) music(viewer, true);
  };
  if (p && p.then) {
    p.then(() => viewer.toggles(), () => {
      document.addEventListener("pointerdown", later, true);
      document.addEventListener("keydown", later, true);
      viewer.toggles();
    });
  }
}

export function music(viewer, on) {
  if (!viewer.music) return;
  if (on) {
    const p = viewer.music.play();
    if (p && p.then) p.then(() => viewer.toggles(), () => viewer.toggles());
  } else {
    viewer.music.pause();
  }
  viewer.musicOff = !on;
  viewer.toggles();
}

export function register(viewer, page, node) {
  (viewer.mediaByPage[page] = viewer.mediaByPage[page] || []).push(node);
}

export function playMedia(viewer) {
  const shown = pagesOf(viewer.spreads[viewer.current]);
  for (const k of Object.keys(viewer.mediaByPage)) {
    const on = shown.indexOf(+k) >= 0;
    for (const m of viewer.mediaByPage[k]) {
      if (!on) m.pause();
      else if (m.getAttribute("data-autoplay") === "1" && m.paused) {
        const p = m.play();
        if (p && p.catch) p.catch(() => {});
      }
    }
  }
}

export function stopAll(viewer) {
  if (viewer.music) viewer.music.pause();
  for (const k of Object.keys(viewer.mediaByPage)) for (const m of viewer.mediaByPage[k]) m.pause();
  viewer.mediaByPage = {};
}

export function slideShow(viewer, on) {
  if (viewer.timer) clearInterval(viewer.timer);
  viewer.timer = null;
  if (on) {
    const delay = Math.max(0.5, Math.min(3600, viewer.book.slidedelay)) * 1000;
    viewer.timer = setInterval(() => {
      if (viewer.busy) return;
      if (viewer.current < viewer.spreads.length - 1) viewer.go(viewer.current + 1, "play");
      else if (viewer.book.sliderepeat) viewer.go(0, "play");
      else slideShow(viewer, false);
    }, delay);
  }
  viewer.toggles();
}

export function fullscreen(viewer, on) {
  const fail = () => call("fullscreen_error", []);
  try {
    if (on && !document.fullscreenElement) {
      const p = viewer.root.requestFullscreen ? viewer.root.requestFullscreen() : null;
      if (!p) fail();
      else p.catch(fail);
    } else if (!on && document.fullscreenElement) {
      document.exitFullscreen().catch(fail);
    }
  } catch {
    fail();
  }
  setTimeout(() => viewer.toggles(), 300);
}

// Browsers allow full screen only from a click or a key: the book asks on the reader's first one.
export function fullscreenOnFirstGesture(viewer) {
  viewer.fullscreenArmed = true;
  const ask = () => {
    document.removeEventListener("pointerdown", ask, true);
    document.removeEventListener("keydown", ask, true);
    viewer.fullscreenArmed = false;
    if (!viewer.disposed && !document.fullscreenElement) fullscreen(viewer, true);
  };
  document.addEventListener("pointerdown", ask, true);
  document.addEventListener("keydown", ask, true);
}
