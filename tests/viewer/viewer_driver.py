#!/usr/bin/env python3
"""Drives headless Chromium over its DevTools protocol (the pipe transport: JSON messages ended by
a NUL byte on file descriptors 3 and 4) through a published book, and prints one line per check:

    CHECK <name> PASS|FAIL <detail>

Only the standard library; ImageMagick (convert, compare) judges the pixels of a screenshot.

    viewer_driver.py --book DIR --mode file|http [--shots DIR] [--damaged DIR] [--broken DIR]
    viewer_driver.py --bench DIR [DIR ...] --runs N      (prints BENCH lines)
"""
import argparse
import base64
import contextlib
import functools
import http.server
import json
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

CHROMIUM_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--disable-extensions", "--disable-default-apps", "--mute-audio", "--hide-scrollbars",
                  "--allow-file-access-from-files=false", "--remote-debugging-pipe"]


# How long one driver may wait for the browser in all. No step has a time of its own: on a loaded
# machine any step may take long, and a wait ends as soon as what it waits for is there. A driver that
# reaches the bound reports what the browser last did.
WAIT_BOUND = float(os.environ.get("TL_BROWSER_WAIT_BOUND", "420"))


class BrowserTimeout(TimeoutError):
    pass


class Browser:
    """One Chromium process and one page of it."""

    def __init__(self, chromium):
        self.deadline = time.monotonic() + WAIT_BOUND
        self.profile = tempfile.mkdtemp(prefix="tl-chromium-")
        self.log = os.path.join(self.profile, "chromium.log")
        self.story = []  # the last requests and events, told when the browser stops answering
        to_child_r, self.to_child = os.pipe()
        self.from_child, from_child_w = os.pipe()
        os.set_inheritable(to_child_r, True)
        os.set_inheritable(from_child_w, True)

        mine = (self.to_child, self.from_child)

        def wire():
            # The browser reads commands from descriptor 3 and writes answers to 4.
            os.dup2(to_child_r, 3)
            os.dup2(from_child_w, 4)
            for fd in mine + (to_child_r, from_child_w):
                if fd not in (3, 4):
                    os.close(fd)

        with open(self.log, "wb") as err:
            self.proc = subprocess.Popen([chromium] + CHROMIUM_FLAGS + ["--user-data-dir=" + self.profile, "about:blank"],
                                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err,
                                         preexec_fn=wire, close_fds=False)
        os.close(to_child_r)
        os.close(from_child_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        self.session = None
        target = self.send("Target.createTarget", {"url": "about:blank"}, browser=True)["targetId"]
        self.session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True}, browser=True)["sessionId"]
        for domain in ("Page", "Runtime", "Network"):
            self.send(domain + ".enable")

    def close(self):
        # Closing is not a check: a browser that does not end soon is killed.
        self.deadline = time.monotonic() + 10
        try:
            self.send("Browser.close", browser=True)
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        for fd in (self.to_child, self.from_child):
            try:
                os.close(fd)
            except OSError:
                pass
        shutil.rmtree(self.profile, ignore_errors=True)

    def left(self):
        return self.deadline - time.monotonic()

    def _remember(self, what):
        self.story = (self.story + [what])[-12:]

    def what_it_last_did(self):
        tail = ""
        try:
            with open(self.log, "rb") as f:
                tail = f.read()[-600:].decode("utf-8", "replace")
        except OSError:
            pass
        alive = "running" if self.proc.poll() is None else "ended with %s" % self.proc.returncode
        return "Chromium %s; last messages: %s; its log ends: %s" % (alive, " | ".join(self.story), tail)

    def _read(self):
        while b"\0" not in self.buffer:
            left = self.left()
            if left <= 0:
                raise BrowserTimeout("no answer from Chromium within %.0f s. %s" % (WAIT_BOUND, self.what_it_last_did()))
            ready, _, _ = select.select([self.from_child], [], [], min(left, 1.0))
            if not ready:
                continue
            chunk = os.read(self.from_child, 1 << 20)
            if not chunk:
                raise RuntimeError("Chromium ended. " + self.what_it_last_did())
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        message = json.loads(message)
        if "method" in message:
            self._remember("event " + message["method"])
        return message

    def send(self, method, params=None, browser=False):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if not browser:
            message["sessionId"] = self.session
        self._remember("sent " + method)
        os.write(self.to_child, json.dumps(message).encode() + b"\0")
        while True:
            answer = self._read()
            if answer.get("id") == self.next_id:
                self._remember("answered " + method)
                if "error" in answer:
                    raise RuntimeError(method + ": " + json.dumps(answer["error"]))
                return answer.get("result", {})
            if "method" in answer:
                self.events.append(answer)

    def pump(self, seconds):
        """Collects events for a span of time. Only for checks that something does NOT happen within
        that span (a slow machine cannot make those fail); a wait for something uses wait()."""
        deadline = min(time.monotonic() + seconds, self.deadline)
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return
            if b"\0" not in self.buffer:
                ready, _, _ = select.select([self.from_child], [], [], left)
                if not ready:
                    return
                chunk = os.read(self.from_child, 1 << 20)
                if not chunk:
                    raise RuntimeError("Chromium ended. " + self.what_it_last_did())
                self.buffer += chunk
                continue
            message, self.buffer = self.buffer.split(b"\0", 1)
            self.events.append(json.loads(message))

    def js(self, expression):
        r = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True, "awaitPromise": True})
        if "exceptionDetails" in r:
            raise RuntimeError("script failed: " + json.dumps(r["exceptionDetails"])[:400])
        return r["result"].get("value")

    def until(self, predicate):
        """Waits until predicate() gives a true value and returns it; at the driver's bound, the last
        value it gave. Errors of the page's script count as not yet."""
        value = None
        while True:
            try:
                value = predicate()
                if value:
                    return value
            except (RuntimeError, BrowserTimeout):
                pass
            if self.left() <= 0:
                self.overtime()
                return value
            self.pump(0.05)

    def overtime(self):
        """Once the bound is reached, a little more time to ask the page what it shows, so that the check
        that waited in vain can say so; after that, every request fails at once."""
        if not getattr(self, "in_overtime", False):
            self.in_overtime = True
            self.deadline = time.monotonic() + 15

    def until_check(self, check):
        """Repeats check(), which gives (ok, detail), until it is ok or the driver's bound is reached;
        returns its last answer."""
        answer = (False, "not checked")
        while True:
            try:
                answer = check()
            except (RuntimeError, BrowserTimeout) as e:
                answer = (False, str(e))
            if answer[0]:
                return answer
            if self.left() <= 0:
                self.overtime()
                return answer
            self.pump(0.05)

    def wait(self, expression):
        """Waits until the page's expression is true; False only at the driver's bound."""
        return bool(self.until(lambda: self.js(expression)))

    def settled(self, expression):
        """Waits until the expression gives the same value over two animation frames of the page (a
        layout that has stopped moving) and returns that value."""
        script = ("new Promise(function(done){var a=JSON.stringify(%s); requestAnimationFrame(function(){"
                  "requestAnimationFrame(function(){var b=JSON.stringify(%s); done(a === b ? b : null);});});})")
        text = self.until(lambda: self.js(script % (expression, expression)))
        return json.loads(text) if text else None

    def size(self, width, height):
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})

    def open(self, url):
        self.send("Page.navigate", {"url": url})

    def key(self, key, code, vk):
        for kind in ("rawKeyDown", "keyUp"):
            self.send("Input.dispatchKeyEvent",
                      {"type": kind, "key": key, "code": code, "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk})

    def click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent",
                      {"type": kind, "x": x, "y": y, "button": "left", "buttons": 1, "clickCount": 1})

    def click_element(self, selector):
        # Clicked where it stays: a panel that is still sliding in would take the click elsewhere.
        self.js("(function(){var e=document.querySelector(%s); if(e) e.scrollIntoView({block:'center'});})()"
                % json.dumps(selector))
        rect = self.settled("(function(){var e=document.querySelector(%s); if(!e) return null;"
                            "var r=e.getBoundingClientRect(); return [r.left+r.width/2, r.top+r.height/2];})()"
                            % json.dumps(selector))
        if not rect:
            return False
        self.click(rect[0], rect[1])
        return True

    def screenshot(self, path):
        data = self.send("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def requests(self):
        return [e["params"]["request"]["url"] for e in self.events if e.get("method") == "Network.requestWillBeSent"]


HOST_SCRIPT = """
window.__calls = [];
window.TurnleafHost = {
  flashCall: function (x) { window.__calls.push(x); },
  fsCommand: function (c, a) { window.__calls.push('fs:' + c + ':' + a); }
};
"""

READY = "window.Turnleaf && Turnleaf.viewer && Turnleaf.viewer.firstPaint > 0 && !Turnleaf.viewer.busy"
SHOWN = ("(function(){var v=Turnleaf.viewer; return Array.prototype.map.call("
         "v.bookNode.querySelectorAll('.tl-slot .tl-page'), function(n){return +n.getAttribute('data-page');})"
         ".sort(function(a,b){return a-b;});})()")
# The book has settled: its first spread is shown, the rest of its data has arrived, and every picture
# and font of the page has loaded, so that a check reads what the reader will keep showing.
SETTLED = (READY + " && Turnleaf.viewer.complete && Array.prototype.every.call(document.images,"
           " function(i){return i.complete;}) && document.fonts.status === 'loaded'")
# The pictures of the pages shown have arrived and can be drawn.
PICTURES_DRAWN = ("Promise.all(Array.prototype.map.call(document.querySelectorAll('.tl-slot img.tl-picture'),"
                  "function(i){return i.decode().then(function(){return i.naturalWidth > 0;}, function(){return false;});}))"
                  ".then(function(l){return l.length > 0 && l.every(Boolean);})")


class Server:
    """A local web server for the book's folder that records every path asked for."""

    def __init__(self, root):
        self.paths = []
        self.failed = []  # (path, status) of every answer that was no file
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def log_request(self, code="-", size="-"):
                if int(getattr(code, "value", code)) >= 400:
                    server.failed.append((self.path, int(getattr(code, "value", code))))

            def do_GET(self):
                server.paths.append(self.path)
                super().do_GET()

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=root))
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()
        self.base = "http://127.0.0.1:%d/" % self.httpd.server_address[1]

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def book_arguments():
    """The arguments every driver of one published book takes: the browser, the book, how it is
    opened (from disk or over HTTP) and where screenshots go."""
    p = argparse.ArgumentParser()
    p.add_argument("--chromium", default=shutil.which("chromium") or "/usr/bin/chromium")
    p.add_argument("--book", required=True)
    p.add_argument("--mode", choices=["file", "http"], default="file")
    p.add_argument("--shots")
    return p


