/* Keeps the page number of the book in the address bar (#/page/12), so that a page can be
   bookmarked and the browser's back and forward buttons turn pages. The movie calls
   SWFAddress.setValue; a change of the address is handed back to the movie's onAddressChange. */
(function (global) {
  "use strict";
  var listeners = [];

  function getValue() {
    var hash = global.location.hash || "";
    return hash.charAt(0) === "#" ? decodeURIComponent(hash.substring(1)) : "";
  }

  function setValue(value) {
    value = String(value || "");
    if (value.charAt(0) !== "/") value = "/" + value;
    if (getValue() !== value) global.location.hash = encodeURIComponent(value).replace(/%2F/g, "/");
  }

  function notify() {
    var value = getValue();
    for (var i = 0; i < listeners.length; i++) listeners[i](value);
    var movie = document.getElementById("bookmovie");
    if (movie && typeof movie.onAddressChange === "function") {
      try { movie.onAddressChange(value); } catch (e) { /* the movie is not ready yet */ }
    }
  }

  global.addEventListener("hashchange", notify);
  global.SWFAddress = {
    getValue: getValue,
    setValue: setValue,
    setTitle: function (title) { document.title = String(title); },
    addListener: function (fn) { if (typeof fn === "function") listeners.push(fn); }
  };
})(window);
