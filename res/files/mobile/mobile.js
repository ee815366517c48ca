/* The mobile reader: shows the page pictures of res/mobile/ one at a time. The page count and
   the page size come from res/mobile/properties.json, which the publishing run writes. */
(function () {
  "use strict";
  var base = "../res/mobile/";
  var count = 0, current = 1;
  var img = document.getElementById("page");
  var info = document.getElementById("pageinfo");

  function pad(n) { var s = String(n); while (s.length < 4) s = "0" + s; return s; }

  function show(n) {
    if (count < 1) return;
    current = Math.max(1, Math.min(count, n));
    img.src = base + "page" + pad(current) + "_i2.jpg";
    img.onerror = function () { img.onerror = null; img.src = base + "page" + pad(current) + "_i1.jpg"; };
    info.textContent = current + " / " + count;
    if (history.replaceState) history.replaceState(null, "", "#" + current);
  }

  function start(properties) {
    var book = properties && properties.bookProperties;
    var pages = book && book.pages && book.pages.elements;
    count = pages ? pages.length : 0;
    var fromHash = parseInt((location.hash || "").substring(1), 10);
    show(isNaN(fromHash) ? 1 : fromHash);
  }

  document.getElementById("first").onclick = function () { show(1); };
  document.getElementById("prev").onclick = function () { show(current - 1); };
  document.getElementById("next").onclick = function () { show(current + 1); };
  document.getElementById("last").onclick = function () { show(count); };
  document.addEventListener("keydown", function (e) {
    if (e.key === "ArrowLeft") show(current - 1);
    if (e.key === "ArrowRight") show(current + 1);
  });
  var startX = null;
  document.addEventListener("touchstart", function (e) { startX = e.touches[0].clientX; });
  document.addEventListener("touchend", function (e) {
    if (startX === null) return;
    var dx = e.changedTouches[0].clientX - startX;
    if (Math.abs(dx) > 40) show(current + (dx < 0 ? 1 : -1));
    startX = null;
  });

  var request = new XMLHttpRequest();
  request.open("GET", base + "properties.json");
  request.onload = function () {
    try { start(JSON.parse(request.responseText)); } catch (e) { info.textContent = ""; }
  };
  request.send();
})();