@contextlib.contextmanager
def book_browser(args):
    """A browser, and a web server for the book when it is opened over HTTP; both ended afterwards."""
    server = Server(args.book) if args.mode == "http" else None
    b = Browser(args.chromium)
    try:
        b.send("Page.addScriptToEvaluateOnNewDocument", {"source": HOST_SCRIPT})
        yield b, server
    finally:
        b.close()
        if server:
            server.stop()


def drive(checks, args):
    """Runs a driver's checks; a check that could not run is a failure, with its reason."""
    try:
        checks(args)
    except Exception as e:
        report("driver", False, repr(e))


def report(name, ok, detail=""):
    print("CHECK %s %s %s" % (name, "PASS" if ok else "FAIL", str(detail).replace("\n", " ")[:600]), flush=True)


def metric(kind, a, b):
    out = subprocess.run(["compare", "-metric", kind, a, b, "null:"], capture_output=True, text=True)
    m = re.search(r"\(([0-9.eE+-]+)\)", out.stderr) if kind == "RMSE" else re.search(r"^\s*(-?[0-9.eE+-]+)", out.stderr)
    return float(m.group(1)) if m else float("nan")


def picture_matches(shot, rect, picture, work):
    """The screenshot at rect shows the picture: its pixels follow the picture's (normalised cross
    correlation, which a blank or shifted page fails even when the page is mostly white) and differ
    from them only a little."""
    x, y, w, h = [int(round(v)) for v in rect]
    crop, ref = (os.path.join(work, n) for n in ("crop.png", "ref.png"))
    subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-colorspace", "sRGB",
                    "-type", "TrueColor", crop], check=True)
    subprocess.run(["convert", picture, "-resize", "%dx%d!" % (w, h), "-colorspace", "sRGB", "-type", "TrueColor", ref],
                   check=True)
    ncc, rmse = metric("NCC", crop, ref), metric("RMSE", crop, ref)
    return ncc > 0.7 and rmse < 0.1, "ncc %.3f rmse %.4f at %dx%d+%d+%d" % (ncc, rmse, w, h, x, y)


