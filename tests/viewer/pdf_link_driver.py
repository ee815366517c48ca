#!/usr/bin/env python3
"""Clicks a point of a book page in headless Chromium (see viewer_driver.py) and tells whether a PDF
link lies under it and whether the click opened the page it leads to:

    pdf_link_driver.py --book DIR --mode file|http --page N --x X --y Y --target T

X and Y are in the book's page units; the page is shown first. Prints CHECK lines as viewer_driver.py.
"""
import argparse
import json
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from viewer_driver import HOST_SCRIPT, READY, SHOWN, Browser, Server, book_url, report  # noqa: E402


def checks(args):
    server = Server(args.book) if args.mode == "http" else None
    b = Browser(args.chromium)
    try:
        b.send("Page.addScriptToEvaluateOnNewDocument", {"source": HOST_SCRIPT})
        b.size(1280, 800)
        b.open(book_url(args.mode, args.book, server) + "#/page/%d" % args.page)
        if not b.wait(READY + " && " + SHOWN + ".indexOf(%d) >= 0" % args.page):
            report("opens", False, b.js("document.body.innerText.slice(0,200)"))
            return
        point = b.settled("(function(){var v=Turnleaf.viewer, n=v.bookNode.querySelector('.tl-slot .tl-page[data-page=\"%d\"]');"
                     "if(!n) return null; var r=n.getBoundingClientRect();"
                     "return [r.left + %r * r.width / n.offsetWidth, r.top + %r * r.height / n.offsetHeight];})()"
                     % (args.page, args.x, args.y))
        if not point:
            report("link_under_text", False, "page %d is not shown" % args.page)
            return

        def link_under_text():
            # The links come with the rest of the book's data, after the first spread.
            under = b.js("(function(){var e=document.elementFromPoint(%r,%r); return e ? e.className : null;})()"
                         % (point[0], point[1]))
            return bool(under) and "tl-pdflink" in under, "at %s: %s" % (point, under)

        report("link_under_text", *b.until_check(link_under_text))
        if args.shots:
            b.screenshot(os.path.join(args.shots, args.mode + "-pdflink.png"))
        b.click(point[0], point[1])
        ok = b.wait(READY + " && " + SHOWN + ".indexOf(%d) >= 0" % args.target)
        report("click_opens_target", ok, "shown %s" % json.dumps(b.js(SHOWN)))
    finally:
        b.close()
        if server:
            server.stop()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--chromium", default=shutil.which("chromium") or "/usr/bin/chromium")
    p.add_argument("--book", required=True)
    p.add_argument("--mode", choices=["file", "http"], default="file")
    p.add_argument("--page", type=int, required=True)
    p.add_argument("--x", type=float, required=True)
    p.add_argument("--y", type=float, required=True)
    p.add_argument("--target", type=int, required=True)
    p.add_argument("--shots")
    args = p.parse_args()
    try:
        checks(args)
    except Exception as e:  # a check that could not run is a failure, with its reason
        report("driver", False, repr(e))


if __name__ == "__main__":
    main()
