#!/usr/bin/python3
"""How long the page's replay viewer takes to seek: opens build-web/ from a
local server in headless Chromium with a long replay (?windowed&playdemo=:
a 30,000-frame game, made here: the title, one game left to run out its
lives, then the title again), pauses it, and seeks with the seek bar to
frames spread over the replay, each from the first frame (the worst case:
every frame up to the target runs again), then to the end from the start.
Each figure is the time from the request to the frame on show
(window.rungsFrame()), the median of ROUNDS, with the longest the page's
main thread stood still during the seek (the longest gap between two of the
browser's animation frames). Goal: at most 0.5 s for any frame of a
30,000-frame replay, and no gap longer than a few frames (the seek runs a
slice of frames a tick).

Usage: bench/web-seek.py [SITE [ROUNDS]]   (build-web, 3)
Runs Debian's /usr/bin/python3 (python3-websockets) and chromium.
"""

import asyncio
import os
import statistics
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The browser, its DevTools client and the site server of tools/check-web.
sys.dont_write_bytecode = True  # no compiled Python beside them
sys.path.insert(0, os.path.join(ROOT, "tests"))
from web.devtools import chromium_page  # noqa: E402
from web.site import serve  # noqa: E402

FRAMES = 30000
LONG_DEMO = ("rungs-demo 1\n# A long replay for bench/web-seek.py: X on the title and on the"
             " instructions, then nothing until the game is over, the title again.\n"
             "0 clock 1765843200\n0 -\n10 X\n11 -\n20 X\n21 -\n%d quit\n" % FRAMES)


# The longest gap between two animation frames since it was last read.
GAPS = ("(() => { window.benchGap = 0; let last = performance.now();"
        " const tick = (now) => { window.benchGap = Math.max(window.benchGap, now - last);"
        " last = now; requestAnimationFrame(tick); }; requestAnimationFrame(tick); })()")


async def seek(page, frame, gaps=None):
    await page.evaluate("window.benchGap = 0")
    started = time.monotonic()
    await page.evaluate("(() => { const bar = document.getElementById('viewer-seek');"
                        " bar.value = %d; bar.dispatchEvent(new Event('change')); })()" % frame)
    await page.wait_for("rungsFrame() === %d" % frame, "frame %d" % frame)
    seconds = time.monotonic() - started
    if gaps is not None:
        gaps.append(await page.evaluate("window.benchGap"))
    return seconds


async def main():
    site = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-web"))
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    with open(os.path.join(site, "bench-long.demo"), "w") as demo:
        demo.write(LONG_DEMO)
    server = serve(site)
    base = "http://127.0.0.1:%d/" % server.server_address[1]
    targets = (1, FRAMES // 4, FRAMES // 2, FRAMES - 1)
    times = {target: [] for target in targets}
    gaps = {target: [] for target in targets}
    try:
        async with chromium_page() as (page, _work):
            await page.open(base + "index.html?windowed&playdemo=bench-long.demo")
            await page.wait_for("!document.getElementById('viewer').hidden && rungsFrame() > 10",
                                "the viewer")
            await page.click("#viewer-play", "document.getElementById('viewer-play')"
                             ".getAttribute('aria-label') === 'Play'")
            await seek(page, FRAMES - 1)  # every frame run once
            await page.evaluate(GAPS)
            for _ in range(rounds):
                for target in targets:
                    await seek(page, 0)
                    times[target].append(await seek(page, target, gaps[target]))
    finally:
        server.shutdown()
        os.remove(os.path.join(site, "bench-long.demo"))
    print("seek from frame 0 to frame ... of %d (median of %d), goal at most 500 ms;"
          " the page's longest stand-still during it (the longest of all rounds)"
          % (FRAMES, rounds))
    for target in targets:
        print("  %6d  %6.0f ms   still for %4.0f ms at most"
              % (target, statistics.median(times[target]) * 1000, max(gaps[target])))


if __name__ == "__main__":
    asyncio.run(main())
