#!/usr/bin/python3
"""Processor use of the page while its title stands still, against its
floor in the same run: opens build-web/ (?windowed, no question) from a
local server in headless Chromium at 832x624, lets the title run for a
warm-up (its sounds loaded), and counts the processor time of all the
browser's processes (the page's, the drawing's, the browser's own) over
several seconds, as a share of one core. The floor is the same page with the
game's loop paused (Module.pauseMainLoop(): the picture stays, nothing
runs); beside it, the paused page with an empty requestAnimationFrame loop
of its own, which is what the browser's animation frames alone cost. With
a second site (a build before a change) that one takes its turn
too. The pages take turns, ROUNDS times; medians and ranges. Goal: the
still title at most 10 % of a core.

Usage: bench/web-idle.py [SITE [ROUNDS [SECONDS [BEFORE-SITE]]]]
  (build-web, 3, 10, none). Runs Debian's /usr/bin/python3
  (python3-websockets) and chromium.
"""

import asyncio
import importlib.util
import os
import statistics
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

sys.dont_write_bytecode = True  # no compiled Python beside them
sys.path.insert(0, os.path.join(ROOT, "tests"))
from web.devtools import chromium_page  # noqa: E402
from web.site import serve  # noqa: E402

# The processor time of a browser and all its processes, as the page-size
# benchmark counts it.
_spec = importlib.util.spec_from_file_location("web_sizes", os.path.join(ROOT, "bench", "web-sizes.py"))
_sizes = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_sizes)
processor_seconds = _sizes.processor_seconds

WARM_UP = 5  # seconds after the first frames, before counting


# How the page is left after its warm-up: as it is, paused, or paused with
# an empty animation-frame loop in its place.
AS_IT_IS, PAUSED, EMPTY_LOOP = range(3)


async def measure(page, base, how, seconds, work):
    await page.send("Emulation.setDeviceMetricsOverride", width=832, height=624,
                    deviceScaleFactor=1, mobile=False)
    await page.open(base + "index.html?windowed")
    await page.wait_for("window.rungsFrames > 10", "the title's frames")
    await asyncio.sleep(WARM_UP)
    if how != AS_IT_IS:
        await page.evaluate("Module.pauseMainLoop()")
    if how == EMPTY_LOOP:
        await page.evaluate("(function tick() { requestAnimationFrame(tick); })()")
    if how != AS_IT_IS:
        await asyncio.sleep(1)
    frames = await page.evaluate("rungsFrames")
    used = processor_seconds(work)
    await asyncio.sleep(seconds)
    share = (processor_seconds(work) - used) / seconds * 100
    frames = (await page.evaluate("rungsFrames") - frames) / seconds
    return share, frames


def load():
    with open("/proc/loadavg") as averages:
        return " ".join(averages.read().split()[:3])


async def main():
    args = sys.argv[1:]
    site = os.path.abspath(args[0] if args else os.path.join(ROOT, "build-web"))
    rounds = int(args[1]) if len(args) > 1 else 3
    seconds = float(args[2]) if len(args) > 2 else 10.0
    before = os.path.abspath(args[3]) if len(args) > 3 else None
    servers = {"title": serve(site)}
    if before:
        servers["before"] = serve(before)
    base = {name: "http://127.0.0.1:%d/" % s.server_address[1] for name, s in servers.items()}
    runs = [("title", "title", AS_IT_IS), ("floor", "title", PAUSED),
            ("loop", "title", EMPTY_LOOP)]
    if before:
        runs.append(("before", "before", AS_IT_IS))
    results = {name: [] for name, _, _ in runs}
    print("load average before: %s" % load(), flush=True)
    try:
        async with chromium_page() as (page, work):
            for round_ in range(rounds):
                for name, served, how in runs:
                    share, frames = await measure(page, base[served], how, seconds, work)
                    results[name].append(share)
                    print("round %d  %-7s %6.1f %% of a core, %5.1f game frames a second"
                          % (round_ + 1, name, share, frames), flush=True)
    finally:
        for server in servers.values():
            server.shutdown()
    print("load average after: %s" % load())
    print()
    print("%s, %d rounds of %g s, all of Chromium's processes:" % (site, rounds, seconds))
    for name, values in results.items():
        print("%-7s %6.1f %% of a core (median; %.1f to %.1f)"
              % (name, statistics.median(values), min(values), max(values)))
    title = statistics.median(results["title"])
    print("title / floor: %.1f; goal (the still title at most 10 %% of a core): %s"
          % (title / max(0.01, statistics.median(results["floor"])),
             "met" if title <= 10 else "NOT met"))
    return 0


if __name__ == "__main__":
    sys.exit(asyncio.run(main()))
