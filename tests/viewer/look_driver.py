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
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from viewer_driver import HOST_SCRIPT, SETTLED, WAIT_BOUND, Browser, Server, book_url, report  # noqa: E402

# Helpers the expressions may use: a pause (only to see that something does NOT happen), a wait until a
# test function gives a true value (bounded by what is left of the driver's time, which the driver sets
# before each check), and an element's computed style.
HELPERS = """
window.__sleep = function (ms) { return new Promise(function (r) { setTimeout(r, ms); }); };
window.__until = async function (test) {
  var end = Date.now() + (window.__bound || 60000), value;
  while (!(value = test()) && Date.now() < end) await __sleep(50);
  return value;
};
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
    # Each book has the driver's whole time: the books of a plan are checks of their own.
    b.deadline = time.monotonic() + WAIT_BOUND
    b.open("about:blank")
    b.wait("location.href === 'about:blank'")
    # Only now are the earlier book's requests all read (its last pictures may still be asked for while
    # it unloads): what is recorded from here on is this book's.
    b.events = []
    b.open(book_url(mode, book, server))
    if not b.wait(SETTLED):
        report(os.path.basename(os.path.normpath(book)) + "/opens", False, b.js("document.body.innerText.slice(0,200)"))
        return
    if shots:
        b.screenshot(os.path.join(shots, os.path.basename(os.path.normpath(book)) + ".png"))
    for name, expression in checks:
        try:
            if expression.startswith("@requested "):
                text = expression.split(" ", 1)[1]
                asked = b.until(lambda: [u for u in b.requests() if text in u])
                report(name, bool(asked), json.dumps(asked[:3] if asked else b.requests()[-5:])[:300])
                continue
            if expression.startswith("@unrequested "):
                text = expression.split(" ", 1)[1]
                asked = [u for u in b.requests() if text in u]
                report(name, not asked, json.dumps(asked[:3])[:300])
                continue
            # A check's own waits end a little before the driver's, so that it reports what it saw.
            b.js("window.__bound = %d; true" % max(0, (b.left() - 10) * 1000))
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
