"""A phone and a tablet with touch alone: the question answered by a tap,
Jump leaves the title and the instructions, Right and Down (two fingers)
take stage 2's first ladder down, Right walks, a thumb slid to Left turns,
Right and Jump at once jump while walking, Pause pauses; the controls are
buttons of at least 48 x 48 beside or under the picture, the page neither
scrolls nor zooms, and the recording of the game (with Right given to D in
the settings: the controls are the actions, not the keys) plays on Linux to
the page's own trace."""

import json
import os
import re

from support.checking import fail
from web.game import FRAMES_IN_HALF_A_SECOND, SCORES, frames_after, run_linux

NAME = "touch"
TITLE = "touch"

TOUCH_CONTROLS = ("Left", "Right", "Up", "Down", "Jump", "Pause")
DEVICES = (
    # name      width height scale
    ("phone", 390, 844, 3),
    ("tablet", 1024, 1366, 2),
)


async def touch(page, kind, *selectors):
    """A touch event with a finger on the middle of each element named (its
    id is its place in the list); touchEnd lifts them all."""
    points = []
    for finger, selector in enumerate(selectors):
        x, y = await page.evaluate(
            "(() => { const r = document.querySelector(%s).getBoundingClientRect();"
            " return [r.x + r.width / 2, r.y + r.height / 2]; })()" % json.dumps(selector))
        points.append({"x": x, "y": y, "id": finger})
    await page.send("Input.dispatchTouchEvent", type=kind, touchPoints=points)


async def tap(page, selector, frames):
    """A finger on the element over `frames` of the browser's animation
    frames, lifted; returns when the page has taken it."""
    await touch(page, "touchStart", selector)
    await page.animation_frames(frames)
    await touch(page, "touchEnd")
    await page.animation_frames(2)


def recorded_spans(recording):
    """The demo's key lines as (first frame, end frame, set of keys)."""
    lines = [(int(m.group(1)), m.group(2)) for m in re.finditer(r"^(\d+) ([A-Z0-9_+-]+)$",
                                                                  recording, re.M)]
    ends = re.search(r"^(\d+) quit$", recording, re.M)
    last = int(ends.group(1)) if ends else lines[-1][0] + 1
    return [(frame, lines[i + 1][0] if i + 1 < len(lines) else last,
             set() if keys == "-" else set(keys.split("+")))
            for i, (frame, keys) in enumerate(lines)]


async def run(c):
    page = c.page
    settings = SCORES + "/settings.ini"
    await page.open(c.base + "index.html?windowed")
    await page.wait_for("window.rungsFrames > 10", "the frames")
    await page.evaluate("(async () => { Module.FS.writeFile(%s, 'version = 1\\n[keys]\\nright = D\\n');"
                        " await Module.onRungsScores(); })()" % json.dumps(settings))
    try:
        for name, width, height, scale in DEVICES:
            await page.resize(width, height, scale, mobile=True)
            await page.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
            await touch_game(c, name, width, height)
    finally:
        await page.send("Emulation.setTouchEmulationEnabled", enabled=False)
        await page.send("Emulation.clearDeviceMetricsOverride")
        await page.open(c.base + "index.html?windowed")
        await page.wait_for("window.rungsFrames > 10", "the frames")
        await page.evaluate("(async () => { Module.FS.unlink(%s); await Module.onRungsScores(); })()"
                            % json.dumps(settings))


async def controls_laid_out(page, name, upright):
    """The controls' names, sizes and places: (problems, sizes)."""
    got = await page.evaluate(
        "(() => { const box = e => { const r = e.getBoundingClientRect();"
        " return [r.left, r.top, r.right, r.bottom]; };"
        " return {stage: box(document.getElementById('stage')),"
        " view: [innerWidth, innerHeight], shown: !document.getElementById('touch').hidden,"
        " controls: Array.from(document.querySelectorAll('#touch button'), b =>"
        " [b.getAttribute('aria-label'), b.tagName, box(b)])}; })()")
    problems = []
    if not got["shown"]:
        problems.append("the controls are not shown after a touch")
    labels = sorted(label for label, _, _ in got["controls"])
    if labels != sorted(TOUCH_CONTROLS):
        problems.append("the controls are %r" % labels)
    s_left, s_top, s_right, s_bottom = got["stage"]
    for label, tag, (left, top, right, bottom) in got["controls"]:
        if tag != "BUTTON" or right - left < 48 or bottom - top < 48:
            problems.append("%s is a %s of %.0f x %.0f" % (label, tag, right - left, bottom - top))
        if left < 0 or top < 0 or right > got["view"][0] or bottom > got["view"][1]:
            problems.append("%s is off the screen" % label)
        beside = right <= s_left or left >= s_right
        below = top >= s_bottom
        if not (below if upright else beside):
            problems.append("%s is not %s the picture" % (label, "under" if upright else "beside"))
    sizes = sorted({"%.0fx%.0f" % (b[2] - b[0], b[3] - b[1]) for _, _, b in got["controls"]})
    return problems, "picture's room %.0fx%.0f, controls %s" % (
        s_right - s_left, s_bottom - s_top, " ".join(sizes))


