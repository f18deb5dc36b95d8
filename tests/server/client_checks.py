#!/usr/bin/env python3
"""client_checks.py RUNGS RUNGS_SERVER: the game played for a board, in a
window on a display of its own (run under tests/support/with_display.sh),
against a real rungs-server on 127.0.0.1 with an SQLite board.

One program plays two games with Left held: the first is sent when it ends
and listed; the server is stopped before the second ends, so its run is kept
in the scores folder, and `rungs --submit` sends it to the server started
again (once: the second time its ticket is used). Each verdict is shown in
the window too, read from its screenshot. A board that cannot be reached
leaves the game as it is but for one line; the options and the kept files
that are wrong are told. SHOTS=FOLDER in the environment keeps the window's
screenshots of the verdicts."""

import json
import os
import re
import signal
import subprocess
import sys
import time
import urllib.request

sys.dont_write_bytecode = True  # no compiled Python beside the scripts
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from support.checking import Listening, check, run_checks, started  # noqa: E402
from support.window_picture import WindowPicture  # noqa: E402

RUNGS, SERVER = sys.argv[1:3]
ROOT = os.geteuid() == 0
NOTE_SECONDS = 6  # how long the window shows a line of the board's client


class Server:
    """A rungs-server on a free port with the board in `folder`."""

    def __init__(self, folder):
        args = [SERVER, "--data", folder, "--listen", "127.0.0.1:0"]
        if ROOT:
            args += ["--user", "nobody"]
        listening = Listening(args)
        self.process, self.lines, self.port = listening.process, listening.lines, listening.port
        started.append(self.process)
        self.url = "http://127.0.0.1:%d/" % self.port

    def get(self, path):
        with urllib.request.urlopen(self.url + path, timeout=10) as answer:
            return answer.read().decode()

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(10)


def rungs(*args, **kwargs):
    return subprocess.run([RUNGS, *args], capture_output=True, text=True, timeout=60, **kwargs)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.strip()


class Game:
    """The game in a window, for the board at `url`, its stderr kept."""

    def __init__(self, url, data):
        self.stderr = open(os.path.join(data, "stderr"), "w+")
        environment = dict(os.environ, XDG_DATA_HOME=data, XDG_CONFIG_HOME=data,
                           SDL_AUDIODRIVER="dummy")
        self.process = subprocess.Popen([RUNGS, "--windowed", "--board", url, "--name", "Tester"],
                                        stdout=subprocess.DEVNULL, stderr=self.stderr,
                                        env=environment)
        started.append(self.process)
        self.window = ""
        for _ in range(100):
            self.window = xdotool("search", "--name", "^Rungs$").split("\n")[0]
            if self.window:
                break
            time.sleep(0.1)
        xdotool("windowfocus", "--sync", self.window)

    def said(self):
        self.stderr.seek(0)
        return self.stderr.read()

    def play_until(self, line, seconds):
        """Starts a game and holds Left against the wall, where stage 1's
        walkers take a life every 20 s or so, until stderr holds `line`;
        after 90 s X is pressed every second, which leaves the game-over
        screen for the title. False when the line never came."""
        time.sleep(1)
        xdotool("key", "--window", self.window, "--delay", "300", "x", "x")
        xdotool("keydown", "--window", self.window, "Left")
        until = time.time() + seconds
        started = time.time()
        while time.time() < until and self.said().count(line) == 0:
            time.sleep(1)
            if time.time() - started > 90:
                xdotool("key", "--window", self.window, "x")
        xdotool("keyup", "--window", self.window, "Left")
        return self.said().count(line) > 0

    def shows_note(self, name, rows):
        """Whether the window shows a line of the board's client, in `rows`
        rows or more, as the line just told on stderr is: a box under the
        title's keys, or under the HUD's rows (where between games the
        board's line is, in one row), that goes or gives way to the next
        line after its seconds. Asked again for a few seconds: a window
        busy with the end of a game shows it a moment later."""
        shots = os.environ.get("SHOTS", "")
        height = 28 + 18 * (rows - 1)
        deadline = time.time() + NOTE_SECONDS - 1
        while True:
            path = os.path.join(shots, name + ".png") if shots else None
            picture = WindowPicture(self.window, path)
            on_title, in_game = picture.box(416, 528), picture.box(12, 48)
            if on_title is not None and on_title[3] >= height:
                box, place = on_title, (416, 528)
                break
            if in_game is not None and in_game[3] >= max(height, 28 + 18):
                box, place = in_game, (12, 48)
                break
            if time.time() > deadline:
                return False
            time.sleep(0.3)
        time.sleep(NOTE_SECONDS + 1)
        path = os.path.join(shots, name + "-after.png") if shots else None
        return WindowPicture(self.window, path).box(*place) != box

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        return self.process.wait(30)


