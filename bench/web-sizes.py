#!/usr/bin/python3
"""Frames a second of the page at several window sizes, side by side: opens
build-web/ (?windowed, no question) from a local server in headless Chromium
at 832x624, 1280x800, 1920x1080 and a phone's 390x844 at scale 3 (1170x2532
display pixels), lets the title run, and counts the frames shown
(window.rungsFrames), the browser's animation frames and the processor
time of all the browser's processes over several seconds after a warm-up.
The sizes take turns, ROUNDS times, each round starting at the next; each
figure is the median of its rounds. Goal: at 1920x1080 and on the phone,
within 5 % of the frames a second at 832x624.

Usage: bench/web-sizes.py [SITE [ROUNDS [SECONDS]]]   (build-web, 3, 5)
Runs Debian's /usr/bin/python3 (python3-websockets) and chromium.
RUNGS_QUERY in the environment is added to the page's query: with
"&playdemo=tests/demos/stage1_clear.demo&ghost=tests/demos/stage1_clear.demo"
the figures are of a game in play raced against a ghost (and without the
ghost's part, of the same game alone).
"""

import asyncio
import os
import statistics
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The browser, its DevTools client and the site server of tools/check-web.
sys.dont_write_bytecode = True  # no compiled Python beside them
sys.path.insert(0, os.path.join(ROOT, "tests"))
from web.devtools import chromium_page  # noqa: E402
from web.site import serve  # noqa: E402

SIZES = (
    # name         width height scale mobile
    ("832x624", 832, 624, 1, False),
    ("1280x800", 1280, 800, 1, False),
    ("1920x1080", 1920, 1080, 1, False),
    ("phone 390x844@3", 390, 844, 3, True),
)
WARM_UP = 3  # seconds after the first frames, before counting
QUERY = os.environ.get("RUNGS_QUERY", "")


def processor_seconds(work):
    """The processor time used so far by the browser whose profile is `work`
    and all its processes (the page's, the drawing's)."""
    parents, times = {}, {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/stat" % pid) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            with open("/proc/%s/cmdline" % pid, "rb") as cmdline:
                command = cmdline.read()
        except OSError:
            continue  # ended meanwhile
        parents[pid] = fields[1]
        times[pid] = (int(fields[11]) + int(fields[12]), b"--user-data-dir=" + work.encode() in command)
    tree = {pid for pid, (_, browser) in times.items() if browser}
    grown = True
    while grown:
        more = {pid for pid, parent in parents.items() if parent in tree} - tree
        tree |= more
        grown = bool(more)
    return sum(times[pid][0] for pid in tree) / os.sysconf("SC_CLK_TCK")


async def measure(page, base, size, seconds, work):
    _, width, height, scale, mobile = size
    await page.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
                    deviceScaleFactor=scale, mobile=mobile)
    await page.open(base + "index.html?windowed" + QUERY)
    await page.wait_for("window.rungsFrames > 10", "the title's frames")
    await asyncio.sleep(WARM_UP)
    used = processor_seconds(work)
    got = await page.evaluate(
        "new Promise(done => { let ticks = 0; const f = rungsFrames, t = performance.now();"
        " function tick() { ++ticks; const s = (performance.now() - t) / 1000;"
        " if (s < %f) requestAnimationFrame(tick); else {"
        " const c = document.getElementById('canvas'), r = c.getBoundingClientRect();"
        " done({frames: (rungsFrames - f) / s, ticks: ticks / s, buffer: c.width + 'x' + c.height,"
        " shown: Math.round(r.width * devicePixelRatio) + 'x' + Math.round(r.height * devicePixelRatio)});"
        " } } requestAnimationFrame(tick); })" % seconds)
    # Per frame shown: the processor's time of every process of the
    # browser, which a busy machine does not inflate as it does the time.
    got["processor"] = (processor_seconds(work) - used) / max(1, got["frames"] * seconds) * 1000
    return got


async def main():
    args = sys.argv[1:]
    site = os.path.abspath(args[0] if args else os.path.join(ROOT, "build-web"))
    rounds = int(args[1]) if len(args) > 1 else 3
    seconds = float(args[2]) if len(args) > 2 else 5.0
    server = serve(site)
    base = "http://127.0.0.1:%d/" % server.server_address[1]
    results = {size[0]: [] for size in SIZES}
    try:
        async with chromium_page() as (page, work):
            for round_ in range(rounds):
                # Each round starts at another size, so that none is always
                # the first after a new browser or always after the largest.
                for size in SIZES[round_ % len(SIZES):] + SIZES[:round_ % len(SIZES)]:
                    got = await measure(page, base, size, seconds, work)
                    results[size[0]].append(got)
                    print("round %d  %-16s %5.1f frames/s (animation frames %5.1f),"
                          " %5.1f ms of the processor a frame"
                          % (round_ + 1, size[0], got["frames"], got["ticks"], got["processor"]),
                          flush=True)
    finally:
        server.shutdown()

    def row(name, values):
        print("%-22s" % name + "".join("%18s" % v for v in values))

    names = [size[0] for size in SIZES]
    frames = {n: statistics.median(r["frames"] for r in results[n]) for n in names}
    print()
    print("%s, median of %d rounds of %g s:" % (site, rounds, seconds))
    row("window (CSS pixels)", names)
    row("display pixels", ["%dx%d" % (s[1] * s[3], s[2] * s[3]) for s in SIZES])
    row("canvas pixels", [results[n][-1]["buffer"] for n in names])
    row("canvas on the screen", [results[n][-1]["shown"] for n in names])
    row("frames a second", ["%.1f" % frames[n] for n in names])
    row("animation frames/s", ["%.1f" % statistics.median(r["ticks"] for r in results[n])
                               for n in names])
    row("processor ms/frame", ["%.1f" % statistics.median(r["processor"] for r in results[n])
                               for n in names])
    row("of 832x624's", ["%.0f %%" % (100 * frames[n] / frames[names[0]]) for n in names])
    met = all(frames[n] >= 0.95 * frames[names[0]] for n in names[2:])
    print("goal (1920x1080 and the phone within 5 %% of 832x624): %s" % ("met" if met else "NOT met"))
    return 0


if __name__ == "__main__":
    sys.exit(asyncio.run(main()))
