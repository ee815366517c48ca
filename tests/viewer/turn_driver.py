#!/usr/bin/env python3
"""Measures page turns of a published book in headless Chromium (see viewer_driver.py), for
bench/viewer_bench.cpp: the book is opened afresh, then turned by the Right Arrow key `--turns` times,
each turn once the one before has ended and the reader has settled; at each CPU throttle rate asked
for (DevTools Emulation.setCPUThrottlingRate) it prints one line per turn

    BENCH turn rate=R index=I fps=F gap=G frames=N

F: the frames drawn while the leaf turned, per second; G: the longest time in ms between two frames
from the key press until the frame after the turn (the key handler, every frame of the turn, and the
frame that shows the new spread). The page records the frames itself (requestAnimationFrame).

    turn_driver.py --book DIR [--rates 1,4] [--turns 3]
"""
import argparse
import json
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from viewer_driver import READY, Browser, book_url  # noqa: E402

# Every frame's time, whether a leaf was turning in it, and the time of the last key press.
RECORDER = """
window.__turnFrames = [];
document.addEventListener('keydown', function (ev) { window.__keyAt = ev.timeStamp; }, true);
(function frame(t) {
  window.__turnFrames.push([t, !!document.querySelector('.tl-leaf')]);
  if (window.__turnFrames.length > 20000) window.__turnFrames.splice(0, 10000);
  requestAnimationFrame(frame);
})(performance.now());
"""

MEASURE = """(function () {
  var key = window.__keyAt, frames = window.__turnFrames.filter(function (f) { return f[0] >= key; });
  var turning = frames.filter(function (f) { return f[1]; });
  var after = frames.filter(function (f) { return !f[1] && turning.length && f[0] > turning[turning.length - 1][0]; });
  var times = [key].concat(turning.map(function (f) { return f[0]; }));
  if (after.length) times.push(after[0][0]);
  var gap = 0;
  for (var i = 1; i < times.length; i++) gap = Math.max(gap, times[i] - times[i - 1]);
  var span = turning.length > 1 ? turning[turning.length - 1][0] - turning[0][0] : 0;
  return { frames: turning.length, fps: span > 0 ? (turning.length - 1) * 1000 / span : 0, gap: gap, done: after.length > 0 };
})()"""


def measure(b, book, rate, turns):
    b.open("about:blank")
    b.wait("document.readyState === 'complete'")
    b.send("Emulation.setCPUThrottlingRate", {"rate": rate})
    b.open(book_url("file", book, None) + "#/page/2")
    if not b.wait(READY + " && Turnleaf.viewer.complete"):
        print("BENCH-FAIL the book did not open", flush=True)
        return False
    for index in range(turns):
        # The turn starts once the reader has settled: the spreads beside the shown one are made and
        # the browser is idle (a turn's work is measured, not the end of the one before).
        b.js("new Promise(function (done) { requestIdleCallback(function () { done(true); }, { timeout: 5000 }); })")
        current = b.js("Turnleaf.viewer.current")
        b.key("ArrowRight", "ArrowRight", 39)
        if not b.wait(READY + " && Turnleaf.viewer.current === %d && (%s).done" % (current + 1, MEASURE)):
            print("BENCH-FAIL turn %d did not end" % index, flush=True)
            return False
        m = b.js(MEASURE)
        print("BENCH turn rate=%g index=%d fps=%.1f gap=%.1f frames=%d" % (rate, index, m["fps"], m["gap"], m["frames"]),
              flush=True)
    b.send("Emulation.setCPUThrottlingRate", {"rate": 1})
    return True


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--chromium", default=shutil.which("chromium") or "/usr/bin/chromium")
    p.add_argument("--book", required=True)
    p.add_argument("--rates", default="1,4")
    p.add_argument("--turns", type=int, default=3)
    args = p.parse_args()
    b = Browser(args.chromium)
    try:
        b.send("Page.addScriptToEvaluateOnNewDocument", {"source": RECORDER})
        b.size(1280, 800)
        for rate in [float(r) for r in args.rates.split(",") if r]:
            if not measure(b, args.book, rate, args.turns):
                return 1
    finally:
        b.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
