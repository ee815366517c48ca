#!/usr/bin/env python3
"""Opens one published page in headless Chromium (through viewer_driver's browser) and prints one
line per check, as viewer_driver.py does:

    CHECK <name> PASS|FAIL <detail>

    book_driver.py --page FILE [--http] [--picture FILE] [--flash-page N --flash-at X,Y --flash-colour R,G,B]
                   [--video-page N] [--shots DIR]

The page must show the reader with page 1; with --picture page 1's pixels must follow that picture.
--flash-page: the Flash movie of page N plays (through Ruffle) and shows the colour at the point X,Y
(fractions of the movie's box). --video-page: the video of page N plays. Nothing may be asked from
outside the page's folder. --http serves the folder from a local web server instead of opening it
from disk.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import tempfile
import urllib.parse

from viewer_driver import Browser, HOST_SCRIPT, PICTURES_DRAWN, READY, Server, page_picture_shown, report


def pixel(shot, x, y):
    out = subprocess.run(["convert", shot, "-crop", "1x1+%d+%d" % (int(x), int(y)), "-depth", "8", "txt:-"],
                         capture_output=True, text=True).stdout
    m = re.search(r"\((\d+),(\d+),(\d+)", out.splitlines()[-1] if out else "")
    return tuple(int(v) for v in m.groups()) if m else None


def shown(b, page):
    return b.wait(READY + " && !!document.querySelector('.tl-slot .tl-page[data-page=\"%d\"]')" % page)


def check_flash(b, args, work):
    page = args.flash_page
    b.js("location.hash = '#/page/%d'" % page)
    if not shown(b, page):
        return report("flash_plays", False, "page %d is not shown" % page)
    box = ".tl-slot .tl-page[data-page=\"%d\"] .tl-standin" % page
    ok = b.wait("(function(){var n=document.querySelector(%s); return n && n.getAttribute('data-flash')==='playing';})()"
                % json.dumps(box))
    state = b.js("(function(){var n=document.querySelector(%s); return n && n.getAttribute('data-flash');})()" % json.dumps(box))
    if not ok:
        return report("flash_plays", False, "the movie's state is %s" % state)
    shot = os.path.join(work, "flash.png")
    fx, fy = (float(v) for v in args.flash_at.split(","))
    want = tuple(int(v) for v in args.flash_colour.split(","))

    def drawn():
        # The movie's first frames come when the player gets to them: looked at until they show.
        rect = b.js("(function(){var r=document.querySelector(%s).getBoundingClientRect(); return [r.left,r.top,r.width,r.height];})()"
                    % json.dumps(box))
        b.screenshot(shot)
        got = pixel(shot, rect[0] + fx * rect[2], rect[1] + fy * rect[3])
        close = got is not None and all(abs(a - b_) <= 24 for a, b_ in zip(got, want))
        return close, "colour %s at %s of %s, expected %s" % (got, args.flash_at, rect, want)

    report("flash_plays", *b.until_check(drawn))
    if args.shots:
        shutil.copy(shot, os.path.join(args.shots, "book-flash.png"))


def check_video(b, args):
    page = args.video_page
    b.js("location.hash = '#/page/%d'" % page)
    if not shown(b, page):
        return report("video_plays", False, "page %d is not shown" % page)
    video = "document.querySelector('.tl-slot .tl-page[data-page=\"%d\"] video')" % page
    src = b.js("(function(v){return v && v.currentSrc || (v && v.src);})(%s)" % video) or ""
    b.js("(function(v){if(!v) return; v.muted=true; v.preload='auto'; v.play().catch(function(){});})(%s)" % video)
    ok = b.wait("(function(v){return !!v && !v.error && v.currentTime > 0.2;})(%s)" % video)
    error = b.js("(function(v){return v && v.error && v.error.code;})(%s)" % video)
    report("video_plays", ok and src.endswith(".mp4"), "src %s error %s time %s"
           % (src[-60:], error, b.js("(function(v){return v && v.currentTime;})(%s)" % video)))


def check_page(args):
    work = tempfile.mkdtemp(prefix="tl-book-check-")
    folder = os.path.dirname(os.path.abspath(args.page))
    server = Server(folder) if args.http else None
    b = Browser(args.chromium)
    try:
        b.send("Page.addScriptToEvaluateOnNewDocument", {"source": HOST_SCRIPT})
        b.size(1280, 800)
        root = server.base if server else "file://" + urllib.parse.quote(folder) + "/"
        b.open(root + urllib.parse.quote(os.path.basename(args.page)))
        ready = b.wait(READY)
        report("opens", ready, b.js("document.body.innerText.slice(0,200)") if not ready else "")
        if not ready:
            return
        shot = os.path.join(work, "page.png")
        if args.picture:
            b.wait(PICTURES_DRAWN)
            report("page1_pixels", *b.until_check(lambda: page_picture_shown(b, shot, work, 1, lambda src: args.picture)))
        else:
            b.screenshot(shot)
        if args.shots:
            shutil.copy(shot, os.path.join(args.shots, "book-page.png"))
        if args.flash_page:
            check_flash(b, args, work)
        if args.video_page:
            check_video(b, args)
    finally:
        try:
            outside = [u for u in b.requests()
                       if not u.startswith(root) and not u.startswith("data:") and not u.startswith("blob:") and u != "about:blank"]
            report("requests_inside_folder", not outside, outside[:5])
        finally:
            b.close()
            if server:
                server.stop()
            shutil.rmtree(work, ignore_errors=True)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--chromium", default=shutil.which("chromium") or "/usr/bin/chromium")
    p.add_argument("--page", required=True)
    p.add_argument("--picture")
    p.add_argument("--http", action="store_true")
    p.add_argument("--flash-page", type=int, default=0)
    p.add_argument("--flash-at", default="0.5,0.5")
    p.add_argument("--flash-colour", default="0,0,0")
    p.add_argument("--video-page", type=int, default=0)
    p.add_argument("--shots")
    args = p.parse_args()
    try:
        check_page(args)
    except Exception as e:  # a check that could not run is a failure, with its reason
        report("driver", False, repr(e))


if __name__ == "__main__":
    main()
