#!/usr/bin/env python3
"""Drives the page editor (res/editor/index.html) in headless Chromium as the authoring window does:
the page arrives by "d_loadPDFPage", the user's mouse and keys come as real input events, and the
editor's reports are recorded by a stand-in host. Prints one line per check:

    CHECK <name> PASS|FAIL <detail>

    editor_driver.py --editor FILE [--shots DIR]

The fixture (pictures, a page of every element kind, one missing file) is made here, in a temporary
folder. ImageMagick reads pixels of the screenshots.
"""
import argparse
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import urllib.parse
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import viewer_driver  # noqa: E402

# The authoring window lets the editor read the local files a page names (to tell a missing one).
viewer_driver.CHROMIUM_FLAGS = [f for f in viewer_driver.CHROMIUM_FLAGS if not f.startswith("--allow-file-access")]
viewer_driver.CHROMIUM_FLAGS.append("--allow-file-access-from-files")

report = viewer_driver.report


def png(path, width, height, rgb):
    row = b"\0" + bytes(rgb) * width
    raw = zlib.compress(row * height)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", raw) + chunk(b"IEND", b""))


def gif(path, rgb):
    # One pixel of one colour.
    with open(path, "wb") as f:
        f.write(b"GIF89a\x01\x00\x01\x00\x80\x00\x00" + bytes(rgb) + b"\x00\x00\x00" +
                b"\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b")


def q(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace('"', "&quot;")


def request(name, *args):
    parts = []
    for a in args:
        if isinstance(a, (int, float)):
            parts.append("<number>%s</number>" % a)
        else:
            parts.append("<string>%s</string>" % q(a))
    return '<invoke name="%s" returntype="xml"><arguments>%s</arguments></invoke>' % (name, "".join(parts))


def make_book(work):
    files = os.path.join(work, "Temp", "files")
    for sub in ("res/pages", "res/images", "res/videos", "res/sounds"):
        os.makedirs(os.path.join(files, sub), exist_ok=True)
    png(os.path.join(files, "res/pages/page.png"), 400, 500, (40, 90, 200))
    png(os.path.join(files, "res/images/prev.png"), 120, 90, (30, 160, 60))
    gif(os.path.join(files, "res/images/anim.gif"), (250, 200, 0))
    for name in ("res/videos/clip.mp4", "res/sounds/tune.mp3"):
        with open(os.path.join(files, name), "wb") as f:
            f.write(b"\0" * 64)
    # A picture the user chose elsewhere on the disk: the page names it by its full path.
    outside = os.path.join(work, "chosen pictures")
    os.makedirs(outside)
    png(os.path.join(outside, "red.png"), 100, 50, (220, 20, 20))
    return files, os.path.join(outside, "red.png")


def portrait_page(red):
    return ('<page bgcolor="4294967295">'
            '<img src="res\\pages\\page.png" left="0" top="0" width="400" height="500" orgwd="400" orght="500"/>'
            '<img src="%s" left="50" top="60" width="100" height="50" orgwd="100" orght="50" scaleX="1" scaleY="1"/>'
            '<txt left="200" top="300" width="150" height="40" content="Hello editor" font="DejaVu Serif" size="20"'
            ' color="16777215" bold="true"/>'
            '<vid src="res/videos/clip.mp4" preview="res/images/prev.png" left="20" top="380" width="120" height="90"/>'
            '<snd src="res/sounds/tune.mp3" left="300" top="20"/>'
            '<area left="250" top="150" width="100" height="80" bgcolor="16711680" alpha="0.3"/>'
            '<img src="res/images/gone.png" left="160" top="420" width="80" height="60"/>'
            '<gif src="res/images/anim.gif" left="300" top="400" width="60" height="60"/>'
            '<img yt="true" src="http://www.youtube.com/v/dQw4w9WgXcQ?version=3" left="20" top="150" width="160"'
            ' height="90"/>'
            '</page>') % q(red)


def landscape_page():
    return ('<page bgcolor="4294967295">'
            '<img src="res/pages/page.png" left="0" top="0" width="800" height="500" orgwd="400" orght="500"/>'
            '<area left="100" top="100" width="100" height="100" bgcolor="255" alpha="0.5"/>'
            '<area left="500" top="100" width="100" height="100" bgcolor="65280" alpha="0.5"/>'
            '</page>')


class Editor:
    def __init__(self, browser, url):
        self.b = browser
        self.url = url

    def open(self, width, height):
        self.b.size(width, height)
        self.b.open(self.url)
        return self.b.wait("window.Turnleaf && Turnleaf.editor && document.readyState === 'complete'")

    def call(self, name, *args):
        return self.b.js("Turnleaf.bridge.callFunction(%s)" % json.dumps(request(name, *args)))

    def raw(self, text):
        return self.b.js("Turnleaf.bridge.callFunction(%s)" % json.dumps(text))

    def clear(self):
        self.b.js("window.__calls.length = 0")

    def calls(self):
        self.b.pump(0.05)
        return viewer_driver.calls(self.b)

    def errors_told(self):
        """The error reports of the page once at least one has come."""
        return self.b.until(lambda: [c for c in self.calls() if c.startswith("fs:error:")]) or []

    def named(self, name):
        out = []
        for c in self.calls():
            m = re.match(r'<invoke name="%s" returntype="xml"><arguments>(.*)</arguments></invoke>$' % name, c)
            if m:
                out.append([v for v in re.findall(r"<(?:number|string)>(.*?)</(?:number|string)>", m.group(1))])
        return out

    def client(self, x, y):
        p = self.b.js("Turnleaf.editor.toClient(%r, %r)" % (x, y))
        return p["x"], p["y"]

    def mouse(self, kind, x, y, buttons=1, modifiers=0, count=1):
        self.b.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left",
                                                 "buttons": buttons, "clickCount": count, "modifiers": modifiers})

    def drag(self, x0, y0, x1, y1, modifiers=0, steps=5, between=None):
        (cx0, cy0), (cx1, cy1) = self.client(x0, y0), self.client(x1, y1)
        self.mouse("mousePressed", cx0, cy0, modifiers=modifiers)
        if between:
            between()
        for i in range(1, steps + 1):
            self.mouse("mouseMoved", cx0 + (cx1 - cx0) * i / steps, cy0 + (cy1 - cy0) * i / steps, modifiers=modifiers)
        self.mouse("mouseReleased", cx1, cy1, buttons=0, modifiers=modifiers)
        self.b.pump(0.1)

    def click(self, x, y, count=1):
        cx, cy = self.client(x, y)
        for c in range(1, count + 1):
            self.mouse("mousePressed", cx, cy, count=c)
            self.mouse("mouseReleased", cx, cy, buttons=0, count=c)
        self.b.pump(0.1)

    def state(self, expression):
        return self.b.js("(function(){var s=Turnleaf.editor.state; return %s;})()" % expression)


