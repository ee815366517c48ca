#!/usr/bin/env python3
"""Opens published books in headless Chromium (see viewer_driver.py) and evaluates checks in them:

    look_driver.py --plan FILE [--mode file|http] [--shots DIR]
    look_driver.py --book DIR --checks FILE [--mode file|http] [--shots DIR]

A plan is a JSON list of {"book": DIR, "checks": [[name, expression], ...]}; the books are opened one
after the other in one browser. --checks FILE holds the checks of one book alone. An expression may
return a promise; a check passes when its value is true, otherwise the value is printed. Two kinds of
check are the driver's own:

    @requested TEXT     some request of the page asked for an address holding TEXT
    @unrequested TEXT   no request did
    @gesture EXPR       EXPR runs as if the reader had clicked (a user gesture)

Requests outside the book never leave the machine: they are blocked (and still recorded). Prints
CHECK lines as viewer_driver.py.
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
window.__style = function (selector, name, pseudo) {
  var e = document.querySelector(selector); return e ? getComputedStyle(e, pseudo || null)[name] : null;
};
"""


def evaluate(b, expression, gesture=False):
    r = b.send("Runtime.evaluate", {"expression": expression, "returnByValue": True, "awaitPromise": True,
                                    "userGesture": gesture})
    if "exceptionDetails" in r:
        raise RuntimeError("script failed: " + json.dumps(r["exceptionDetails"])[:400])
    return r["result"].get("value")


def run_book(b, book, checks, mode, server, shots):
    b.events = []
    b.open("about:blank")
    b.wait("location.href === 'about:blank'", 10)
    b.open(book_url(mode, book, server))
    if not b.wait(READY, 30):
        report(os.path.basename(os.path.normpath(book)) + "/opens", False, b.js("document.body.innerText.slice(0,200)"))
        return
    b.pump(0.5)
    if shots:
        b.screenshot(os.path.join(shots, os.path.basename(os.path.normpath(book)) + ".png"))
    for name, expression in checks:
        try:
            if expression.startswith("@requested ") or expression.startswith("@unrequested "):
                b.pump(0.2)
                text = expression.split(" ", 1)[1]
                asked = [u for u in b.requests() if text in u]
                wanted = expression.startswith("@requested ")
                report(name, bool(asked) == wanted, json.dumps(asked[:3] or b.requests()[-5:])[:300])
                continue
            gesture = expression.startswith("@gesture ")
            value = evaluate(b, expression[len("@gesture "):] if gesture else expression, gesture)
            report(name, value is True, json.dumps(value)[:300])
        except Exception as e:  # a check that could not run fails with its reason
            report(name, False, repr(e))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--chromium", default=shutil.which("chromium") or "/usr/bin/chromium")
    p.add_argument("--plan")
    p.add_argument("--book")
    p.add_argument("--checks")
    p.add_argument("--mode", choices=["file", "http"], default="file")
    p.add_argument("--shots")
    args = p.parse_args()
    if args.plan:
        with open(args.plan, encoding="utf-8") as f:
            plan = json.load(f)
    else:
        with open(args.checks, encoding="utf-8") as f:
            plan = [{"book": args.book, "checks": json.load(f)}]
    b = Browser(args.chromium)
    servers = []
    try:
        b.send("Page.addScriptToEvaluateOnNewDocument", {"source": HOST_SCRIPT + HELPERS})
        # Nothing leaves the machine: the book's own files come from disk (or the local server).
        blocked = ["https://*", "*googletagmanager.com*", "*google-analytics.com*"]
        if args.mode == "file":
            blocked.append("http://*")
        b.send("Network.setBlockedURLs", {"urls": blocked})
        b.size(1280, 800)
        for entry in plan:
            server = Server(entry["book"]) if args.mode == "http" else None
            if server:
                servers.append(server)
            try:
                run_book(b, entry["book"], entry["checks"], args.mode, server, args.shots)
            except Exception as e:
                report(os.path.basename(os.path.normpath(entry["book"])) + "/driver", False, repr(e))
    except Exception as e:
        report("driver", False, repr(e))
    finally:
        b.close()
        for server in servers:
            server.stop()


if __name__ == "__main__":
    main()