def page_picture_shown(b, shot, work, page, picture_of):
    """A screenshot shows the picture of the page at its place; picture_of(src) names the file the
    page's picture should show."""
    b.screenshot(shot)
    info = b.js("(function(){var i=document.querySelector('.tl-slot .tl-page[data-page=\"%d\"] img.tl-picture');"
                "if(!i) return null; var r=i.getBoundingClientRect(); return {src:i.src, rect:[r.left,r.top,r.width,r.height]};})()"
                % page)
    if not info:
        return False, "no picture of page %d on the screen" % page
    ok, detail = picture_matches(shot, info["rect"], picture_of(info["src"]), work)
    return ok, detail + " " + info["src"]


def calls(b):
    return b.js("window.__calls.slice()") or []


def page_texts_asked(b):
    """The pages (numbered from 1) whose text scripts the reader asked for."""
    pages = []
    for u in b.requests():
        m = re.search(r"/res/other/pagetext/text_(\d+)\.js$", u.split("?")[0])
        if m:
            pages.append(int(m.group(1)) + 1)
    return pages


def missing_files(b, server):
    """Requests that found no file: the server's error answers, or the browser's failed loads of files.
    The browser asks a server for /favicon.ico of its own accord, sometimes, whatever the page holds."""
    if server:
        return ["%s (%d)" % f for f in server.failed if f[0] != "/favicon.ico"]
    out = []
    for e in b.events:
        if e.get("method") == "Network.loadingFailed" and not e["params"].get("canceled"):
            out.append(e["params"].get("errorText", ""))
    failed_ids = {e["params"]["requestId"] for e in b.events if e.get("method") == "Network.loadingFailed"
                  and not e["params"].get("canceled")}
    urls = [e["params"]["request"]["url"] for e in b.events if e.get("method") == "Network.requestWillBeSent"
            and e["params"]["requestId"] in failed_ids]
    return urls or out


