"""What a player holds, in the page: on a phone and a tablet, upright and
turned, by touch alone, the pause's buttons (play on, the settings, the
sound, quit) over the picture and as large as the controls, the settings'
buttons (a volume changed is used and saved), the title's line "Tap Jump to
start", a control held looks pressed, and the picture keeps at least 85 %
of the width the controls leave it, the side panel never over it but for
its lines; the question's Yes and No apart and large, the full-screen button
large. With the keys: the keys and pad buttons of each action beside the
picture on the title and with the pause, and a key given to the jump in the
settings box shown there and in the title's line at once."""

import json

from support.checking import fail
from web.checks.touch import tap, touch
from web.game import FRAMES_IN_HALF_A_SECOND, SCORES, no_console_errors

NAME = "touch-pause"
TITLE = "pause and settings by touch"

LAYOUTS = (
    # name            width height scale upright
    ("phone", 390, 844, 3, True),
    ("phone turned", 844, 390, 3, False),
    ("tablet", 1024, 1366, 2, True),
    ("tablet turned", 1366, 1024, 2, False),
)
PAUSE_BUTTONS = ("#pause-play", "#pause-settings", "#pause-sound", "#pause-quit")
SETTINGS = SCORES + "/settings.ini"

BOXES = """(() => { const box = s => { const e = document.querySelector(s);
  if (!e || e.hidden || e.offsetParent === null) return null;
  const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
  return {canvas: box('#canvas'), pad: box('#touch-pad'), buttons: box('#touch-buttons'),
          side: box('#scores'), sideOver: document.documentElement.classList.contains('side-over'),
          view: [innerWidth, innerHeight], now: document.getElementById('now').textContent,
          fullScreen: box('#full-screen'),
          pause: %s.map(box)}; })()""" % json.dumps(PAUSE_BUTTONS)


def apart(a, b):
    """The gap between two boxes (negative when they overlap)."""
    return max(b[0] - a[2], a[0] - b[2], b[1] - a[3], a[1] - b[3])


def size_faults(name, box, least):
    if box is None:
        return ["%s is not shown" % name]
    width, height = box[2] - box[0], box[3] - box[1]
    return ["%s is %.0f x %.0f" % (name, width, height)] if min(width, height) < least else []


async def run(c):
    page = c.page
    await page.open(c.base + "index.html?windowed")
    await page.wait_for("window.rungsFrames > 10", "the frames")
    try:
        await page.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        for layout in LAYOUTS:
            await by_touch(c, *layout)
        await question(c)
    finally:
        await page.send("Emulation.setTouchEmulationEnabled", enabled=False)
        await page.send("Emulation.clearDeviceMetricsOverride")
    await keys_shown(c)
    no_console_errors(page)


async def state(page):
    return await page.evaluate("RungsPage.state()")


async def by_touch(c, name, width, height, scale, upright):
    page = c.page
    turned = {} if upright else {"screenOrientation": {"type": "landscapePrimary", "angle": 90}}
    await page.resize(width, height, scale, mobile=True, **turned)
    await page.open(c.base + "index.html?windowed")
    await page.wait_for("window.rungsFrames > 30 && RungsPage.settings() !== null", "the title")
    await page.send("Input.dispatchTouchEvent", type="touchStart",
                    touchPoints=[{"x": 2, "y": height - 2, "id": 0}])
    await page.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
    await page.wait_for("!document.getElementById('touch').hidden", "the controls at a touch")
    await page.animation_frames(4)
    got = await page.evaluate(BOXES)
    problems = size_faults("the full-screen button", got["fullScreen"], 40)
    if "Tap Jump to start" not in got["now"]:
        problems.append("the title's line is %r" % got["now"])
    # The picture's share of the width the controls leave it.
    canvas = got["canvas"]
    room = got["view"][0] - (0 if upright else (got["pad"][2] - got["pad"][0]) +
                             (got["buttons"][2] - got["buttons"][0]))
    share = (canvas[2] - canvas[0]) / room
    if share < 0.85:
        problems.append("the picture takes %.0f %% of the width left to it" % (share * 100))
    if got["side"] and not got["sideOver"] and apart(got["side"], canvas) < -1:
        problems.append("the side panel %r is over the picture %r" % (got["side"], canvas))
    # A control held looks pressed.
    await touch(page, "touchStart", "#touch-jump", "#touch-left")
    await page.animation_frames(2)
    pressed = await page.evaluate("['touch-jump', 'touch-left', 'touch-right'].map(id =>"
                                  " document.getElementById(id).classList.contains('pressed'))")
    await touch(page, "touchEnd")
    await page.animation_frames(2)
    if pressed != [True, True, False]:
        problems.append("Jump, Left, Right held look pressed: %r" % pressed)

    # The pause, by touch: its buttons over the picture, each as large as
    # the controls.
    await tap(page, "#touch-pause", 3)
    await page.wait_for("!document.getElementById('pause-panel').hidden", "the pause's buttons")
    got = await page.evaluate(BOXES)
    for selector, box in zip(PAUSE_BUTTONS, got["pause"]):
        problems += size_faults(selector, box, 48)
        if box and apart(box, canvas) >= 0:
            problems.append("%s is not over the picture" % selector)
    still = await page.evaluate(FRAMES_IN_HALF_A_SECOND)
    if still:
        problems.append("%d frames ran in half a second of the pause" % still)
    # The settings: a volume down (used and saved), then up again.
    await tap(page, "#pause-settings", 3)
    await page.wait_for("!document.getElementById('settings-panel').hidden", "the settings")
    await tap(page, "#music-down", 3)
    await page.wait_for("RungsPage.settings().music === 9", "the music a step quieter")
    shown = await page.evaluate("document.getElementById('music-volume').value")
    if shown != "9":
        problems.append("the settings show the music at %r" % shown)
    await tap(page, "#effects-down", 3)
    await page.wait_for("RungsPage.settings().effects === 9", "the effects a step quieter")
    await tap(page, "#settings-done", 3)
    await page.wait_for("!document.getElementById('pause-panel').hidden", "the pause again")
    # The sound off and on.
    await tap(page, "#pause-sound", 3)
    await page.wait_for("RungsPage.state().muted", "the sound off")
    label = await page.evaluate("document.getElementById('pause-sound').textContent")
    await tap(page, "#pause-sound", 3)
    await page.wait_for("!RungsPage.state().muted", "the sound on")
    if label != "Sound on":
        problems.append("with the sound off its button says %r" % label)
    # Play on, pause again, and quit: the page starts again at the title.
    await tap(page, "#pause-play", 3)
    await page.wait_for("!RungsPage.state().paused && document.getElementById('pause-panel')"
                        ".hidden", "play on")
    # (Saved behind the game, once it plays on.)
    await page.wait_for("(() => { try { return /^music = 9\\neffects = 9$/m.test(new TextDecoder()"
                        ".decode(Module.FS.readFile(%s))); } catch (e) { return false; } })()"
                        % json.dumps(SETTINGS), "the volumes saved")
    await tap(page, "#touch-pause", 3)
    await page.wait_for("RungsPage.state().paused", "the pause")
    await touch(page, "touchStart", "#pause-quit")
    await touch(page, "touchEnd")
    await page.wait_for("window.rungsFrames > 0 && window.rungsFrames < 60 && !window.rungsDone",
                        "the title again after Quit", navigating=True)
    print("%-14s picture %.0f %% of its width; pause, settings, sound and quit by touch"
          % (name, share * 100), flush=True)
    for problem in problems:
        fail("%s: %s" % (name, problem))
    await page.evaluate("(async () => { try { Module.FS.unlink(%s); } catch (e) {}"
                        " await Module.onRungsScores(); })()" % json.dumps(SETTINGS))


