#!/usr/bin/env python3
"""Opens a published book's HTML page and its mobile page in headless Chromium at several window widths
and prints one line "CHECK <name> PASS|FAIL <detail>" per bar, page and width:

  top_bar_<page>_<width>     every control of the top bar (buttons, the search box, the zoom bar, the
                             language chooser) is shown and lies inside the window, whole, and nothing
                             of the bar (another control, the title) covers it; the search box (or the
                             button standing in for it) and the zoom bar are still there; at 1280 px the
                             search box is a box
  bottom_bar_<page>_<width>  the same for the bottom bar's controls and its page number

<page> is "html" (index.html) or "mobile" (files/mobile/index.html); windows without touch, and a
phone of 390 px with touch ("phone").

    top_bar_driver.py --book DIR --mode file|http [--shots DIR]
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from viewer_driver import SETTLED, book_arguments, book_browser, book_url, drive, report  # noqa: E402

PAGES = {"html": "index.html", "mobile": "files/mobile/index.html"}
WINDOWS = [("320", 320, 640, False), ("390", 390, 844, False), ("1280", 1280, 800, False), ("phone", 390, 844, True)]

# The controls of a bar as the window shows them (each one's name and box), its texts (title, page
# number), and the window's size.
CONTROLS = """(function(which){
  var bar = document.querySelector('.tl-' + which), out = [], texts = [];
  bar.querySelectorAll('button, input, select, a[href]').forEach(function (c) {
    var r = c.getBoundingClientRect();
    if (!r.width || !r.height || getComputedStyle(c).visibility === 'hidden') return;
    var name = c.getAttribute('data-action') || (c.closest('.tl-searchbox') ? 'searchbox' : '') ||
               (c.classList.contains('tl-zoombar') ? 'zoombar' : c.tagName.toLowerCase());
    out.push({name: name, tag: c.tagName.toLowerCase(), box: [r.left, r.top, r.right, r.bottom]});
  });
  bar.querySelectorAll('.tl-title, .tl-pagenumber').forEach(function (t) {
    var range = document.createRange(); range.selectNodeContents(t);
    var r = range.getBoundingClientRect(), c = t.getBoundingClientRect();
    if (!r.width || !c.width) return;
    // The text as far as it shows: a title too long is cut at its box.
    texts.push({name: t.className, box: [Math.max(r.left, c.left), r.top, Math.min(r.right, c.right), r.bottom]});
  });
  return {controls: out, texts: texts, width: document.documentElement.clientWidth, height: innerHeight};
})(%s)"""


def overlap(a, b):
    return min(a[2], b[2]) - max(a[0], b[0]) > 1 and min(a[3], b[3]) - max(a[1], b[1]) > 1


def judge(seen, wide, top):
    faults = []
    width, height = seen["width"], seen["height"]
    controls = seen["controls"]
    for c in controls:
        x0, y0, x1, y1 = c["box"]
        if x0 < -0.5 or y0 < -0.5 or x1 > width + 0.5 or y1 > height + 0.5:
            faults.append("%s at %s outside %dx%d" % (c["name"], [round(v) for v in c["box"]], width, height))
    for i, a in enumerate(controls):
        for b in controls[i + 1:] + seen["texts"]:
            if overlap(a["box"], b["box"]):
                faults.append("%s covers %s" % (b["name"], a["name"]))
    names = [c["name"] for c in controls]
    if top:
        for wanted in ("searchbox", "zoombar"):
            if wanted not in names:
                faults.append("no %s in the bar" % wanted)
        if wide and not any(c["name"] == "searchbox" and c["tag"] == "input" for c in controls):
            faults.append("the search box is not a box")
    return not faults, faults or names


def checks(args):
    with book_browser(args) as (b, server):
        for page, rest in PAGES.items():
            for name, width, height, touch in WINDOWS:
                b.send("Emulation.setDeviceMetricsOverride",
                       {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": touch})
                b.send("Emulation.setTouchEmulationEnabled", {"enabled": touch, "maxTouchPoints": 5 if touch else 1})
                b.open("about:blank")
                b.wait("location.href === 'about:blank'")
                b.open(book_url(args.mode, args.book, server, rest))
                if not b.wait(SETTLED):
                    report("top_bar_%s_%s" % (page, name), False,
                           "the book did not open: " + str(b.js("document.body.innerText.slice(0,200)")))
                    continue
                if args.shots:
                    b.screenshot(os.path.join(args.shots, "bars-%s-%s-%s.png" % (page, name, args.mode)))
                for bar in ("top", "bottom"):
                    seen = b.settled(CONTROLS % json.dumps(bar))
                    ok, detail = judge(seen, width >= 1000, bar == "top") if seen else (False, "the bar did not settle")
                    report("%s_bar_%s_%s" % (bar, page, name), ok, detail)


if __name__ == "__main__":
    drive(checks, book_arguments().parse_args())
