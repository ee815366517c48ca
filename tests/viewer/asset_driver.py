#!/usr/bin/env python3
"""Shows pictures and animations of the program's libraries in headless Chromium and prints one line
per check, as viewer_driver.py does:

    CHECK <name> PASS|FAIL <detail>

    asset_driver.py --still FILE ... --moving FILE ...      (each file shown alone in an <img>)
    asset_driver.py --page FILE --elements-page N --still-src NAME --moving-src NAME
                    [--background-moves] [--preloader]

The first form checks each file: "drawn:<file>" (the picture covers some of its box with something
other than the page behind it) and, for --moving files, "moves:<file>" (two screenshots taken 0.9 s
apart differ inside the box). The second opens a published book, shows page N and checks the page
elements whose file name ends in NAME in the same way ("still_drawn", "moving_drawn",
"moving_moves"); --background-moves checks that the book's background moves, --preloader that the
book names its preloader animation and the file is there. ImageMagick judges the pixels.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import tempfile
import urllib.parse

from viewer_driver import Browser, HOST_SCRIPT, READY, report

BACKDROP = (255, 0, 255)  # a colour no asset uses, so every other pixel is the asset's


def crop(shot, rect, out):
    x, y, w, h = [int(round(v)) for v in rect]
    subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-type", "TrueColor", out],
                   check=True)
    return out


def differing(a, b):
    """The number of pixels that differ by more than a little between two pictures of one size."""
    out = subprocess.run(["compare", "-metric", "AE", "-fuzz", "6%", a, b, "null:"], capture_output=True, text=True)
    m = re.match(r"\s*([0-9.eE+]+)", out.stderr)
    return int(float(m.group(1))) if m else -1


def not_colour(picture, rgb):
    """The number of pixels of the picture that are not (nearly) the colour rgb."""
    out = subprocess.run(["convert", picture, "-fuzz", "6%", "-fill", "black", "-opaque", "rgb(%d,%d,%d)" % rgb,
                          "-fill", "white", "+opaque", "black", "-format", "%[fx:mean*w*h]", "info:"],
                         capture_output=True, text=True)
    try:
        return int(round(float(out.stdout.strip())))
    except ValueError:
        return -1


def moves(b, rect, work, name, first=None):
    """Whether the screen changes inside rect (more than 50 pixels), looked at until it does; the
    first picture may be given as a crop already taken."""
    if first is None:
        shot = os.path.join(work, name + "-1.png")
        b.screenshot(shot)
        first = crop(shot, rect, shot + ".crop.png")
    later = os.path.join(work, name + "-2.png")

    def changed():
        b.screenshot(later)
        n = differing(first, crop(later, rect, later + ".crop.png"))
        return n > 50, "%d pixels changed" % n

    return b.until_check(changed)


def check_files(args, work):
    files = [(f, False) for f in args.still] + [(f, True) for f in args.moving]
    cells = []
    for i, (f, _) in enumerate(files):
        cells.append('<img id="a%d" src="%s" style="position:absolute;left:%dpx;top:%dpx;width:200px;height:200px;'
                     'object-fit:contain">' % (i, "file://" + urllib.parse.quote(os.path.abspath(f)), 10 + (i % 5) * 220,
                                                 10 + (i // 5) * 220))
    page = os.path.join(work, "assets.html")
    with open(page, "w") as out:
        out.write("<!DOCTYPE html><html><body style='margin:0;background:rgb(%d,%d,%d)'>%s</body></html>"
                  % (BACKDROP + ("".join(cells),)))
    b = Browser(args.chromium)
    try:
        b.size(1120, 10 + 220 * ((len(files) + 4) // 5))
        b.open("file://" + urllib.parse.quote(page))
        # Every picture decoded (or refused by the browser), so that the screen can show it.
        b.js("Promise.all(Array.prototype.map.call(document.images, function(i){"
             "return i.decode().catch(function(){});})).then(function(){return true;})")
        shot = os.path.join(work, "still.png")
        b.screenshot(shot)
        if args.shots:
            shutil.copy(shot, os.path.join(args.shots, "assets.png"))
        for i, (f, moving) in enumerate(files):
            name = os.path.basename(f)
            rect = b.js("(function(){var i=document.getElementById('a%d'); if(!i.naturalWidth) return null;"
                        "var r=i.getBoundingClientRect(); return [r.left,r.top,r.width,r.height];})()" % i)
            if not rect:
                report("drawn:" + name, False, "the browser could not show the file")
                continue
            one = crop(shot, rect, os.path.join(work, "c%d-1.png" % i))

            def drawn():
                # An animation may start empty: looked at again until it has drawn something.
                b.screenshot(shot)
                n = not_colour(crop(shot, rect, os.path.join(work, "c%d-d.png" % i)), BACKDROP)
                return n > 200, "%d pixels drawn of %dx%d" % (n, rect[2], rect[3])

            report("drawn:" + name, *b.until_check(drawn))
            if moving:
                report("moves:" + name, *moves(b, rect, work, "c%d" % i, one))
    finally:
        b.close()


def element_rect(b, page, ending):
    return b.js("(function(){var l=document.querySelectorAll('.tl-slot .tl-page[data-page=\"%d\"] img');"
                "for(var k=0;k<l.length;k++){var i=l[k]; if(i.src.slice(-%d)===%s && i.naturalWidth>0){"
                "var r=i.getBoundingClientRect(); return [r.left,r.top,r.width,r.height];}} return null;})()"
                % (page, len(ending), json.dumps(ending)))


def check_book(args, work):
    folder = os.path.dirname(os.path.abspath(args.page))
    b = Browser(args.chromium)
    try:
        b.send("Page.addScriptToEvaluateOnNewDocument", {"source": HOST_SCRIPT})
        b.size(1280, 800)
        b.open("file://" + urllib.parse.quote(os.path.abspath(args.page)))
        ready = b.wait(READY)
        report("opens", ready, b.js("document.body.innerText.slice(0,200)") if not ready else "")
        if not ready:
            return
        page = args.elements_page
        b.js("location.hash = '#/page/%d'" % page)
        b.wait(READY + " && !!document.querySelector('.tl-slot .tl-page[data-page=\"%d\"]')" % page)
        for ending in (args.still_src, args.moving_src):
            if ending:
                b.wait("(function(){var l=document.querySelectorAll('.tl-slot .tl-page[data-page=\"%d\"] img');"
                       "for(var k=0;k<l.length;k++){var i=l[k]; if(i.src.slice(-%d)===%s)"
                       "return i.decode().then(function(){return true;}, function(){return false;});} return false;})()"
                       % (page, len(ending), json.dumps(ending)))
        shot = os.path.join(work, "book.png")
        b.screenshot(shot)
        if args.shots:
            shutil.copy(shot, os.path.join(args.shots, "book-elements.png"))
        for what, ending, moving in (("still", args.still_src, False), ("moving", args.moving_src, True)):
            if not ending:
                continue
            rect = element_rect(b, page, ending)
            if not rect:
                report(what + "_drawn", False, "no picture ending in %s on page %d" % (ending, page))
                continue
            # The page is white: pixels other than white are the element's.
            drawn = not_colour(crop(shot, rect, os.path.join(work, what + ".png")), (255, 255, 255))
            report(what + "_drawn", drawn > 200, "%d pixels drawn in %s" % (drawn, rect))
            if moving:
                report(what + "_moves", *moves(b, rect, work, what))
        if args.background_moves:
            # The left part of the lower half, where the waves roll (the book lies in the middle).
            rect = b.js("(function(){var r=document.querySelector('.tl-background').getBoundingClientRect();"
                        "return [r.left,r.top+r.height*0.45,Math.min(r.width*0.3,400),r.height*0.4];})()")
            image = b.js("getComputedStyle(document.querySelector('.tl-background')).backgroundImage")
            moved, detail = moves(b, rect, work, "background")
            report("background_moves", moved, "%s; %s" % (detail, image))
        if args.preloader:
            src = b.js("Turnleaf.viewer.preloaderSource ? Turnleaf.viewer.preloaderSource() : ''") or ""
            path = urllib.parse.unquote(src[len("file://"):]) if src.startswith("file://") else ""
            report("preloader", bool(path) and os.path.isfile(path) and path.startswith(folder), src)
    finally:
        b.close()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--chromium", default=shutil.which("chromium") or "/usr/bin/chromium")
    p.add_argument("--still", nargs="*", default=[])
    p.add_argument("--moving", nargs="*", default=[])
    p.add_argument("--page")
    p.add_argument("--elements-page", type=int, default=1)
    p.add_argument("--still-src", default="")
    p.add_argument("--moving-src", default="")
    p.add_argument("--background-moves", action="store_true")
    p.add_argument("--preloader", action="store_true")
    p.add_argument("--shots")
    args = p.parse_args()
    work = tempfile.mkdtemp(prefix="tl-asset-check-")
    try:
        if args.page:
            check_book(args, work)
        else:
            check_files(args, work)
    except Exception as e:  # a check that could not run is a failure, with its reason
        report("driver", False, repr(e))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
