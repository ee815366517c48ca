// The arithmetic of the page editor, apart from any drawing: where an element lies, which element or
// handle a point hits, and what a move, a resize or a rotation makes of an element. An element turns
// about its top left corner (its left and top are that corner), as the reader draws it; the editor
// turns it about its centre by moving that corner.

// The smallest frame an element is drawn and hit with (a sound has no size of its own).
var MIN_SHOWN = 24;

function radians(deg) {
  return (deg || 0) * Math.PI / 180;
}

export function turn(x, y, deg) {
  var a = radians(deg), c = Math.cos(a), s = Math.sin(a);
  return { x: x * c - y * s, y: x * s + y * c };
}

// The size shown, as the reader places it: width and height, else the original size times the scales.
export function size(e) {
  var w = e.width, h = e.height;
  if (!(w > 0 && h > 0) && e.orgwd > 0 && e.orght > 0) {
    w = e.orgwd * (e.scaleX > 0 ? e.scaleX : 1);
    h = e.orght * (e.scaleY > 0 ? e.scaleY : 1);
  }
  return { w: Math.max(0, w || 0), h: Math.max(0, h || 0) };
}

export function hitSize(e) {
  var s = size(e);
  return { w: Math.max(s.w, e.kind === "snd" ? MIN_SHOWN : 1), h: Math.max(s.h, e.kind === "snd" ? MIN_SHOWN : 1) };
}

// A page point in the element's own frame.
export function local(e, x, y) {
  return turn(x - e.left, y - e.top, -(e.rotation || 0));
}

export function contains(e, x, y, slack) {
  var p = local(e, x, y), s = hitSize(e), d = slack || 0;
  return p.x >= -d && p.y >= -d && p.x <= s.w + d && p.y <= s.h + d;
}

// The topmost element at a page point, never the page picture (index 0); -1 for none.
export function elementAt(elements, x, y) {
  for (var i = elements.length - 1; i >= 1; i--) {
    if (elements[i] && contains(elements[i], x, y)) return i;
  }
  return -1;
}

// The handles of an element in its own frame: eight for the size, one above the top for turning.
// `unit` is one screen pixel in page units, so handles keep their size on the screen.
var HANDLES = ["nw", "n", "ne", "e", "se", "s", "sw", "w"];
export function handles(e, unit) {
  var s = hitSize(e), out = [];
  HANDLES.forEach(function (name) {
    var x = name.indexOf("w") >= 0 ? 0 : name.indexOf("e") >= 0 ? s.w : s.w / 2;
    var y = name.indexOf("n") >= 0 ? 0 : name.indexOf("s") >= 0 ? s.h : s.h / 2;
    out.push({ name: name, x: x, y: y });
  });
  out.push({ name: "rotate", x: s.w / 2, y: -24 * unit });
  return out;
}

// The handle of the element at a page point, or null.
export function handleAt(e, x, y, unit) {
  var p = local(e, x, y), reach = 6 * unit, list = handles(e, unit);
  for (var i = list.length - 1; i >= 0; i--) {
    if (Math.abs(p.x - list[i].x) <= reach && Math.abs(p.y - list[i].y) <= reach) return list[i].name;
  }
  return null;
}

function copy(e) {
  var out = {};
  for (var k in e) if (Object.prototype.hasOwnProperty.call(e, k)) out[k] = e[k];
  return out;
}

// The element moved by (dx, dy) page units.
export function moved(e, dx, dy) {
  var out = copy(e);
  out.left = Math.round(e.left + dx);
  out.top = Math.round(e.top + dy);
  return out;
}

// The scale that goes with a new width: against the original size when the element has one, else the
// old scale changed in the same ratio as the width.
function scaleFor(now, original, oldSize, oldScale) {
  if (original > 0) return now / original;
  if (oldSize > 0 && oldScale > 0) return oldScale * now / oldSize;
  return oldScale > 0 ? oldScale : 1;
}

// The element with handle `name` dragged by (dx, dy) page units; a corner keeps the aspect ratio when
// `keepAspect`.
export function resized(e, name, dx, dy, keepAspect) {
  var s = size(e), w0 = s.w > 0 ? s.w : hitSize(e).w, h0 = s.h > 0 ? s.h : hitSize(e).h;
  var d = turn(dx, dy, -(e.rotation || 0));
  var x0 = 0, y0 = 0, x1 = w0, y1 = h0;
  var west = name.indexOf("w") >= 0, east = name.indexOf("e") >= 0;
  var north = name.indexOf("n") >= 0, south = name.indexOf("s") >= 0;
  if (west) x0 = Math.min(x0 + d.x, x1 - 1);
  if (east) x1 = Math.max(x1 + d.x, x0 + 1);
  if (north) y0 = Math.min(y0 + d.y, y1 - 1);
  if (south) y1 = Math.max(y1 + d.y, y0 + 1);
  if (keepAspect && (west || east) && (north || south) && w0 > 0 && h0 > 0) {
    var w = x1 - x0, h = y1 - y0, ratio = w0 / h0;
    if (w / w0 >= h / h0) h = w / ratio;
    else w = h * ratio;
    if (west) x0 = x1 - w;
    else x1 = x0 + w;
    if (north) y0 = y1 - h;
    else y1 = y0 + h;
  }
  var corner = turn(x0, y0, e.rotation || 0);
  var out = copy(e);
  out.left = Math.round(e.left + corner.x);
  out.top = Math.round(e.top + corner.y);
  out.width = Math.max(1, Math.round(x1 - x0));
  out.height = Math.max(1, Math.round(y1 - y0));
  out.scaleX = scaleFor(out.width, e.orgwd, w0, e.scaleX);
  out.scaleY = scaleFor(out.height, e.orght, h0, e.scaleY);
  return out;
}

// The element turned about its centre so that its turning handle points at page point (x, y); whole
// degrees in -180..180, in steps of 15 when `snap`.
export function rotated(e, x, y, snap) {
  var s = hitSize(e);
  var c0 = turn(s.w / 2, s.h / 2, e.rotation || 0);
  var cx = e.left + c0.x, cy = e.top + c0.y;
  if (x === cx && y === cy) return copy(e);
  var deg = Math.atan2(y - cy, x - cx) * 180 / Math.PI + 90;
  if (snap) deg = Math.round(deg / 15) * 15;
  deg = Math.round(deg);
  while (deg > 180) deg -= 360;
  while (deg <= -180) deg += 360;
  var c1 = turn(s.w / 2, s.h / 2, deg);
  var out = copy(e);
  out.rotation = deg;
  out.left = Math.round(cx - c1.x);
  out.top = Math.round(cy - c1.y);
  return out;
}

export function sameFrame(a, b) {
  return a.left === b.left && a.top === b.top && a.width === b.width && a.height === b.height &&
    (a.rotation || 0) === (b.rotation || 0);
}

