#!/usr/bin/env python3
"""Drives the reader's search marks in headless Chromium on a book published from a one-page PDF and
prints one line "CHECK <name> PASS|FAIL <detail>" per check:

  opens            the book opened
  one_query        after each search (from the toolbar's box, then from the panel's field) both fields
                   show the query searched for
  marks_<name>     the hit of query <name> opened, every mark on the page covers the characters found:
                   each edge within a quarter of their width of where the judge puts them, one mark for
                   each place the judge finds, none more

The judge is `pdftotext -bbox-layout` on the PDF the book was made from: a word's box where the query
is the whole word; in a run of Chinese (no blanks, each character as wide as the next) the run's box
shared by character count; in a Latin run, the box of the same characters printed alone elsewhere on
the page in the same font, set against the run's start or end.

    search_marks_driver.py --book DIR --pdf FILE --mode file|http --query NAME=TEXT [...] [--shots DIR]
"""
import json
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from viewer_driver import READY, book_arguments, book_browser, book_url, drive, report  # noqa: E402


def judge_words(pdf):
    """Page 1's words and size (points, from the top-left corner) as pdftotext -bbox-layout gives them."""
    out = subprocess.run(["pdftotext", "-bbox-layout", "-f", "1", "-l", "1", pdf, "-"], capture_output=True,
                         check=True).stdout
    root = ET.fromstring(out)
    page = root.find(".//{*}page")
    words = [{"text": w.text or "", "box": [float(w.get(k)) for k in ("xMin", "yMin", "xMax", "yMax")]}
             for w in page.iter("{http://www.w3.org/1999/xhtml}word")]
    return words, (float(page.get("width")), float(page.get("height")))


def wide(c):
    return 0x2E80 <= ord(c) <= 0x9FFF or 0xFF00 <= ord(c) <= 0xFF60 or 0x3000 <= ord(c) <= 0x303F


def expected_boxes(words, query):
    """The boxes (points) of the characters the query finds on the page; a reason when the judge cannot
    place one."""
    q = query.lower()
    boxes = []
    for w in words:
        text, (x0, y0, x1, y1) = w["text"], w["box"]
        at = text.lower().find(q)
        while at >= 0:
            n = len(text)
            if at == 0 and len(q) == n:
                boxes.append([x0, y0, x1, y1])
            elif all(wide(c) for c in text):
                step = (x1 - x0) / n
                boxes.append([x0 + at * step, y0, x0 + (at + len(q)) * step, y1])
            else:
                alone = [v for v in words if v["text"].lower() == q]
                if not alone or (at != 0 and at + len(q) != n):
                    return None, "the judge cannot place %r inside %r" % (query, text)
                width = alone[0]["box"][2] - alone[0]["box"][0]
                boxes.append([x0, y0, x0 + width, y1] if at == 0 else [x1 - width, y0, x1, y1])
            at = text.lower().find(q, at + 1)
    return boxes, ""


def search_from_toolbar(b, text):
    b.js("Turnleaf.viewer.closePanel()")
    b.js("(function(){var i=document.querySelector('.tl-searchbox input'); i.value=%s;"
         "i.form.dispatchEvent(new Event('submit',{cancelable:true}));})()" % json.dumps(text))
    return answered(b)


def search_from_panel(b, text):
    b.js("(function(){var i=document.querySelector('.tl-panel-search input[type=search]'); i.value=%s;"
         "i.form.dispatchEvent(new Event('submit',{cancelable:true}));})()" % json.dumps(text))
    return answered(b)


def answered(b):
    return b.wait("!!document.querySelector('.tl-panel-search .tl-count') && "
                  "!/\\.\\.\\.$/.test(document.querySelector('.tl-panel-search .tl-count').textContent)")


FIELDS = ("[(document.querySelector('.tl-searchbox input')||{}).value,"
          "(document.querySelector('.tl-panel-search input[type=search]')||{}).value]")