def pixel(shot, x, y):
    at = "p{%d,%d}" % (x, y)
    pixel_format = ",".join("%[fx:int(255*" + at + "." + c + ")]" for c in "rgb")
    out = subprocess.run(["convert", shot, "-format", pixel_format, "info:"], capture_output=True, text=True)
    return tuple(int(v) for v in out.stdout.strip().split(","))


def near(a, b, slack=30):
    return all(abs(x - y) <= slack for x, y in zip(a, b))


def checks(args):
    work = tempfile.mkdtemp(prefix="tl-editor-check-")
    b = viewer_driver.Browser(args.chromium)
    try:
        b.send("Page.addScriptToEvaluateOnNewDocument", {"source": viewer_driver.HOST_SCRIPT})
        files, red = make_book(work)
        ed = Editor(b, "file://" + urllib.parse.quote(os.path.abspath(args.editor)))
        if not ed.open(400, 500):
            report("opens", False, "the editor did not start")
            return
        folder = files + "\\"  # the host's text: a native folder with a Windows-style ending
        ed.call("d_loadPDFPage", portrait_page(red).replace("</page>",
                '<img src="res/images/gone2.png" left="0" top="0" width="5" height="5"/></page>'), folder, 400, 500)
        errors = ed.errors_told()
        report("missing_files_told_together", len(errors) == 1 and "gone.png" in errors[0] and "gone2.png" in errors[0],
               errors)
        ed.clear()
        ed.call("d_loadPDFPage", portrait_page(red), folder, 400, 500)
        count = ed.state("s.elements.length")
        kinds = ed.state("s.elements.map(function(e){return e.kind;}).join(',')")
        report("opens", count == 9, "%s elements: %s" % (count, kinds))

        errors = ed.errors_told()
        marked = b.js("Array.prototype.map.call(document.querySelectorAll('.ed-missing'),"
                      "function(n){return n.getAttribute('data-index');})")
        report("missing_file_marked_and_reported", len(errors) == 1 and "gone.png" in errors[0] and marked == ["6"],
               "errors %s marked %s" % (errors, marked))

        shot = os.path.join(work, "portrait.png")
        b.wait("Array.prototype.every.call(document.querySelectorAll('img'), function(i){return i.complete;})")
        b.screenshot(shot)
        if args.shots:
            shutil.copy(shot, os.path.join(args.shots, "editor-portrait.png"))
        colours = {"page": pixel(shot, 390, 250), "picture": pixel(shot, 100, 85), "preview": pixel(shot, 80, 440)}
        report("pictures_drawn", near(colours["page"], (40, 90, 200)) and near(colours["picture"], (220, 20, 20)) and
               near(colours["preview"], (30, 160, 60)), colours)

        ed.clear()
        ed.click(390, 490)
        report("page_picture_not_selectable", ed.state("s.selected") == -1 and not ed.named("f_onElemSelected"),
               ed.calls())

        ed.clear()
        ed.click(100, 85)
        report("click_selects", ed.named("f_onElemSelected") == [["1"]] and ed.state("s.selected") == 1 and
               not ed.named("f_onElemChanged"), ed.calls())

        ed.clear()
        ed.drag(100, 85, 150, 105)
        changed = ed.named("f_onElemChanged")
        report("drag_moves", changed == [["1", "100", "80", "100", "50", "1", "1", "0"]], changed)

        ed.clear()
        ed.drag(200, 130, 250, 140)
        changed = ed.named("f_onElemChanged")
        report("corner_resizes", changed == [["1", "100", "80", "150", "60", "1.5", "1.2", "0"]], changed)

        ed.clear()
        ed.drag(250, 140, 280, 140, modifiers=8)  # Shift
        changed = ed.named("f_onElemChanged")
        report("shift_corner_keeps_aspect", changed == [["1", "100", "80", "180", "72", "1.8", "1.44", "0"]], changed)

        ed.clear()
        # The turning handle sits 24 pixels above the top's middle; dragged to the right of the centre.
        ed.drag(190, 56, 320, 116, modifiers=8)
        changed = ed.named("f_onElemChanged")
        ok = len(changed) == 1 and changed[0][7] == "90" and changed[0][3:5] == ["180", "72"]
        if ok:
            left, top = int(changed[0][1]), int(changed[0][2])
            # The centre (190, 116) stays: turned 90 degrees, the corner lies at centre + (36, -90).
            ok = abs(left - 226) <= 1 and abs(top - 26) <= 1
        report("rotate_handle_turns_about_the_centre", ok, changed)

        ed.call("d_elemChanged", 1, '<img src="%s" left="100" top="80" width="100" height="50" orgwd="100" orght="50"/>'
                % q(red))
        ed.call("d_selectElem", 1)
        ed.clear()
        b.key("ArrowRight", "ArrowRight", 39)
        b.send("Input.dispatchKeyEvent", {"type": "rawKeyDown", "key": "ArrowDown", "code": "ArrowDown",
                                          "windowsVirtualKeyCode": 40, "modifiers": 8})
        b.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": "ArrowDown", "code": "ArrowDown",
                                          "windowsVirtualKeyCode": 40, "modifiers": 8})
        changed = ed.named("f_onElemChanged")
        report("arrows_nudge", [c[:3] for c in changed] == [["1", "101", "80"], ["1", "101", "90"]], changed)

        ed.clear()
        ed.click(270, 320, count=2)
        report("double_click_asks_to_edit", ed.named("f_onElemDClick") == [["2"]], ed.calls())

        # A frame drawn in an add mode: the host's command comes with the press.
        ed.clear()
        ed.drag(50, 260, 210, 290, between=lambda: ed.call("d_onPlayerMouseDown", 50, 260))
        report("frame_drawn", ed.named("f_onFlashMouseUp") == [["50", "260", "160", "30"]], ed.calls())

        # The command arriving after the press began on an element: the element stays where it was.
        ed.clear()
        before = ed.state("[s.elements[3].left, s.elements[3].top]")
        cx, cy = ed.client(60, 400)
        ed.mouse("mousePressed", cx, cy)
        ed.mouse("mouseMoved", cx + 20, cy + 20)
        ed.call("d_onPlayerMouseDown", 60, 400)
        ed.mouse("mouseMoved", cx + 40, cy + 30)
        ed.mouse("mouseReleased", cx + 40, cy + 30, buttons=0)
        b.pump(0.1)
        after = ed.state("[s.elements[3].left, s.elements[3].top]")
        report("frame_over_an_element", ed.named("f_onFlashMouseUp") == [["60", "400", "40", "30"]] and
               not ed.named("f_onElemChanged") and before == after, "%s %s %s" % (ed.calls(), before, after))

        # A click just before: the command for a press elsewhere waits for that press.
        ed.clear()
        ed.click(60, 400)
        ed.call("d_onPlayerMouseDown", 250, 40)
        ed.drag(250, 40, 290, 100)
        report("command_before_its_press", ed.named("f_onFlashMouseUp") == [["250", "40", "40", "60"]], ed.calls())

        ed.clear()
        ed.call("d_onPlayerMouseDown", 300, 250)
        ed.click(300, 250)
        report("plain_click_frame_is_empty", ed.named("f_onFlashMouseUp") == [["300", "250", "0", "0"]], ed.calls())

        ed.call("d_selectElem", 1)
        ed.call("d_removeElem", 1)
        b.pump(0.2)
        shot2 = os.path.join(work, "removed.png")
        b.screenshot(shot2)
        report("remove", ed.state("s.elements.length") == 8 and ed.state("s.selected") == -1 and
               not near(pixel(shot2, 150, 105), (220, 20, 20)) and ed.state("s.elements[1].kind") == "txt",
               pixel(shot2, 150, 105))

        ed.call("d_moveElem", 1, 2)
        report("move_order", ed.state("s.elements.slice(1,3).map(function(e){return e.kind;}).join()") == "vid,txt")

        ed.call("d_addTextElem", '<txt left="10" top="10" width="100" height="30" content="Added"/>')
        report("add_text", ed.state("s.elements.length") == 9 and ed.state("s.selected") == 8 and
               b.js("document.querySelector('[data-index=\"8\"]').textContent") == "Added")

        ed.clear()
        ed.call("d_addImgElem", '<img yt="true" src="http://www.youtube.com/v/dQw4w9WgXcQ?version=3" width="10" height="10"/>')
        ed.call("d_addImgElem", '<img yt="true" src="http://www.youtube.com/v/?version=3" width="10" height="10"/>')
        b.until(lambda: len(ed.named("f_youtubeEnd")) >= 2)
        report("youtube_check", ed.named("f_youtubeEnd") == [["0"], ["1"]], ed.calls())

        ed.call("d_propChanged", 4278255360, 400, 500, 10, 20, 380, 460, 0.95, 0.92)
        picture = ed.state("[s.elements[0].left, s.elements[0].top, s.elements[0].width, s.elements[0].height]")
        report("page_properties", picture == [10, 20, 380, 460], picture)

        length = ed.state("s.elements.length")
        ed.clear()
        ed.raw('<invoke name="d_selectElem" returntype="xml"><arguments><number>1</number>')
        ed.call("d_selectElem", "abc")
        ed.call("d_removeElem", 99)
        ed.call("d_loadPDFPage", "<page><img", folder, 400, 500)
        ed.call("d_loadPDFPage", "<page/>", folder, -1, 500)
        ed.call("d_nothing", 1)
        logs = [c for c in ed.calls() if c.startswith("fs:log:")]
        report("malformed_requests_ignored_and_logged", len(logs) == 6 and ed.state("s.elements.length") == length,
               logs)

        # Landscape: twice the page width; a click in the right half picks the element there.
        ed.b.size(1000, 500)
        b.wait("window.innerWidth === 1000")
        ed.call("d_loadPDFPage", landscape_page(), folder, 800, 500)
        b.settled("Turnleaf.editor.toClient(0, 0)")
        ed.clear()
        ed.click(550, 150)
        left_of_page = ed.client(0, 0)[0]
        report("landscape_right_half", ed.named("f_onElemSelected") == [["2"]] and left_of_page == 100,
               "%s page at x %s" % (ed.calls(), left_of_page))
        if args.shots:
            b.screenshot(os.path.join(args.shots, "editor-landscape.png"))
    finally:
        b.close()
        shutil.rmtree(work, ignore_errors=True)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--chromium", default=shutil.which("chromium") or "/usr/bin/chromium")
    p.add_argument("--editor", required=True)
    p.add_argument("--shots")
    args = p.parse_args()
    try:
        checks(args)
    except Exception as e:
        report("driver", False, repr(e))


if __name__ == "__main__":
    main()
