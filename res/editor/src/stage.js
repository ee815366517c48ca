// Draws the editor's page: its colour, its elements through the reader's page drawing (so a page
// looks the same in both), frames for what does not play here (video, sound, SWF, YouTube, hotspots),
// and the selected element's handles. A file that is missing leaves a marked empty frame and is
// reported once per page load.
import { colour } from "../../viewer/src/bookfiles.js";
import { playMovie } from "../../viewer/src/flash.js";
import { el } from "../../viewer/src/dom.js";
import { drawElement, place } from "../../viewer/src/pages.js";
import * as G from "./geometry.js";



// The address of a file the page names: absolute names as they are, relative ones in the book's
// files folder; web addresses and names that climb out of the folder give null. The editor loads
// nothing from the network.
export function fileUrl(folder, name) {
  var p = String(name === undefined || name === null ? "" : name).trim().replace(/\\/g, "/");
  if (!p || /^[a-z][a-z0-9+.-]*:/i.test(p)) return null;
  var absolute = p.charAt(0) === "/";
  if (!absolute) {
    if (!folder) return null;
    var parts = p.split("/");
    for (var i = 0; i < parts.length; i++) if (parts[i] === "..") return null;
    p = folder + p;
  }
  // Served by the host, the page reads files through its own origin (the path is the file's full
  // path); opened from disk, through file: addresses.
  var origin = location.protocol === "file:" ? "file://" : location.protocol + "//" + location.host;
  return origin + p.split("/").map(function (part, i) {
    return i === 0 ? part : encodeURIComponent(part);
  }).join("/");
}

// The files folder as a "/"-ended path, or "" when it is not an absolute folder.
export function folderOf(text) {
  var f = String(text || "").trim().replace(/\\/g, "/");
  if (f.charAt(0) !== "/") return "";
  return f.charAt(f.length - 1) === "/" ? f : f + "/";
}

function baseName(name) {
  var p = String(name || "").replace(/\\/g, "/");
  return p.slice(p.lastIndexOf("/") + 1);
}

