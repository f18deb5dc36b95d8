#!/usr/bin/env python3
"""ghost_board_checks.py RUNGS RUNGS_SERVER RUNGS_VERIFY DEMO_DIR: the board's
runs raced as ghosts (`--ghost board`, `--ghost above`), in a window on a
display of its own (run under tests/support/with_display.sh), against a real
rungs-server with an SQLite board on 127.0.0.1, its runs sent by the fair
board's rules (the server_checks harness).

The game names the run it races in one line: the board's best; the run just
above the player's best, the player's own best when it is first, the
board's last row when the player has none. A board with no run, and a board
that cannot be reached, are told in one line each, and the game plays
without a ghost, and so are a board's runs that cannot race (a faulty demo,
one of another version, one longer than the board takes: a board of the
checks' own serves them) and a board that never answers (given up after 5
seconds)."""

import http.server
import os
import signal
import socket
import subprocess
import sys
import tempfile
import threading

sys.dont_write_bytecode = True  # no compiled Python beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
RUNGS = sys.argv[1]
sys.argv = [sys.argv[0], sys.argv[2], sys.argv[3], sys.argv[4], "sqlite"]
import server_checks as board  # noqa: E402
from server_checks import GAME_OVER, STAGE2_OVER, check  # noqa: E402
from support.checking import wait_until  # noqa: E402

WITHOUT = ": the game plays without a ghost"


def raced(url, ghost, name, folder):
    """The lines rungs tells on stderr once its race is set up (a line that
    names the run raced, or says there is none), then ended."""
    environment = dict(os.environ, XDG_DATA_HOME=folder, XDG_CONFIG_HOME=folder,
                       SDL_AUDIODRIVER="dummy")
    with tempfile.TemporaryFile("w+") as err:
        process = subprocess.Popen([RUNGS, "--windowed", "--board", url, "--name", name,
                                    "--ghost", ghost], stderr=err, env=environment)
        try:
            def told():
                err.seek(0)
                text = err.read()
                return "racing " in text or WITHOUT in text

            wait_until(told, "rungs says what it races", 30)
        finally:
            process.send_signal(signal.SIGTERM)
            process.wait(20)
        err.seek(0)
        # What the board's client tells of the game itself is not the race's.
        return [line for line in err.read().splitlines()
                if "racing " in line or "ghost" in line]


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class OneRunBoard:
    """A board on 127.0.0.1 whose best, run 9, has the demo `demo` (bytes);
    with `silent` it answers nothing at all."""

    def __init__(self, demo, silent=False):
        stop = self.stop_event = threading.Event()

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                if silent:
                    stop.wait(30)
                    return
                if self.path.startswith("/api/scores?"):
                    body = b'{"scores":[{"id":9,"name":"Ada","score":300}],"limit":1,"offset":0}'
                elif self.path == "/api/runs/9/demo":
                    body = demo
                else:
                    self.send_error(404)
                    return
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        self.stop_event.set()
        self.server.shutdown()
        self.server.server_close()


def check_runs_that_cannot_race(folder):
    with open(os.path.join(board.DEMOS, "other_version.demo"), "rb") as file:
        other = file.read()
    with open(os.path.join(board.DEMOS, "bad_key.demo"), "rb") as file:
        faulty = file.read()
    longest = b"rungs-demo 1\n" + b"".join(b"%d -\n" % frame for frame in range(1, 40000))
    # the demo served | what the line says
    for demo, told in (
            (other, "api/runs/9/demo was recorded by rungs 0.0.1 (this is"),
            (faulty, 'api/runs/9/demo:3: unknown key "JUMP"'),
            (longest, "Ada's run 9, score 300: its answer is longer than 262144 bytes"),
            (b"", "Ada's run 9, score 300: its demo is empty"),
    ):
        served = OneRunBoard(demo)
        try:
            lines = raced(served.url, "board", "Bea", folder)
        finally:
            served.stop()
        check(len(lines) == 1 and told in lines[0] and WITHOUT in lines[0],
              "a run that cannot race (%s): %s" % (told, lines))
    silent = OneRunBoard(b"", silent=True)
    try:
        lines = raced(silent.url, "above", "Bea", folder)
    finally:
        silent.stop()
    check(len(lines) == 1 and "gave no run to race" in lines[0] and WITHOUT in lines[0],
          "a board that never answers: %s" % lines)


def check_races(boards, folder):
    server = board.Server(boards, "ghosts")
    url = "http://127.0.0.1:%d/" % server.port

    # An empty board races nothing, whichever run is asked for.
    for ghost in ("board", "above"):
        lines = raced(url, ghost, "Dee", folder)
        check(len(lines) == 1 and "gave no run to race: it lists no run yet" in lines[0]
              and WITHOUT in lines[0], "an empty board, --ghost %s: %s" % (ghost, lines))

    # Ada 300 points, then Bea and Cy 0 (equal scores in the order sent).
    ids = {}
    for name, text in (("Ada", STAGE2_OVER), ("Bea", GAME_OVER), ("Cy", GAME_OVER)):
        status, run = board.submit(server, name, text)
        assert status == 201, (status, run)
        ids[name] = run["id"]

    # ghost | the player | whose run is raced
    for ghost, player, whose in (
            ("board", "Cy", "Ada"),
            ("above", "Bea", "Ada"),
            ("above", "Cy", "Bea"),
            ("above", "Ada", "Ada"),  # first: the player's own best
            ("above", "Dee", "Cy"),  # no best: the board's last row
            ("above", "bea", "Ada"),  # the name as the board finds it
    ):
        lines = raced(url, ghost, player, folder)
        named = "racing %s's run %d, score %d" % (whose, ids[whose], 300 if whose == "Ada" else 0)
        check(len(lines) == 1 and named in lines[0],
              "--ghost %s as %s races %s's run: %s" % (ghost, player, whose, lines))
    server.stop()

    # A board that cannot be reached.
    offline = "http://127.0.0.1:%d/" % free_port()
    for ghost in ("board", "above"):
        lines = raced(offline, ghost, "Ada", folder)
        check(len(lines) == 1 and ("the board at %s gave no run to race" % offline) in lines[0]
              and WITHOUT in lines[0], "a board offline, --ghost %s: %s" % (ghost, lines))


def main():
    folder = tempfile.mkdtemp(prefix="rungs-ghost-board-")
    try:
        board.on_a_board("ghost board", lambda boards: check_races(boards, folder),
                         first=lambda _: check_runs_that_cannot_race(folder))
    finally:
        subprocess.run(["rm", "-rf", folder], check=False)


if __name__ == "__main__":
    main()