async def question(c):
    """The start-up question on an upright phone: Yes and No apart and large."""
    page = c.page
    await page.resize(390, 844, 3, mobile=True)
    await page.open(c.base + "index.html")
    await page.wait_for("!document.getElementById('question').hidden", "the question")
    boxes = await page.evaluate(
        "['yes', 'no'].map(id => { const r = document.getElementById(id).getBoundingClientRect();"
        " return [r.left, r.top, r.right, r.bottom]; })")
    problems = size_faults("Yes", boxes[0], 48) + size_faults("No", boxes[1], 48)
    gap = apart(*boxes)
    if gap < 8:
        problems.append("Yes and No are %.0f px apart" % gap)
    print("question       Yes and No %.0f px apart, %s" % (
        gap, " and ".join("%.0f x %.0f" % (b[2] - b[0], b[3] - b[1]) for b in boxes)), flush=True)
    for problem in problems:
        fail("the question on a phone: " + problem)


async def keys_shown(c):
    """The keys beside the picture; the jump given J in the settings box."""
    page = c.page
    await page.open(c.base + "index.html?windowed")
    await page.wait_for("window.rungsFrames > 30 && RungsPage.settings() !== null", "the title")
    keys = ("Array.from(document.querySelectorAll('#key-rows tr'), row =>"
            " Array.from(row.cells, cell => cell.textContent).join(' '))")
    before = await page.evaluate(keys)
    start = await page.evaluate("document.getElementById('now').textContent")
    # P, S, down to the jump's line, Enter, J; then the keys as they were.
    await page.press("p", "KeyP", 80)
    await page.press("s", "KeyS", 83)
    for _ in range(6):
        await page.press("ArrowDown", "ArrowDown", 40)
    await page.press("Enter", "Enter", 13)
    await page.press("j", "KeyJ", 74)
    await page.wait_for("RungsPage.settings().keys.jump === 'J'", "the jump given J")
    after = await page.evaluate(keys)
    paused_shown = await page.evaluate("!document.getElementById('keys').hidden")
    line = await page.evaluate("document.getElementById('now').textContent")
    for _ in range(5):  # past the full screen, the scaling and the ghost
        await page.press("ArrowDown", "ArrowDown", 40)
    await page.press("Enter", "Enter", 13)
    await page.press("Escape", "Escape", 27)
    await page.wait_for("RungsPage.settings().keys.jump === 'X'", "the default keys again")
    await page.press("p", "KeyP", 80)
    await page.evaluate("(async () => { try { Module.FS.unlink(%s); } catch (e) {}"
                        " await Module.onRungsScores(); })()" % json.dumps(SETTINGS))
    print("keys           %s; after J: %s; %r" % (", ".join(before), after[4], line), flush=True)
    if before != ["Left LEFT D-LEFT", "Right RIGHT D-RIGHT", "Up UP D-UP", "Down DOWN D-DOWN",
                  "Jump X A", "Pause P START"]:
        fail("the keys beside the title are %r" % before)
    if "Press X (or A on a pad) to start" not in start:
        fail("the title's line is %r" % start)
    if after[4] != "Jump J A" or not paused_shown or "Press J" not in line:
        fail("the jump given J: keys %r (shown with the pause: %r), line %r"
             % (after, paused_shown, line))
