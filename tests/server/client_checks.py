#!/usr/bin/env python3
"""client_checks.py RUNGS RUNGS_SERVER: the game played for a board, in a
window on a display of its own (run under tests/support/with_display.sh),
against a board of the checks' own on 127.0.0.1 that answers as
docs/server.md says and keeps what the game sent it (BOARD=real in the
environment plays against a real rungs-server with an SQLite board instead,
and leaves out what only the checks' board can tell).

One program plays two games with Left held: the first is sent when it ends
and listed; the board is stopped once the second has started, so its run is
kept in the scores folder, and `rungs --submit` sends it to the board
started again (once: the second time its ticket is used). Each verdict is
shown in the window too, read from its screenshot. The board is sent: the
ticket's name, with its key once the board gave one (kept in board-keys,
for its owner alone, and sent again by the next program); progress reports
at the game's start, every 10 s of play, on pause and on again, and at the
end with the whole run; the run's clock set at the frame its game starts.
A board that cannot be reached leaves the game as it is but for one line; a
name owned by another player is told; the options and the kept files that
are wrong are told. SHOTS=FOLDER in the environment keeps the window's
screenshots of the verdicts."""

import http.server
import json
import os
import re
import signal
import stat
import subprocess
import sys
import threading
import time
import urllib.request

sys.dont_write_bytecode = True  # no compiled Python beside the scripts
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from support.checking import Listening, check, run_checks, started, wait_until  # noqa: E402
from support.window_picture import WindowPicture  # noqa: E402

RUNGS, SERVER = sys.argv[1:3]
ROOT = os.geteuid() == 0
NOTE_SECONDS = 6  # how long the window shows a line of the board's client
REAL = os.environ.get("BOARD") == "real"
CLOCK = 2_345_678_901  # the clock the checks' board draws for every ticket


class FakeBoard:
    """A board on `port` (0: a free one) that hands out tickets at once and
    lists every run, keeping what it was sent: the tickets asked for (their
    bodies), the reports (with their arrival) and the runs (their bodies).
    A run sent again on its ticket with the same demo is the same run; a
    name of more than letters is refused; "Owned" belongs to someone else."""

    def __init__(self, port=0):
        self.tickets, self.reports, self.runs, self.lines = [], [], [], []
        self.keys = {}  # name: the key its listed run made its own
        board = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                board.lines.append("path=%s" % self.path)
                if self.path == "/healthz":
                    return self.answer(200, {"ok": True})
                if self.path == "/api/scores":
                    return self.answer(200, {"scores": [
                        {"id": run["id"], "name": run["name"], "score": 0}
                        for run in board.runs if run["listed"]]})
                found = re.fullmatch(r"/api/runs/(\d+)/demo", self.path)
                if found and int(found.group(1)) <= len(board.runs):
                    data = board.runs[int(found.group(1)) - 1]["demo"].encode()
                    self.send_response(200)
                    self.send_header("Content-Length", str(len(data)))
                    self.end_headers()
                    return self.wfile.write(data)
                self.answer(404, {"error": "no such run"})

            def do_POST(self):
                board.lines.append("path=%s" % self.path)
                body = json.loads(self.rfile.read(int(self.headers.get("Content-Length", 0))))
                if self.path == "/api/tickets":
                    board.tickets.append(body)
                    name = body.get("name")
                    if name == "Owned" and body.get("key") != "f" * 32:
                        return self.answer(403, {"error": "the name Owned belongs to another "
                                                 "player: play under another name"})
                    answer = {"ticket": "T%d" % len(board.tickets), "clock": CLOCK,
                              "start_seconds": 300, "attempts": len(board.tickets)}
                    if name not in board.keys:
                        answer["key"] = "%032x" % (0xabc000 + len(board.tickets))
                        body["given"] = answer["key"]
                    return self.answer(201, answer)
                if self.path == "/api/progress":
                    body["arrived"] = time.time()
                    board.reports.append(body)
                    self.send_response(204)
                    self.end_headers()
                    return None
                if self.path == "/api/runs":
                    for run in board.runs:
                        if run["ticket"] == body["ticket"] and run["listed"]:
                            if run["demo"] != body["demo"]:
                                return self.answer(409, {"error": "the ticket was used"})
                            return self.answer(200, dict(run["answer"], status="listed"))
                    if not re.fullmatch(r"[A-Za-z]+", body.get("name", "")):
                        return self.answer(422, {"error": "a name of 1 to 16 letters"})
                    ticket = next((t for t in board.tickets
                                   if "T%d" % (board.tickets.index(t) + 1) == body["ticket"]),
                                  None)
                    if ticket is not None and "given" in ticket:
                        board.keys.setdefault(body["name"], ticket["given"])
                    run = dict(body, id=len(board.runs) + 1, listed=True)
                    run["answer"] = {"id": run["id"], "score": 0, "stage": 1, "rank": 1,
                                     "attempts": len(board.tickets), "slowed": False,
                                     "game_seconds": 80, "wall_seconds": 81,
                                     "paused_seconds": 1}
                    board.runs.append(run)
                    return self.answer(201, run["answer"])
                self.answer(404, {"error": "no such thing"})

            def answer(self, status, body):
                data = json.dumps(body).encode()
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def log_message(self, *args):
                pass

        http.server.ThreadingHTTPServer.allow_reuse_address = True
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        self.port = self.server.server_address[1]
        self.url = "http://127.0.0.1:%d/" % self.port
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def get(self, path):
        with urllib.request.urlopen(self.url + path, timeout=10) as answer:
            return answer.read().decode()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


