#!/usr/bin/env python3
"""Judges one sheet of a printed book (a PDF) for the elements the page editor placed on its page, and
prints one line "CHECK <prefix>_<name> PASS|FAIL <detail>" per check:

  <prefix>_text      each text is on the sheet (pdftotext -bbox-layout finds a line holding it) where the
                     element stands: its line begins within 3 % of the page's width of the element's
                     left edge, and its middle lies between the element's top and bottom
  <prefix>_picture   the picture's place on the sheet (pdftoppm at 72 dpi, a tenth in from each edge)
                     shows the picture's colour, not the paper or the page picture under it

The page's place on the sheet is the place of its page picture, the largest picture on the sheet
(mutool trace); element places are in page units of a page `--page-size` large.

    print_judge.py --pdf FILE --sheet N --page-size W,H --text X,Y,W,H,TEXT [...]
                   --picture X,Y,W,H --colour R,G,B --prefix NAME
"""
import argparse
import os
import re
import shutil
import subprocess
import tempfile
import xml.etree.ElementTree as ET


def report(name, ok, detail=""):
    print("CHECK %s %s %s" % (name, "PASS" if ok else "FAIL", str(detail).replace("\n", " ")[:600]), flush=True)


def page_on_sheet(pdf, sheet, sheet_height):
    """The box (points from the sheet's top-left corner) of the largest picture drawn on the sheet."""
    trace = subprocess.run(["mutool", "trace", pdf, str(sheet)], capture_output=True, text=True).stdout
    best = None
    for m in re.finditer(r'<fill_image [^>]*transform="([^"]+)"', trace):
        a, b, c, d, e, f = [float(v) for v in m.group(1).split()]
        if abs(b) > 1e-3 or abs(c) > 1e-3:
            continue
        w, h = abs(a), abs(d)
        left, bottom = min(e, e + a), min(f, f + d)
        box = [left, sheet_height - (bottom + h), left + w, sheet_height - bottom]
        if not best or w * h > (best[2] - best[0]) * (best[3] - best[1]):
            best = box
    return best


def lines_of(pdf, sheet):
    out = subprocess.run(["pdftotext", "-bbox-layout", "-f", str(sheet), "-l", str(sheet), pdf, "-"],
                         capture_output=True, check=True).stdout
    root = ET.fromstring(out)
    page = root.find(".//{*}page")
    lines = []
    for line in page.iter("{http://www.w3.org/1999/xhtml}line"):
        words = [w.text or "" for w in line.iter("{http://www.w3.org/1999/xhtml}word")]
        lines.append({"text": " ".join(words), "box": [float(line.get(k)) for k in ("xMin", "yMin", "xMax", "yMax")]})
    return lines, (float(page.get("width")), float(page.get("height")))


def mean_colour(pdf, sheet, box, work):
    base = os.path.join(work, "sheet")
    subprocess.run(["pdftoppm", "-r", "72", "-f", str(sheet), "-l", str(sheet), "-png", "-singlefile", pdf, base],
                   check=True)
    x0, y0, x1, y1 = box
    w, h = x1 - x0, y1 - y0
    crop = "%dx%d+%d+%d" % (max(1, round(w * 0.8)), max(1, round(h * 0.8)), round(x0 + w * 0.1), round(y0 + h * 0.1))
    text = subprocess.run(["convert", base + ".png", "-crop", crop, "+repage", "-resize", "1x1!", "-depth", "8",
                           "txt:-"], capture_output=True, text=True, check=True).stdout
    for line in text.splitlines():
        if line.startswith("0,0:"):
            return [float(v) for v in line.split("(")[1].split(")")[0].split(",")[:3]]
    return None


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--pdf", required=True)
    p.add_argument("--sheet", type=int, required=True)
    p.add_argument("--page-size", required=True)
    p.add_argument("--text", action="append", default=[])
    p.add_argument("--picture", required=True)
    p.add_argument("--colour", required=True)
    p.add_argument("--prefix", required=True)
    args = p.parse_args()
    work = tempfile.mkdtemp(prefix="tl-print-judge-")
    try:
        page_w, page_h = [float(v) for v in args.page_size.split(",")]
        lines, sheet = lines_of(args.pdf, args.sheet)
        page = page_on_sheet(args.pdf, args.sheet, sheet[1])
        if not page:
            report(args.prefix + "_text", False, "no page picture on sheet %d" % args.sheet)
            report(args.prefix + "_picture", False, "no page picture on sheet %d" % args.sheet)
            return
        s = (page[2] - page[0]) / page_w

        def place(x, y, w, h):
            return [page[0] + x * s, page[1] + y * s, page[0] + (x + w) * s, page[1] + (y + h) * s]

        faults = []
        for spec in args.text:
            x, y, w, h, text = spec.split(",", 4)
            want = place(float(x), float(y), float(w), float(h))
            found = [line for line in lines if text in line["text"]]
            if not found:
                faults.append("%r not on the sheet (lines %s)" % (text, [line["text"] for line in lines][:12]))
                continue
            box = found[0]["box"]
            middle = (box[1] + box[3]) / 2
            if abs(box[0] - want[0]) > 0.03 * page_w * s or not want[1] <= middle <= want[3]:
                faults.append("%r at %s, its element at %s" % (text, [round(v) for v in box], [round(v) for v in want]))
        report(args.prefix + "_text", not faults, faults or "page at %s" % [round(v) for v in page])

        want = place(*[float(v) for v in args.picture.split(",")])
        colour = mean_colour(args.pdf, args.sheet, want, work)
        expected = [float(v) for v in args.colour.split(",")]
        near = colour is not None and all(abs(a - b) < 40 for a, b in zip(colour, expected))
        report(args.prefix + "_picture", near, "mean colour %s at %s, the picture's %s" %
               (colour, [round(v) for v in want], expected))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
