// The page editor: shows one page of the book and lets the user select, move, resize and rotate its
// elements. It speaks only the Flash external-call XML through the one bridge: the host's commands
// (d_loadPDFPage, d_selectElem, d_removeElem, d_moveElem, d_propChanged, d_onPlayerMouseDown, the
// d_add...Elem commands, d_elemChanged) come in through Turnleaf.bridge.callFunction; the user's edits go
// out as f_onElemChanged, f_onElemSelected, f_onElemDClick, f_onFlashMouseUp and f_youtubeEnd, and
// problems as the FSCommands "log" and "error". The editor never changes the book: the host does, from
// these reports.
import * as B from "../../viewer/src/bridge.js";
import { parseElement } from "../../viewer/src/bookfiles.js";
import * as G from "./geometry.js";
import { Stage, youTubeId } from "./stage.js";


var MAX_ELEMENTS = 500;
var MAX_STAGE = 100000;
// A press the host has not yet turned into a frame (its d_onPlayerMouseDown travels apart from the
// press itself) is still taken this long after it began.
var LATE_COMMAND_MS = 1500;
// Movements smaller than this many screen pixels are a click.
var CLICK_SLACK = 3;

var root = document.getElementById("editor");
var stage = new Stage(root, function (kind, text) {
  B.fsCommand(kind, text);
});

var state = { elements: [], selected: -1, bgcolor: 0, loaded: false };
var press = null;  // the pointer press: { id, x, y, cx, cy, time, up, gesture, start, changed, anchor }
var armed = null;  // a frame asked for before its press arrived: { x, y, time }

function log(text) {
  B.log("[PageEditor]: " + text);
}

function round4(v) {
  return Math.round(v * 10000) / 10000;
}

// ---- reading the host's arguments ---------------------------------------------------------------

function BadRequest(message) {
  this.message = message;
}

function number(args, i) {
  var text = args[i];
  if (text === undefined) throw new BadRequest("argument " + (i + 1) + " is missing");
  var t = String(text).trim().replace(",", ".");
  if (!/^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$/.test(t)) throw new BadRequest("'" + text + "' is not a number");
  return parseFloat(t);
}

function whole(args, i) {
  return Math.trunc(number(args, i));
}

function index(args, i) {
  var n = whole(args, i);
  if (n < 0 || n >= state.elements.length) throw new BadRequest("there is no element " + n);
  return n;
}

function parseXml(text, what) {
  if (typeof text !== "string" || !text.trim()) throw new BadRequest(what + " is empty");
  var doc = new DOMParser().parseFromString(text, "application/xml");
  if (doc.getElementsByTagName("parsererror").length || !doc.documentElement)
    throw new BadRequest(what + " is not well-formed XML");
  return doc.documentElement;
}

var KINDS = { img: 1, gif: 1, vid: 1, snd: 1, area: 1, txt: 1 };

function elementOf(node) {
  var kind = node.nodeName.toLowerCase();
  if (!KINDS[kind]) return null;
  return parseElement({ name: kind, attributes: node.attributes });
}

function oneElement(text) {
  var e = elementOf(parseXml(text, "the element"));
  if (!e) throw new BadRequest("the element is of no known kind");
  return e;
}

// ---- reports --------------------------------------------------------------------------------------

function reportChanged(i) {
  var e = state.elements[i], s = G.size(e);
  B.call("f_onElemChanged", [i, Math.round(e.left), Math.round(e.top), Math.round(s.w), Math.round(s.h),
    round4(e.scaleX), round4(e.scaleY), Math.round(e.rotation || 0)]);
}

function select(i, tell) {
  state.selected = i >= 1 && i < state.elements.length ? i : -1;
  stage.drawSelection(state.elements, state.selected);
  if (tell && state.selected >= 1) B.call("f_onElemSelected", [state.selected]);
}

function redraw() {
  stage.draw(state.elements, state.selected);
}

// A YouTube element is checked here, without the network: its address must carry a video id.
function checkYouTube(e) {
  var id = youTubeId(e.src);
  var code = /^[A-Za-z0-9_-]{11}$/.test(id) ? 0 : 1;
  if (code) log("the YouTube address names no video: " + e.src);
  setTimeout(function () {
    B.call("f_youtubeEnd", [code]);
  }, 0);
}

// ---- the host's commands --------------------------------------------------------------------------