class Server:
    """A rungs-server on `port` (0: a free one) with the board in `folder`."""

    def __init__(self, folder, port=0):
        args = [SERVER, "--data", folder, "--listen", "127.0.0.1:%d" % port]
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


def board_at(folder, port=0):
    """The board the checks play against."""
    return Server(folder, port) if REAL else FakeBoard(port)


def rungs(*args, **kwargs):
    return subprocess.run([RUNGS, *args], capture_output=True, text=True, timeout=60, **kwargs)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.strip()


class Game:
    """The game in a window, for the board at `url`, its stderr kept."""

    def __init__(self, url, data, name="Tester"):
        self.stderr = open(os.path.join(data, "stderr"), "w+")
        environment = dict(os.environ, XDG_DATA_HOME=data, XDG_CONFIG_HOME=data,
                           SDL_AUDIODRIVER="dummy")
        self.process = subprocess.Popen([RUNGS, "--windowed", "--board", url, "--name", name],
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

    def press_x_until(self, condition, seconds=10):
        """Presses X each second (the title's first frames may miss one)
        until `condition()` holds; whether it did within `seconds`."""
        until = time.time() + seconds
        while time.time() < until:
            xdotool("key", "--window", self.window, "x")
            for _ in range(10):
                if condition():
                    return True
                time.sleep(0.1)
        return condition()

    def play_until(self, line, seconds, started=None, pause_at=None):
        """Starts a game and holds Left against the wall, where stage 1's
        walkers take a life every 20 s or so, until stderr holds `line`;
        after 90 s X is pressed every second, which leaves the game-over
        screen for the title. `started`, if given, is called once the game
        is under way; with `pause_at`, the game is paused for 2 s that many
        seconds into it. False when the line never came."""
        time.sleep(1)
        xdotool("key", "--window", self.window, "--delay", "300", "x", "x")
        xdotool("keydown", "--window", self.window, "Left")
        if started:
            started()
        until = time.time() + seconds
        begun = time.time()
        while time.time() < until and self.said().count(line) == 0:
            time.sleep(1)
            if pause_at is not None and time.time() - begun > pause_at:
                pause_at = None
                xdotool("key", "--window", self.window, "p")
                time.sleep(2)
                xdotool("key", "--window", self.window, "p")
            if time.time() - begun > 90:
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
    # The instructions ask for the ticket.
    game.press_x_until(lambda: "board offline" in game.said())
    time.sleep(1)
    status = game.stop()
    said = game.said()
    check(status == 128 + signal.SIGTERM, "the game without its board ends as asked: %d" % status)
    check(said.count("board offline") == 1 and len(said.splitlines()) == 1,
          "an offline board is one line: %r" % said)


def clock_lines(demo):
    return re.findall(r"^\d+ clock \d+$", demo, re.M)


def last_frame(demo):
    return max(int(line.split()[0]) for line in demo.splitlines() if line[:1].isdigit())


def check_sent(board, data):
    """What the checks' board was sent for the first game: its ticket's
    name, the reports and the run's anchored clock; the key it gave, kept."""
    check([t.get("name") for t in board.tickets[:1]] == ["Tester"] and "key" not in board.tickets[0],
          "the first ticket is asked for as Tester, with no key yet: %s" % board.tickets[:1])
    if not board.runs or not board.reports:
        return check(False, "the game sent its run and its reports")
    run = board.runs[0]
    key = board.tickets[0].get("given")
    check(run.get("key") == key, "the run carries the name's key: %s" % run.get("key"))
    clocks = clock_lines(run["demo"])
    start = int(clocks[-1].split()[0]) if clocks else -1
    check(len(clocks) == 2 and clocks[0] == "0 clock 0" and clocks[1] == "%d clock %d" % (start, CLOCK)
          and start > 0, "the run's clock is set at the frame its game starts: %s" % clocks)
    reports = [r for r in board.reports if r["ticket"] == run["ticket"]]
    frames = [(last_frame(r["demo"]), r["paused"]) for r in reports]
    check(frames[:1] == [(start, False)], "reported as the game starts: %s" % frames[:1])
    paused = [i for i, r in enumerate(reports) if r["paused"]]
    check(len(paused) == 1 and 0 < paused[0] < len(reports) - 2
          and frames[paused[0] + 1] == (frames[paused[0]][0], False)
          and reports[paused[0] + 1]["arrived"] - reports[paused[0]]["arrived"] > 1.5,
          "the pause is reported as it starts and as it ends: %s" % frames)
    others = [f for i, (f, _) in enumerate(frames[1:-1], 1) if i not in paused and i - 1 not in paused]
    check(len(others) >= 2 and all((f - start) % 600 == 0 for f in others),
          "and every 600 frames of play: %s" % frames)
    check(reports[-1]["demo"] == run["demo"] and not reports[-1]["paused"],
          "the last report is the whole run: %s" % frames[-1:])
    path = os.path.join(data, "rungs", "board-keys")
    try:
        mode = stat.S_IMODE(os.stat(path).st_mode)
        with open(path) as file:
            kept = file.read()
    except OSError as error:
        return check(False, "board-keys is kept: %s" % error)
    check(mode == 0o600, "board-keys is for its owner alone: %o" % mode)
    check("%s %s Tester\n" % (board.url, key) in kept, "board-keys keeps the key: %r" % kept)
    return key


def check_two_games(work):
    """Listed at the end of the first game; kept and sent later for the
    second, which ended while the board was down."""
    folder = os.path.join(work, "board")
    os.makedirs(folder)
    os.chmod(work, 0o777)
    os.chmod(folder, 0o777)
    data = os.path.join(work, "player")
    os.makedirs(data)
    board = board_at(folder)
    port = board.port
    game = Game(board.url, data)
    listed = "rungs: the board listed the run: score "
    print("the first game", flush=True)
    check(game.play_until(listed, 300, pause_at=15), "the first game is listed: %r" % game.said())
    check(game.shows_note("listed", 1), "the window shows the run listed")
    board_rows = json.loads(board.get("api/scores"))["scores"]
    check([row["name"] for row in board_rows] == ["Tester"], "the board lists it: %s" % board_rows)
    key = None
    if not REAL:
        key = check_sent(board, data)
    print("the second game", flush=True)

    def board_down():
        # Once its ticket came and its start was reported, the board goes.
        try:
            wait_until(lambda: "".join(board.lines).count("path=/api/progress") > 0
                       and "".join(board.lines).count("path=/api/tickets") >= 2,
                       "the second game's ticket and start", 20)
        except TimeoutError:
            check(False, "the second game's ticket came")
        board.lines.clear()
        board.stop()

    kept_line = "the run is kept; send it within 2 hours of its ticket with: rungs --submit "
    check(game.play_until(kept_line, 300, started=board_down),
          "the second game is kept: %r" % game.said())
    check(game.shows_note("kept", 3), "the window shows the run kept and how to send it")
    status = game.stop()
    check(status == 128 + signal.SIGTERM, "the game ends as asked: %d" % status)
    found = re.search(r"rungs --submit (\S+) --board", game.said())
    if not found:
        return check(False, "the kept run's file is named")
    kept = found.group(1)
    check(os.path.dirname(kept) == os.path.join(data, "rungs"), "kept in the scores folder")
    board = board_at(folder, port)
    environment = dict(os.environ, XDG_DATA_HOME=data, XDG_CONFIG_HOME=data)
    # A name the board does not list leaves the ticket unused.
    result = rungs("--submit", kept, "--board", board.url, "--name", "<b>Tester</b>",
                   env=environment)
    check(result.returncode == 3 and "the board refused the run: " in result.stderr,
          "a name the board refuses: %d %s" % (result.returncode, result.stderr))
    with open(kept, "rb") as file:
        copy = file.read()
    result = rungs("--submit", kept, "--board", board.url, "--name", "Tester", env=environment)
    check(result.returncode == 0 and listed in result.stderr
          and (kept + " is removed") in result.stderr and not os.path.exists(kept),
          "the kept run is listed, then removed: %d %s" % (result.returncode, result.stderr))
    if not REAL:
        check(board.runs and board.runs[-1].get("key") == key,
              "the kept run carries the key kept by the program before: %s"
              % (board.runs[-1].get("key") if board.runs else None))
    first = re.search(r"api/runs/\d+", result.stderr)
    # Sent again (its first answer lost on the way): the board answers with
    # the same run, listed once.
    with open(kept, "wb") as file:
        file.write(copy)
    again = rungs("--submit", kept, "--board", board.url, "--name", "Tester", env=environment)
    check(again.returncode == 0 and listed in again.stderr and first is not None
          and first.group(0) in again.stderr,
          "a kept run sent again is the same run: %d %s" % (again.returncode, again.stderr))
    check(len(json.loads(board.get("api/scores"))["scores"]) == 1, "listed once")
    if not REAL:
        # The next program sends the kept key with its ticket.
        game = Game(board.url, data)
        game.press_x_until(lambda: board.tickets)
        game.stop()
        check([t.get("key") for t in board.tickets] == [key],
              "the next program asks with the kept key: %s" % board.tickets)
    board.stop()


def check_owned(work):
    """A name that belongs to another player: the board's reason is told."""
    if REAL:
        return
    data = os.path.join(work, "owned")
    os.makedirs(data)
    board = FakeBoard()
    game = Game(board.url, data, "Owned")
    game.press_x_until(lambda: "belongs to another player" in game.said())
    game.stop()
    board.stop()
    check("no ticket from the board (the name Owned belongs to another player: play under another "
          "name): this game is not for the board" in game.said(), "told: %r" % game.said())


def main():
    run_checks("rungs-client-", [check_options, check_offline, check_owned, check_two_games],
               "all board client checks passed")


main()
