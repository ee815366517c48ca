#!/usr/bin/env python3
"""Opens one published page in headless Chromium (through viewer_driver's browser) and prints one
line per check, as viewer_driver.py does:

    CHECK <name> PASS|FAIL <detail>

    book_driver.py --page FILE [--picture FILE] [--shots DIR]

The page must show the reader with page 1; with --picture its pixels must follow that picture.
Nothing may be asked from outside the page's folder.
"""
import argparse
import os
import shutil
import tempfile
import urllib.parse

from viewer_driver import Browser, HOST_SCRIPT, READY, picture_matches, report


def check_page(args):
    work = tempfile.mkdtemp(prefix="tl-book-check-")
    b = Browser(args.chromium)
    try:
        b.send("Page.addScriptToEvaluateOnNewDocument", {"source": HOST_SCRIPT})
        b.size(1280, 800)
        folder = os.path.dirname(os.path.abspath(args.page))
        root = "file://" + urllib.parse.quote(folder) + "/"
        b.open("file://" + urllib.parse.quote(os.path.abspath(args.page)))
        ready = b.wait(READY, 30)
        report("opens", ready, b.js("document.body.innerText.slice(0,200)") if not ready else "")
        if not ready:
            return
        b.pump(0.5)
        shot = os.path.join(work, "page.png")
        b.screenshot(shot)
        if args.shots:
            shutil.copy(shot, os.path.join(args.shots, "book-page.png"))
        info = b.js("(function(){var i=document.querySelector('.tl-slot .tl-page[data-page=\"1\"] img.tl-picture');"
                    "if(!i) return null; var r=i.getBoundingClientRect(); return {src:i.src, rect:[r.left,r.top,r.width,r.height]};})()")
        if not info:
            report("page1_pixels", False, "no picture of page 1 on the screen")
        else:
            path = urllib.parse.unquote(info["src"][len(root):]) if info["src"].startswith(root) else info["src"]
            picture = args.picture or os.path.join(folder, path)
            ok, detail = picture_matches(shot, info["rect"], picture, work)
            report("page1_pixels", ok, detail + " " + path)
        outside = [u for u in b.requests() if not u.startswith(root) and not u.startswith("data:") and u != "about:blank"]
        report("requests_inside_folder", not outside, outside[:5])
    finally:
        b.close()
        shutil.rmtree(work, ignore_errors=True)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--chromium", default=shutil.which("chromium") or "/usr/bin/chromium")
    p.add_argument("--page", required=True)
    p.add_argument("--picture")
    p.add_argument("--shots")
    args = p.parse_args()
    try:
        check_page(args)
    except Exception as e:  # a check that could not run is a failure, with its reason
        report("driver", False, repr(e))


if __name__ == "__main__":
    main()
