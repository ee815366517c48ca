// The one road between the reader (or the page editor) and a program that shows it. The page reports
// through call (a Flash external-call request) and fsCommand; a host answers with
// Turnleaf.bridge.callFunction(requestXml). In a plain browser there is no host and every report goes
// nowhere. A host connects by defining window.TurnleafHost before the page starts, with
// flashCall(requestXml) and fsCommand(command, argument).

function escapeXml(text) {
  return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

// <invoke name="..." returntype="xml"><arguments><string>..</string><number>..</number></arguments></invoke>
export function request(name, args) {
  const parts = args.map((a) => (typeof a === "number" ? "<number>" + String(a) + "</number>" :
    "<string>" + escapeXml(a) + "</string>"));
  return '<invoke name="' + escapeXml(name) + '" returntype="xml"><arguments>' + parts.join("") +
    "</arguments></invoke>";
}

// The name and the arguments (texts) of a request, or null when it is none.
export function parseRequest(xml) {
  // A page of the editor with all its elements travels in one request.
  if (typeof xml !== "string" || xml.length > 4 * 1024 * 1024) return null;
  const doc = new DOMParser().parseFromString(xml, "application/xml");
  const root = doc.documentElement;
  if (!root || root.nodeName !== "invoke" || doc.getElementsByTagName("parsererror").length) return null;
  const args = [];
  const holder = root.getElementsByTagName("arguments")[0];
  if (holder) {
    for (let n = holder.firstElementChild; n; n = n.nextElementSibling) args.push(n.textContent);
  }
  return { name: root.getAttribute("name") || "", args };
}

function host() {
  return window.TurnleafHost || null;
}

// A callback of the reader: onMagazineComplete, onPageChange, fullscreen_error, flash_error.
export function call(name, args) {
  const h = host();
  if (!h || typeof h.flashCall !== "function") return;
  try {
    h.flashCall(request(name, args || []));
  } catch {
    // A broken host must not stop the reader.
  }
}

export function fsCommand(command, argument) {
  const h = host();
  if (!h || typeof h.fsCommand !== "function") return;
  try {
    h.fsCommand(String(command), String(argument === undefined ? "" : argument));
  } catch {
    // as above
  }
}

export function log(text) {
  fsCommand("log", text);
}

const commands = {};
let refused = null;

// The page registers what it answers ("dispose").
export function answer(name, handler) {
  commands[name] = handler;
}

// Told of every request that is not one of the answered commands (the page may log it).
export function onRefused(handler) {
  refused = handler;
}

// A host's command, as a request text; the reply is "<undefined/>" or "<string>...</string>".
export function callFunction(requestXml) {
  const r = parseRequest(requestXml);
  if (!r || !Object.prototype.hasOwnProperty.call(commands, r.name)) {
    if (typeof refused === "function") refused(String(requestXml).slice(0, 200));
    return "<undefined/>";
  }
  const result = commands[r.name](...r.args);
  return result === undefined ? "<undefined/>" : "<string>" + escapeXml(result) + "</string>";
}

// What a host and the tests see as Turnleaf.bridge.
export const bridge = Object.freeze({ request, parseRequest, call, fsCommand, log, answer, onRefused, callFunction });
