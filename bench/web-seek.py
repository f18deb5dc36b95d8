#!/usr/bin/python3
"""How long the page's replay viewer takes to seek: opens build-web/ from a
local server in headless Chromium with a long replay (?windowed&playdemo=:
a 30,000-frame game, made here: the title, one game left to run out its
lives, then the title again), pauses it, and seeks with the seek bar to
frames spread over the replay, each from the first frame (the worst case:
every frame up to the target runs again), then to the end from the start.
Each figure is the time from the request to the frame on show
(window.rungsFrame()), the median of ROUNDS. Goal: at most 0.5 s for any
frame of a 30,000-frame replay.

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


async def seek(page, frame):
    started = time.monotonic()
    await page.evaluate("(() => { const bar = document.getElementById('viewer-seek');"
                        " bar.value = %d; bar.dispatchEvent(new Event('change')); })()" % frame)
    await page.wait_for("rungsFrame() === %d" % frame, "frame %d" % frame)
    return time.monotonic() - started


async def main():
    site = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-web"))
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    with open(os.path.join(site, "bench-long.demo"), "w") as demo:
        demo.write(LONG_DEMO)
    server = serve(site)
    base = "http://127.0.0.1:%d/" % server.server_address[1]
    targets = (1, FRAMES // 4, FRAMES // 2, FRAMES - 1)
    times = {target: [] for target in targets}
    try:
        async with chromium_page() as (page, _work):
            await page.open(base + "index.html?windowed&playdemo=bench-long.demo")
            await page.wait_for("!document.getElementById('viewer').hidden && rungsFrame() > 10",
                                "the viewer")
            await page.click("#viewer-play", "document.getElementById('viewer-play')"
                             ".getAttribute('aria-label') === 'Play'")
            await seek(page, FRAMES - 1)  # every frame run once
            for _ in range(rounds):
                for target in targets:
                    await seek(page, 0)
                    times[target].append(await seek(page, target))
    finally:
        server.shutdown()
        os.remove(os.path.join(site, "bench-long.demo"))
    print("seek from frame 0 to frame ... of %d (median of %d), goal at most 500 ms"
          % (FRAMES, rounds))
    for target in targets:
        print("  %6d  %6.0f ms" % (target, statistics.median(times[target]) * 1000))


if __name__ == "__main__":
    asyncio.run(main())
