"""The picture fits any window: one page taken through a large window, a
phone held upright and turned, a window where the picture fits at twice its
size and full screen from the settings box; the canvas keeps the game's
pixels, the browser scales it (see layout_faults) and it shows the picture.
With the whole scale rule (?integer-scale), the largest whole factor only."""

import base64

from support.checking import fail
from web.game import no_console_errors
from web.pictures import read_png

NAME = "layout"
TITLE = "the picture's size"

LAYOUT = """(() => {
  const c = document.getElementById('canvas'), s = document.getElementById('stage').getBoundingClientRect();
  const r = c.getBoundingClientRect(), e = document.documentElement, middle = document.elementFromPoint(
    r.x + r.width / 2, r.y + r.height / 2);
  return {ratio: devicePixelRatio, buffer: [c.width, c.height], canvas: [r.x, r.y, r.width, r.height],
          stage: [s.x, s.y, s.width, s.height], sharp: getComputedStyle(c).imageRendering === 'pixelated',
          seen: middle === c, scrolls: e.scrollWidth > innerWidth || e.scrollHeight > innerHeight};
})()"""



async def picture_shown(page, canvas):
    """The share of the screen's pixels over the canvas that are not black,
    from a screenshot of the page (shrunk, to be read quickly). The canvas's
    own pixels read back are blank unless a frame drew into it since it was
    last shown, and a picture that stands still is not drawn again."""
    x, y, w, h = canvas
    shot = await page.send("Page.captureScreenshot", format="png",
                           clip={"x": x, "y": y, "width": w, "height": h, "scale": 0.25})
    _, _, rows = read_png(base64.b64decode(shot["data"]))
    lit = sum(row[i] + row[i + 1] + row[i + 2] > 48 for row in rows for i in range(0, len(row), 3))
    return lit / max(1, sum(len(row) // 3 for row in rows))


def layout_faults(got, factor=None, whole_scale=False):
    """What is wrong with the canvas's place: it is to hold the game's own
    pixels and be the largest 832:624 rectangle that fits the stage (with
    `whole_scale`, the largest whole factor instead), centred (within a
    pixel), sharp exactly when it shows them at a whole factor of the
    display's pixels; with `factor`, at that factor."""
    faults = []
    x, y, w, h = got["canvas"]
    sx, sy, sw, sh = got["stage"]
    ratio = got["ratio"]
    if got["buffer"] != [832, 624]:
        faults.append("its drawing buffer is %d x %d" % tuple(got["buffer"]))
    if abs(w * 624 - h * 832) > 832:
        faults.append("it is %.1f x %.1f, not 832:624" % (w, h))
    if factor and abs(w * ratio - 832 * factor) > 0.5:
        faults.append("%.1f display pixels wide, not %d" % (w * ratio, 832 * factor))
    if not whole_scale and (min(sw - w, sh - h) > 1 or max(w - sw, h - sh) > 1):
        faults.append("%.1f x %.1f is not the largest fit in the stage's %.1f x %.1f" % (w, h, sw, sh))
    if abs((x - sx) - (sx + sw - x - w)) > 1 or abs((y - sy) - (sy + sh - y - h)) > 1:
        faults.append("not centred in the stage")
    factor = w * ratio / 832
    whole = abs(factor - round(factor)) < 0.01 and round(factor) >= 1
    if got["sharp"] != whole:
        faults.append("%s at %.3f times the picture" % ("sharp" if got["sharp"] else "smooth", factor))
    if not got["seen"]:
        faults.append("something else lies over its middle")
    if got["scrolls"]:
        faults.append("the page scrolls")
    return faults


async def run(c):
    page = c.page

    async def window(width, height, scale, mobile):
        await page.resize(width, height, scale, mobile,
                          screenOrientation={"type": "portraitPrimary" if height > width
                                             else "landscapePrimary",
                                             "angle": 0 if height > width else 90})

    async def judge(name, factor=None, whole_scale=False):
        got = await page.evaluate(LAYOUT)
        faults = layout_faults(got, factor, whole_scale)
        lit = 0
        for _ in range(10):  # the first picture after a resize may take a moment
            lit = await picture_shown(page, got["canvas"])
            if lit > 0.05:
                break
            await page.animation_frames(2)
        if lit <= 0.05:
            faults.append("the canvas shows no picture (%.1f %% of it lit)" % (lit * 100))
        x, y, w, h = got["canvas"]
        print("%-26s canvas %.1f x %.1f at %.1f, %.1f (%s, %.3f x), %.0f %% of it lit"
              % (name, w, h, x, y, "sharp" if got["sharp"] else "smooth",
                 w * got["ratio"] / 832, lit * 100), flush=True)
        if faults:
            fail("%s: %s" % (name, "; ".join(faults)))

    await window(1920, 1080, 1, False)
    await page.open(c.base + "index.html?windowed")
    await page.wait_for("window.rungsFrames > 30", "the frames")
    await judge("1920 x 1080")
    await window(390, 844, 3, True)
    await judge("phone 390 x 844 at 3")
    await window(844, 390, 3, True)
    await judge("phone turned, 844 x 390")
    # A window whose stage is 832 CSS pixels wide at scale 2 shows the
    # picture at twice its size, sharp.
    await window(832, 720, 2, False)
    for _ in range(3):
        stage = (await page.evaluate(LAYOUT))["stage"]
        if abs(stage[2] - 832) < 0.01:
            break
        await window(832 + 832 - round(stage[2]), 720, 2, False)
    await judge("832 x 720 at 2", factor=2)

    # Full screen from the settings box is the page's, as F11's: the canvas
    # keeps the game's pixels (a canvas in full screen of its own would
    # take the screen's).
    await window(1920, 1080, 1, False)
    full = "document.fullscreenElement === document.documentElement"
    for name, code, key_code in (("p", "KeyP", 80), ("s", "KeyS", 83),  # the settings box
                                 ("ArrowUp", "ArrowUp", 38), ("ArrowUp", "ArrowUp", 38),
                                 ("ArrowUp", "ArrowUp", 38),
                                 ("ArrowUp", "ArrowUp", 38),  # FULL SCREEN, from the top
                                 ("ArrowRight", "ArrowRight", 39)):
        await page.press(name, code, key_code, frames=1, down="rawKeyDown")
    await page.wait_for(full, "the page in full screen")
    await judge("full screen, settings box")
    await page.press("ArrowRight", "ArrowRight", 39, frames=1, down="rawKeyDown")
    await page.wait_for("!document.fullscreenElement", "the page out of full screen")

    await page.open(c.base + "index.html?windowed&integer-scale")
    await page.wait_for("window.rungsFrames > 30", "the frames")
    await page.animation_frames(2)
    await judge("whole scale, 1920 x 1080", factor=1, whole_scale=True)
    await page.send("Emulation.clearDeviceMetricsOverride")
    no_console_errors(page)
