#!/usr/bin/env python3
"""Opens a published book of pages in two colours on a green stage in headless Chromium (see
viewer_driver.py), shows each spread and judges the screenshot's pixels: along a row and a column
through the pages no pixel may be grey (the default page colour showing beside a page picture), and
the two pages of a spread must meet at the spine (no stage pixel between them).

    spread_driver.py --book DIR [--shots DIR]

Prints CHECK lines as viewer_driver.py.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from viewer_driver import HOST_SCRIPT, READY, Browser, book_url, report  # noqa: E402

GEOMETRY = """(function(){
  var v = Turnleaf.viewer, b = v.bookNode.getBoundingClientRect(), out = {book: [b.left, b.top, b.width, b.height], slots: []};
  v.bookNode.querySelectorAll('.tl-slot').forEach(function (s) {
    if (s.classList.contains('tl-empty') || s.style.display === 'none') return;
    var r = s.getBoundingClientRect(); out.slots.push([r.left, r.top, r.width, r.height]);
  });
  return out; })()"""

PICTURES = """(function(){ return Array.prototype.map.call(Turnleaf.viewer.bookNode.querySelectorAll('img'), function (i) {
  var r = i.getBoundingClientRect(), c = document.createElement('canvas'); c.width = c.height = 1;
  var g = c.getContext('2d'); g.drawImage(i, i.naturalWidth / 2, i.naturalHeight / 2, 1, 1, 0, 0, 1, 1);
  var px = Array.prototype.slice.call(g.getImageData(0, 0, 1, 1).data);
  return [i.getAttribute('src'), i.complete, i.naturalWidth, r.left, r.top, r.width, r.height, px,
    getComputedStyle(i).visibility, getComputedStyle(i.parentNode).opacity, i.parentNode.style.cssText];
}); })()"""


def pixels(png):
    """Width, height and the RGB bytes of a PNG, through ImageMagick's binary PPM."""
    data = subprocess.run(["convert", png, "-depth", "8", "ppm:-"], capture_output=True, check=True).stdout
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    w, h = int(fields[1]), int(fields[2])
    return w, h, data[at + 1:]


class Shot:
    def __init__(self, png):
        self.w, self.h, self.rgb = pixels(png)

    def at(self, x, y):
        i = 3 * (int(y) * self.w + int(x))
        return tuple(self.rgb[i:i + 3])


def grey(p):
    return max(p) - min(p) < 16 and 110 < sum(p) / 3 < 240


def stage(p):
    return p[1] > 120 and p[0] < p[1] - 60 and p[2] < p[1] - 60


def line(shot, points):
    return [shot.at(x, y) for x, y in points if 0 <= x < shot.w and 0 <= y < shot.h]


PAINTED = """Promise.all(Array.prototype.map.call(Turnleaf.viewer.bookNode.querySelectorAll('img'), function (i) {
  return i.decode().catch(function () {}); })).then(function () { return new Promise(function (r) {
  requestAnimationFrame(function () { requestAnimationFrame(function () { r(true); }); }); }); })"""


def shaded_stage(p):
    return p[0] < 30 and p[2] < 30 and 30 < p[1] < 170


def judge(b, name, work, shots, check_spine, narrow=False, short=False, turning=False):
    b.js(PAINTED)
    png = os.path.join(work, name + ".png")
    b.screenshot(png)
    if shots:
        shutil.copy(png, os.path.join(shots, "spread-" + name + ".png"))
    shot = Shot(png)
    g = b.js(GEOMETRY)
    bx, by, bw, bh = g["book"]
    slots = g["slots"]
    if not slots:
        report(name + "_no_band", False, "no page shown")
        return
    top = min(s[1] for s in slots)
    bottom = max(s[1] + s[3] for s in slots)
    mid_y = (top + bottom) / 2
    row = line(shot, [(x, mid_y) for x in range(int(bx) - 20, int(bx + bw) + 20)])
    columns = []
    for s in slots:
        cx = s[0] + s[2] / 2
        columns += line(shot, [(cx, y) for y in range(int(by) - 20, int(by + bh) + 20)])
    bands = [p for p in row + columns if grey(p)]
    detail = "" if not bands else b.js(PICTURES)
    report(name + "_no_band", not bands, "%d grey pixels, first %s; slots %s %s" % (len(bands), bands[:1], slots, detail))
    inside = [i for i, p in enumerate(row) if not stage(p)]
    if turning:
        # The turning page's shade falls on its paper; beside a small page only the page's own
        # shadow (a few pixels) darkens the stage.
        dark = [p for p in row if shaded_stage(p)]
        report(name + "_shade_on_paper", len(dark) < 40, "%d darkened stage pixels on the row" % len(dark))
    if check_spine:
        gap = [row[i] for i in range(inside[0], inside[-1] + 1) if stage(row[i])] if inside else ["nothing"]
        report(name + "_meet_at_spine", not gap, "%d stage pixels between the pages; slots %s" % (len(gap), slots))
    if narrow:
        width = inside[-1] - inside[0] + 1 if inside else 0
        report(name + "_narrow", 0 < width < 0.85 * bw, "pages %d px wide in a book of %d" % (width, bw))
    if short:
        col = line(shot, [(slots[0][0] + slots[0][2] / 2, y) for y in range(int(by), int(by + bh))])
        height = len([p for p in col if not stage(p)])
        report(name + "_short", 0 < height < 0.85 * bh, "page %d px high in a book of %d" % (height, bh))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--chromium", default=shutil.which("chromium") or "/usr/bin/chromium")
    p.add_argument("--book", required=True)
    p.add_argument("--shots")
    args = p.parse_args()
    work = tempfile.mkdtemp(prefix="tl-spread-")
    b = Browser(args.chromium)
    try:
        b.send("Page.addScriptToEvaluateOnNewDocument", {"source": HOST_SCRIPT})
        b.size(1280, 800)
        b.open(book_url("file", args.book, None))
        ok = b.wait(READY)
        report("opens", ok, "" if ok else b.js("document.body.innerText.slice(0,200)"))
        if not ok:
            return
        for index in range(4):
            b.js("Turnleaf.viewer.go(%d, 'test')" % index)
            b.wait(READY + " && Turnleaf.viewer.current === %d" % index)
            b.settled(GEOMETRY)
            judge(b, "spread%d" % index, work, args.shots, index in (1, 2), narrow=index == 1, short=index == 2)
            if index == 1:
                # Halfway through the turn from the narrow pages to the short ones.
                b.js("window.__leaf = Turnleaf.viewer.leaf(1, 2); window.__leaf.set(0.3); true")
                judge(b, "turning", work, args.shots, False, turning=True)
                b.js("window.__leaf.remove(); Turnleaf.viewer.placeSpread(1); Turnleaf.viewer.layout(); true")
    except Exception as e:  # a driver that could not run fails with its reason
        report("driver", False, repr(e))
    finally:
        b.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