var commands = {
  d_loadPDFPage: function (xml, folder) {
    var width = number(arguments, 2), height = number(arguments, 3);
    if (!(width > 0 && height > 0 && width < MAX_STAGE && height < MAX_STAGE))
      throw new BadRequest("the page size " + width + " x " + height + " is out of range");
    var page = parseXml(xml, "the page");
    if (page.nodeName.toLowerCase() !== "page") throw new BadRequest("the page XML holds no page");
    var elements = [];
    for (var n = page.firstElementChild; n; n = n.nextElementSibling) {
      var e = elementOf(n);
      if (!e) continue;
      if (elements.length >= MAX_ELEMENTS) {
        log("the page has more than " + MAX_ELEMENTS + " elements; the rest are not shown");
        break;
      }
      elements.push(e);
    }
    var bg = parseFloat(page.getAttribute("bgcolor"));
    state.bgcolor = isFinite(bg) ? bg : 0xFFFFFFFF;
    state.elements = elements;
    state.selected = -1;
    state.loaded = true;
    press = null;
    armed = null;
    stage.hideRubber();
    stage.setPage(width, height, state.bgcolor, folder);
    redraw();
  },
  d_selectElem: function () {
    var i = index(arguments, 0);
    select(i, false);
  },
  d_removeElem: function () {
    var i = index(arguments, 0);
    state.elements.splice(i, 1);
    if (state.selected === i) state.selected = -1;
    else if (state.selected > i) state.selected--;
    redraw();
  },
  d_moveElem: function () {
    var from = index(arguments, 0), to = index(arguments, 1);
    var e = state.elements.splice(from, 1)[0];
    state.elements.splice(to, 0, e);
    if (state.selected === from) state.selected = to;
    else if (state.selected > from && state.selected <= to) state.selected--;
    else if (state.selected < from && state.selected >= to) state.selected++;
    redraw();
  },
  d_propChanged: function () {
    var bg = number(arguments, 0), width = number(arguments, 1), height = number(arguments, 2);
    if (!(width > 0 && height > 0 && width < MAX_STAGE && height < MAX_STAGE))
      throw new BadRequest("the page size " + width + " x " + height + " is out of range");
    state.bgcolor = bg;
    var picture = state.elements[0];
    if (picture && arguments.length >= 9) {
      picture.left = number(arguments, 3);
      picture.top = number(arguments, 4);
      picture.width = number(arguments, 5);
      picture.height = number(arguments, 6);
      picture.scaleX = number(arguments, 7);
      picture.scaleY = number(arguments, 8);
    }
    stage.resize(width, height);
    stage.setColour(bg);
    redraw();
  },
  d_onPlayerMouseDown: function () {
    var x = number(arguments, 0), y = number(arguments, 1);
    frameAskedAt(x, y);
  },
  d_elemChanged: function (i, xml) {
    var at = index(arguments, 0);
    state.elements[at] = oneElement(xml);
    redraw();
  }
};

function adder(expected) {
  return function (xml) {
    var e = oneElement(xml);
    if (expected.indexOf(e.kind) < 0) log("an element \"" + e.kind + "\" came with the command for \"" + expected[0] + "\"");
    if (state.elements.length >= MAX_ELEMENTS) throw new BadRequest("the page is full");
    state.elements.push(e);
    state.selected = state.elements.length - 1;
    redraw();
    if (e.kind === "img" && e.yt) checkYouTube(e);
  };
}
commands.d_addImgElem = adder(["img", "gif"]);
commands.d_addVidElem = adder(["vid"]);
commands.d_addSndElem = adder(["snd"]);
commands.d_addTextElem = adder(["txt"]);
commands.d_addAreaElem = adder(["area"]);

Object.keys(commands).forEach(function (name) {
  B.answer(name, function () {
    try {
      if (!state.loaded && name !== "d_loadPDFPage") throw new BadRequest("no page is loaded");
      commands[name].apply(null, arguments);
    } catch (e) {
      if (!(e instanceof BadRequest)) throw e;
      log("ignored " + name + ": " + e.message);
    }
    return undefined;
  });
});
B.onRefused(function (text) {
  log("ignored a request it does not know: " + text);
});

// ---- drawing a frame for a new element ------------------------------------------------------------

function frameRect(a, p) {
  var x0 = Math.max(0, Math.min(a.x, p.x)), y0 = Math.max(0, Math.min(a.y, p.y));
  var x1 = Math.min(stage.width, Math.max(a.x, p.x)), y1 = Math.min(stage.height, Math.max(a.y, p.y));
  return { x: x0, y: y0, w: Math.max(0, x1 - x0), h: Math.max(0, y1 - y0) };
}

function finishFrame(anchor, p) {
  var r = frameRect(anchor, p), slack = CLICK_SLACK * stage.unit();
  stage.hideRubber();
  if (r.w < slack && r.h < slack) B.call("f_onFlashMouseUp", [Math.round(anchor.x), Math.round(anchor.y), 0, 0]);
  else B.call("f_onFlashMouseUp", [Math.round(r.x), Math.round(r.y), Math.round(r.w), Math.round(r.h)]);
}

// The host asks for a frame from (x, y): its press is the one under way or one that just ended (when
// it began at that point), or one still to come.
function frameAskedAt(x, y) {
  var now = Date.now();
  var anchor = { x: x, y: y };
  var reach = 4 * stage.unit();
  var same = press && now - press.time < LATE_COMMAND_MS && Math.abs(press.x - x) <= reach &&
    Math.abs(press.y - y) <= reach;
  if (same && press.gesture === "frame") return;
  if (same && !(press.up && press.reported)) {
    // The press began as an edit: it is undone, unreported.
    if (press.start && press.target >= 1 && state.elements[press.target]) {
      state.elements[press.target] = press.start;
      stage.place(state.elements, press.target, state.selected);
    }
    press.gesture = "frame";
    press.anchor = anchor;
    if (press.up) {
      var last = press.moved ? press.last : anchor;
      press = null;
      finishFrame(anchor, last);
      return;
    }
    stage.showRubber(anchor.x, anchor.y, 0, 0);
    return;
  }
  armed = { x: x, y: y, time: now };
}

