"""The page opened without a query: it asks the start-up question (its
translation in the browser's language); after No and a press of X it shows
the instructions picture as the Linux program draws it; it runs 60 frames a
second, one or none per animation frame, stands still without focus and goes
on with it; the console has no error."""

import base64
import os
import subprocess

from support.checking import fail
from web import ROOT
from web.devtools import TIMEOUT
from web.game import FRAMES_IN_HALF_A_SECOND, frames_after
from web.pictures import read_png, share_of_pixels_alike

NAME = "page"
TITLE = "the page"

CANVAS_SIZE = ("(() => { const r = document.getElementById('canvas').getBoundingClientRect();"
               " return [Math.round(r.width), Math.round(r.height)]; })()")


async def run(c):
    page = c.page
    # The program's picture of the instructions, after X on the title.
    expected = os.path.join(c.work, "instructions.png")
    subprocess.run([c.rungs, "--headless", "--playdemo", "tests/demos/title_to_stage1.demo",
                    "--screenshot", "45:" + expected], cwd=ROOT, check=True, timeout=TIMEOUT)
    want = read_png(open(expected, "rb").read())

    await page.resize(832, 700)
    await page.open(c.base + "index.html")
    await page.wait_for("!document.getElementById('question').hidden", "the question")
    # Below the Japanese, the question in the browser's language (en-US here).
    translation = await page.evaluate(
        "document.getElementById('question-translation').textContent")
    if translation != "Play in full screen?":
        fail("the question's translation is %r" % translation)
    await page.click("#no", "document.getElementById('question').hidden")
    await page.wait_for("window.rungsFirstFrameTime !== undefined", "the first frame")
    # The scores beside the picture and the lines under it take their room:
    # the window is made larger by as much, so that the picture is shown at
    # 832 x 624.
    size = [832, 700]
    for _ in range(4):
        canvas = await page.evaluate(CANVAS_SIZE)
        if canvas == [832, 624]:
            break
        size = [size[0] + 832 - canvas[0], size[1] + 624 - canvas[1]]
        await page.resize(*size)
    # X on the title; the instructions' picture half a second of frames after
    # it (the Linux program's is 35 frames after X).
    await page.press("x", "KeyX", 88)
    await frames_after(page, 28, "the instructions")
    x, y, w, h = await page.evaluate(
        "(() => { const r = document.getElementById('canvas').getBoundingClientRect();"
        " return [r.x, r.y, r.width, r.height]; })()")
    shot = await page.send("Page.captureScreenshot", format="png",
                           clip={"x": x, "y": y, "width": w, "height": h, "scale": 1})
    got = read_png(base64.b64decode(shot["data"]))
    open(os.path.join(c.work, "page.png"), "wb").write(base64.b64decode(shot["data"]))
    if (got[0], got[1]) != (want[0], want[1]):
        fail("the picture is %d x %d on the page, not %d x %d" % (got[0], got[1], want[0], want[1]))
    else:
        alike = share_of_pixels_alike(got[2], want[2])
        print("instructions picture: %.1f%% of its pixels as the Linux program draws them"
              % (alike * 100), flush=True)
        if alike < 0.99:
            fail("the page does not show the instructions picture (%.1f%% alike)" % (alike * 100))

    # 60 frames a second of the page's own clock, one or none per animation
    # frame (a loaded machine may give fewer than 60 of those), counted over
    # two seconds; and none while the window has no focus (as on the
    # desktop), then on again.
    ticks, rate = await page.evaluate(
        "new Promise(done => { let ticks = 0; const f = rungsFrames, t = performance.now();"
        " function tick() { ++ticks; const s = (performance.now() - t) / 1000;"
        " if (s < 2) requestAnimationFrame(tick); else done([ticks / s, (rungsFrames - f) / s]); }"
        " requestAnimationFrame(tick); })")
    print("frames a second with a window: %.1f (animation frames: %.1f)" % (rate, ticks), flush=True)
    if not 0.9 * min(ticks, 60) <= rate <= min(ticks, 60) + 1:
        fail("the page ran %.1f frames a second, with %.1f animation frames" % (rate, ticks))
    await page.evaluate("window.dispatchEvent(new FocusEvent('blur'))")
    await page.animation_frames(2)  # the page's tick takes the blur
    still = await page.evaluate(FRAMES_IN_HALF_A_SECOND)
    await page.evaluate("window.dispatchEvent(new FocusEvent('focus'))")
    await frames_after(page, 1, "a frame with the focus again")
    again = await page.evaluate(FRAMES_IN_HALF_A_SECOND)
    print("frames in half a second without focus: %d, with it again: %d" % (still, again), flush=True)
    if still != 0 or again < 10:
        fail("a window without focus does not stand still (%d frames), or does not go on (%d)"
             % (still, again))
    await page.send("Emulation.clearDeviceMetricsOverride")
    if page.errors:
        fail("the console has errors: " + " | ".join(page.errors))
    else:
        print("console: no error", flush=True)
