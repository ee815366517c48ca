#!/usr/bin/env python3
"""Clicks a point of a book page in headless Chromium (see viewer_driver.py) and tells whether a PDF
link lies under it and whether the click opened the page it leads to:

    pdf_link_driver.py --book DIR --mode file|http --page N --x X --y Y --target T
    pdf_link_driver.py --book DIR --mode file|http --page N --tab

X and Y are in the book's page units; the page is shown first. Prints CHECK lines as viewer_driver.py.
With --tab it walks the links of page N with the Tab key, once the page's text has come, and prints
one line "TAB <role>\t<name>" per link in the order the focus reached them, role and name as
Chromium's accessibility tree gives them.
"""
import argparse
import json
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from viewer_driver import HOST_SCRIPT, READY, SHOWN, Browser, Server, book_url, report  # noqa: E402


def focused_role_and_name(b):
    element = b.send("Runtime.evaluate", {"expression": "document.activeElement"})["result"]
    nodes = b.send("Accessibility.getPartialAXTree", {"objectId": element["objectId"], "fetchRelatives": False})["nodes"]
    node = nodes[0] if nodes else {}
    return node.get("role", {}).get("value", ""), node.get("name", {}).get("value", "")


def tab_walk(b, args):
    on_page = ("(function(){var a=document.activeElement; return !!a && !!a.closest && "
               "!!a.closest('.tl-slot .tl-page[data-page=\"%d\"]');})()" % args.page)
    # The links come with the rest of the book's data, their names with the page's text.
    ready = b.wait("(function(){var n=document.querySelector('.tl-slot .tl-page[data-page=\"%d\"]');"
                   "return !!n && !!n.querySelector('.tl-textlayer') && n.querySelectorAll('.tl-pdflink').length > 0;})()"
                   % args.page)
    report("page_text_and_links", ready, "")
    b.js("Turnleaf.viewer.stage.focus(); true")
    seen = False
    for _ in range(200):
        b.key("Tab", "Tab", 9)
        if b.js(on_page):
            seen = True
            role, name = focused_role_and_name(b)
            print("TAB %s\t%s" % (role, name), flush=True)
        elif seen:
            break
    report("tab_walk", seen, "")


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
        if args.tab:
            tab_walk(b, args)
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
    p.add_argument("--x", type=float, default=0)
    p.add_argument("--y", type=float, default=0)
    p.add_argument("--target", type=int, default=0)
    p.add_argument("--tab", action="store_true")
    p.add_argument("--shots")
    args = p.parse_args()
    try:
        checks(args)
    except Exception as e:  # a check that could not run is a failure, with its reason
        report("driver", False, repr(e))


if __name__ == "__main__":
    main()
