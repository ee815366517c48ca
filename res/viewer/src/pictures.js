// The page pictures a spread asks for: the smallest published picture that is sharp at the size a
// page shows on this screen (zoom, the browser's pinch zoom), the spread shown first, and a sharper
// picture when a page grows (the picture on the screen stays until the sharper one has arrived).
import { choosePicture } from "./picturechoice.js";
import { pagesOf } from "./spreads.js";

// The device pixels a w x h (page units) picture covers at the present zoom.
export function pictureNeed(viewer, w, h) {
  // The scale of the last layout; before the first one, the scale it will have.
  const s = viewer.pixelScale > 0 ? viewer.pixelScale : viewer.scale().s;
  const dpr = window.devicePixelRatio || 1;
  const pinch = window.visualViewport && window.visualViewport.scale > 1 ? window.visualViewport.scale : 1;
  return { width: w * s * dpr * pinch, height: h * s * dpr * pinch };
}

// The pictures of the spread being shown go first; those of the pages beside it wait.
export function pictureWanted(viewer, page) {
  return pagesOf(viewer.spreads[viewer.showing]).indexOf(page) >= 0 ? "high" : "low";
}

export function pictureLoaded() {}

export function sharpen(viewer) {
  for (const k of Object.keys(viewer.cache)) {
    const info = viewer.cache[k].tlPicture;
    if (!info) continue;
    const e = info.element, need = pictureNeed(viewer, e.width, e.height);
    const best = choosePicture(info.choices, need.width, need.height, e.width, e.height);
    if (!best || best === info.chosen || best.width * best.height <= info.chosen.width * info.chosen.height) continue;
    swapPicture(viewer, info, best);
  }
}

function swapPicture(viewer, info, best) {
  const next = new Image();
  info.chosen = best;
  viewer.pictureRequested(next, best.path);
  next.onload = () => {
    if (info.chosen === best) info.img.src = next.src;
  };
  next.onerror = () => viewer.reportError(404, "The page picture is missing: " + decodeURIComponent(best.path));
  next.src = viewer.url(best.path);
}
