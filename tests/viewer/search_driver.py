#!/usr/bin/env python3
"""Drives the reader's search in headless Chromium on a published book and prints one line
"CHECK <name> PASS|FAIL <detail>" per check:

  first_spread_without_search  the first spread asked for no search data and loaded no search code
  hit_pages                    a search lists exactly the pages the judge gave, in order
  folded_match                 the same word typed in capitals with an accent finds the same pages
  whole_words                  a word's beginning finds pages, but not as a whole word
  panel_beside_book            on a wide screen the result list does not cover the book
  clean_snippets               snippets hold no control or replacement characters
  highlight                    opening a hit shows marks over the word on the page picture (pixels)
  phone_marks_in_view          on a phone (390 x 844, touch) a tapped hit leaves every mark of its page
                               in view: nothing of the reader lies over any of them
  phone_panel_back             the results come back as they were (query, hits, scroll, the hit tapped)
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from viewer_driver import HOST_SCRIPT, READY, SHOWN, Browser, Server, book_url, report  # noqa: E402


def search(b, text, whole=False):
    """Runs a search from the top bar's box; the hit pages, or None when no answer came."""
    b.js("Turnleaf.viewer.closePanel(); Turnleaf.viewer.searchWholeWords = %s;" % ("true" if whole else "false"))
    b.js("(function(){var i=document.querySelector('.tl-searchbox input'); i.value=%s;"
         "i.form.dispatchEvent(new Event('submit',{cancelable:true}));})()" % json.dumps(text))
    if not b.wait("!!document.querySelector('.tl-panel-search .tl-count') && "
                  "!/\\.\\.\\.$/.test(document.querySelector('.tl-panel-search .tl-count').textContent)"):
        return None
    return b.js("Array.prototype.map.call(document.querySelectorAll('.tl-panel-search .tl-hit'),"
                "function(a){return +a.getAttribute('href').split('/').pop();})")


def mean_colour(shot, rect, work):
    x, y, w, h = [int(round(v)) for v in rect]
    crop = os.path.join(work, "mark.png")
    subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (max(w, 1), max(h, 1), x, y), "+repage",
                    "-resize", "1x1!", "-depth", "8", "txt:" + os.path.join(work, "mark.txt")], check=True)
    with open(os.path.join(work, "mark.txt")) as f:
        for line in f:
            if line.startswith("0,0:"):
                values = line.split("(")[1].split(")")[0].split(",")
                return [float(v) for v in values[:3]]
    return None


def tap(b, selector):
    """A finger's tap on the middle of the element."""
    point = b.settled("(function(){var r=document.querySelector(%s).getBoundingClientRect();"
                      "return [r.left + r.width / 2, r.top + r.height / 2];})()" % json.dumps(selector))
    b.send("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": point[0], "y": point[1]}]})
    b.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})


# Every mark on the page shown: its middle and corners (inset by a pixel) are the mark itself, not
# something over it.
MARKS_IN_VIEW = (
    "(function(){var marks=document.querySelectorAll('.tl-slot .tl-found-word'), hidden=[];"
    "if(!marks.length) return null;"
    "Array.prototype.forEach.call(marks, function(m){var r=m.getBoundingClientRect();"
    "[[r.left+r.width/2,r.top+r.height/2],[r.left+1,r.top+1],[r.right-1,r.bottom-1]].forEach(function(p){"
    "var e=document.elementFromPoint(p[0],p[1]); if(!e || !e.closest('.tl-slot .tl-page')) hidden.push("
    "(e ? e.className : 'outside') + ' at ' + p.map(Math.round));});});"
    "return {count: marks.length, hidden: hidden};})()")


def phone_checks(b, args, server, expected):
    b.send("Emulation.setDeviceMetricsOverride", {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})
    b.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    b.open(book_url(args.mode, args.book, server))
    if not b.wait(READY + " && Turnleaf.viewer.single"):
        report("phone_marks_in_view", False, "the book did not open in one-page mode")
        return
    b.js("Turnleaf.viewer.openPanel('search', %s); true" % json.dumps(args.word))
    b.wait("document.querySelectorAll('.tl-panel-search .tl-hit').length === %d" % len(expected))
    # The last hit, scrolled to, so that the list has a place to come back to.
    before = b.js("(function(){var body=document.querySelector('.tl-panel-search .tl-panel-body'),"
                  "hits=body.querySelectorAll('.tl-hit'), last=hits[hits.length-1]; last.scrollIntoView();"
                  "last.id='tl-tapped'; return [body.scrollTop, hits.length, document.querySelector('.tl-panel-search input').value];})()")
    tap(b, "#tl-tapped")
    marks = b.wait(READY + " && " + SHOWN + ".indexOf(%d) >= 0 && !!document.querySelector('.tl-slot .tl-found-word')"
                   % expected[-1])
    seen = b.settled(MARKS_IN_VIEW) if marks else None
    report("phone_marks_in_view", bool(seen) and not seen["hidden"],
           "page %d shown: %s; marks %s" % (expected[-1], marks, seen))
    if args.shots:
        b.screenshot(os.path.join(args.shots, "search-phone-%s.png" % args.mode))
    if not b.js("!!document.querySelector('.tl-panel-back')"):
        report("phone_panel_back", False, "nothing stands in the results' place")
        return
    tap(b, ".tl-panel-back")
    back = b.wait("(function(){var p=document.querySelector('.tl-panel-search'); return !!p && !p.hidden && "
                  "p.getBoundingClientRect().width > 0 && !document.querySelector('.tl-panel-back');})()")
    after = b.js("(function(){var body=document.querySelector('.tl-panel-search .tl-panel-body');"
                 "return [body.scrollTop, body.querySelectorAll('.tl-hit').length, document.querySelector('.tl-panel-search input').value,"
                 "document.activeElement.id];})()") if back else None
    report("phone_panel_back", back and after[:3] == before and after[3] == "tl-tapped",
           "before %s, after %s" % (before, after))


