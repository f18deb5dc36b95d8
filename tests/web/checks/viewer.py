"""The viewer under the picture: the seek bar to frames N/2, 0, 1, N-1 and N
of a replay shows each (window.rungsFrame()) and stands there paused; the
trace holds every frame once, the Linux trace's, though the frames after
N/2 came from the game run again from frame 0; Play from here hands the
game over, which runs on past the replay. End while the replay plays goes
to its last frame and pauses there, the viewer still shown. A long seek
(to the end of a replay of hours) runs in slices: the page's frames go on
meanwhile, with the seek's progress under the picture."""

import asyncio
import time

from support.checking import fail
from web.game import deflate_link, open_link, run_linux

NAME = "viewer"
TITLE = "the viewer"


async def run(c):
    page = c.page
    path = "tests/demos/stage1_clear.demo"
    status, stderr, trace = run_linux(c.rungs, ["--playdemo", path], c.work)
    last = trace.count(b"\n") - 1
    await page.open(c.base + "index.html?windowed&trace&playdemo=" + path)
    await page.wait_for("!document.getElementById('viewer').hidden && rungsFrame() > 10",
                        "the viewer")
    await page.click("#viewer-play",
                     "document.getElementById('viewer-play').getAttribute('aria-label') === 'Play'")
    problems = []
    times = []
    for target in (last // 2, 0, 1, last - 1, last):
        started = time.monotonic()
        await page.evaluate("(() => { const bar = document.getElementById('viewer-seek');"
                            " bar.value = %d; bar.dispatchEvent(new Event('change')); })()" % target)
        await page.wait_for("rungsFrame() === %d" % target, "frame %d" % target)
        times.append("%d: %.0f ms" % (target, (time.monotonic() - started) * 1000))
        # A span on purpose: the viewer is to stand still there.
        await asyncio.sleep(0.3)
        if await page.evaluate("rungsFrame()") != target:
            problems.append("the viewer did not stand still at frame %d" % target)
    where = await page.evaluate("document.getElementById('viewer-where').textContent")
    await page.click("#viewer-take", "document.getElementById('viewer').hidden")
    await page.wait_for("rungsFrame() > %d" % (last + 30), "the player's frames")
    await page.press("Escape", "Escape", 27)
    await page.press("q", "KeyQ", 81)
    await page.wait_for("window.rungsDone === true", "Q to end the game")
    got = (await page.evaluate("rungsTrace()")).encode()
    lines = got.splitlines(keepends=True)
    if b"".join(lines[:last + 1]) != trace:
        first = next((i for i, (a, b) in enumerate(zip(lines, trace.splitlines(keepends=True)))
                      if a != b), None)
        problems.append("the trace is not the replay's (from frame %s on)" % first)
    problems += await long_seek(c)
    if page.errors:
        problems.append("the console has " + " | ".join(page.errors))
    if problems:
        fail("the viewer: " + "; ".join(problems))
    else:
        print("viewer    sought %s (%s); the trace is the replay's, each frame once"
              % (", ".join(times), where), flush=True)

    # End while playing: the last frame, paused, and the viewer stays.
    await page.open(c.base + "index.html?windowed&playdemo=" + path)
    await page.wait_for("!document.getElementById('viewer').hidden && rungsFrame() > 10",
                        "the viewer again")
    await page.press("End", "End", 35)
    await page.wait_for("rungsFrame() === %d" % last, "End to reach the last frame")
    await asyncio.sleep(0.5)  # a span on purpose: the replay is to stay there
    got = await page.evaluate("({frame: rungsFrame(), shown: !document.getElementById('viewer')"
                              ".hidden, label: document.getElementById('viewer-play')"
                              ".getAttribute('aria-label'), done: window.rungsDone})")
    if got != {"frame": last, "shown": True, "label": "Play", "done": False}:
        fail("End while playing: %r (the last frame is %d)" % (got, last))
    else:
        print("viewer    End while playing: frame %d, paused, the viewer kept" % last, flush=True)


async def long_seek(c):
    """To the end of 400,000 frames (nearly 2 hours) from the start: the
    page's ticks go on during the seek and say how far it is."""
    page = c.page
    last = 399999  # the frame before the quit line's
    demo = (b"rungs-demo 1\n0 clock 1765843200\n0 -\n10 X\n11 -\n20 X\n21 -\n%d quit\n"
            % (last + 1))
    await open_link(page, deflate_link(c.base + "index.html?windowed", demo))
    await page.wait_for("!document.getElementById('viewer').hidden && rungsFrame() > 10",
                        "the viewer of a long replay")
    await page.click("#viewer-play",
                     "document.getElementById('viewer-play').getAttribute('aria-label') === 'Play'")
    await page.evaluate("(() => { const bar = document.getElementById('viewer-seek');"
                        " bar.value = %d; bar.dispatchEvent(new Event('change')); })()" % last)
    seen = []
    state = ("({ticks: window.rungsFrames, frame: rungsFrame(),"
             " where: document.getElementById('viewer-where').textContent})")
    for _ in range(5):
        seen.append(await page.evaluate(state))
        if seen[-1]["frame"] == last:
            break
        await asyncio.sleep(0.1)
    during = [s for s in seen if s["frame"] < last and s["where"].startswith("seeking ")]
    await page.wait_for("rungsFrame() === %d" % last, "the end of the long replay", seconds=120)
    if len(during) < 2 or during[-1]["ticks"] - during[0]["ticks"] < 3:
        return ["the page stood still during a long seek, or did not say how far it was: %s"
                % seen]
    print("viewer    a long seek ran %d ticks in %d polls (%s)"
          % (during[-1]["ticks"] - during[0]["ticks"], len(during), during[-1]["where"]),
          flush=True)
    return []
