"""P pauses: no frame runs; P plays on; Q while paused ends the game, and
the page, which cannot close itself, starts again at the title."""

from support.checking import fail
from web.game import FRAMES_IN_HALF_A_SECOND, no_console_errors

NAME = "pause"
TITLE = "pause and leave"


async def run(c):
    page = c.page
    await page.open(c.base + "index.html?windowed")
    await page.wait_for("window.rungsFrames > 30", "the frames")
    await page.press("p", "KeyP", 80)
    paused = await page.evaluate(FRAMES_IN_HALF_A_SECOND)
    await page.press("p", "KeyP", 80)
    playing = await page.evaluate(FRAMES_IN_HALF_A_SECOND)
    await page.press("p", "KeyP", 80)
    await page.press("q", "KeyQ", 81, settle=False)  # the page goes to its own address again
    await page.wait_for("window.rungsFrames > 0 && window.rungsFrames < 30 && !window.rungsDone",
                        "the title again", navigating=True)
    print("frames in half a second paused: %d, playing on: %d; Q while paused: the title again"
          % (paused, playing), flush=True)
    if paused != 0 or playing < 10:
        fail("P does not pause (%d frames) or play on (%d)" % (paused, playing))
    no_console_errors(page)