def check_options(work):
    """Options that cannot go together, and kept runs that are not."""
    for args, status, message in [
        (("--board", "ftp://board"), 2, "--board needs the board's address"),
        (("--board", "http://board", "--stage", "2"), 2, "--board plays live games"),
        (("--board", "http://board", "--playdemo", "x.demo"), 2, "--board plays live games"),
        (("--name", "Tester"), 2, "--name goes with --board"),
        (("--submit", "x.demo"), 2, "--submit FILE needs --board"),
        (("--submit", "", "--board", "http://board"), 2, "--submit needs the file"),
    ]:
        result = rungs(*args)
        check(result.returncode == status and message in result.stderr,
              "%s: %d %s" % (args, result.returncode, result.stderr[:200]))
    kept = os.path.join(work, "kept.demo")
    for text, status, message in [
        (None, 2, "cannot read " + kept),
        ("rungs-demo 1\n0 -\n", 2, kept + ":1: not a kept run"),
        ("# board ticket 00\nrungs-demo 1\n0 JUMP\n", 2, kept + ":3: unknown key"),
        ("# board ticket 00\nrungs-demo 1\n0 -\n", 3, "board offline"),
    ]:
        if os.path.exists(kept):
            os.unlink(kept)
        if text is not None:
            with open(kept, "w") as file:
                file.write(text)
        result = rungs("--submit", kept, "--board", "http://127.0.0.1:1", "--name", "Tester")
        check(result.returncode == status and message in result.stderr,
              "--submit of %r: %d %s" % (text, result.returncode, result.stderr[:200]))


def check_offline(work):
    """A board that cannot be reached: one quiet line, and the game plays."""
    data = os.path.join(work, "offline")
    os.makedirs(data)
    game = Game("http://127.0.0.1:1/", data)
    time.sleep(3)
    status = game.stop()
    said = game.said()
    check(status == 128 + signal.SIGTERM, "the game without its board ends as asked: %d" % status)
    check(said.count("board offline") == 1 and len(said.splitlines()) == 1,
          "an offline board is one line: %r" % said)


def check_two_games(work):
    """Listed at the end of the first game; kept and sent later for the
    second, which ended while the board was down."""
    board = os.path.join(work, "board")
    os.makedirs(board)
    os.chmod(work, 0o777)
    os.chmod(board, 0o777)
    data = os.path.join(work, "player")
    os.makedirs(data)
    server = Server(board)
    game = Game(server.url, data)
    listed = "rungs: the board listed the run: score "
    print("the first game", flush=True)
    check(game.play_until(listed, 300), "the first game is listed: %r" % game.said())
    check(game.shows_note("listed", 1), "the window shows the run listed")
    # The next game's ticket is asked for when the first ends.
    for _ in range(50):
        if server.get("healthz") and "".join(server.lines).count("path=/api/tickets") >= 2:
            break
        time.sleep(0.1)
    board_rows = json.loads(server.get("api/scores"))["scores"]
    check([row["name"] for row in board_rows] == ["Tester"], "the board lists it: %s" % board_rows)
    if board_rows:
        demo = server.get("api/runs/%d/demo" % board_rows[0]["id"])
        clocks = re.findall(r"^\d+ clock \d+$", demo, re.M)
        check(len(clocks) == 1 and clocks[0].startswith("0 clock "),
              "the run is one game on its ticket's clock: %s" % clocks)
    server.stop()
    kept_line = "the run is kept; send it within 6 hours of its start with: rungs --submit "
    print("the second game", flush=True)
    check(game.play_until(kept_line, 300), "the second game is kept: %r" % game.said())
    # The line saying where the run is kept and how to send it is long: it
    # shows first, before the next ticket's "board offline" (two rows).
    check(game.shows_note("kept", 3), "the window shows the run kept and how to send it")
    status = game.stop()
    check(status == 128 + signal.SIGTERM, "the game ends as asked: %d" % status)
    found = re.search(r"rungs --submit (\S+) --board", game.said())
    if not found:
        return check(False, "the kept run's file is named")
    kept = found.group(1)
    check(os.path.dirname(kept) == os.path.join(data, "rungs"), "kept in the scores folder")
    server = Server(board)
    # A name the board does not list leaves the ticket unused.
    result = rungs("--submit", kept, "--board", server.url, "--name", "<b>Tester</b>")
    check(result.returncode == 3 and "the board refused the run: " in result.stderr,
          "a name the board refuses: %d %s" % (result.returncode, result.stderr))
    with open(kept, "rb") as file:
        copy = file.read()
    result = rungs("--submit", kept, "--board", server.url, "--name", "Tester")
    check(result.returncode == 0 and listed in result.stderr
          and (kept + " is removed") in result.stderr and not os.path.exists(kept),
          "the kept run is listed, then removed: %d %s" % (result.returncode, result.stderr))
    first = re.search(r"api/runs/\d+", result.stderr)
    # Sent again (its first answer lost on the way): the board answers with
    # the same run, listed once.
    with open(kept, "wb") as file:
        file.write(copy)
    again = rungs("--submit", kept, "--board", server.url, "--name", "Tester")
    check(again.returncode == 0 and listed in again.stderr and first is not None
          and first.group(0) in again.stderr,
          "a kept run sent again is the same run: %d %s" % (again.returncode, again.stderr))
    check(len(json.loads(server.get("api/scores"))["scores"]) == 1, "listed once")
    server.stop()


def main():
    run_checks("rungs-client-", [check_options, check_offline, check_two_games],
               "all board client checks passed")


main()