export function youTubeId(src) {
  var m = /\/v\/([^?&#/]*)/.exec(String(src || ""));
  return m ? m[1] : "";
}

// Asks whether a local file can be read, without reading it: missing() runs when it cannot, and
// done() once the answer is known either way.
function probe(url, missing, done) {
  var x;
  try {
    x = new XMLHttpRequest();
    x.open("GET", url, true);
  } catch {
    done();
    return;
  }
  var settled = false;
  function settle(found) {
    if (settled) return;
    settled = true;
    if (!found) missing();
    done();
  }
  x.onprogress = function () {
    if (settled) return;
    settle(true);
    x.abort();
  };
  x.onload = function () {
    settle(true);
  };
  x.onerror = function () {
    settle(false);
  };
  try {
    x.send();
  } catch {
    settle(true); // refused at once: nothing known
  }
}

export function Stage(root, report) {
  this.root = root;
  this.report = report;  // report(kind, text): "error" or "log"
  this.node = el("div", "ed-stage");
  this.layer = el("div", "ed-layer");
  this.node.appendChild(this.layer);
  this.selection = null;
  this.rubber = null;
  root.appendChild(this.node);
  this.width = 0;
  this.height = 0;
  this.scale = 1;
  this.ox = 0;
  this.oy = 0;
  this.folder = "";
  this.generation = 0;
  this.reported = {};
  this.lost = [];
  this.lostTimer = 0;
  this.checking = 0;
  this.nodes = [];
}

Stage.prototype.setPage = function (width, height, bgcolor, folder) {
  this.width = width;
  this.height = height;
  this.folder = folderOf(folder);
  this.node.style.width = width + "px";
  this.node.style.height = height + "px";
  this.node.style.background = colour(bgcolor, true) || "#fff";
  this.generation++;
  this.reported = {};
  this.lost = [];
  this.checking = 0;
  clearTimeout(this.lostTimer);
  this.layout();
};

// A new stage size for the page shown (its files stay as they were checked).
Stage.prototype.resize = function (width, height) {
  this.width = width;
  this.height = height;
  this.node.style.width = width + "px";
  this.node.style.height = height + "px";
  this.layout();
};

Stage.prototype.setColour = function (bgcolor) {
  this.node.style.background = colour(bgcolor, true) || "#fff";
};

// The page scaled to the largest size that fits the window, centred.
Stage.prototype.layout = function () {
  var vw = this.root.clientWidth || window.innerWidth, vh = this.root.clientHeight || window.innerHeight;
  if (!(this.width > 0 && this.height > 0) || !(vw > 0 && vh > 0)) {
    this.node.style.display = "none";
    return;
  }
  this.node.style.display = "";
  this.scale = Math.min(vw / this.width, vh / this.height);
  this.ox = (vw - this.width * this.scale) / 2;
  this.oy = (vh - this.height * this.scale) / 2;
  this.node.style.transform = "translate(" + this.ox + "px," + this.oy + "px) scale(" + this.scale + ")";
};

Stage.prototype.toPage = function (clientX, clientY) {
  var r = this.root.getBoundingClientRect();
  return { x: (clientX - r.left - this.ox) / this.scale, y: (clientY - r.top - this.oy) / this.scale };
};

Stage.prototype.toClient = function (x, y) {
  var r = this.root.getBoundingClientRect();
  return { x: r.left + this.ox + x * this.scale, y: r.top + this.oy + y * this.scale };
};

// One screen pixel in page units.
Stage.prototype.unit = function () {
  return 1 / (this.scale > 0 ? this.scale : 1);
};

// The missing files of a page are told in one report (the host shows each report to the user), once
// every file of the page has been checked; files found missing later (a check that never ended, an
// element added) follow in a report of their own.
Stage.prototype.missing = function (index, node, name) {
  if (node) node.classList.add("ed-missing");
  var key = String(name), self = this;
  if (this.reported[key]) return;
  this.reported[key] = true;
  this.lost.push("page element " + index + ": " + key);
  // Told when the last check under way ends; a check that never ends holds it back for 5 s at most.
  var wait = function (delay, last) {
    clearTimeout(self.lostTimer);
    self.lostTimer = setTimeout(function () {
      if (self.checking > 0 && !last) wait(5000, true);
      else self.tellLost();
    }, delay);
  };
  wait(0, false);
};

Stage.prototype.tellLost = function () {
  clearTimeout(this.lostTimer);
  var lost = this.lost;
  this.lost = [];
  if (!lost.length) return;
  this.report("error", lost.length === 1 ? "A file of the page is missing: " + lost[0]
    : "Files of the page are missing:\n" + lost.join("\n"));
};

// A check of one file of the page begins; the function it gives ends it.
Stage.prototype.check = function () {
  var self = this, generation = this.generation, ended = false;
  this.checking++;
  return function () {
    if (ended || generation !== self.generation) return;
    ended = true;
    if (--self.checking === 0 && self.lost.length) self.tellLost();
  };
};

// What the reader's drawing asks of its viewer; the editor shows files from anywhere on the disk
// that the page names, as the page's own files.
Stage.prototype.adapter = function (index, name) {
  var self = this, generation = this.generation;
  return {
    path: function (name) {
      return fileUrl(self.folder, name);
    },
    url: function (address) {
      return address;
    },
    pictureRequested: function (img) {
      var done = self.check();
      img.addEventListener("error", function () {
        if (generation === self.generation) self.missing(index, img.parentNode, name);
        done();
      });
      img.addEventListener("load", done);
    },
    pictureLoaded: function () {},
    reportError: function () {},
    media: function () {},
    follow: function () {}
  };
};

Stage.prototype.frame = function (e, cls, label) {
  var node = el("div", "ed-frame " + cls);
  var text = el("div", "ed-label");
  text.textContent = label;
  node.appendChild(text);
  return node;
};

Stage.prototype.drawOne = function (e, index) {
  var self = this, node = null, name = e.src;
  var src = e.src ? fileUrl(this.folder, e.src) : null;
  var swf = /\.swf\s*$/i.test(e.src || "");
  var lost = function () {
    self.missing(index, node, e.src || "(no file)");
  };
  if (e.kind === "img" && e.yt) {
    node = this.frame(e, "ed-video", "YouTube: " + youTubeId(e.src));
  } else if ((e.kind === "img" || e.kind === "gif") && swf) {
    node = this.frame(e, "", "SWF: " + baseName(name));
    if (src) probe(src, lost, this.check());
    // The movie plays under its frame (through Ruffle, when the program carries it).
    if (src) playMovie(node, src);
  } else if (e.kind === "vid") {
    node = this.frame(e, "ed-video", "Video: " + baseName(name));
    var poster = e.preview ? fileUrl(this.folder, e.preview) : null;
    if (poster) {
      var img = el("img", "ed-preview"), shown = this.check();
      img.alt = "";
      img.draggable = false;
      img.addEventListener("error", function () {
        self.missing(index, node, e.preview);
        shown();
      });
      img.addEventListener("load", shown);
      img.src = poster;
      node.insertBefore(img, node.firstChild);
    }
    if (src) probe(src, lost, this.check());
  } else if (e.kind === "snd") {
    node = this.frame(e, "ed-sound", "\u266a " + baseName(name));
    if (src) probe(src, lost, this.check());
  } else if (e.kind === "area") {
    node = this.frame(e, "ed-hotspot", "Hotspot");
    var c = colour(e.bgcolor) || "#ffffff";
    var a = Math.max(0, Math.min(1, e.alpha));
    node.style.background = "rgba(" + parseInt(c.slice(1, 3), 16) + "," + parseInt(c.slice(3, 5), 16) + "," +
      parseInt(c.slice(5, 7), 16) + "," + a + ")";
  } else if (e.kind === "img" || e.kind === "gif" || e.kind === "txt") {
    if ((e.kind !== "txt") && !src) {
      node = this.frame(e, "", baseName(name));
    } else {
      node = drawElement({ index: 0 }, e, index, this.adapter(index, e.src), this.layer);
      if (node) this.layer.removeChild(node);
    }
  }
  if (!node) return null;
  if (e.kind !== "txt" && !src && !(e.kind === "img" && e.yt) && e.kind !== "area") lost();
  var s = G.hitSize(e);
  place(node, { left: e.left, top: e.top, width: s.w, height: s.h, rotation: e.rotation });
  node.style.zIndex = String(index + 1);
  node.setAttribute("data-index", String(index));
  return node;
};

Stage.prototype.draw = function (elements, selected) {
  this.layer.textContent = "";
  this.nodes = [];
  for (var i = 0; i < elements.length; i++) {
    var node = this.drawOne(elements[i], i);
    this.nodes.push(node);
    if (node) this.layer.appendChild(node);
  }
  this.drawSelection(elements, selected);
};

// Redraws one element in place (after a move, resize or turn).
Stage.prototype.place = function (elements, index, selected) {
  var node = this.nodes[index], e = elements[index];
  if (node && e) {
    var s = G.hitSize(e);
    place(node, { left: e.left, top: e.top, width: s.w, height: s.h, rotation: e.rotation });
    if (!e.rotation) node.style.transform = "";
  }
  this.drawSelection(elements, selected);
};

Stage.prototype.drawSelection = function (elements, selected) {
  if (this.selection) {
    this.selection.remove();
    this.selection = null;
  }
  var e = selected >= 1 ? elements[selected] : null;
  if (!e) return;
  var s = G.hitSize(e), u = this.unit(), box = el("div", "ed-select");
  place(box, { left: e.left, top: e.top, width: s.w, height: s.h, rotation: e.rotation });
  box.appendChild(el("div", "ed-box"));
  box.querySelector(".ed-box").style.borderWidth = u + "px";
  G.handles(e, u).forEach(function (h) {
    var size = (h.name === "rotate" ? 10 : 8) * u;
    var n = el("div", h.name === "rotate" ? "ed-rotate" : "ed-handle");
    n.style.left = (h.x - size / 2) + "px";
    n.style.top = (h.y - size / 2) + "px";
    n.style.width = n.style.height = size + "px";
    n.style.borderWidth = u + "px";
    n.setAttribute("data-handle", h.name);
    if (h.name === "rotate") {
      var stem = el("div", "ed-stem");
      stem.style.left = (h.x - u / 2) + "px";
      stem.style.top = h.y + "px";
      stem.style.width = u + "px";
      stem.style.height = -h.y + "px";
      box.appendChild(stem);
    }
    box.appendChild(n);
  });
  this.selection = box;
  this.node.appendChild(box);
};

Stage.prototype.showRubber = function (x, y, w, h) {
  if (!this.rubber) {
    this.rubber = el("div", "ed-rubber");
    this.node.appendChild(this.rubber);
  }
  this.rubber.style.left = x + "px";
  this.rubber.style.top = y + "px";
  this.rubber.style.width = w + "px";
  this.rubber.style.height = h + "px";
  this.rubber.style.borderWidth = this.unit() + "px";
};

Stage.prototype.hideRubber = function () {
  if (this.rubber) this.rubber.remove();
  this.rubber = null;
};