def page_changes(b):
    out = []
    for c in calls(b):
        m = re.match(r'<invoke name="onPageChange" returntype="xml"><arguments><number>(\d+)</number>', c)
        if m:
            out.append(int(m.group(1)))
    return out


def book_url(mode, book, server, rest="index.html"):
    if mode == "http":
        return server.base + rest
    return "file://" + urllib.parse.quote(os.path.join(os.path.abspath(book), rest))


def run_checks(args):
    try:
        checks(args)
    except Exception as e:  # a check that could not run is a failure, with its reason
        report("driver", False, repr(e))


def checks(args):
    work = tempfile.mkdtemp(prefix="tl-viewer-check-")
    server = Server(args.book) if args.mode == "http" else None
    b = Browser(args.chromium)
    try:
        b.send("Page.addScriptToEvaluateOnNewDocument", {"source": HOST_SCRIPT})
        b.size(1280, 800)
        base = book_url(args.mode, args.book, server, "")
        b.open(book_url(args.mode, args.book, server))
        ready = b.wait(READY)
        report("opens", ready, b.js("document.body.innerText.slice(0,200)") if not ready else "")
        if not ready:
            return
        b.wait(PICTURES_DRAWN)
        shot = os.path.join(work, "spread.png")

        # Page 1: the pixels of its picture at its place, once the screen shows them.
        report("page1_pixels", *b.until_check(lambda: page_picture_shown(
            b, shot, work, 1, lambda src: os.path.join(args.book, urllib.parse.unquote(src[len(base):])))))
        if args.shots:
            shutil.copy(shot, os.path.join(args.shots, args.mode + "-spread.png"))
        calls0 = calls(b)
        report("magazine_complete", any('name="onMagazineComplete"' in c for c in calls0), calls0[:3])

        # Right Arrow: the next spread and onPageChange.
        before = b.js(SHOWN)
        b.key("ArrowRight", "ArrowRight", 39)
        turned = b.wait(READY + " && Turnleaf.viewer.current === 1")
        after = b.js(SHOWN)
        changes = page_changes(b)
        report("right_arrow", turned and after == [2, 3] and changes[-1:] == [1], "before %s after %s calls %s" % (before, after, changes))
        report("address", b.js("location.hash") == "#/page/2", b.js("location.hash"))
        if args.word_page in after:
            # The shown page's text came with it: its text layer says the word searched for below.
            report("page_text_layer", *b.until_check(lambda: (
                args.word.lower() in (b.js("(function(){var n=document.querySelector('.tl-slot .tl-page[data-page=\"%d\"] .tl-textlayer');"
                                           "return n ? n.textContent : '';})()" % args.word_page) or "").lower(),
                "page %d's text layer" % args.word_page)))

        # A second turn, still without a search: only the texts of the pages shown were asked for, and
        # no search data at all.
        b.key("ArrowRight", "ArrowRight", 39)
        b.wait(READY + " && Turnleaf.viewer.current === 2")
        shown_so_far = set(before + after + b.js(SHOWN))
        b.until(lambda: set(b.js(SHOWN)) <= set(page_texts_asked(b)))
        b.pump(0.5)  # only to see that no other page's text is asked for
        texts = page_texts_asked(b)
        search_asked = [u for u in b.requests() if u.split("?")[0].split("/")[-1] in ("searchdata.js", "search.txt", "searchwords.json")]
        report("texts_of_shown_pages_only", bool(texts) and set(texts) <= shown_so_far and set(b.js(SHOWN)) <= set(texts)
               and not search_asked, "texts of pages %s asked, pages shown %s, search data asked: %s"
               % (sorted(texts), sorted(shown_so_far), search_asked))

        # A contents entry.
        b.js("document.querySelector('[data-action=toc]').click()")
        b.wait("!!document.querySelector('.tl-panel-toc .tl-entry')")
        if args.shots:
            b.screenshot(os.path.join(args.shots, args.mode + "-contents.png"))
        entries = b.js("Array.prototype.map.call(document.querySelectorAll('.tl-panel-toc .tl-entry'), function(a){return a.getAttribute('href');})") or []
        target = None
        for i, href in enumerate(entries):
            page = int(href.split("/")[-1])
            if page >= 4:
                target = (i, page)
                break
        if target is None:
            report("toc_entry", False, "no contents entry beyond page 3: %s" % entries)
        else:
            b.js("document.querySelectorAll('.tl-panel-toc .tl-entry')[%d].setAttribute('data-test','1')" % target[0])
            b.click_element(".tl-panel-toc .tl-entry[data-test='1']")
            ok = b.wait(READY + " && " + SHOWN + ".indexOf(%d) >= 0" % target[1])
            report("toc_entry", ok, "entry to page %d, shown %s" % (target[1], b.js(SHOWN)))

        # A search hit.
        b.js("Turnleaf.viewer.closePanel()")
        b.js("(function(){var i=document.querySelector('.tl-searchbox input'); i.value=%s;"
             "i.form.dispatchEvent(new Event('submit',{cancelable:true}));})()" % json.dumps(args.word))
        b.wait("!!document.querySelector('.tl-panel-search .tl-hit')")
        if args.shots:
            b.screenshot(os.path.join(args.shots, args.mode + "-search.png"))
        hit = b.js("(function(){var h=document.querySelector('.tl-panel-search .tl-hit'); return h && h.getAttribute('href');})()")
        if not hit or int(hit.split("/")[-1]) != args.word_page:
            report("search_hit", False, "first hit %s, expected page %d" % (hit, args.word_page))
        else:
            b.click_element(".tl-panel-search .tl-hit")
            ok = b.wait(READY + " && " + SHOWN + ".indexOf(%d) >= 0" % args.word_page)
            report("search_hit", ok, "shown %s" % b.js(SHOWN))
        b.js("Turnleaf.viewer.closePanel()")

        # Thumbnails (a picture only).
        b.js("document.querySelector('[data-action=thumbnail]').click()")
        b.wait("!!document.querySelector('.tl-panel-thumbnails img') && document.querySelector('.tl-panel-thumbnails img').complete")
        if args.shots:
            b.screenshot(os.path.join(args.shots, args.mode + "-thumbnails.png"))
        b.js("Turnleaf.viewer.closePanel()")

        # A link area on page 1 opens its target page.
        b.key("Home", "Home", 36)
        b.wait(READY + " && Turnleaf.viewer.current === 0")
        # The spread may still be settling after the turn: click only once the area stays put.
        where = ("(function(){var a=document.querySelector('.tl-slot .tl-area.tl-link'); if(!a) return null;"
                 "var r=a.getBoundingClientRect(); return [r.left+r.width/2, r.top+r.height/2];})()")
        area = b.settled(where)
        if not area:
            report("link_area", False, "no link area on the first spread")
        else:
            b.click(area[0], area[1])
            ok = b.wait(READY + " && " + SHOWN + ".indexOf(%d) >= 0" % args.link_page)
            report("link_area", ok, "shown %s" % b.js(SHOWN))

        # Back in the browser's history returns to the page before.
        b.js("history.back()")
        ok = b.wait(READY + " && Turnleaf.viewer.current === 0")
        report("history_back", ok, "hash %s shown %s" % (b.js("location.hash"), b.js(SHOWN)))

        # #/page/5 opens page 5.
        b.open("about:blank")
        b.wait("document.readyState === 'complete'")
        b.open(book_url(args.mode, args.book, server) + "#/page/5")
        ok = b.wait(READY) and b.wait(SHOWN + ".indexOf(5) >= 0")
        report("hash_page5", ok, "shown %s" % b.js(SHOWN) if ok else "")

        # Over HTTP the files themselves give the same book as the data script.
        if args.mode == "http":
            summary = ("JSON.stringify((function(d){return {pages:d.book.pages.length, title:d.book.title,"
                       "elements:d.book.pages.map(function(p){return p.elements.length+':'+(p.elements[0]&&p.elements[0].src);}),"
                       "toc:d.toc, search:d.search, codes:d.codes, texts:d.texts, skin:d.skin, links:d.book.pages.map(function(p){return p.links.length;})};})(Turnleaf.viewer.data))")
            # The script road opens from the start data; the whole book follows the first spread.
            b.wait("Turnleaf.viewer.complete")
            by_script = b.js(summary)
            b.open(book_url(args.mode, args.book, server) + "?road=files")
            b.wait(READY)
            b.wait("Turnleaf.viewer.complete")
            try:
                by_files = b.js(summary)
            except RuntimeError as e:
                by_files = str(e)
            asked = [p for p in server.paths if "mag.swf" in p]
            report("same_book_both_roads", by_script == by_files and bool(asked),
                   "mag.swf asked: %s; equal: %s; %s" % (bool(asked), by_script == by_files, "" if by_script == by_files else by_files[:300]))

        # A 400 px wide window shows one page.
        b.size(400, 800)
        b.open("about:blank")
        b.wait("document.readyState === 'complete'")
        b.open(book_url(args.mode, args.book, server) + "#/page/3")
        b.wait(READY + " && " + SHOWN + ".length === 1 && document.querySelector('.tl-root').classList.contains('tl-single')")
        shown = b.js(SHOWN)
        single = b.js("document.querySelector('.tl-root').classList.contains('tl-single')")
        if args.shots:
            b.screenshot(os.path.join(args.shots, args.mode + "-phone.png"))
        report("narrow_one_page", single and shown == [3], "shown %s" % shown)

        # The mobile page: the same reader with the mobile pictures.
        b.open(book_url(args.mode, args.book, server, "files/mobile/index.html"))
        b.wait(READY)
        src = b.js("(function(){var i=document.querySelector('.tl-slot img.tl-picture'); return i && i.src;})()") or ""
        report("mobile_page", "/res/mobile/" in src and b.js(SHOWN) == [1], src)

        # The bridge: the reader's log line went to the host, and "dispose" ends the reader.
        logged = any(c.startswith("fs:log:") for c in calls(b))
        b.js("Turnleaf.bridge.callFunction('<invoke name=\"dispose\" returntype=\"xml\"><arguments></arguments></invoke>')")
        report("bridge_log_and_dispose", logged and b.js("Turnleaf.viewer.disposed && !document.querySelector('.tl-page')"),
               "log sent: %s" % logged)

        # Every file the reader asked for was there (a book without a preloader asks for none).
        report("no_missing_files", not missing_files(b, server), missing_files(b, server)[:5])

        # Nothing was asked from outside the book's folder.
        root = base if args.mode == "http" else "file://" + urllib.parse.quote(os.path.abspath(args.book)) + "/"
        outside = [u for u in b.requests() if not u.startswith(root) and not u.startswith("data:") and u != "about:blank"]
        report("requests_inside_book", not outside and len(b.requests()) > 5, outside[:5])
    finally:
        b.close()
        if server:
            server.stop()
        shutil.rmtree(work, ignore_errors=True)


