/* Embeds a Flash movie into an element of the page. Small and self-contained: it writes an
   <object> element carrying the movie, its parameters and flash variables, and leaves the
   element's fallback content in place when no Flash Player plug-in is present. */
(function (global) {
  "use strict";

  function playerVersion() {
    var plugins = global.navigator && global.navigator.plugins;
    var plugin = plugins && plugins["Shockwave Flash"];
    if (!plugin || !plugin.description) return null;
    var m = /(\d+)\.(\d+)(?:\s*[rd](\d+))?/.exec(plugin.description);
    return m ? [parseInt(m[1], 10), parseInt(m[2], 10), parseInt(m[3] || "0", 10)] : null;
  }

  function hasVersion(wanted) {
    var have = playerVersion();
    if (!have) return false;
    var want = String(wanted).split(".");
    for (var i = 0; i < 3; i++) {
      var w = parseInt(want[i] || "0", 10);
      if (have[i] !== w) return have[i] > w;
    }
    return true;
  }

  function encodeVars(vars) {
    var parts = [];
    for (var key in vars) {
      if (Object.prototype.hasOwnProperty.call(vars, key))
        parts.push(encodeURIComponent(key) + "=" + encodeURIComponent(vars[key]));
    }
    return parts.join("&");
  }

  function addParam(object, name, value) {
    var p = document.createElement("param");
    p.setAttribute("name", name);
    p.setAttribute("value", value);
    object.appendChild(p);
  }

  function embedSWF(url, id, width, height, version, installUrl, flashvars, params, attributes) {
    function run() {
      var target = document.getElementById(id);
      if (!target) return;
      var movie = url;
      if (!hasVersion(version)) {
        if (!installUrl || !playerVersion()) return;
        movie = installUrl;
      }
      var object = document.createElement("object");
      object.setAttribute("type", "application/x-shockwave-flash");
      object.setAttribute("data", movie);
      object.setAttribute("width", width);
      object.setAttribute("height", height);
      attributes = attributes || {};
      for (var a in attributes) {
        if (Object.prototype.hasOwnProperty.call(attributes, a)) object.setAttribute(a, attributes[a]);
      }
      addParam(object, "movie", movie);
      params = params || {};
      for (var p in params) {
        if (Object.prototype.hasOwnProperty.call(params, p)) addParam(object, p, params[p]);
      }
      if (flashvars) addParam(object, "flashvars", encodeVars(flashvars));
      target.parentNode.replaceChild(object, target);
    }
    if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", run);
    else run();
  }

  global.swfobject = { embedSWF: embedSWF, hasFlashPlayerVersion: hasVersion, getFlashPlayerVersion: playerVersion };
})(window);