# The marks on page 1 and the page picture, in CSS pixels of the window.
MARKS = ("(function(){var p=document.querySelector('.tl-slot .tl-page[data-page=\"1\"] img.tl-picture');"
         "var m=document.querySelectorAll('.tl-slot .tl-page[data-page=\"1\"] .tl-found-word');"
         "if(!p||!m.length) return null; var q=p.getBoundingClientRect();"
         "return {page:[q.left,q.top,q.width,q.height], marks:Array.prototype.map.call(m,function(e){"
         "var r=e.getBoundingClientRect(); return [r.left,r.top,r.right,r.bottom];})};})()")


def judge_marks(seen, size, boxes):
    """Each mark against the judge's box of the same rank (top to bottom, left to right)."""
    left, top, width, height = seen["page"]
    sx, sy = size[0] / width, size[1] / height
    marks = sorted([[(m[0] - left) * sx, (m[1] - top) * sy, (m[2] - left) * sx, (m[3] - top) * sy]
                    for m in seen["marks"]], key=lambda m: (round((m[1] + m[3]) / 2 / 4), m[0]))
    want = sorted(boxes, key=lambda e: (round((e[1] + e[3]) / 2 / 4), e[0]))
    faults, figures = [], []
    if len(marks) != len(want):
        faults.append("%d marks for %d places" % (len(marks), len(want)))
    for m, e in zip(marks, want):
        w = e[2] - e[0]
        middle = (m[1] + m[3]) / 2
        figures.append("mark %.1f-%.1f pt (%.1f wide), judge %.1f-%.1f (%.1f)" %
                       (m[0], m[2], m[2] - m[0], e[0], e[2], w))
        if abs(m[0] - e[0]) > 0.25 * w or abs(m[2] - e[2]) > 0.25 * w or not (e[1] - 4 <= middle <= e[3] + 4):
            faults.append(figures[-1] + " off")
    return not faults, "; ".join(faults or figures)


def checks(args):
    with book_browser(args) as (b, server):
        b.size(1280, 800)
        b.open(book_url(args.mode, args.book, server))
        ready = b.wait(READY)
        report("opens", ready, "" if ready else b.js("document.body.innerText.slice(0,200)"))
        if not ready:
            return
        words, size = judge_words(args.pdf)
        queries = [q.split("=", 1) for q in args.query]

        # One query in both fields: from the toolbar, then a second one typed in the panel.
        fields = []
        if search_from_toolbar(b, queries[0][1]):
            fields.append(b.js(FIELDS))
        if search_from_panel(b, queries[1][1]):
            fields.append(b.js(FIELDS))
        expected = [[queries[0][1]] * 2, [queries[1][1]] * 2]
        report("one_query", fields == expected, "fields after each search %s, expected %s" % (fields, expected))

        for name, text in queries:
            boxes, why = expected_boxes(words, text)
            if boxes is None or not boxes:
                report("marks_" + name, False, why or "the judge finds %r nowhere on the page" % text)
                continue
            b.js("document.querySelectorAll('.tl-found').forEach(function(n){n.remove();})")
            if not search_from_toolbar(b, text) or not b.click_element(".tl-panel-search .tl-hit"):
                report("marks_" + name, False, "no hit for %r" % text)
                continue
            seen = None
            if b.wait(READY + " && !!document.querySelector('.tl-slot .tl-page[data-page=\"1\"] .tl-found-word')"):
                seen = b.settled(MARKS)
            if not seen:
                report("marks_" + name, False, "no mark on page 1 for %r" % text)
                continue
            if args.shots:
                b.screenshot(os.path.join(args.shots, "marks-%s-%s.png" % (name, args.mode)))
            ok, faults = judge_marks(seen, size, boxes)
            report("marks_" + name, ok, "%r: %s" % (text, faults))


if __name__ == "__main__":
    parser = book_arguments()
    parser.add_argument("--pdf", required=True)
    parser.add_argument("--query", action="append", required=True, help="NAME=TEXT; the first two also test the fields")
    drive(checks, parser.parse_args())
