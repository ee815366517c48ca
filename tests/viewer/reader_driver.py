#!/usr/bin/env python3
"""Drives headless Chromium (the DevTools protocol of viewer_driver.py) through published books and
prints one line per check:

    CHECK <name> PASS|FAIL <detail>

    reader_driver.py --group phone|start|zoom|access|print|finger|features|visit --mode file|http
                     --book9 DIR --book300 DIR --locked DIR --axe FILE ...

Judges from outside the reader: picture sizes by ImageMagick's identify, printed PDFs by pdfinfo and
pdfimages, the accessibility audit by axe-core (npm, installed by scripts/test-tools).
"""
import argparse
import base64
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import viewer_driver as vd  # noqa: E402

# Media start without a click, as they would after the reader's first touch.
vd.CHROMIUM_FLAGS.append("--autoplay-policy=no-user-gesture-required")

READY = vd.READY
SHOWN = vd.SHOWN
SETTLED = vd.SETTLED
report = vd.report
PICTURE = re.compile(r"/res/(pages/page_(\d{4})\.jpg|mobile/page(\d{4})_i[12]\.jpg|thumbnails/thumb_(\d+)\.png)$")


class Reader(vd.Browser):
    def phone(self):
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": 375, "height": 667, "deviceScaleFactor": 2, "mobile": True})
        self.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def desktop(self):
        self.send("Emulation.setTouchEmulationEnabled", {"enabled": False})
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": 1280, "height": 800, "deviceScaleFactor": 1, "mobile": False})

    def press(self, key, code, vk, text=None, modifiers=0):
        down = {"type": "keyDown" if text else "rawKeyDown", "key": key, "code": code, "modifiers": modifiers,
                "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk}
        if text:
            down["text"] = text
        self.send("Input.dispatchKeyEvent", down)
        self.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "code": code, "modifiers": modifiers,
                                             "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk})

    def wheel(self, x, y, delta, modifiers=2):
        self.send("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x, "y": y})
        self.send("Input.dispatchMouseEvent",
                  {"type": "mouseWheel", "x": x, "y": y, "deltaX": 0, "deltaY": delta, "modifiers": modifiers})

    def touch(self, kind, x=None, y=None):
        points = [] if kind == "touchEnd" else [{"x": x, "y": y}]
        self.send("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

    def goto(self, url, ready=True):
        self.open("about:blank")
        self.wait("document.readyState === 'complete'")
        start = len(self.events)
        self.open(url)
        ok = self.wait(READY) if ready else True
        return ok, start

    def requests_since(self, start):
        return [e["params"] for e in self.events[start:] if e.get("method") == "Network.requestWillBeSent"]


def picture_size(path):
    out = subprocess.run(["identify", "-format", "%w %h", path + "[0]"], capture_output=True, text=True)
    m = re.match(r"(\d+) (\d+)", out.stdout)
    return (int(m.group(1)), int(m.group(2))) if m else None


def page_pictures(book, k):
    """The pictures published for page k (0-based) with their sizes."""
    res = os.path.join(book, "files", "res")
    names = ["pages/page_%04d.jpg" % k, "mobile/page%04d_i1.jpg" % (k + 1), "mobile/page%04d_i2.jpg" % (k + 1)]
    out = []
    for n in names:
        p = os.path.join(res, n)
        if os.path.exists(p):
            out.append((n, picture_size(p)))
    return out


def expected_picture(choices, need):
    """The smallest picture that covers the need (3 % slack), else the largest."""
    ordered = sorted(choices, key=lambda c: c[1][0] * c[1][1])
    for name, size in ordered:
        if size[0] >= need * 0.97:
            return name
    return ordered[-1][0]


def page_of(url):
    m = PICTURE.search(urllib.parse.unquote(url))
    if not m:
        return None
    if m.group(2):
        return int(m.group(2))
    if m.group(3):
        return int(m.group(3)) - 1
    return int(m.group(4))


def url_of(mode, book, server, rest="index.html"):
    # Over HTTP one server serves the folder that holds every book.
    if mode == "http":
        return server.base + urllib.parse.quote(os.path.basename(os.path.abspath(book))) + "/" + rest
    return vd.book_url(mode, book, server, rest)


def local_file(url, book, server):
    if server and url.startswith(server.base):
        root = os.path.dirname(os.path.abspath(book))
        return os.path.join(root, urllib.parse.unquote(url[len(server.base):].split("?")[0].split("#")[0]))
    if url.startswith("file://"):
        return urllib.parse.unquote(url[len("file://"):].split("?")[0].split("#")[0])
    return None


# --- groups ---------------------------------------------------------------------------------------

def group_phone(b, args, server):
    b.phone()
    ok, start = b.goto(url_of(args.mode, args.book9, server))
    report("phone_opens", ok and b.js("Turnleaf.viewer.single"), b.js("document.body.innerText.slice(0,200)"))
    if not ok:
        return
    if args.shots:
        b.screenshot(os.path.join(args.shots, "reader-phone-%s.png" % args.mode))
    width = b.js("document.querySelector('.tl-slot .tl-page').getBoundingClientRect().width")
    need = width * 2
    asked = [r["request"]["url"] for r in b.requests_since(start)]
    wrong, seen = [], []
    for url in asked:
        k = page_of(url)
        if k is None or "/thumbnails/" in url:
            continue
        choice = expected_picture(page_pictures(args.book9, k), need)
        seen.append(urllib.parse.unquote(url).split("/res/")[-1])
        if not urllib.parse.unquote(url).endswith(choice):
            wrong.append("%s (wanted %s)" % (url.split("/res/")[-1], choice))
    report("phone_pictures_fit", seen and not wrong, "need %.0f px; asked %s; wrong %s" % (need, seen, wrong))
    report("phone_no_page_picture", not any("/res/pages/page_" in u for u in asked), seen)
    # Zoomed in, the page asks for a sharper picture.
    start = len(b.events)
    b.js("Turnleaf.viewer.zoom(2)")
    sharper = b.wait("(function(){var i=document.querySelector('.tl-slot .tl-page img.tl-picture');"
                     "return i && /res\\/pages\\/page_/.test(i.src) && i.complete && i.naturalWidth > 0;})()")
    report("phone_zoom_sharper", sharper, [r["request"]["url"].split("/res/")[-1] for r in b.requests_since(start)])

    # The browser's own pinch zoom is not blocked, and the pinched page gets a sharper picture. (Headless
    # Chromium synthesizes a touch pinch only as a touchpad pinch; the book's own wheel zoom is switched
    # off so that the browser takes it.)
    b.goto(url_of(args.mode, args.book9, server))
    actions = b.js("[getComputedStyle(document.querySelector('.tl-root')).touchAction,"
                   "getComputedStyle(Turnleaf.viewer.stage).touchAction, getComputedStyle(document.body).touchAction]")
    report("phone_pinch_allowed", all(a in ("auto", "manipulation") or "pinch-zoom" in a for a in actions), actions)
    # The whole book data replaces the start's book object once it has come: switch the wheel zoom off
    # on the book that stays.
    b.wait("Turnleaf.viewer.complete")
    b.js("Turnleaf.viewer.book.zoomwheel = false")
    b.send("Input.synthesizePinchGesture", {"x": 187, "y": 333, "scaleFactor": 2.0, "gestureSourceType": "mouse"})
    pinched = b.wait("visualViewport.scale > 1.9 && /res\\/pages\\/page_0000/.test("
                     "document.querySelector('.tl-slot img.tl-picture').src)")
    report("phone_pinch_sharper", pinched, b.js("[visualViewport.scale, document.querySelector('.tl-slot img.tl-picture').src]"))


def first_spread_bytes(b, args, server, book):
    ok, start = b.goto(url_of(args.mode, book, server))
    if not ok:
        return None, None, []
    painted = b.js("performance.timeOrigin + Turnleaf.viewer.firstPaint") / 1000.0
    shown = [p - 1 for p in b.js(SHOWN)]
    total, names = 0, []
    for r in b.requests_since(start):
        if r.get("wallTime", 0) > painted:
            continue
        # The pictures of the pages beside the spread follow once it stands; on a busy machine the first
        # of them may be asked before its paint is noted. They are the same for any book.
        page = page_of(r["request"]["url"])
        if page is not None and page not in shown:
            continue
        path = local_file(r["request"]["url"], book, server)
        if path and os.path.isfile(path):
            total += os.path.getsize(path)
            names.append(os.path.relpath(path, book))
    return total, names, b.requests_since(start)


def group_start(b, args, server):
    b.desktop()
    small, small_names, _ = first_spread_bytes(b, args, server, args.book9)
    big, big_names, _ = first_spread_bytes(b, args, server, args.book300)
    report("start_opens", small is not None and big is not None, "")
    if small is None or big is None:
        return
    report("start_bytes", big <= small * 1.10, "300 pages %d bytes, 9 pages %d bytes; %s" % (big, small, big_names))
    late = [n for n in big_names if re.search(r"(bookdata|searchdata)\.js$|mag\.swf$|links\.json$|search\.txt$", n)]
    report("start_without_whole_book", not late, late)
    rest = b.wait("Turnleaf.viewer.complete && Turnleaf.viewer.book.pages.length === 300 && "
                  "Turnleaf.viewer.data.toc.length > 0 && !Turnleaf.viewer.book.pages[250].pending")
    report("rest_arrives", rest, "")
    ok, _ = b.goto(url_of(args.mode, args.book300, server) + "#/page/200")
    shown = b.wait(SHOWN + ".indexOf(200) >= 0")
    report("far_page_opens", ok and shown, b.js(SHOWN) if ok else "")
    # The spread's own pictures are asked for before those of the pages beside it.
    ok, start = b.goto(url_of(args.mode, args.book9, server) + "#/page/4")
    shown = [p - 1 for p in b.js(SHOWN)]

    def asked_order():
        pages = [page_of(r["request"]["url"]) for r in b.requests_since(start)]
        return [k for k in pages if k is not None]

    # The pages beside the spread follow once it is shown.
    b.until(lambda: len(asked_order()) > len(shown))
    order = asked_order()
    first = order[:len(shown)]
    report("visible_first", ok and sorted(first) == sorted(shown) and len(order) > len(shown),
           "asked in order %s, shown %s" % (order, shown))


def page_rect(page):
    return ("(function(){var r=document.querySelector('.tl-slot .tl-page[data-page=\"%d\"]').getBoundingClientRect();"
            "return [r.left, r.top, r.width, r.height];})()" % page)


def page_fraction(b, page, x, y):
    """Where (x, y) of the window lies on the page, once the page has stopped moving."""
    r = b.settled(page_rect(page))
    return ((x - r[0]) / r[2], (y - r[1]) / r[3])


def group_zoom(b, args, server):
    b.desktop()
    ok, _ = b.goto(url_of(args.mode, args.book9, server) + "#/page/2")
    report("zoom_opens", ok and b.js(SHOWN) == [2, 3], b.js(SHOWN) if ok else "")
    if not ok:
        return
    r = b.settled(page_rect(3))
    x, y = r[0] + 0.7 * r[2], r[1] + 0.35 * r[3]
    before = page_fraction(b, 3, x, y)
    src0 = b.js("document.querySelector('.tl-slot .tl-page[data-page=\"3\"] img.tl-picture').src")
    b.wheel(x, y, -120)
    b.wait("Turnleaf.viewer.zoomIndex === 1")
    after = page_fraction(b, 3, x, y)
    report("zoom_point_kept", max(abs(after[0] - before[0]), abs(after[1] - before[1])) < 0.01,
           "page point %s before, %s after" % (before, after))
    b.wheel(x, y, -120)
    b.wait("Turnleaf.viewer.zoomIndex === 2")
    sharp = ("(function(){var i=document.querySelector('.tl-slot .tl-page[data-page=\"3\"] img.tl-picture');"
             "var r=i.getBoundingClientRect(); return i.complete && i.naturalWidth >= r.width * 0.97 && i.src !== %s;})()"
             % json.dumps(src0))
    ok = b.wait(sharp)
    info = b.js("(function(){var i=document.querySelector('.tl-slot .tl-page[data-page=\"3\"] img.tl-picture');"
                "return [i.src.split('/res/')[1], i.naturalWidth, i.getBoundingClientRect().width];})()")
    report("zoom_sharper", ok and info[0] == "pages/page_0002.jpg", "%s from %s" % (info, src0.split("/res/")[-1]))
    mid = page_fraction(b, 3, x, y)
    b.js("Turnleaf.viewer.stage.focus()")
    left0 = b.js("Turnleaf.viewer.stage.scrollLeft")
    b.press("ArrowRight", "ArrowRight", 39)
    b.wait("Turnleaf.viewer.stage.scrollLeft > %s" % json.dumps(left0))
    left1 = b.settled("Turnleaf.viewer.stage.scrollLeft")
    report("zoom_pan_keys", left1 > left0 and b.js(SHOWN) == [2, 3], "scroll %s -> %s" % (left0, left1))
    b.press("ArrowLeft", "ArrowLeft", 37)
    b.wait("Turnleaf.viewer.stage.scrollLeft < %s" % json.dumps(left1))
    mid = page_fraction(b, 3, x, y)
    b.wheel(x, y, 120)
    b.wait("Turnleaf.viewer.zoomIndex === 1")
    out = page_fraction(b, 3, x, y)
    report("zoom_out_point_kept", max(abs(out[0] - mid[0]), abs(out[1] - mid[1])) < 0.01, "%s -> %s" % (mid, out))


AXE_RUN = ("axe.run(document, {resultTypes: ['violations']}).then(function(r){ return r.violations.filter(function(v){"
           "return v.impact === 'serious' || v.impact === 'critical';}).map(function(v){ return v.id + ' (' + v.impact + '): ' +"
           "v.nodes.slice(0, 3).map(function(n){ return n.target.join(' '); }).join(' | '); }); })")


def audit(b, axe, name):
    b.js(axe + "\n;true")
    found = b.js(AXE_RUN)
    report(name, found == [], found)


def group_access(b, args, server):
    if not os.path.isfile(args.axe):
        report("axe_loaded", False, "%s is missing: run scripts/test-tools" % args.axe)
        return
    with open(args.axe, encoding="utf-8") as f:
        axe = f.read()
    b.desktop()
    ok, _ = b.goto(url_of(args.mode, args.book9, server))
    report("axe_loaded", ok, "")
    if not ok:
        return
    b.wait(SETTLED)
    audit(b, axe, "axe_spread")
    names = b.js("Array.prototype.filter.call(document.querySelectorAll('.tl-root button'), function(x){"
                 "return x.offsetParent !== null && !(x.getAttribute('aria-label') || x.textContent.trim());}).length")
    sides = b.js("[document.querySelector('.tl-side-left').getAttribute('aria-label'),"
                 "document.querySelector('.tl-side-right').getAttribute('aria-label')]")
    report("labels", names == 0 and sides == ["Previous page", "Next page"], "unnamed %s, sides %s" % (names, sides))
    alts = b.js("Array.prototype.map.call(document.querySelectorAll('.tl-slot img.tl-picture'), function(i){return i.alt;})")
    report("alt_texts", alts == ["Page 1"], alts)

    # Space turns, Shift+Space turns back; each turn is announced.
    b.js("Turnleaf.viewer.stage.focus()")
    b.press(" ", "Space", 32, " ")
    turned = b.wait(READY + " && Turnleaf.viewer.current === 1")
    said = b.js("document.querySelector('.tl-sr[aria-live]').textContent")
    report("announces", "Page 2" in said and "Page 3" in said, said)
    b.press(" ", "Space", 32, " ", modifiers=8)
    back = b.wait(READY + " && Turnleaf.viewer.current === 0")
    report("space_turns", turned and back, "")

    # The page's text from the book's page texts (the heading of page 3).
    b.press("PageDown", "PageDown", 34)
    b.wait(READY + " && Turnleaf.viewer.current === 1")
    text = b.wait("(function(){var t=document.querySelector('.tl-slot .tl-page[data-page=\"3\"] .tl-textlayer');"
                  "return t && /Motivation/.test(t.textContent);})()")
    report("text_layer", text, "")

    # A panel takes the focus and gives it back.
    b.js("document.querySelector('[data-action=toc]').focus()")
    b.press("Enter", "Enter", 13, "\r")
    inside = b.wait("!!document.querySelector('.tl-panel') && document.querySelector('.tl-panel').contains(document.activeElement)")
    report("panel_focus", inside, b.js("document.activeElement.outerHTML.slice(0,120)"))
    audit(b, axe, "axe_panel")
    b.press("Escape", "Escape", 27)
    back = b.wait("!document.querySelector('.tl-panel') && document.activeElement === document.querySelector('[data-action=toc]')")
    report("escape_returns_focus", back, b.js("document.activeElement.outerHTML.slice(0,120)"))

    # A link on the page is reached by Tab and followed by Enter.
    b.press("Home", "Home", 36)
    b.wait(READY + " && Turnleaf.viewer.current === 0")
    b.js("Turnleaf.viewer.stage.focus()")
    b.press("Tab", "Tab", 9)
    focused = b.js("document.activeElement.classList.contains('tl-link') && document.activeElement.getAttribute('aria-label')")
    b.press("Enter", "Enter", 13, "\r")
    followed = b.wait(READY + " && " + SHOWN + ".indexOf(%d) >= 0" % args.link_page)
    report("link_by_tab", focused == "Page %d" % args.link_page and followed, "focused %s" % focused)

    b.press("p", "KeyP", 80, modifiers=2)
    b.wait("!!document.querySelector('.tl-print-dialog')")
    audit(b, axe, "axe_print_dialog")
    b.press("Escape", "Escape", 27)

    b.phone()
    b.goto(url_of(args.mode, args.book9, server))
    b.wait(SETTLED)
    audit(b, axe, "axe_phone")
    b.desktop()
    b.goto(url_of(args.mode, args.locked, server) + "#/page/%d" % args.locked_from, ready=False)
    b.wait("!!document.querySelector('.tl-password')")
    audit(b, axe, "axe_password")


def pdf_facts(data, work, name):
    path = os.path.join(work, name + ".pdf")
    with open(path, "wb") as f:
        f.write(data)
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True).stdout
    pages = int(re.search(r"Pages:\s+(\d+)", info).group(1))
    size = re.search(r"Page size:\s+([\d.]+) x ([\d.]+) pts", info)
    listing = subprocess.run(["pdfimages", "-list", path], capture_output=True, text=True).stdout.splitlines()[2:]
    images = []
    for line in listing:
        cols = line.split()
        # page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
        if len(cols) >= 14 and cols[2] == "image":
            images.append({"page": int(cols[0]), "w": int(cols[3]), "h": int(cols[4]),
                           "xppi": float(cols[12]), "yppi": float(cols[13])})
    return pages, (float(size.group(1)), float(size.group(2))), images


def whole_on_sheet(images, pages, sheet, picture):
    """One picture per sheet, the page picture's pixels, its shape kept and inside the sheet."""
    faults = []
    for p in range(1, pages + 1):
        mine = [i for i in images if i["page"] == p]
        if len(mine) != 1:
            faults.append("sheet %d holds %d pictures" % (p, len(mine)))
            continue
        i = mine[0]
        w_pt, h_pt = i["w"] / i["xppi"] * 72, i["h"] / i["yppi"] * 72
        if (i["w"], i["h"]) != picture:
            faults.append("sheet %d: picture %dx%d" % (p, i["w"], i["h"]))
        if abs(i["xppi"] - i["yppi"]) > 0.02 * i["xppi"]:
            faults.append("sheet %d: shape changed (%s x %s ppi)" % (p, i["xppi"], i["yppi"]))
        if w_pt > sheet[0] + 1 or h_pt > sheet[1] + 1 or w_pt < sheet[0] * 0.6:
            faults.append("sheet %d: %.0f x %.0f pt on %.0f x %.0f" % (p, w_pt, h_pt, sheet[0], sheet[1]))
    return faults


def group_print(b, args, server):
    work = tempfile.mkdtemp(prefix="tl-reader-print-")
    try:
        b.desktop()
        ok, _ = b.goto(url_of(args.mode, args.book9, server) + "#/page/2")
        if not ok:
            report("ctrl_p_dialog", False, "the book did not open")
            return
        b.js("window.__prints = 0; window.print = function () { window.__prints++; }; true")
        b.js("Turnleaf.viewer.stage.focus()")
        b.press("p", "KeyP", 80, modifiers=2)
        dialog = b.wait("!!document.querySelector('.tl-print-dialog')")
        choice = b.js("(document.querySelector('.tl-print-dialog input[name=tl-print]:checked')||{}).value")
        report("ctrl_p_dialog", dialog and choice == "spread", choice)
        picture = picture_size(os.path.join(args.book9, "files/res/pages/page_0001.jpg"))
        b.press("Enter", "Enter", 13, "\r")
        printed = b.wait("window.__prints === 1")
        sheets = b.js("document.querySelectorAll('body > .tl-print .tl-print-sheet').length")
        data = base64.b64decode(b.send("Page.printToPDF", {"printBackground": True})["data"])
        pages, sheet, images = pdf_facts(data, work, "spread")
        report("spread_printed", printed and sheets == 2 and pages == 2, "sheets %s, PDF pages %s" % (sheets, pages))
        faults = whole_on_sheet(images, pages, (sheet[0] - 2 * 22.6, sheet[1] - 2 * 22.6), picture)
        report("spread_pages_whole", pages == 2 and not faults, faults or images)
        b.js("window.dispatchEvent(new Event('afterprint'))")

        b.js("document.querySelector('[data-action=print]').click()")
        b.wait("!!document.querySelector('.tl-print-dialog')")
        b.js("(function(){var d=document.querySelector('.tl-print-dialog');"
             "d.querySelector('input[value=range]').checked=true; var n=d.querySelectorAll('.tl-print-number');"
             "n[0].value='4'; n[1].value='2'; d.querySelector('.tl-ok').click();})()")
        printed = b.wait("window.__prints === 2")
        data = base64.b64decode(b.send("Page.printToPDF", {"printBackground": True})["data"])
        pages, sheet, images = pdf_facts(data, work, "range")
        faults = whole_on_sheet(images, pages, (sheet[0] - 2 * 22.6, sheet[1] - 2 * 22.6), picture)
        report("range_printed", printed and pages == 3 and not faults, "PDF pages %s %s" % (pages, faults))
        b.js("window.dispatchEvent(new Event('afterprint'))")

        # The browser's own print (its menu) prints the spread shown.
        data = base64.b64decode(b.send("Page.printToPDF", {"printBackground": True})["data"])
        pages, sheet, images = pdf_facts(data, work, "menu")
        report("menu_print", pages == 2 and len(images) == 2, "PDF pages %s, pictures %s" % (pages, len(images)))

        # The browser's own print gets the pictures on the screen: the reader never fetches print pictures
        # for a print it did not start.
        screen = b.js("Array.prototype.map.call(document.querySelectorAll('.tl-slot .tl-page img.tl-picture'),"
                      "function(i){return [i.naturalWidth, i.naturalHeight];})")
        printed = sorted((i["w"], i["h"]) for i in images)
        report("menu_print_screen_pictures", pages == 2 and printed == sorted(tuple(x) for x in screen),
               "printed %s, on the screen %s" % (printed, screen))

        # The page with the page editor's elements: on its sheet, with the page picture, as the reader
        # shows it (print_judge.py prints the checks editor_text and editor_picture).
        b.js("document.querySelector('[data-action=print]').click()")
        b.wait("!!document.querySelector('.tl-print-dialog')")
        b.js("(function(){var d=document.querySelector('.tl-print-dialog');"
             "d.querySelector('input[value=range]').checked=true; var n=d.querySelectorAll('.tl-print-number');"
             "n[0].value='%d'; n[1].value='%d'; d.querySelector('.tl-ok').click();})()"
             % (args.editor_page, args.editor_page))
        if not b.wait("window.__prints === 3"):
            report("editor_text", False, "the page was not printed")
            return
        path = os.path.join(work, "editor.pdf")
        with open(path, "wb") as f:
            f.write(base64.b64decode(b.send("Page.printToPDF", {"printBackground": True})["data"]))
        if args.shots:
            shutil.copy(path, os.path.join(args.shots, "printed-editor-page-%s.pdf" % args.mode))
        judge = os.path.join(os.path.dirname(os.path.abspath(__file__)), "print_judge.py")
        subprocess.run([sys.executable, judge, "--pdf", path, "--sheet", "1", "--prefix", "editor"] +
                       shlex.split(args.editor_judge), check=False)
        b.js("window.dispatchEvent(new Event('afterprint'))")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def print_pictures_asked(b, start, book, server):
    """The book's print pictures (each page's `print` file) among the requests since `start`, with
    their sizes in bytes, and the bytes of every file asked for."""
    prints = set(b.js("Turnleaf.viewer.book.pages.map(function(p){return Turnleaf.files.bookPath(p.print, true);})"
                      ".filter(Boolean)"))
    asked, total = [], 0
    for r in b.requests_since(start):
        path = local_file(r["request"]["url"], book, server)
        if not path or not os.path.isfile(path):
            continue
        total += os.path.getsize(path)
        rel = os.path.relpath(path, os.path.join(book, "files")).replace(os.sep, "/")
        if rel in prints:
            asked.append((rel, os.path.getsize(path)))
    return prints, asked, total


def console_faults(b, start):
    """Errors and warnings of the console since `start`: its log, console calls and uncaught exceptions."""
    out = []
    for e in b.events[start:]:
        m, p = e.get("method"), e.get("params", {})
        if m == "Log.entryAdded" and p["entry"].get("level") in ("error", "warning"):
            out.append("%s %s" % (p["entry"].get("text", ""), p["entry"].get("url", "")))
        elif m == "Runtime.consoleAPICalled" and p.get("type") in ("error", "warning", "assert"):
            out.append(" ".join(str(a.get("value", a.get("description", ""))) for a in p.get("args", [])))
        elif m == "Runtime.exceptionThrown":
            out.append(p["exceptionDetails"].get("text", "") + " " + str(p["exceptionDetails"].get("exception", {}).get("description", "")))
    return out


def group_visit(b, args, server):
    """A visit of two turns, without search and without printing, on a desktop and on a phone: no print
    picture is fetched, and the console stays clean (no missing file, not even /favicon.ico)."""
    b.send("Log.enable")
    for device in ("desktop", "phone"):
        getattr(b, device)()
        if server:
            del server.failed[:]
        ok, start = b.goto(url_of(args.mode, args.book9, server))
        if not ok:
            report("visit_opens_" + device, False, "the book did not open")
            continue
        for n in (1, 2):
            b.js("Turnleaf.viewer.stage.focus(); true")
            b.press("PageDown", "PageDown", 34)
            b.wait(READY + " && Turnleaf.viewer.current === %d" % n)
        # The pages beside the spread are fetched once it stands; a print picture used to follow them.
        beside = b.js("Turnleaf.spreads.pagesOf(Turnleaf.viewer.spreads[3])") or []
        b.until(lambda: all(any(page_of(r["request"]["url"]) == k for r in b.requests_since(start)) for k in beside))
        b.pump(2.0)  # only to see that nothing else is fetched
        prints, asked, total = print_pictures_asked(b, start, args.book9, server)
        report("visit_no_print_pictures_" + device, bool(prints) and not asked and total > 0,
               "print pictures asked %s of %d bytes asked in all; the book's print pictures %s"
               % (asked, total, sorted(prints)[:3]))
        faults = console_faults(b, start) + ["%s (%d)" % f for f in (server.failed if server else [])]
        report("visit_console_clean_" + device, not faults, faults[:5])


def group_finger(b, args, server):
    b.phone()
    ok, _ = b.goto(url_of(args.mode, args.book9, server) + "#/page/2")
    report("finger_opens", ok and b.js(SHOWN) == [2], b.js(SHOWN) if ok else "")
    if not ok:
        return
    book_rect = "(function(){var r=Turnleaf.viewer.bookNode.getBoundingClientRect(); return [r.left, r.top, r.width, r.height];})()"
    r = b.settled(book_rect)
    x, y = r[0] + 0.7 * r[2], r[1] + 0.5 * r[3]
    b.touch("touchStart", x, y)
    for step in range(1, 7):
        b.touch("touchMove", x - 20 * step, y)

    def follows():
        moved = b.js("Turnleaf.viewer.bookNode.getBoundingClientRect().left") - r[0]
        peek = b.js("(function(){var p=document.querySelector('.tl-peek .tl-page'); return p && +p.getAttribute('data-page');})()")
        return abs(moved + 120) < 12 and peek == 3, "moved %.1f, next page beside: %s" % (moved, peek)

    report("page_follows", *b.until_check(follows))
    b.touch("touchEnd")
    turned = b.wait(READY + " && " + SHOWN + ".length === 1 && " + SHOWN + "[0] === 3")
    report("turn_on_release", turned, b.js(SHOWN))
    b.settled(book_rect)
    b.touch("touchStart", x, y)
    b.touch("touchMove", x - 10, y)
    b.touch("touchMove", x - 20, y)
    b.touch("touchEnd")

    def returned():
        left = b.js("Turnleaf.viewer.bookNode.getBoundingClientRect().left") - r[0]
        shown = b.js(SHOWN)
        return (shown == [3] and abs(left) < 2 and not b.js("!!document.querySelector('.tl-peek')"),
                "shown %s, offset %.1f" % (shown, left))

    report("short_drag_returns", *b.until_check(returned))


def group_features(b, args, server):
    b.desktop()
    ok, _ = b.goto(url_of(args.mode, args.book9, server) + "#/page/4")
    if not ok:
        report("bookmark_added", False, "the book did not open")
        return
    b.js("localStorage.clear(); true")
    b.js("document.querySelector('[data-action=bookmarks]').click()")
    b.wait("!!document.querySelector('.tl-panel-bookmarks .tl-add')")
    b.js("document.querySelector('.tl-panel-bookmarks .tl-add').click()")
    added = b.js("Array.prototype.map.call(document.querySelectorAll('.tl-panel-bookmarks .tl-own'), function(a){return a.getAttribute('href');})")
    report("bookmark_added", added == ["#/page/4"], added)
    b.goto(url_of(args.mode, args.book9, server))
    b.js("document.querySelector('[data-action=bookmarks]').click()")
    b.wait("!!document.querySelector('.tl-panel-bookmarks')")
    b.js("(document.querySelector('.tl-panel-bookmarks .tl-own')||document.body).click()")
    kept = b.wait(READY + " && " + SHOWN + ".indexOf(4) >= 0")
    report("bookmark_kept", kept, b.js(SHOWN))

    b.js("document.querySelector('[data-action=share]').click()")
    b.wait("!!document.querySelector('.tl-panel-share input')")
    link = b.js("document.querySelector('.tl-panel-share input').value")
    mail = b.js("document.querySelector('.tl-panel-share a').href")
    report("share_link", link.endswith("#/page/4") and urllib.parse.quote(link, safe="") in mail.replace("%2F", "%2F"),
           "%s | %s" % (link, mail[:160]))
    b.js("Turnleaf.viewer.closePanel()")

    b.js("document.querySelector('[data-action=download]') && document.querySelector('[data-action=download]').click()")
    b.wait("!!document.querySelector('.tl-panel-download')")
    hrefs = b.js("Array.prototype.map.call(document.querySelectorAll('.tl-panel-download a[download]'), function(a){return a.href;})") or []
    missing = [h for h in hrefs if not os.path.isfile(local_file(h, args.book9, server) or "")]
    report("download_links", len(hrefs) >= 2 and not missing, "links %s, missing %s" % (hrefs, missing))
    b.js("Turnleaf.viewer.closePanel()")

    b.js("document.querySelector('[data-action=play]').click()")
    started = b.js("Turnleaf.viewer.current")
    turned = b.wait("Turnleaf.viewer.current > %d" % started)
    report("slideshow_turns", turned, "from spread %s to %s" % (started, b.js("Turnleaf.viewer.current")))
    b.js("document.querySelector('[data-action=stop]').click()")
    b.wait(READY)
    at = b.js("Turnleaf.viewer.current")
    b.pump(1.6)
    report("slideshow_stops", b.js("Turnleaf.viewer.current") == at and b.js("!Turnleaf.viewer.timer"), "")

    b.goto(url_of(args.mode, args.book9, server) + "#/page/%d" % args.sound_page)
    playing = b.wait("(function(){var a=document.querySelector('.tl-slot .tl-page[data-page=\"%d\"] audio');"
                     "window.__sound = a; return a && !a.paused && a.currentTime > 0;})()" % args.sound_page)
    report("media_plays", playing, "")
    b.press("End", "End", 35)
    b.wait(READY + " && Turnleaf.viewer.current === Turnleaf.viewer.spreads.length - 1")
    paused = b.js("!!window.__sound && window.__sound.paused")
    report("media_pauses", paused, "")

    ok, _ = b.goto(url_of(args.mode, args.locked, server))
    b.press("End", "End", 35)
    asked = b.wait("!!document.querySelector('.tl-password input')")
    report("password_asked", ok and asked and b.js(SHOWN) == [1], b.js(SHOWN))
    b.js("(function(){var f=document.querySelector('.tl-password'); f.querySelector('input').value='wrong';"
         "f.querySelector('.tl-ok').click();})()")
    wrong = b.js("document.querySelector('.tl-password .tl-wrong').textContent")
    report("password_wrong", bool(wrong) and b.js(SHOWN) == [1], wrong)
    b.js("(function(){var f=document.querySelector('.tl-password'); f.querySelector('input').value=%s;"
         "f.querySelector('.tl-ok').click();})()" % json.dumps(args.password))
    opened = b.wait(READY + " && !document.querySelector('.tl-password') && " + SHOWN + ".indexOf(9) >= 0")
    report("password_opens", opened, b.js(SHOWN))


GROUPS = {"phone": group_phone, "start": group_start, "zoom": group_zoom, "access": group_access,
          "print": group_print, "finger": group_finger, "features": group_features, "visit": group_visit}


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--chromium", default=shutil.which("chromium") or "/usr/bin/chromium")
    p.add_argument("--group", choices=sorted(GROUPS), required=True)
    p.add_argument("--mode", choices=["file", "http"], default="file")
    p.add_argument("--book9", required=True)
    p.add_argument("--book300", required=True)
    p.add_argument("--locked", required=True)
    p.add_argument("--axe", default="")
    p.add_argument("--password", default="")
    p.add_argument("--locked-from", type=int, default=4)
    p.add_argument("--link-page", type=int, default=6)
    p.add_argument("--sound-page", type=int, default=2)
    p.add_argument("--editor-page", type=int, default=5)
    p.add_argument("--editor-judge", default="", help="print_judge.py's arguments for the editor page's elements")
    p.add_argument("--shots")
    args = p.parse_args()
    server = None
    if args.mode == "http":
        # One server for the three books, side by side.
        server = vd.Server(os.path.dirname(os.path.abspath(args.book9)))
    b = Reader(args.chromium)
    try:
        b.send("Page.addScriptToEvaluateOnNewDocument", {"source": vd.HOST_SCRIPT})
        GROUPS[args.group](b, args, server)
    except Exception as e:  # a check that could not run is a failure, with its reason
        report("driver", False, repr(e))
    finally:
        b.close()
        if server:
            server.stop()


if __name__ == "__main__":
    main()
