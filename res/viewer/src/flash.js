// Flash movies play through Ruffle, a Flash player in WebAssembly, when the program or the book
// carries it beside the page's script (../ruffle/). Its script loads only when a page holds a movie;
// without it a movie keeps its quiet stand-in. The movies may not reach the network or the page's
// script.

// The folder of the script this runs in (the bundle; module scripts have none and get no Ruffle).
const here = document.currentScript && document.currentScript.src;
const base = here ? new URL("../ruffle/", here).href : "";
let state = "idle"; // idle, loading, ready, missing
let waiting = [];

function whenReady(then) {
  if (state === "ready" || state === "missing") return then(state === "ready");
  waiting.push(then);
  if (state === "loading") return;
  state = "loading";
  const R = (window.RufflePlayer = window.RufflePlayer || {});
  R.config = {
    publicPath: base,
    polyfills: false,
    autoplay: "on",
    unmuteOverlay: "hidden",
    splashScreen: false,
    contextMenu: "off",
    letterbox: "on",
    allowScriptAccess: false,
    allowNetworking: "none",
    openUrlMode: "deny",
    upgradeToHttps: false,
    warnOnUnsupportedContent: false,
    showSwfDownload: false,
    logLevel: "error"
  };
  const script = document.createElement("script");
  const settle = (ok) => {
    state = ok && window.RufflePlayer && window.RufflePlayer.newest ? "ready" : "missing";
    const list = waiting;
    waiting = [];
    for (const then of list) then(state === "ready");
  };
  script.onload = () => settle(true);
  script.onerror = () => settle(false);
  script.src = base + "ruffle.js";
  document.head.appendChild(script);
}

// Plays the movie at `url` inside `node` (its stand-in); data-flash tells how far it got.
export function playMovie(node, url) {
  if (!base) return;
  node.setAttribute("data-flash", "loading");
  whenReady((ok) => {
    if (!ok) return node.setAttribute("data-flash", "unavailable");
    const player = window.RufflePlayer.newest().createPlayer();
    player.className = "tl-flash";
    player.style.width = "100%";
    player.style.height = "100%";
    player.style.display = "block";
    node.appendChild(player);
    const api = typeof player.ruffle === "function" ? player.ruffle() : player;
    Promise.resolve(api.load({ url })).then(() => {
      node.setAttribute("data-flash", "playing");
    }, () => {
      if (player.parentNode === node) node.removeChild(player);
      node.setAttribute("data-flash", "failed");
    });
  });
}
