// The one road between the reader and a program that shows it. The reader reports through
// Turnleaf.bridge.call (a Flash external-call request) and Turnleaf.bridge.fsCommand; a host
// answers with Turnleaf.bridge.callFunction(requestXml). In a plain browser there is no host and
// every report goes nowhere. A host connects by defining window.TurnleafHost before the reader
// starts, with flashCall(requestXml) and fsCommand(command, argument).
(function () {
  "use strict";
  var T = (window.Turnleaf = window.Turnleaf || {});

  function escapeXml(text) {
    return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
  }

  // <invoke name="..." returntype="xml"><arguments><string>..</string><number>..</number></arguments></invoke>
  function request(name, args) {
    var parts = [];
    for (var i = 0; i < args.length; i++) {
      var a = args[i];
      if (typeof a === "number") parts.push("<number>" + String(a) + "</number>");
      else parts.push("<string>" + escapeXml(a) + "</string>");
    }
    return '<invoke name="' + escapeXml(name) + '" returntype="xml"><arguments>' + parts.join("") +
      "</arguments></invoke>";
  }

  // The name and the arguments (texts) of a request, or null when it is none.
  function parseRequest(xml) {
    // A page of the editor with all its elements travels in one request.
    if (typeof xml !== "string" || xml.length > 4 * 1024 * 1024) return null;
    var doc = new DOMParser().parseFromString(xml, "application/xml");
    var root = doc.documentElement;
    if (!root || root.nodeName !== "invoke" || doc.getElementsByTagName("parsererror").length) return null;
    var args = [];
    var holder = root.getElementsByTagName("arguments")[0];
    if (holder) {
      for (var n = holder.firstElementChild; n; n = n.nextElementSibling) args.push(n.textContent);
    }
    return { name: root.getAttribute("name") || "", args: args };
  }

  var commands = {};

  T.bridge = {
    request: request,
    parseRequest: parseRequest,
    host: function () {
      return window.TurnleafHost || null;
    },
    // A callback of the reader: onMagazineComplete, onPageChange, fullscreen_error, flash_error.
    call: function (name, args) {
      var host = this.host();
      if (!host || typeof host.flashCall !== "function") return;
      try {
        host.flashCall(request(name, args || []));
      } catch (e) {
        // A broken host must not stop the reader.
      }
    },
    fsCommand: function (command, argument) {
      var host = this.host();
      if (!host || typeof host.fsCommand !== "function") return;
      try {
        host.fsCommand(String(command), String(argument === undefined ? "" : argument));
      } catch (e) {
        // as above
      }
    },
    log: function (text) {
      this.fsCommand("log", text);
    },
    // Told of every request that is not one of the answered commands (the page may log it).
    onRefused: null,
    // The reader registers what it answers ("dispose").
    answer: function (name, handler) {
      commands[name] = handler;
    },
    // A host's command, as a request text; the reply is "<undefined/>" or "<string>...</string>".
    callFunction: function (requestXml) {
      var r = parseRequest(requestXml);
      if (!r || !Object.prototype.hasOwnProperty.call(commands, r.name)) {
        if (typeof this.onRefused === "function") this.onRefused(String(requestXml).slice(0, 200));
        return "<undefined/>";
      }
      var result = commands[r.name].apply(null, r.args);
      return result === undefined ? "<undefined/>" : "<string>" + escapeXml(result) + "</string>";
    }
  };
})();
