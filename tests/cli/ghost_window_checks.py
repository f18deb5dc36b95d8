#!/usr/bin/env python3
"""ghost_window_checks.py RUNGS: a ghost raced in a real window (run under
tests/support/with_display.sh), read from the window's screenshots: its
figure is drawn where its own trace puts the figure, in its sea-green look;
G hides it and shows it again; and the recording and the trace of a game
raced against a ghost are those of the same game without one.
SHOTS=FOLDER in the environment keeps the screenshots."""

import json
import os
import signal
import subprocess
import sys

sys.dont_write_bytecode = True  # no compiled Python beside the scripts
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from support.checking import check, run_checks, started, wait_until  # noqa: E402
from support.window_picture import WindowPicture  # noqa: E402

RUNGS = sys.argv[1]
SHOTS = os.environ.get("SHOTS", "")
FIGURE = (16, 32)  # the figure's pictures, in the game's pixels

# Both start a game at frame 20. The ghost walks right from frame 220 to
# 399, then stands (its trace says where) until a crab reaches it; the
# player stands at the start.
GAME_START = "rungs-demo 1\n0 clock 1765843200\n0 -\n10 X\n11 -\n20 X\n21 -\n"
GHOST = GAME_START + "220 RIGHT\n400 -\n3000 quit\n"
PLAYER = GAME_START + "3000 quit\n"


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.strip()


def write(work, name, text):
    path = os.path.join(work, name)
    with open(path, "w") as file:
        file.write(text)
    return path


def still_place(trace):
    """The ghost's longest stand in play: (first frame, last frame, x, y)."""
    rows = [json.loads(line) for line in open(trace)]
    best, start = None, 0
    for i in range(1, len(rows) + 1):
        a = rows[i - 1]
        if i < len(rows):
            b = rows[i]
            same = (a["player_x"], a["player_y"], a["scene_counter"]) == \
                (b["player_x"], b["player_y"], b["scene_counter"])
            if same:
                continue
        if a["scene_counter"] == 201 and (best is None or i - start > best[1] - best[0]):
            best = (start, i - 1, a["player_x"], a["player_y"])
        start = i
    return best


def ghost_box(picture):
    """The box (left, top, right, bottom) of the sea-green pixels in the
    play field's top rows, in the game's pixels, or None."""
    found = None
    for y in range(50, 200):
        for x in range(0, 832):
            r, g, b = picture.at(x, y)
            if g > 30 and g > r + 20 and b > r:
                found = (x, y, x, y) if found is None else (
                    min(found[0], x), min(found[1], y), max(found[2], x), max(found[3], y))
    return found


class Game:
    def __init__(self, work, name, *args):
        data = os.path.join(work, name)
        os.makedirs(data)
        self.name = name
        self.stderr = open(os.path.join(data, "stderr"), "w+")
        environment = dict(os.environ, XDG_DATA_HOME=data, XDG_CONFIG_HOME=data,
                           SDL_AUDIODRIVER="dummy")
        self.process = subprocess.Popen([RUNGS, "--windowed", *args], stdout=subprocess.DEVNULL,
                                        stderr=self.stderr, env=environment)
        started.append(self.process)
        self.window = wait_until(lambda: xdotool("search", "--name", "^Rungs$").split("\n")[0],
                                 "the game's window", 10)
        xdotool("windowfocus", "--sync", self.window)
        self.shots = 0

    def picture(self):
        self.shots += 1
        save_as = os.path.join(SHOTS, "%s-%d.png" % (self.name, self.shots)) if SHOTS else None
        return WindowPicture(self.window, save_as)

    def key(self, *keys):
        xdotool("key", "--window", self.window, *keys)

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        self.process.wait(30)


def check_drawn_where_its_trace_puts_it(work):
    ghost = write(work, "ghost.demo", GHOST)
    trace = os.path.join(work, "ghost.jsonl")
    subprocess.run([RUNGS, "--headless", "--playdemo", ghost, "--trace", trace], check=True)
    first, last, x, y = still_place(trace)
    check(last - first > 300, "the ghost stands for seconds: frames %d to %d" % (first, last))
    game = Game(work, "race", "--playdemo", write(work, "player.demo", PLAYER), "--ghost", ghost)
    inside = lambda box: box and box[0] >= x - 1 and box[1] >= y - 1 and \
        box[2] <= x + FIGURE[0] and box[3] <= y + FIGURE[1]
    try:
        box = wait_until(lambda: (lambda b: b if inside(b) else None)(ghost_box(game.picture())),
                         "the ghost where it stands", 20, every=0.3)
    except TimeoutError:
        box = None
    check(box is not None, "the ghost is drawn within its figure's box at (%d, %d): %s"
          % (x, y, ghost_box(game.picture())))
    game.key("g")
    try:
        hidden = wait_until(lambda: ghost_box(game.picture()) is None, "the ghost hidden", 3,
                            every=0.2)
    except TimeoutError:
        hidden = False
    check(hidden, "G hides the ghost")
    game.key("g")
    try:
        shown = wait_until(lambda: inside(ghost_box(game.picture())), "the ghost again", 3,
                           every=0.2)
    except TimeoutError:
        shown = False
    check(shown, "G shows it again")
    game.stop()


def check_same_recording(work):
    short = write(work, "short.demo", GAME_START + "300 RIGHT\n420 quit\n")
    ghost = write(work, "ghost2.demo", GHOST)
    outputs = []
    for name, extra in (("alone", []), ("raced", ["--ghost", ghost])):
        record = os.path.join(work, name + ".demo")
        trace = os.path.join(work, name + ".jsonl")
        game = Game(work, name, "--playdemo", short, "--record", record, "--trace", trace,
                    *extra)
        game.process.wait(60)
        outputs.append((open(record).read(), open(trace).read()))
    check(outputs[0][0] == outputs[1][0] and outputs[0][0].count("\n") > 3,
          "the recording is the same with a ghost")
    check(outputs[0][1] == outputs[1][1] and outputs[0][1].count("\n") == 420,
          "the trace is the same with a ghost")


def main():
    run_checks("rungs-ghost-window-", [check_drawn_where_its_trace_puts_it, check_same_recording],
               "all ghost window checks passed")


main()