def run_damaged(args):
    """Broken books: the reader shows what is wrong in the page and reports it."""
    b = Browser(args.chromium)
    try:
        b.send("Page.addScriptToEvaluateOnNewDocument", {"source": HOST_SCRIPT})
        b.size(1280, 800)
        if args.damaged:
            b.open(book_url("file", args.damaged, None))
            ready = b.wait(READY)
            text = b.js("Array.prototype.map.call(document.querySelectorAll('.tl-message'), function(m){return m.innerText;}).join(' | ')") or ""
            errors = [c for c in calls(b) if 'name="flash_error"' in c]
            missing = any("missing" in c for c in errors)
            report("damaged_skin_message", ready and "toolbar skin" in text and "damaged" in text, text[:200])
            report("missing_picture_reported", missing and b.js(SHOWN) == [1], errors[:2])
        if args.broken:
            b.open(book_url("file", args.broken, None))
            shown = b.wait("!!document.querySelector('.tl-message.tl-fatal')")
            text = b.js("(document.querySelector('.tl-message')||{}).innerText || document.body.innerText") or ""
            report("broken_book_message", shown and "mag.swf" in text, text[:200])
    finally:
        b.close()


def run_bench(args):
    """Opening time to the first painted spread and the page pictures loaded, per book, alternately."""
    b = Browser(args.chromium)
    try:
        b.size(1280, 800)
        best = {}
        pictures = {}
        for run in range(args.runs):
            for book in args.bench:
                b.open("about:blank")
                b.wait("document.readyState === 'complete'")
                start = len(b.events)
                b.open(book_url("file", book, None) + "?run=%d" % run)
                if not b.wait("window.Turnleaf && Turnleaf.viewer && Turnleaf.viewer.firstPaint > 0"):
                    print("BENCH-FAIL %s did not open" % book, flush=True)
                    return
                ms = b.js("Turnleaf.viewer.firstPaint")
                b.pump(1.5)
                urls = [e["params"]["request"]["url"] for e in b.events[start:] if e.get("method") == "Network.requestWillBeSent"]
                pages = b.js("Turnleaf.viewer.book.pages.length")
                best[book] = min(best.get(book, 1e9), ms)
                pictures[book] = (pages, len([u for u in urls if "/res/pages/" in u or "/res/mobile/" in u]))
        for book in args.bench:
            print("BENCH pages=%d ms=%.1f pictures=%d" % (pictures[book][0], best[book], pictures[book][1]), flush=True)
    finally:
        b.close()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--chromium", default=shutil.which("chromium") or "/usr/bin/chromium")
    p.add_argument("--book")
    p.add_argument("--mode", choices=["file", "http"], default="file")
    p.add_argument("--shots")
    p.add_argument("--word", default="")
    p.add_argument("--word-page", type=int, default=0)
    p.add_argument("--link-page", type=int, default=0)
    p.add_argument("--damaged")
    p.add_argument("--broken")
    p.add_argument("--bench", nargs="*")
    p.add_argument("--runs", type=int, default=3)
    args = p.parse_args()
    if args.bench:
        run_bench(args)
    elif args.damaged or args.broken:
        run_damaged(args)
    else:
        run_checks(args)


if __name__ == "__main__":
    main()