def checks(args):
    work = tempfile.mkdtemp(prefix="tl-search-check-")
    server = Server(args.book) if args.mode == "http" else None
    b = Browser(args.chromium)
    try:
        b.send("Page.addScriptToEvaluateOnNewDocument", {"source": HOST_SCRIPT})
        b.size(1280, 800)
        b.open(book_url(args.mode, args.book, server))
        if not b.wait(READY):
            report("opens", False, b.js("document.body.innerText.slice(0,200)"))
            return
        b.pump(0.5)
        search_files = ("search.js", "searchdata.js", "search.txt", "searchwords.json")
        asked = [u for u in b.requests() if u.split("?")[0].split("/")[-1] in search_files]
        loaded = b.js("typeof window.TurnleafSearchData !== 'undefined' || !!Turnleaf.search")
        report("first_spread_without_search", not asked and not loaded, "asked %s, loaded %s" % (asked, loaded))

        expected = [int(p) for p in args.pages.split(",") if p]
        pages = search(b, args.word)
        report("hit_pages", pages == expected, "found %s, expected %s" % (pages, expected))
        if args.first_spread_only:
            return
        folded = search(b, args.folded)
        report("folded_match", folded == expected, "%r found %s" % (args.folded, folded))
        part = args.word[:-2]
        some, whole = search(b, part), search(b, part, True)
        report("whole_words", bool(some) and whole == [], "%r: %s, as a whole word: %s" % (part, some, whole))

        search(b, args.word)
        geometry = b.js("(function(){var p=document.querySelector('.tl-panel').getBoundingClientRect(),"
                        "k=Turnleaf.viewer.bookNode.getBoundingClientRect(); return [p.right, k.left];})()")
        report("panel_beside_book", geometry and geometry[0] <= geometry[1], "panel ends at %s, book starts at %s" %
               tuple(geometry or [None, None]))
        snippets = b.js("Array.prototype.map.call(document.querySelectorAll('.tl-panel-search .tl-snippet'),"
                        "function(s){return s.textContent;})") or []
        junk = [s for s in snippets if any(ord(c) < 32 or c == "\ufffd" or 0xE000 <= ord(c) <= 0xF8FF for c in s)]
        report("clean_snippets", snippets and not junk and all(args.word.lower() in s.lower().replace("- ", "") for s in snippets),
               "%d snippets, with junk %s, first %r" % (len(snippets), junk[:2], snippets[:1]))

        b.click_element(".tl-panel-search .tl-hit")
        shown = b.wait(READY + " && " + SHOWN + ".indexOf(%d) >= 0 && !!document.querySelector('.tl-found-word')"
                       % expected[0])
        marks = b.settled("(function(){var m=document.querySelector('.tl-page[data-page=\"%d\"] .tl-found-word'),"
                     "p=document.querySelector('.tl-page[data-page=\"%d\"] img.tl-picture');"
                     "if(!m||!p) return null; var r=m.getBoundingClientRect(), q=p.getBoundingClientRect();"
                     "return {mark:[r.left,r.top,r.width,r.height], page:[q.left,q.top,q.width,q.height]};})()"
                     % (expected[0], expected[0]))
        if not shown or not marks:
            report("highlight", False, "no mark on page %d (shown %s)" % (expected[0], b.js(SHOWN)))
            return
        shot = os.path.join(work, "found.png")
        b.screenshot(shot)
        if args.shots:
            shutil.copy(shot, os.path.join(args.shots, "search-found.png"))
        m, p = marks["mark"], marks["page"]
        inside = m[0] >= p[0] - 1 and m[1] >= p[1] - 1 and m[0] + m[2] <= p[0] + p[2] + 1 and m[1] + m[3] <= p[1] + p[3] + 1
        colour = mean_colour(shot, m, work)
        # A word under the mark: darker than paper, and tinted yellow (blue well below red and green).
        yellow = colour is not None and colour[2] < 0.8 * min(colour[0], colour[1])
        report("highlight", inside and yellow and m[2] > 4 and m[3] > 4,
               "mark %s inside page %s: %s, mean colour %s" % (m, p, inside, colour))
        phone_checks(b, args, server, expected)
    finally:
        b.close()
        if server:
            server.stop()
        shutil.rmtree(work, ignore_errors=True)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--chromium", default=shutil.which("chromium") or "/usr/bin/chromium")
    p.add_argument("--book", required=True)
    p.add_argument("--mode", choices=["file", "http"], default="file")
    p.add_argument("--word", required=True)
    p.add_argument("--folded", required=True)
    p.add_argument("--pages", required=True)
    p.add_argument("--shots")
    p.add_argument("--first-spread-only", action="store_true", help="stop after the first search")
    args = p.parse_args()
    try:
        checks(args)
    except Exception as e:  # a check that could not run is a failure, with its reason
        report("driver", False, repr(e))


if __name__ == "__main__":
    main()
