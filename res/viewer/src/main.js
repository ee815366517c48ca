// The reader's start: it runs by itself on the element #turnleaf of the page that loads it (data-base
// names the book's folder relative to the page, data-mobile="true" makes it the mobile reader: one
// page at a time, the mobile pictures), and shows what a host or a test may use as window.Turnleaf:
// the bridge (a host's commands come in through Turnleaf.bridge.callFunction), the viewer, and the
// book's files and spreads.
import { bridge } from "./bridge.js";
import * as files from "./bookfiles.js";
import * as spreads from "./spreads.js";
import { Viewer } from "./viewer.js";

const T = (window.Turnleaf = window.Turnleaf || {});
T.bridge = bridge;
T.files = files;
T.spreads = spreads;

function boot() {
  const root = document.getElementById("turnleaf");
  if (!root || T.viewer) return;
  T.viewer = new Viewer(root);
  T.viewer.start();
}

if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", boot);
else boot();
