#!/usr/bin/env python3
"""letter_size_checks.py RUNGS: on a handheld's 1280 x 800 screen (run under
tests/support/with_display.sh with SCREEN=1280x800x24), the letters the
window draws over the game's picture are at least 9 pixels high on the
screen, measured from screenshots of a window the screen's size: the keys' lines on
the title, the pause box, the settings box and its letter grid, with the picture scaled
smoothly (1.28 times) and by whole factors only (1 time, the smallest).
Each row of text is measured as the rows of screen pixels that have its
white letters; a row's capitals are as high as its tallest letters. SHOTS=
FOLDER in the environment keeps the screenshots."""

import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no compiled Python beside the scripts
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from support.checking import check, run_checks, started, wait_until  # noqa: E402
from support.window_picture import WindowPicture  # noqa: E402

RUNGS = sys.argv[1]
SHOTS = os.environ.get("SHOTS", "")
SCREEN = (1280, 800)
SMALLEST = 9  # pixels on the screen

# A point of each box's fill, in the picture's coordinates: the title's keys
# (overlay_layout.h), the pause box's and the settings box's top margins.
TITLE_KEYS = (416, 481)
PAUSE_BOX = (200, 243)
SETTINGS_BOX = (110, 68)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.strip()


def white(picture, x, y):
    i = (y * picture.width + x) * 3
    return all(c >= 200 for c in picture.pixels[i:i + 3])


def text_rows(picture, box):
    """The heights in screen pixels of the rows of text in `box` (the
    picture's coordinates), its white edge left out."""
    left = int(picture.left + box[0] * picture.scale) + 3
    right = int(picture.left + (box[0] + box[2]) * picture.scale) - 3
    top = int(picture.top + box[1] * picture.scale) + 3
    bottom = int(picture.top + (box[1] + box[3]) * picture.scale) - 3
    heights, run = [], 0
    for y in range(top, bottom):
        if any(white(picture, x, y) for x in range(left, right)):
            run += 1
        elif run:
            heights.append(run)
            run = 0
    if run:
        heights.append(run)
    return heights


def measure(name, whole_scale, work):
    folder = os.path.join(work, name)
    os.makedirs(os.path.join(folder, "rungs"))
    with open(os.path.join(folder, "rungs", "settings.ini"), "w") as settings:
        settings.write("version = 1\n[window]\nwhole_scale = %s\n" % ("on" if whole_scale else "off"))
    environment = dict(os.environ, XDG_DATA_HOME=folder, XDG_CONFIG_HOME=folder,
                       SDL_AUDIODRIVER="dummy")
    game = subprocess.Popen([RUNGS, "--windowed"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, env=environment)
    started.append(game)
    window = wait_until(lambda: xdotool("search", "--name", "^Rungs$").split("\n")[0],
                        "the game's window", 10)
    # The screen's size, as full screen under a handheld's window manager
    # gives it (Xvfb has none to make a full-screen window so).
    xdotool("windowmove", "--sync", window, "0", "0")
    xdotool("windowsize", "--sync", window, str(SCREEN[0]), str(SCREEN[1]))
    xdotool("windowfocus", "--sync", window)
    shots = [0]

    def picture():
        shots[0] += 1
        save_as = os.path.join(SHOTS, "%s-%d.png" % (name, shots[0])) if SHOTS else None
        shot = WindowPicture(window, save_as)
        if whole_scale:  # by the largest whole factor that fits: 1
            shot.scale = 1
            shot.left, shot.top = (shot.width - 832) // 2, (shot.height - 624) // 2
        check((shot.width, shot.height) == SCREEN,
              "%s: the window is the 1280 x 800 screen: %dx%d" % (name, shot.width, shot.height))
        return shot

    def boxed(point, what):
        return wait_until(lambda: (lambda p: (p, p.box(*point)) if p.box(*point) else None)(
            picture()), what, 15, every=0.3)

    def expect_letters(shot, box, what):
        # An underscore on a row of its own (the name's, the cursor) is no letter.
        rows = [height for height in text_rows(shot, box) if height > 2]
        check(len(rows) >= 2 and min(rows) >= SMALLEST,
              "%s: the letters of %s are at least %d pixels high: %r" % (name, what, SMALLEST, rows))
        print("%s, %s: rows of text %r pixels high" % (name, what, rows))

    shot, box = boxed(TITLE_KEYS, "the title's keys")
    expect_letters(shot, box, "the title's keys")
    xdotool("key", "--window", window, "p")
    shot, box = boxed(PAUSE_BOX, "the pause box")
    expect_letters(shot, box, "the pause box")
    xdotool("key", "--window", window, "s")
    shot, box = boxed(SETTINGS_BOX, "the settings box")
    expect_letters(shot, box, "the settings box")
    xdotool("key", "--window", window, "--delay", "200", "Up", "Return")  # the board's name
    shot = wait_until(lambda: (lambda p: p if text_rows(p, box) != text_rows(shot, box) else None)(
        picture()), "the board name's letter grid", 15, every=0.3)
    expect_letters(shot, box, "the board name's letter grid")
    game.terminate()
    game.wait(30)


def smooth_scaling(work):
    measure("smooth", False, work)


def whole_scaling(work):
    measure("whole", True, work)


run_checks("rungs-letters-", [smooth_scaling, whole_scaling],
           "the letters over the picture are large enough at 1280 x 800")
