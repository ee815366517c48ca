#!/usr/bin/env python3
"""Opens a published book in headless Chromium (see viewer_driver.py) and evaluates checks in it:

    look_driver.py --book DIR --checks FILE [--mode file|http] [--shots DIR]

FILE holds a JSON list of [name, expression]; an expression may return a promise. A check passes when
its value is true; otherwise the value is printed. Prints CHECK lines as viewer_driver.py.
"""
import argparse
import json
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from viewer_driver import HOST_SCRIPT, READY, Browser, Server, book_url, report  # noqa: E402

# Helpers the expressions may use: a wait, and an element's computed style.
HELPERS = """
window.__sleep = function (ms) { return new Promise(function (r) { setTimeout(r, ms); }); };
window.__style = function (selector, name) {
  var e = document.querySelector(selector); return e ? getComputedStyle(e)[name] : null;
};
"""


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--chromium", default=shutil.which("chromium") or "/usr/bin/chromium")
    p.add_argument("--book", required=True)
    p.add_argument("--checks", required=True)
    p.add_argument("--mode", choices=["file", "http"], default="file")
    p.add_argument("--shots")
    args = p.parse_args()
    with open(args.checks, encoding="utf-8") as f:
        checks = json.load(f)
    server = Server(args.book) if args.mode == "http" else None
    b = Browser(args.chromium)
    try:
        b.send("Page.addScriptToEvaluateOnNewDocument", {"source": HOST_SCRIPT + HELPERS})
        b.size(1280, 800)
        b.open(book_url(args.mode, args.book, server))
        if not b.wait(READY, 30):
            report("opens", False, b.js("document.body.innerText.slice(0,200)"))
            return
        b.pump(0.5)
        if args.shots:
            b.screenshot(os.path.join(args.shots, os.path.basename(os.path.normpath(args.book)) + ".png"))
        for name, expression in checks:
            try:
                value = b.js(expression)
                report(name, value is True, json.dumps(value)[:300])
            except Exception as e:  # a check that could not run fails with its reason
                report(name, False, repr(e))
    except Exception as e:
        report("driver", False, repr(e))
    finally:
        b.close()
        if server:
            server.stop()


if __name__ == "__main__":
    main()