// ---- the pointer ----------------------------------------------------------------------------------

function startPress(ev) {
  var p = stage.toPage(ev.clientX, ev.clientY);
  var now = Date.now();
  press = { id: ev.pointerId, x: p.x, y: p.y, cx: ev.clientX, cy: ev.clientY, time: now, up: false, last: p,
    gesture: "none", target: -1, start: null, moved: false };
  if (armed && now - armed.time < LATE_COMMAND_MS) {
    press.gesture = "frame";
    press.anchor = { x: armed.x, y: armed.y };
    armed = null;
    stage.showRubber(press.anchor.x, press.anchor.y, 0, 0);
    return;
  }
  armed = null;
  var sel = state.selected >= 1 ? state.elements[state.selected] : null;
  var handle = sel ? G.handleAt(sel, p.x, p.y, stage.unit()) : null;
  if (handle) {
    press.gesture = handle === "rotate" ? "rotate" : "resize";
    press.handle = handle;
    press.target = state.selected;
    press.start = sel;
    return;
  }
  var hit = G.elementAt(state.elements, p.x, p.y);
  if (hit >= 1) {
    select(hit, true);
    press.gesture = "move";
    press.target = hit;
    press.start = state.elements[hit];
  } else if (state.selected !== -1) {
    select(-1, false);
  }
}

function follow(ev) {
  if (!press || press.up) return;
  var p = stage.toPage(ev.clientX, ev.clientY);
  press.last = p;
  if (!press.moved && Math.abs(ev.clientX - press.cx) < CLICK_SLACK && Math.abs(ev.clientY - press.cy) < CLICK_SLACK)
    return;
  press.moved = true;
  var dx = p.x - press.x, dy = p.y - press.y, next = null;
  if (press.gesture === "frame") {
    var r = frameRect(press.anchor, p);
    stage.showRubber(r.x, r.y, r.w, r.h);
    return;
  }
  if (press.gesture === "move") next = G.moved(press.start, dx, dy);
  else if (press.gesture === "resize") next = G.resized(press.start, press.handle, dx, dy, ev.shiftKey);
  else if (press.gesture === "rotate") next = G.rotated(press.start, p.x, p.y, ev.shiftKey);
  if (!next || !state.elements[press.target]) return;
  state.elements[press.target] = next;
  stage.place(state.elements, press.target, state.selected);
}

function endPress(ev) {
  if (!press || press.up) return;
  follow(ev);
  press.up = true;
  if (press.gesture === "frame") {
    var anchor = press.anchor, last = press.moved ? press.last : anchor;
    press = null;
    finishFrame(anchor, last);
    return;
  }
  var i = press.target;
  if (i >= 1 && press.start && state.elements[i] && state.elements[i] !== press.start &&
      !G.sameFrame(state.elements[i], press.start)) {
    reportChanged(i);
    press.reported = true;
  }
  // Kept a moment: the host's frame command for this press may still come.
  press.start = null;
}

root.addEventListener("pointerdown", function (ev) {
  if (ev.button !== 0) return;
  root.focus({ preventScroll: true });
  if (!state.loaded) return;
  try {
    root.setPointerCapture(ev.pointerId);
  } catch {
    // a pointer that cannot be captured is followed as long as it stays over the page
  }
  startPress(ev);
  ev.preventDefault();
});
root.addEventListener("pointermove", function (ev) {
  if (!state.loaded) return;
  if (!press && armed && (ev.buttons & 1)) {
    startPress(ev);
    return;
  }
  follow(ev);
});
root.addEventListener("pointerup", function (ev) {
  if (ev.button === 0) endPress(ev);
});
root.addEventListener("pointercancel", function (ev) {
  endPress(ev);
});
root.addEventListener("dblclick", function (ev) {
  if (!state.loaded) return;
  var p = stage.toPage(ev.clientX, ev.clientY);
  var hit = G.elementAt(state.elements, p.x, p.y);
  if (hit >= 1) B.call("f_onElemDClick", [hit]);
});

// ---- keys: the arrows nudge the selected element (Shift: ten pixels) -----------------------------

var NUDGE = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
document.addEventListener("keydown", function (ev) {
  var step = NUDGE[ev.key];
  if (!step || !state.loaded || state.selected < 1 || (press && !press.up)) return;
  ev.preventDefault();
  var by = ev.shiftKey ? 10 : 1, i = state.selected;
  state.elements[i] = G.moved(state.elements[i], step[0] * by, step[1] * by);
  stage.place(state.elements, i, state.selected);
  reportChanged(i);
});

window.addEventListener("resize", function () {
  stage.layout();
  stage.drawSelection(state.elements, state.selected);
});

// For tests and tools: the editor's state and its page-to-screen mapping.
export const editor = {
  state: state,
  stage: stage,
  toClient: function (x, y) {
    return stage.toClient(x, y);
  }
};
