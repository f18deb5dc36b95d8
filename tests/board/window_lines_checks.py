#!/usr/bin/env python3
"""window_lines_checks.py RUNGS DEMOS: the window's own lines over the
picture, read from the window's screenshots on a display of its own (run
under tests/support/with_display.sh), against a board that cannot be reached
and a fake board on 127.0.0.1 that hands out its ticket at once or late.

The board's line on the title says the game is for the board and that its
ticket is asked for as the game starts; on the instructions, under the
HUD's rows, that the game is for the board once the ticket came. A line the
board's client tells on stderr is shown too, for a few seconds. A game
started before its ticket came waits for it, saying so under the HUD's
rows, and after 5 s starts without it, said not to be for the board. The
viewer's line keeps off the HUD's rows too. SHOTS=FOLDER in the environment
keeps the screenshots."""

import http.server
import json
import os
import signal
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True  # no compiled Python beside the scripts
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from support.checking import check, run_checks, started, wait_until  # noqa: E402
from support.window_picture import WindowPicture  # noqa: E402

RUNGS, DEMOS = sys.argv[1:3]
SHOTS = os.environ.get("SHOTS", "")
NOTE_SECONDS = 6  # BOARD_NOTE_SECONDS

# Where the lines go (src/platform/sdl/overlay_layout.h).
TITLE_BOARD_LINE = (416, 448)
TITLE_KEYS = (416, 480)
BELOW_HUD = (12, 48)
HUD_ROWS = (0, 44)
ONE_LINE = 28  # a box's height with one line, and each further row 18 more


class FakeBoard:
    """Hands out a ticket `delay` seconds after it is asked for one."""

    def __init__(self, delay):
        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                self.rfile.read(int(self.headers.get("Content-Length", 0)))
                if self.path != "/api/tickets":
                    return self.answer(404, {"error": "no such thing"})
                time.sleep(delay)
                self.answer(201, {"ticket": "fake-ticket", "clock": 1765843200})

            def answer(self, status, body):
                data = json.dumps(body).encode()
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                try:
                    self.wfile.write(data)
                except OSError:
                    pass  # the game ended before its ticket came

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


class Game:
    """The game in a window with `args`, its stderr kept."""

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

    def said(self):
        self.stderr.seek(0)
        return self.stderr.read()

    def picture(self):
        self.shots += 1
        save_as = os.path.join(SHOTS, "%s-%d.png" % (self.name, self.shots)) if SHOTS else None
        return WindowPicture(self.window, save_as)

    def key(self, *keys):
        xdotool("key", "--window", self.window, "--delay", "300", *keys)

    def stop(self):
        """Ends the game as a stop signal does, which it must survive to."""
        self.process.send_signal(signal.SIGTERM)
        status = self.process.wait(30)
        check(status == 128 + signal.SIGTERM, "%s: the game ends as asked: %d %r"
              % (self.name, status, self.said()[-2000:]))


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.strip()


def box_when(game, place, condition, seconds):
    """The box at `place` once `condition(box)` holds of it (None when it
    never did within `seconds`)."""
    try:
        return wait_until(lambda: (lambda b: b if b and condition(b) else None)(
            game.picture().box(*place)), "a box", seconds, every=0.2)
    except TimeoutError:
        return None


def check_offline(work):
    """The title's lines; a board that cannot be reached: its line is shown
    under the HUD's rows for a few seconds once the instructions asked for
    the ticket, then goes; the board's line stays."""
    game = Game(work, "offline", "--board", "http://127.0.0.1:1/", "--name", "Ada")
    line = box_when(game, TITLE_BOARD_LINE, lambda box: box[2] > 400, 5)
    check(line is not None and line[3] == ONE_LINE,
          "the title says the ticket is asked for as the game starts (a long line): %s" % (line,))
    picture = game.picture()
    keys = picture.box(*TITLE_KEYS)
    check(keys is not None and keys[3] == ONE_LINE + 18,
          "the title shows the keys and the pad's buttons in two rows: %s" % (keys,))
    check("board offline" not in game.said(), "the title asks for no ticket: %r" % game.said())
    game.key("x")
    note = box_when(game, BELOW_HUD, lambda box: box[3] > ONE_LINE, 5)
    check(note is not None and "board offline" in game.said(),
          "an offline board's line is shown on the instructions: %s %r" % (note, game.said()))
    try:
        gone = wait_until(lambda: (lambda b: b is not None and b[3] == ONE_LINE)(
            game.picture().box(*BELOW_HUD)), "the note to go", NOTE_SECONDS + 4, every=0.5)
    except TimeoutError:
        gone = False
    check(gone, "the board's line told goes after its seconds, the board's line stays")
    game.stop()


def check_ticket_at_once(work):
    """The ticket came: the instructions say the game is for the board."""
    board = FakeBoard(0)
    game = Game(work, "ticket", "--board", board.url, "--name", "Ada")
    box_when(game, TITLE_BOARD_LINE, lambda box: box[2] > 400, 5)
    game.key("x")
    line = box_when(game, BELOW_HUD, lambda box: box[2] < 300, 5)
    check(line is not None and line[3] == ONE_LINE,
          "for the board as Ada (a short line) once the ticket came: %s" % (line,))
    game.stop()
    board.stop()


def check_late_ticket(work):
    """A game started before its ticket came waits for it, saying so, and
    after 5 s starts without it, said not to be for the board, under the
    HUD's rows, which stay clear."""
    board = FakeBoard(9)
    game = Game(work, "late", "--board", board.url, "--name", "Ada")
    box_when(game, TITLE_BOARD_LINE, lambda box: box[2] > 400, 3)
    game.key("x", "x")
    waiting = box_when(game, BELOW_HUD, lambda box: box[3] == ONE_LINE and box[2] < 300, 3)
    check(waiting is not None and "not for the board" not in game.said(),
          "the game waits for its ticket, saying so: %s" % (waiting,))
    note = box_when(game, BELOW_HUD, lambda box: box[3] > ONE_LINE, 8)
    said = game.said()
    check(note is not None and "this game is not for the board: its ticket did not come" in said,
          "the game is said not to be for the board as it starts: %s %r" % (note, said))
    picture = game.picture()
    check(picture.fill_in_rows(*HUD_ROWS) == 0, "the HUD's rows stay clear")
    game.stop()
    board.stop()


def check_viewer_line(work):
    """A replay paused: the viewer's line, and how it is worked under it, is
    under the HUD's rows."""
    game = Game(work, "viewer", "--playdemo", os.path.join(DEMOS, "game_over.demo"))
    time.sleep(4)  # into the stage
    game.key("space")
    line = box_when(game, BELOW_HUD, lambda box: box[3] == ONE_LINE + 18, 4)  # and its keys
    check(line is not None and line[1] == BELOW_HUD[1],
          "the viewer's line is under the HUD's rows: %s" % (line,))
    check(game.picture().fill_in_rows(*HUD_ROWS) == 0, "the HUD's rows stay clear")
    game.stop()


def main():
    run_checks("rungs-window-lines-", [check_offline, check_ticket_at_once, check_late_ticket,
                                       check_viewer_line], "all window line checks passed")


main()