async def touch_game(c, name, width, height):
    page = c.page
    await page.open(c.base + "index.html?record&trace&stage=2")
    await page.wait_for("!document.getElementById('question').hidden", "the question")
    small = await page.evaluate(
        "Array.from(document.querySelectorAll('#question button'), b => b.getBoundingClientRect())"
        ".filter(r => r.width < 48 || r.height < 48).length")
    if small:
        fail("%s: the question's buttons are smaller than 48 x 48" % name)
    await tap(page, "#no", 3)
    await page.wait_for("document.getElementById('question').hidden", "a tap to answer No")
    await page.wait_for("window.rungsFrames > 30", "the title")
    problems, sizes = await controls_laid_out(page, name, upright=True)
    print("%s: %s" % (name, sizes), flush=True)
    # Jump on the title, then on the instructions; through the stage's
    # opening, Right and Down held: the figure walks to the first ladder and
    # climbs it down to the floor below.
    await tap(page, "#touch-jump", 18)
    await frames_after(page, 40, "the instructions")
    await tap(page, "#touch-jump", 18)
    await touch(page, "touchStart", "#touch-right", "#touch-down")
    await frames_after(page, 360, "the stage's opening and the climb")
    await touch(page, "touchEnd")
    # Right for a second of the game's frames (a loaded machine may run
    # fewer a second); the thumb slid on to Left; Right and Jump together.
    await touch(page, "touchStart", "#touch-right")
    await frames_after(page, 60, "a second's walk")
    await touch(page, "touchMove", "#touch-left")
    await frames_after(page, 30, "the walk back")
    await touch(page, "touchEnd")
    await touch(page, "touchStart", "#touch-right")
    await frames_after(page, 15, "the walk before the jump")
    await touch(page, "touchStart", "#touch-right", "#touch-jump")
    await frames_after(page, 45, "the jump")
    await touch(page, "touchEnd")
    # Neither a pinch nor a double tap between the controls zooms; nothing
    # scrolls (looked at after the browser's frames of a third of a second).
    between = await page.evaluate("(() => { const r = document.getElementById('touch-pad')"
                                  ".getBoundingClientRect(); return [innerWidth / 2,"
                                  " r.y + r.height / 2]; })()")
    await page.send("Input.synthesizePinchGesture", x=between[0], y=between[1], scaleFactor=2.5,
                    gestureSourceType="touch")
    await page.send("Input.synthesizeTapGesture", x=between[0], y=between[1], tapCount=2,
                    gestureSourceType="touch")
    await page.animation_frames(20)
    view = await page.evaluate("[scrollX, scrollY, visualViewport.scale,"
                               " document.scrollingElement.scrollTop]")
    if view != [0, 0, 1, 0]:
        problems.append("the page scrolled or zoomed: scrollX, scrollY, scale, scrollTop %r" % view)
    # Pause stands the game still; Q (a key) then ends it, and the page stays.
    await tap(page, "#touch-pause", 3)
    paused = await page.evaluate(FRAMES_IN_HALF_A_SECOND)
    if paused != 0:
        problems.append("Pause does not pause (%d frames in half a second)" % paused)
    # On its side: the controls beside the picture.
    await page.resize(height, width, 2, mobile=True,
                      screenOrientation={"type": "landscapePrimary", "angle": 90})
    turned, turned_sizes = await controls_laid_out(page, name, upright=False)
    problems += ["on its side: " + problem for problem in turned]
    print("%s on its side: %s" % (name, turned_sizes), flush=True)
    await page.press("q", "KeyQ", 81)
    await page.wait_for("window.rungsDone === true", "Q to end the game")
    hidden = await page.evaluate("document.getElementById('touch').hidden")
    if not hidden:
        problems.append("the controls stay after a key press")
    trace = (await page.evaluate("rungsTrace()")).encode()
    recording = await page.evaluate(
        "new TextDecoder().decode(Module.FS.readFile('recording.demo'))")

    # The recording names the game's keys and plays on Linux to the same trace.
    demo = os.path.join(c.work, "touch-%s.demo" % name)
    open(demo, "w").write(recording)
    status, stderr, linux = run_linux(c.rungs, ["--stage", "2", "--playdemo", demo], c.work)
    if linux != trace:
        problems.append("the recording plays on Linux to another trace (status %d, %s)"
                        % (status, stderr.strip()))
    frames = [json.loads(line) for line in trace.splitlines()]
    spans = recorded_spans(recording)

    def x(frame):
        return frames[min(frame, len(frames) - 1)]["player_x"]

    walked = [x(end) - x(start) for start, end, keys in spans if keys == {"RIGHT"}]
    turned_back = [x(end) - x(start) for start, end, keys in spans if keys == {"LEFT"}]
    # A key line is written again every second: a climb is a run of them.
    climbed = sum(frames[min(end, len(frames) - 1)]["player_y"] - frames[start]["player_y"]
                  for start, end, keys in spans if "DOWN" in keys
                  and any(f["climbing_down"] for f in frames[start:end]))
    jumps = [(x(end) - x(start), any(f["jumping"] for f in frames[start:end]))
             for start, end, keys in spans if keys == {"RIGHT", "X"}]
    print("%s: recorded %s; climbed down %s, walked %s, back %s, jumps (walked, jumped) %s"
          % (name, " ".join("%s:%d" % ("+".join(sorted(k)) or "-", end - start)
                            for start, end, k in spans),
             climbed, walked, turned_back, jumps), flush=True)
    if re.search(r"\bD\b", recording):
        problems.append("the recording has the key D, not the game's RIGHT")
    if climbed < 64:
        problems.append("Right and Down did not climb down the ladder: %r" % climbed)
    if not walked or max(walked) < 16:
        problems.append("holding Right did not walk: %r" % walked)
    if not turned_back or min(turned_back) > -8:
        problems.append("sliding to Left did not walk back: %r" % turned_back)
    if not any(moved > 0 and jumped for moved, jumped in jumps):
        problems.append("Right and Jump together did not jump while walking: %r" % jumps)
    for problem in problems:
        fail("%s: %s" % (name, problem))
    if page.errors:
        fail("%s: the console has errors: %s" % (name, " | ".join(page.errors)))
