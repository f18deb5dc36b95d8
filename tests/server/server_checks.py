#!/usr/bin/env python3
"""server_checks.py RUNGS_SERVER RUNGS_VERIFY DEMO_DIR [sqlite|postgresql]: the
board's server, run for real on 127.0.0.1 with a board of its own: an SQLite
file in a temporary folder, or a PostgreSQL 15 started here in one (skipped,
exit 77, when none can be).

A run rebuilt on its ticket's clock is listed with the score the checker
gives; every refusal and every hostile request is turned away with its
status and message; a request's head, its body (chunked or not) and the
connections of one address are bounded and the server's memory stays put;
a POST is JSON or refused; --allow-origin names the allowed site that asks
and no other; demos are served with nosniff; the server drops root, keeps
its board across a restart, finishes the request under way on SIGTERM (and stops on one that comes as it
starts), and a run whose replay a SIGKILL cut short is replayed after. Each
name's best, filled from a board of the first schema, stays its best. A run
sent again on its ticket is the same run; a refused run's demo is removed
after 7 days. A board that cannot write (SQLite's disk full, by the server's
test hook; PostgreSQL read-only) answers 503 and is unhealthy until it can;
a damaged, empty or read-only SQLite board is refused at start; with
PostgreSQL stopped the first page is answered from memory. The board's pages for a person (/ and
/runs/ID) are HTML that makes no element of a name, link each run to the
game's page given with --page-url, and say when the database is away. On PostgreSQL,
two servers share one board: none of the runs sent to both at once is lost
or judged twice."""

import base64
import html.parser
import http.client
import json
import os
import pwd
import random
import re
import select
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import unicodedata
import zlib

sys.dont_write_bytecode = True  # no compiled Python beside the scripts
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from support.checking import Listening, check, failures, wait_until  # noqa: E402

SERVER, VERIFY, DEMOS = sys.argv[1:4]
STORE = sys.argv[4] if len(sys.argv) > 4 else "sqlite"
ROOT = os.geteuid() == 0
SKIPPED = 77


class SqliteBoard:
    """Boards in SQLite files, each in a folder of its own under `folder`."""

    def __init__(self, folder):
        self.folder = folder

    def options(self, board):
        return ["--data", os.path.join(self.folder, board)]

    def execute(self, board, sql, values=()):
        database = sqlite3.connect(os.path.join(self.folder, board, "rungs.db"), timeout=10)
        try:
            with database:
                return [tuple(row) for row in database.execute(sql, values).fetchall()]
        finally:
            database.close()

    def replaying(self, board):
        """The runs a server is replaying now."""
        return self.execute(board, "SELECT id FROM runs WHERE status = 'verifying'")

    def stop(self):
        pass


class PostgresBoard:
    """A PostgreSQL 15 of its own, in `folder`, on a free port of 127.0.0.1;
    each board a database in it. Started as root, it runs as nobody."""

    BIN = "/usr/lib/postgresql/15/bin"

    def __init__(self, folder):
        self.folder = os.path.join(folder, "postgresql")
        self.running = False
        if not os.path.exists(os.path.join(self.BIN, "initdb")):
            skip("no PostgreSQL 15 in " + self.BIN + " (tools/install-deps brings it)")
        os.mkdir(self.folder)
        self.become = None
        if ROOT:
            try:
                user = pwd.getpwnam("nobody")
            except KeyError:
                skip("run as root with no user nobody to run PostgreSQL as")
            os.chown(self.folder, user.pw_uid, user.pw_gid)

            def become():
                os.setgid(user.pw_gid)
                os.setuid(user.pw_uid)
            self.become = become
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
        data = os.path.join(self.folder, "data")
        self.run_as_owner(["initdb", "-D", data, "-U", "rungs", "--auth=trust", "-E", "UTF8",
                           "--locale=C", "--no-sync"])
        self.start()
        self.created = set()

    def start(self):
        self.run_as_owner(["pg_ctl", "-D", os.path.join(self.folder, "data"), "-l",
                           os.path.join(self.folder, "log"), "-w",
                           "-o", "-p %d -k %s -c listen_addresses=127.0.0.1 -c fsync=off"
                           % (self.port, self.folder), "start"])
        self.running = True

    def run_as_owner(self, args):
        result = subprocess.run([os.path.join(self.BIN, args[0]), *args[1:]], cwd=self.folder,
                                preexec_fn=self.become, capture_output=True, text=True,
                                env={"PATH": "/usr/bin:/bin", "LC_ALL": "C"}, timeout=60)
        if result.returncode != 0:
            skip("%s failed: %s" % (args[0], (result.stdout + result.stderr)[-500:]))

    def address(self, board):
        return "postgresql://rungs@127.0.0.1:%d/%s" % (self.port, board)

    def options(self, board):
        if board not in self.created:
            self.psql("postgres", "CREATE DATABASE %s" % board)
            self.created.add(board)
        return ["--database", self.address(board)]

    def psql(self, board, sql):
        result = subprocess.run(["psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1",
                                 "-d", self.address(board), "-c", sql],
                                capture_output=True, text=True, check=True)
        return [tuple(int(field) if re.fullmatch(r"-?\d+", field) else field
                      for field in line.split("|"))
                for line in result.stdout.splitlines() if line]

    def execute(self, board, sql, values=()):
        """`sql` with its ? replaced by `values`: whole numbers, or texts
        of this script's own making."""
        parts = sql.split("?")
        assert len(parts) == len(values) + 1
        text = parts[0]
        for value, part in zip(values, parts[1:]):
            text += (str(value) if isinstance(value, int)
                     else "'" + value.replace("'", "''") + "'") + part
        return self.psql(board, text)

    def replaying(self, board):
        """The runs a server is replaying now: queued, but locked by the
        server that took them."""
        return self.psql(board, "SELECT id FROM runs WHERE status = 'queued' AND id NOT IN"
                                " (SELECT id FROM runs WHERE status = 'queued'"
                                " FOR UPDATE SKIP LOCKED)")

    def restart(self):
        self.run_as_owner(["pg_ctl", "-D", os.path.join(self.folder, "data"), "-l",
                           os.path.join(self.folder, "log"), "-m", "fast", "-w", "restart"])

    def stop(self):
        if self.running:
            self.run_as_owner(["pg_ctl", "-D", os.path.join(self.folder, "data"), "-m", "immediate",
                               "-w", "stop"])
            self.running = False


def skip(why):
    print("skipped: " + why, flush=True)
    sys.exit(SKIPPED)


class Server:
    """A rungs-server on a free port of 127.0.0.1 serving the board named
    `board` of `boards`, its log kept."""

    started = []  # every one, to be ended at the last
    keys_of_boards = {}  # by board: the owner keys by name

    def __init__(self, boards, board, *options):
        self.boards = boards
        self.board = board
        args = [SERVER, *boards.options(board), "--listen", "127.0.0.1:0", *options]
        if ROOT:
            args += ["--user", "nobody"]
        started = Listening(args)
        self.process, self.lines, self.port = started.process, started.lines, started.port
        # The owner keys the board gave, by name: sent with every later
        # ticket and run of the name, as the game's clients do (shared by the
        # servers of one board). None sends only the keys a check gives.
        self.keys = Server.keys_of_boards.setdefault(board, {})
        Server.started.append(self)

    def request(self, method, path, body=None, headers=None):
        """(status, headers, body text) of one request on a new connection."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        named = None
        if (self.keys is not None and method == "POST" and path in ("/api/tickets", "/api/runs")
                and isinstance(body, dict) and isinstance(body.get("name"), str)):
            named = body["name"].casefold()
            if "key" not in body and named in self.keys:
                body = dict(body, key=self.keys[named])
        if isinstance(body, (dict, list)):
            body = json.dumps(body)
        if isinstance(body, str):
            body = body.encode()
        headers = dict(headers or {})
        if method == "POST" and not any(name.lower() == "content-type" for name in headers):
            headers["Content-Type"] = "application/json"  # as the game's clients send
        connection.request(method, path, body=body if body is not None else b"",
                           headers=headers)
        response = connection.getresponse()
        text = response.read().decode("utf-8", "replace")
        connection.close()
        if named is not None and path == "/api/tickets" and response.status == 201:
            given = json.loads(text).get("key")
            if given:
                self.keys[named] = given
        return response.status, dict(response.getheaders()), text

    def json(self, method, path, body=None):
        status, _, text = self.request(method, path, body)
        return status, json.loads(text) if text else None

    def ticket(self, recorded_clock=False, name="Ada"):
        """A new ticket of `name`; with `recorded_clock` it is given the clock
        the demos in tests/demos play as they were made on (the hazards draw
        from the clock)."""
        status, ticket = self.json("POST", "/api/tickets", {"name": name})
        assert status == 201, (status, ticket)
        if recorded_clock:
            self.execute("UPDATE tickets SET clock = ? WHERE ticket = ?",
                         (RECORDED_CLOCK, ticket["ticket"]))
            ticket["clock"] = RECORDED_CLOCK
        return ticket

    def report(self, ticket, demo, paused=False):
        """The status of a progress report of `demo` on `ticket`."""
        return self.json("POST", "/api/progress",
                         {"ticket": ticket["ticket"], "demo": demo, "paused": paused})

    def played(self, ticket, demo, strict=True):
        """Reports the game of `demo` on `ticket` as a client does, at its
        start and at its end, the start put back by the game's time: as if
        it had been played at the game's pace. Unless `strict`, a report
        refused (a board that cannot write) is let be."""
        start = game_start(demo)
        for text in (cut(demo, start), demo):
            status, answer = self.report(ticket, text)
            if status != 204 and not strict:
                return
            assert status == 204, (status, answer)
        back = int((last_frame(demo) - start) / 60 * 1000) + 1000
        self.execute("UPDATE progress SET arrived_ms = arrived_ms - ? WHERE ticket = ? AND frame = ?",
                     (back, ticket["ticket"], start))
        self.execute("UPDATE tickets SET issued_ms = issued_ms - ?, started_ms = started_ms - ?"
                     " WHERE ticket = ?", (back, back, ticket["ticket"]))

    def execute(self, sql, values=()):
        return self.boards.execute(self.board, sql, values)

    def verdicts(self):
        """The runs this server judged, by the log."""
        return [int(found) for found in re.findall(r"^verdict run=(\d+) ", "".join(self.lines),
                                                   re.M)]

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        status = self.process.wait(10)
        time.sleep(0.1)  # the reader takes the last lines
        return status


def demo_text(name):
    with open(os.path.join(DEMOS, name), encoding="utf-8") as file:
        return file.read()


RECORDED_CLOCK = 1765843200  # the clock the demos in tests/demos were made on
SCHEMA_STEPS = 6  # the steps of the board's schema (server/queries.h)
VERSION = subprocess.run([SERVER, "--version"], capture_output=True, text=True,
                         check=True).stdout.split()[1]
START = 20  # the frame the demos of tests/demos start their game in: the instructions' X
FRAME_LINE = re.compile(r"^(\d+) ")


def on_clock(text, clock, version=VERSION):
    """The demo with its version line, and its clock line (when it has one
    at frame 0) moved to the frame its game starts, set to `clock`: a run
    for the board."""
    if version is not None:
        text = text.replace("rungs-demo 1\n", "rungs-demo 1\nversion %s\n" % version, 1)
    if not re.search(r"^0 clock \d+$", text, flags=re.M):
        return text
    start = game_start(text)
    return before_frame(re.sub(r"^0 clock \d+\n", "", text, flags=re.M), start,
                        "%d clock %d\n" % (start, clock))


def before_frame(text, frame, lines):
    """`text` with `lines` put before its first line of `frame` or later."""
    out = []
    for line in text.splitlines(keepends=True):
        found = FRAME_LINE.match(line)
        if lines and found and int(found.group(1)) >= frame:
            out.append(lines)
            lines = ""
        out.append(line)
    return "".join(out) + lines


def game_start(text):
    """The frame a demo's game starts in: its second press of X (the
    title's, then the instructions'); START when it has none."""
    presses, held = [], False
    for line in text.splitlines():
        found = FRAME_LINE.match(line)
        if not found or " clock " in line or line.endswith(" quit"):
            continue
        down = "X" in line.split()[1].split("+")
        if down and not held:
            presses.append(int(found.group(1)))
        held = down
    return presses[1] if len(presses) > 1 else START


def last_frame(text):
    """The last frame a demo covers: the one before its quit, or its last line's."""
    frames = [(int(found.group(1)), line) for line in text.splitlines()
              for found in [FRAME_LINE.match(line)] if found]
    if not frames:
        return -1
    frame, line = frames[-1]
    return frame - 1 if line.endswith(" quit") else frame


def cut(text, frame):
    """The demo up to `frame`, as a report sends it: its lines to that
    frame, and one there repeating the keys held."""
    out, keys = [], "-"
    for line in text.splitlines(keepends=True):
        found = FRAME_LINE.match(line)
        if found and int(found.group(1)) > frame:
            break
        if found and " clock " not in line and not line.rstrip().endswith(" quit"):
            keys = line.split()[1]
        if not found or not line.rstrip().endswith(" quit"):
            out.append(line)
    return "".join(out) + "%d %s\n" % (frame, keys)


VARIANTS = iter(range(40, 200))


def another(text):
    """The same game by other keys: UP for a frame during stage 1's intro,
    at another frame each time, so that no two runs sent are copies."""
    frame = game_start(text) + next(VARIANTS)
    return before_frame(text, frame + 2, "%d UP\n%d -\n" % (frame, frame + 1))


# Game over with 0 points.
GAME_OVER = demo_text("game_over.demo")
# Stage 1 played, then the game over: 300 points on the recorded clock.
STAGE2_OVER = demo_text("stage1_clear.demo").replace("4435 quit", "8000 quit")
BETTER = 300


def put_off(text, frames):
    """The demo with everything after frame 0 put `frames` frames later."""
    return re.sub(r"^([1-9]\d*) ", lambda found: "%d " % (int(found.group(1)) + frames), text,
                  flags=re.M)


# A game over after 200,000 frames on the title: a replay long enough to be
# caught in.
LONG_GAME = put_off(GAME_OVER, 200000)


def verified(text):
    with tempfile.NamedTemporaryFile("w", suffix=".demo", delete=False) as file:
        file.write(text)
    try:
        out = subprocess.run([VERIFY, file.name], capture_output=True, text=True, check=True)
        return json.loads(out.stdout)
    finally:
        os.unlink(file.name)


def submit(server, name, text, recorded_clock=True, **extra):
    """Submits the demo (played by other keys than any before) on a new
    ticket of `name`, by default on the demo's own clock, as played."""
    status, ticket = server.json("POST", "/api/tickets", {"name": name})
    if status != 201:
        return status, ticket
    if recorded_clock:
        server.execute("UPDATE tickets SET clock = ? WHERE ticket = ?",
                       (RECORDED_CLOCK, ticket["ticket"]))
        ticket["clock"] = RECORDED_CLOCK
    body = {"ticket": ticket["ticket"], "name": name,
            "demo": on_clock(another(text), ticket["clock"])}
    body.update(extra)
    server.played(ticket, body["demo"])
    server.sent = body["demo"]
    return server.json("POST", "/api/runs", body)


def scores_listed(server):
    status, board = server.json("GET", "/api/scores?limit=100")
    assert status == 200, board
    return [(row["name"], row["score"]) for row in board["scores"]]


def check_listed_runs(server):
    """The score is the checker's; the board keeps each name's best."""
    check(server.ticket()["ticket"] != server.ticket()["ticket"], "tickets differ")
    ticket = server.ticket()
    check(re.fullmatch(r"[0-9a-f]{32}", ticket["ticket"]) is not None, "a ticket's form")
    # SQL and HTML in the demo's comments are kept as text.
    text = on_clock(GAME_OVER, ticket["clock"]) + "# <script>alert(1)</script> '; DROP TABLE runs;--\n"
    server.played(ticket, text)
    status, run = server.json("POST", "/api/runs",
                              {"ticket": ticket["ticket"], "name": "Ada", "demo": text})
    expected = verified(text)
    check(status == 201 and run["score"] == expected["score"] and
          run["stage"] == expected["stage"] and run["frames"] == expected["frames"] and
          run["rank"] == 1, "the game over run: %s %s, the checker: %s" % (status, run, expected))
    status, headers, served = server.request("GET", "/api/runs/%d/demo" % run["id"])
    check(status == 200 and served == text and headers["Content-Type"].startswith("text/plain")
          and headers.get("X-Content-Type-Options") == "nosniff",
          "the listed run's demo is served as it came, as text alone: %s" % headers)

    status, better = submit(server, "Ada", STAGE2_OVER)
    expected = verified(on_clock(STAGE2_OVER, RECORDED_CLOCK))
    check(status == 201 and better["score"] == expected["score"] == BETTER and
          better["stage"] == 1 and better["rank"] == 1, "the better run: %s %s" % (status, better))
    status, worse = submit(server, "Ada", GAME_OVER)
    check(status == 201 and worse["score"] == 0, "Ada's third run is listed")
    submit(server, "Bob", GAME_OVER)
    submit(server, "Cy", GAME_OVER)
    check(scores_listed(server) == [("Ada", BETTER), ("Bob", 0), ("Cy", 0)],
          "one row a name, best first, ties by the earlier: %s" % scores_listed(server))
    status, page = server.json("GET", "/api/scores?limit=1&offset=1")
    check([row["name"] for row in page["scores"]] == ["Bob"], "a page of the board: %s" % page)
    status, row = server.json("GET", "/api/runs/%d" % better["id"])
    check(status == 200 and row["name"] == "Ada" and row["score"] == BETTER and
          row["status"] == "listed" and re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", row["date"]),
          "a listed run's row: %s" % row)
    status, headers, _ = server.request("GET", "/api/runs/%d/demo" % worse["id"])
    check(status == 200, "every listed run's demo is served, not only a name's best")


def check_stopped_at_once(boards):
    """SIGTERM as soon as the server says it listens ends it all the same."""
    args = [SERVER, *boards.options("quick"), "--listen", "127.0.0.1:0",
            *(["--user", "nobody"] if ROOT else [])]
    for _ in range(10):
        process = subprocess.Popen(args, stderr=subprocess.PIPE, text=True)
        for line in process.stderr:
            if "listening on" in line:
                break
        process.send_signal(signal.SIGTERM)
        try:
            status = process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(10)
            status = "still running after 10 s"
        process.stderr.close()
        if status != 0:
            check(False, "a server stopped as it started: %s" % status)
            return


def undo_fair_step(server):
    """The board as it was before tickets were attempts of a name, runs had
    their paces and names their owners (the steps after the counts per
    score)."""
    for index in ("tickets_by_name", "runs_by_copy_key", "runs_slowed"):
        server.execute("DROP INDEX %s" % index)
    server.execute("DROP TABLE progress")
    server.execute("DROP TABLE names")
    server.execute("ALTER TABLE runs DROP COLUMN hidden")
    for column in ("name", "issued_ms", "started_ms", "state", "reports", "key_hash"):
        server.execute("ALTER TABLE tickets DROP COLUMN %s" % column)
    for column in ("submitted_ms", "anchor", "copy_key", "game_seconds", "wall_seconds",
                   "paused_seconds", "slowed"):
        server.execute("ALTER TABLE runs DROP COLUMN %s" % column)
    server.execute("DELETE FROM schema_version WHERE version > 4")


def check_best_kept(boards):
    """Each name's best is kept beside the runs: filled from the runs listed
    on a board of the first schema when the server brings it up to date, then
    kept with every verdict; a worse run after a better one, or an equal one
    after it, changes nothing. The board and the ranks read it."""
    first = Server(boards, "best", *UNLIMITED)
    first.stop()
    undo_fair_step(first)
    # The board as the first schema kept it, with runs listed on it then.
    if STORE == "postgresql":
        first.execute("DROP FUNCTION best_runs_counted CASCADE")
    first.execute("DROP TABLE score_counts")
    first.execute("DROP TABLE score_blocks")
    first.execute("DROP INDEX tickets_by_expiry")
    first.execute("DROP TABLE best_runs")
    first.execute("CREATE INDEX runs_by_name ON runs (status, name, score DESC, id)")
    first.execute("DELETE FROM schema_version WHERE version > 1")
    for index in ("runs_by_ticket", "runs_demos_kept"):
        first.execute("DROP INDEX %s" % index)
    for column in ("ticket", "demo_bytes", "demo_kept"):
        first.execute("ALTER TABLE runs DROP COLUMN %s" % column)
    for name, status, score in [("Ann", "listed", 100), ("Ann", "listed", 200),
                                ("Ann", "listed", 200), ("Ann", "listed", 0),
                                ("Ben", "listed", 200), ("Cal", "refused", 900)]:
        first.execute("INSERT INTO runs (name, demo, submitted, status, score, stage, frames)"
                      " VALUES (?, ?, 1765843200, ?, ?, 1, 5000)",
                      (name, "demo of %s \u00e9" % name, status, score))
    # Ann's runs by score; of her two 200s, the earlier.
    ids = {score: run for run, score in first.execute(
        "SELECT id, score FROM runs WHERE name = 'Ann' ORDER BY id DESC")}

    def board():
        status, page = server.json("GET", "/api/scores?limit=100")
        assert status == 200, page
        return [(row["name"], row["score"], row["id"]) for row in page["scores"]]

    server = Server(boards, "best", *UNLIMITED)
    ben = first.execute("SELECT id FROM runs WHERE name = 'Ben'")[0][0]
    sizes = first.execute("SELECT DISTINCT demo_bytes, demo_kept FROM runs WHERE name = 'Ben'")
    check(sizes == [(len("demo of Ben \u00e9".encode()), 1)],
          "the runs listed before have their demos' sizes, in bytes: %s" % sizes)
    check(board() == [("Ann", 200, ids[200]), ("Ben", 200, ben)],
          "the bests filled from the runs listed before: %s" % board())
    _, row = server.json("GET", "/api/runs/%d" % ben)
    check(row["attempts"] == 1 and abs(row["game_seconds"] - 5000 / 60) < 0.01 and
          row["wall_seconds"] == 0, "a run listed before has its game time alone: %s" % row)
    status, worse = submit(server, "Ben", GAME_OVER)
    check(status == 201 and worse["rank"] == 2, "Ben's worse run, behind Ann: %s" % worse)
    status, dot = submit(server, "Dot", STAGE2_OVER)
    check(status == 201 and dot["rank"] == 1, "Dot's run, first: %s" % dot)
    status, ann = submit(server, "Ann", STAGE2_OVER)
    check(status == 201 and ann["rank"] == 2, "Ann's as good as Dot's, later: %s" % ann)
    status, again = submit(server, "Dot", STAGE2_OVER)
    check(status == 201 and again["rank"] == 2,
          "Dot's second as good: behind Ann, and not behind Dot's own: %s" % again)
    expected = [("Dot", BETTER, dot["id"]), ("Ann", BETTER, ann["id"]), ("Ben", 200, ben)]
    check(board() == expected, "the bests kept with the verdicts: %s" % board())
    _, row = server.json("GET", "/api/runs/%d" % dot["id"])
    _, page = server.json("GET", "/api/scores?limit=1")
    check(page["scores"][0] == {key: row[key] for key in page["scores"][0]},
          "a board row is its run's: %s, %s" % (page["scores"][0], row))
    server.stop()
    server = Server(boards, "best", *UNLIMITED)
    check(board() == expected, "the bests after a restart: %s" % board())
    server.stop()


# A run's rank as the board counted it before the counts per score: every
# other name's best ahead of it, one by one.
RANK_BY_COUNTING = (
    "WITH run AS (SELECT name, score, id FROM runs WHERE id = ?)"
    " SELECT 1 + (SELECT COUNT(*) FROM best_runs WHERE score > run.score)"
    " + (SELECT COUNT(*) FROM best_runs WHERE score = run.score AND id < run.id)"
    " - (SELECT COUNT(*) FROM best_runs WHERE name = run.name"
    "    AND (score > run.score OR (score = run.score AND id < run.id)))"
    " FROM run")
BEST_COUNTS = "SELECT score, COUNT(*) FROM best_runs GROUP BY score ORDER BY score"
KEPT_COUNTS = "SELECT score, names FROM score_counts WHERE names > 0 ORDER BY score"
BEST_BLOCKS = ("SELECT score / 10000, COUNT(*) FROM best_runs GROUP BY score / 10000"
               " ORDER BY score / 10000")
KEPT_BLOCKS = "SELECT block, names FROM score_blocks WHERE names > 0 ORDER BY block"


def check_ranks_counted(boards):
    """A board of the last schema before the counts per score gets them
    filled from its bests when the server brings it up to date; they follow
    every best that changes; each listed run's rank from them is the one
    counted name by name (ties, several runs of a name, refused runs); and
    the sweep of expired tickets reads their index."""
    first = Server(boards, "counted", *UNLIMITED)
    first.stop()
    undo_fair_step(first)
    chance = random.Random(35)
    names = ["N%02d" % n for n in range(30)]
    for _ in range(150):
        status = "refused" if chance.random() < 0.2 else "listed"
        first.execute("INSERT INTO runs (name, demo, submitted, status, score, stage, frames)"
                      " VALUES (?, 'demo', 1765843200, ?, ?, 1, 5000)",
                      (chance.choice(names), status,
                       chance.choice([0, 100, 500, 500, 5300, 9900, 10000, 19900, 25300, 25300])))
    # The bests as the last schema kept them, then that schema itself.
    first.execute("DELETE FROM best_runs")
    first.execute("INSERT INTO best_runs (name, id, score, stage, frames, submitted)"
                  " SELECT name, id, score, stage, frames, submitted FROM ("
                  " SELECT name, id, score, stage, frames, submitted, ROW_NUMBER() OVER"
                  " (PARTITION BY name ORDER BY score DESC, id) AS nth"
                  " FROM runs WHERE status = 'listed') AS ranked WHERE nth = 1")
    first.execute("DROP TABLE score_counts")
    first.execute("DROP TABLE score_blocks")
    first.execute("DROP INDEX tickets_by_expiry")
    if STORE == "sqlite":
        for trigger in ("best_runs_counted_in", "best_runs_counted_out",
                        "best_runs_counted_moved"):
            first.execute("DROP TRIGGER %s" % trigger)
    else:
        first.execute("DROP FUNCTION best_runs_counted CASCADE")
    first.execute("DELETE FROM schema_version WHERE version > 3")

    def ranks(server):
        listed = [run for run, in server.execute(
            "SELECT id FROM runs WHERE status = 'listed' ORDER BY id")]
        got = {run: server.json("GET", "/api/runs/%d" % run)[1]["rank"] for run in listed}
        counted = {run: server.execute(RANK_BY_COUNTING, (run,))[0][0] for run in listed}
        return got, counted

    server = Server(boards, "counted", *UNLIMITED)
    check(server.execute(KEPT_COUNTS) == server.execute(BEST_COUNTS),
          "the counts filled from the bests: %s" % server.execute(KEPT_COUNTS))
    check(server.execute(KEPT_BLOCKS) == server.execute(BEST_BLOCKS),
          "the blocks filled from the bests: %s" % server.execute(KEPT_BLOCKS))
    got, counted = ranks(server)
    check(got == counted and len(set(got.values())) > 5,
          "the ranks from the counts are those counted: %s, %s" % (got, counted))
    # New names, and bests that rise (a worse run changes nothing).
    for name, text in [("N00", GAME_OVER), ("New", GAME_OVER), ("New", STAGE2_OVER),
                       ("N01", STAGE2_OVER), ("N01", GAME_OVER)]:
        status, answer = submit(server, name, text)
        check(status == 201, "a run of %s: %s" % (name, answer))
    check(server.execute(KEPT_COUNTS) == server.execute(BEST_COUNTS),
          "the counts kept with the verdicts: %s" % server.execute(KEPT_COUNTS))
    check(server.execute(KEPT_BLOCKS) == server.execute(BEST_BLOCKS),
          "the blocks kept with the verdicts: %s" % server.execute(KEPT_BLOCKS))
    # A best moved to another block, and one removed, by hand.
    server.execute("UPDATE best_runs SET score = 25300 WHERE name = 'New'")
    server.execute("DELETE FROM best_runs WHERE name = 'N02'")
    check(server.execute(KEPT_COUNTS) == server.execute(BEST_COUNTS) and
          server.execute(KEPT_BLOCKS) == server.execute(BEST_BLOCKS),
          "the counts after bests changed by hand: %s" % server.execute(KEPT_BLOCKS))
    got, counted = ranks(server)
    check(got == counted, "the ranks after the verdicts: %s, %s" % (got, counted))
    check_pages_by_key(server)
    sweep = "DELETE FROM tickets WHERE expires < 1765843200"
    if STORE == "sqlite":
        plan = str(server.execute("EXPLAIN QUERY PLAN " + sweep))
    else:
        plan = str(server.execute("SET enable_seqscan = off; EXPLAIN " + sweep))
    check("tickets_by_expiry" in plan, "the sweep of expired tickets: %s" % plan)
    server.stop()


def check_pages_by_key(server):
    """The board read page by page after the last row of each is the board
    read by offset; a name's neighbours are its 10 above and below, with
    their places; what is not such a page is refused."""
    status, whole = server.json("GET", "/api/scores?limit=100&offset=0")
    assert status == 200 and len(whole["scores"]) < 100, whole
    rows, path = [], "/api/scores?limit=4"
    while True:
        status, page = server.json("GET", path)
        check(status == 200, "a page by key: %s %s" % (path, page))
        rows += page["scores"]
        if "next" not in page:
            break
        path = "/api/scores?limit=4&after=" + page["next"]
    check(rows == whole["scores"], "the pages by key: %s" % [row["id"] for row in rows])
    places = {row["name"]: place for place, row in enumerate(whole["scores"])}
    for name in [row["name"] for row in whole["scores"]] + ["  N05 "]:
        status, page = server.json("GET", "/api/scores?around=" + urllib.parse.quote(name))
        place = places[name.strip()]
        first = max(0, place - 10)
        check(status == 200 and page["scores"] == whole["scores"][first:place + 11] and
              page["rank"] == place + 1 and page["offset"] == first and
              page["around"] == name.strip(),
              "around %s (place %d): %s" % (name, place + 1, page))
    for path, expected in [("around=Nobody", 404), ("around=", 400), ("around=a%3Cb", 400),
                           ("around=N05&limit=5", 400), ("after=500,3&offset=2", 400),
                           ("after=500", 400), ("after=1000000,1", 400), ("after=-1,2", 400),
                           ("after=500,x", 400)]:
        status, page = server.json("GET", "/api/scores?" + path)
        check(status == expected and "error" in page, "%s: %d %s" % (path, status, page))


PAGE_URL = "https://games.example.org/rungs/?lang=en"
# The names of a board written by something else than this server: the
# pages make no element of any of them.
HOSTILE_NAMES = [
    "<script>alert(1)</script>",
    '"><img src=x onerror=alert(1)>',
    "'><a href='javascript:alert(1)'>x</a>",
    "&amp; &lt;b&gt; &#60;i&#62;",
    "</td></tr></table><iframe src=//x>",
    "\u202eevil\u202c \u200fmark",
    "<!-- " + "long " * 400 + "<style>",
]
# The elements and attributes the pages are made of.
PAGE_ELEMENTS = {"html", "head", "meta", "title", "style", "body", "h1", "p", "table", "thead",
                 "tbody", "tr", "th", "td", "a", "dl", "dt", "dd", "code", "span"}
PAGE_ATTRIBUTES = {"lang", "charset", "name", "content", "class", "href"}


class PageReading(html.parser.HTMLParser):
    """A page's elements, its links, and the text of its table's rows and
    of its definitions, as a browser reads them."""

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.elements, self.attributes, self.links = set(), set(), []
        self.rows, self.items = [], {}
        self.cell = None
        self.term = None
        self.feed(text)
        self.close()

    def handle_starttag(self, tag, attrs):
        self.elements.add(tag)
        self.attributes.update(name for name, _ in attrs)
        if tag == "a":
            self.links.append(dict(attrs).get("href"))
        if tag == "tr":
            self.rows.append([])
        if tag in ("td", "dd", "dt"):
            self.cell = ""

    def handle_endtag(self, tag):
        if tag == "td" and self.rows:
            self.rows[-1].append(self.cell)
        elif tag == "dt":
            self.term = self.cell
        elif tag == "dd":
            self.items[self.term] = self.cell
        if tag in ("td", "dd", "dt"):
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def run_link_demo(link):
    """The demo a #run= link of the game's page carries."""
    data = link[len(PAGE_URL + "#run="):]
    packed = base64.urlsafe_b64decode(data + "=" * (-len(data) % 4))
    return zlib.decompress(packed, -15).decode()


def check_page_headers(what, headers):
    check(headers.get("Content-Type") == "text/html; charset=utf-8" and
          headers.get("Content-Security-Policy", "").startswith("default-src 'none';") and
          "script-src" not in headers.get("Content-Security-Policy", "") and
          headers.get("X-Content-Type-Options") == "nosniff" and
          headers.get("Referrer-Policy") == "no-referrer",
          "%s: the headers of a page: %s" % (what, headers))


def check_board_pages(boards):
    """/ lists the board's best as the JSON board does, in rank order, with
    every name escaped; /runs/ID is a listed, refused or unknown run's page;
    with --page-url each listed run has a link that plays it in the page."""
    server = Server(boards, "pages", *UNLIMITED, "--page-url", PAGE_URL)
    status, _, empty = server.request("GET", "/")
    check(status == 200 and "No run is listed yet" in empty, "an empty board's page: %s" % empty)
    status, best = submit(server, "Ada", STAGE2_OVER)
    assert status == 201, best
    hostile = []
    for n, name in enumerate(HOSTILE_NAMES):
        status, answer = submit(server, "Hostile%d" % n, GAME_OVER)
        assert status == 201, answer
        hostile.append(answer["id"])
        for table in ("runs", "best_runs"):
            server.execute("UPDATE %s SET name = ? WHERE id = ?" % table, (name, answer["id"]))
    # A run padded with comments that do not compress: its link is too long
    # for a row, and is on its own page.
    padded = GAME_OVER + "".join("# %s\n" % os.urandom(500).hex() for _ in range(40))
    status, long_run = submit(server, "Pad", padded)
    assert status == 201, long_run
    status, refused = submit(server, "Rex", demo_text("stage1_clear.demo"))
    check(status == 422 and "id" in refused, "a refused run: %d %s" % (status, refused))
    time.sleep(1.1)  # the kept page made with the empty board is out of date

    status, headers, text = server.request("GET", "/")
    check_page_headers("/", headers)
    check(status == 200 and "max-age" in headers.get("Cache-Control", ""),
          "/: %d %s" % (status, headers))
    page = PageReading(text)
    check(page.elements <= PAGE_ELEMENTS and page.attributes <= PAGE_ATTRIBUTES,
          "the board's page makes no element of a name: %s %s"
          % (page.elements - PAGE_ELEMENTS, page.attributes - PAGE_ATTRIBUTES))
    _, board = server.json("GET", "/api/scores?limit=100")
    rows = [row for row in page.rows if row]
    check([(row[0], row[1], row[2], row[3]) for row in rows] ==
          [(str(rank), row["name"], str(row["score"]), str(row["stage"]))
           for rank, row in enumerate(board["scores"], 1)] and
          [row[1] for row in rows] == ["Ada", *HOSTILE_NAMES, "Pad"],
          "the board's page is the board, in rank order, each name as it is: %s"
          % [row[:4] for row in rows])
    check(re.fullmatch(r"\d{4}-\d\d-\d\d \d\d:\d\d UTC", rows[0][4]) is not None,
          "a row's date: %r" % rows[0][4])
    watches = [link for link in page.links if link.startswith(PAGE_URL + "#run=")]
    check(len(watches) == len(rows) - 1 and len(max(watches, key=len)) < 16 * 1024 and
          [link for link in page.links if link.startswith("/runs/")] ==
          ["/runs/%d" % row["id"] for row in board["scores"]],
          "a watch link for each row but the padded run's, and a run's page for each: %s"
          % page.links)
    _, _, demo = server.request("GET", "/api/runs/%d/demo" % best["id"])
    check(bool(watches) and run_link_demo(watches[0]) == demo,
          "the watch link carries the run's demo, as the page's own links do")

    status, headers, text = server.request("GET", "/runs/%d" % best["id"])
    check_page_headers("a listed run's page", headers)
    run = PageReading(text)
    check(status == 200 and run.items.get("Score") == str(BETTER) and
          run.items.get("Stage") == "1" and run.items.get("Status") == "listed, rank 1" and
          run.items.get("Game time") == "2:13 (8000 frames)" and
          "/api/runs/%d/demo" % best["id"] in run.links and
          any(link.startswith(PAGE_URL + "#run=") for link in run.links),
          "a listed run's page: %d %s %s" % (status, run.items, run.links))
    _, _, text = server.request("GET", "/runs/%d" % long_run["id"])
    links = [link for link in PageReading(text).links if link.startswith(PAGE_URL + "#run=")]
    _, _, demo = server.request("GET", "/api/runs/%d/demo" % long_run["id"])
    check(len(links) == 1 and run_link_demo(links[0]) == demo and len(demo) > 40000,
          "a long run's own page carries its whole link")
    for n, name in zip(hostile, HOSTILE_NAMES):
        _, _, text = server.request("GET", "/runs/%d" % n)
        run = PageReading(text)
        check(run.elements <= PAGE_ELEMENTS and run.attributes <= PAGE_ATTRIBUTES and
              run.items.get("Name") == name,
              "a run's page makes no element of the name %r: %s" % (name[:40], run.elements))
    status, headers, text = server.request("GET", "/runs/%d" % refused["id"])
    run = PageReading(text)
    check(status == 200 and run.items.get("Status") == "not listed: " + refused["error"] and
          "Score" not in run.items and not any("demo" in link for link in run.links) and
          not any("#run=" in link for link in run.links),
          "a refused run's page says why, and links no demo: %s %s" % (run.items, run.links))
    for path in ["/runs/999999", "/runs/0", "/runs/1234567890123456789", "/runs/1x",
                 "/runs/", "/runs/1/demo"]:
        status, headers, text = server.request("GET", path)
        check(status == 404 and headers.get("Content-Type") == "text/html; charset=utf-8" and
              PageReading(text).elements <= PAGE_ELEMENTS,
              "%s: a page that says there is no such run: %d %s" % (path, status, headers))
    status, headers, text = server.request("HEAD", "/")
    check(status == 200 and text == "" and
          headers.get("Content-Type") == "text/html; charset=utf-8", "HEAD /: %d" % status)
    server.stop()

    # Without --page-url the rows link to the runs' own pages alone.
    server = Server(boards, "pages", *UNLIMITED)
    page = PageReading(server.request("GET", "/")[2])
    check(page.links == ["/runs/%d" % row["id"] for row in board["scores"]],
          "without --page-url, the runs' pages only: %s" % page.links)
    run = PageReading(server.request("GET", "/runs/%d" % best["id"])[2])
    check(not any("#run=" in link for link in run.links) and
          "/api/runs/%d/demo" % best["id"] in run.links,
          "without --page-url, a run's page links its demo: %s" % run.links)
    server.stop()



def check_refusals(server):
    """Every run the board turns away, with its status and message."""
    bad_key = demo_text("bad_key.demo")
    cases = [
        # what, demo (rebuilt on the ticket's clock), the ticket used, extra fields, status, message
        ("a faulty demo", bad_key, None, {}, 422, 'demo:4: unknown key "JUMP"'),
        ("another version", on_clock(GAME_OVER, 0, version=None).replace(
            "rungs-demo 1\n", "rungs-demo 1\nversion 0.0.1\n"), "keep", {}, 422,
         "recorded by Rungs 0.0.1; this board takes runs of Rungs " + VERSION),
        ("no version", "no-version", None, {}, 422, "does not say which version"),
        ("no clock line", GAME_OVER.replace("0 clock 1765843200\n", ""), None, {}, 422,
         "has no clock line"),
        ("the clock set after the game's start",
         GAME_OVER.replace("0 clock 1765843200\n", "").replace(
             "4557 quit", "4500 clock 1765843200\n4557 quit"), None, {}, 422,
         "the run's clock is not set at the frame its game starts (frame 20)"),
        ("the clock set again", GAME_OVER.replace("4557 quit", "4520 clock 1765843200\n4557 quit"),
         None, {}, 422, "not set at the frame its game starts (frame 20)"),
        ("another clock than the ticket's", "other-clock", None, {}, 422, "is not its ticket's"),
        ("a practice run", GAME_OVER, None, {"stage": 4}, 422, "practice runs (--stage)"),
        ("no game started", demo_text("title_still.demo"), None, {}, 422,
         "starts no game from the title"),
        ("a game not ended", demo_text("stage1_clear.demo"), None, {}, 422, "has not ended"),
        ("two games", GAME_OVER.replace("4557 quit", "4600 X\n4610 -\n4640 X\n4650 -\n4700 quit"),
         None, {}, 422, "plays 2 games"),
        ("longer than an hour", GAME_OVER.replace("4557 quit", "216001 quit"), None, {}, 422,
         "longer than 216000 frames"),
        ("an unknown ticket", GAME_OVER, "unknown", {}, 403, "the ticket is unknown"),
        ("a used ticket", GAME_OVER, "used", {}, 409, "used by another run"),
        ("an expired ticket", GAME_OVER, "expired", {}, 410, "the ticket has expired"),
    ]
    before = scores_listed(server)
    for what, text, use, extra, status, message in cases:
        ticket = server.ticket(recorded_clock=True, name="Eve")
        if text == "no-version":
            demo = on_clock(GAME_OVER, ticket["clock"], version=None)
        elif text == "other-clock":
            demo = on_clock(GAME_OVER, ticket["clock"] + 1)
        elif use == "keep":
            demo = re.sub(r"^0 clock \d+$", "0 clock %d" % ticket["clock"], text, flags=re.M)
        else:
            demo = on_clock(text, ticket["clock"])
        if use == "unknown":
            ticket["ticket"] = "0" * 32
        elif use == "used":
            server.played(ticket, demo)
            submit_status, _ = server.json("POST", "/api/runs", {
                "ticket": ticket["ticket"], "name": "Eve", "demo": demo})
            assert submit_status == 201
            demo += "# another run\n"
        elif use == "expired":
            server.execute("UPDATE tickets SET expires = 0 WHERE ticket = ?", (ticket["ticket"],))
        body = {"ticket": ticket["ticket"], "name": "Eve", "demo": demo, **extra}
        got, answer = server.json("POST", "/api/runs", body)
        check(got == status and message in answer.get("error", ""),
              "%s: expected %d with %r, got %d %s" % (what, status, message, got, answer))
    check(scores_listed(server) == before + [("Eve", 0)], "no refused run is listed")


def check_names(server):
    """Names are trimmed and composed; anything but letters, digits, space,
    '-' and '_' is refused, as are names too long or empty."""
    cases = [
        ("  Zoe\u0308  ", "Zo\u00eb"),  # trimmed, and composed to NFC
        ("\u674e\u5c0f\u9f8d", "\u674e\u5c0f\u9f8d"),
        ("\u0928\u092e\u0938\u094d\u0924\u0947", "\u0928\u092e\u0938\u094d\u0924\u0947"),
        ("a-b_c 1", "a-b_c 1"),
        ("x" * 16, "x" * 16),
        ("x" * 17, "longer than 16 characters"),
        ("", "the name is empty"),
        ("   ", "the name is empty"),
        ("<b>Bold</b>", "letters, digits"),
        ("x';DROP TABLE--", "letters, digits"),
        ("a\nb", "letters, digits"),
        ("nul\u0000", "letters, digits"),
        ("\u0301accent first", "letters, digits"),
        ("emoji\U0001F600", "letters, digits"),
    ]
    for given, expected in cases:
        status, answer = submit(server, given, GAME_OVER)
        if status == 201:
            _, row = server.json("GET", "/api/runs/%d" % answer["id"])
            check(row["name"] == expected and unicodedata.is_normalized("NFC", row["name"]),
                  "name %r: kept as %r, expected %r" % (given, row["name"], expected))
        else:
            check(status == 422 and expected in answer["error"],
                  "name %r: got %d %s, expected %r" % (given, status, answer, expected))


def check_other_sites(server):
    """A page on another site may read the board and post to it (no
    credentials are involved): the answers allow any origin, and a browser's
    question before a JSON post is answered."""
    status, headers, _ = server.request("GET", "/api/scores", headers={"Origin": "https://a.example"})
    check(status == 200 and headers.get("Access-Control-Allow-Origin") == "*",
          "the board allows any site: %s" % headers)
    status, headers, body = server.request(
        "OPTIONS", "/api/runs", headers={"Origin": "https://a.example",
                                         "Access-Control-Request-Method": "POST",
                                         "Access-Control-Request-Headers": "content-type"})
    check(status == 204 and body == "" and headers.get("Access-Control-Allow-Origin") == "*"
          and "POST" in headers.get("Access-Control-Allow-Methods", "")
          and headers.get("Access-Control-Allow-Headers", "").lower() == "content-type",
          "a browser's question before a post: %d %s" % (status, headers))
    status, headers, _ = server.request("POST", "/api/tickets", {"name": "Site"},
                                        headers={"Origin": "https://a.example"})
    check(status == 201 and headers.get("Access-Control-Allow-Origin") == "*",
          "a ticket for another site's page: %d %s" % (status, headers))


def check_hostile(server):
    """Requests that are not what they should be: a clear 4xx each, and the
    server goes on."""
    valid = server.ticket()
    cases = [
        # what, method, path, body (bytes or text), headers, status, message
        ("malformed JSON", "POST", "/api/runs", '{"ticket": ', {}, 400, "not JSON"),
        ("an array", "POST", "/api/runs", "[1, 2]", {}, 400, "not a JSON object"),
        ("a missing field", "POST", "/api/runs", {"ticket": "x", "name": "a"}, {}, 400,
         '"demo" is missing'),
        ("a number for a ticket", "POST", "/api/runs", {"ticket": 5, "name": "a", "demo": ""},
         {}, 400, '"ticket" is not a string'),
        ("null for a name", "POST", "/api/runs", {"ticket": "x", "name": None, "demo": ""}, {},
         400, '"name" is not a string'),
        ("an object for a demo", "POST", "/api/runs", {"ticket": "x", "name": "a", "demo": {}},
         {}, 400, '"demo" is not a string'),
        ("a huge number", "POST", "/api/runs",
         '{"ticket": 1e999, "name": 123456789012345678901234567890, "demo": ""}', {}, 400, ""),
        ("invalid UTF-8", "POST", "/api/runs",
         b'{"ticket": "x", "name": "\xff\xfe", "demo": ""}', {}, 400, "not JSON"),
        ("a body over 256 KB", "POST", "/api/runs",
         json.dumps({"ticket": valid["ticket"], "name": "a", "demo": "#" * (256 * 1024)}), {},
         413, "larger than 262144 bytes"),
        ("a compressed body", "POST", "/api/runs", b"\x1f\x8b", {"Content-Encoding": "gzip"},
         415, "without Content-Encoding"),
        ("a demo of NUL bytes", "POST", "/api/runs",
         {"ticket": valid["ticket"], "name": "a", "demo": "\u0000" * 100}, {}, 422,
         "not a text file"),
        ("limit not a number", "GET", "/api/scores?limit=ten", None, {}, 400, "limit is"),
        ("limit 0", "GET", "/api/scores?limit=0", None, {}, 400, "limit is"),
        ("limit too big", "GET", "/api/scores?limit=101", None, {}, 400, "limit is"),
        ("a huge limit", "GET", "/api/scores?limit=99999999999999999999999", None, {}, 400,
         "limit is"),
        ("a negative offset", "GET", "/api/scores?offset=-1", None, {}, 400, "offset is"),
        ("SQL for an offset", "GET", "/api/scores?offset=0;DROP%20TABLE%20runs", None, {}, 400,
         "offset is"),
        ("a run not there", "GET", "/api/runs/999999", None, {}, 404, "no such run"),
        ("a huge run number", "GET", "/api/runs/99999999999999999999999", None, {}, 404, ""),
        ("a run number of words", "GET", "/api/runs/one", None, {}, 404, ""),
        ("a demo not there", "GET", "/api/runs/999999/demo", None, {}, 404, "no listed run"),
        ("an unknown address", "GET", "/api/nothing", None, {}, 404, "no such address"),
    ]
    for what, method, path, body, headers, status, message in cases:
        try:
            got, _, text = server.request(method, path, body, headers)
        except (ConnectionError, http.client.HTTPException) as error:
            check(False, "%s: the connection failed: %s" % (what, error))
            continue
        try:
            error = json.loads(text)["error"]
        except (ValueError, KeyError, TypeError):
            error = None
        check(got == status and error is not None and message in error,
              "%s: expected %d with %r, got %d %s" % (what, status, message, got, text[:200]))
    status, health = server.json("GET", "/healthz")
    check(status == 200 and health == {"status": "ok"}, "healthy after the hostile requests")


def raw_exchange(port, head, body_parts=(), source="127.0.0.1", seconds=10):
    """Sends `head`, then each of `body_parts` (bytes) until the server
    stops taking them, on a new connection from `source`; (the answer's
    status or None when the connection ended without one, the bytes of the
    body sent, the answer's text)."""
    connection = socket.socket()
    connection.bind((source, 0))
    connection.settimeout(seconds)
    connection.connect(("127.0.0.1", port))
    sent = 0
    answer = b""
    try:
        connection.sendall(head)
        for part in body_parts:
            connection.sendall(part)
            sent += len(part)
    except OSError:
        pass
    try:
        while True:
            got = connection.recv(65536)
            if not got:
                break
            answer += got
    except OSError:
        pass
    connection.close()
    found = re.match(rb"HTTP/1\.1 (\d{3}) ", answer)
    return (int(found.group(1)) if found else None), sent, answer.decode("utf-8", "replace")


def resident_kib(process):
    with open("/proc/%d/status" % process.pid) as status:
        return int(re.search(r"VmRSS:\s+(\d+)", status.read()).group(1))


def check_bounds(server):
    """A request's head, its body (chunked or not) and the connections of
    one address are bounded: past them the request is refused or cut off,
    nothing of it is kept, the server's memory stays put, and the others are
    served."""
    memory = resident_kib(server.process)
    # Header lines without end, eight connections at once: cut off after a
    # few KB each (431, or closed).
    bombs = in_threads([(raw_exchange, server.port,
                         b"GET /api/scores HTTP/1.1\r\nHost: x\r\n",
                         [b"X-Bomb: " + b"a" * 8000 + b"\r\n"] * 128)] * 8)
    check(all(status in (431, None) for status, _, _ in bombs),
          "header bombs cut off: %s" % [(status, sent) for status, sent, _ in bombs])
    # Bodies over the limit: said at once by their length, or found by
    # reading a chunked one.
    head = (b"POST /api/runs HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
            b"Content-Length: %d\r\n\r\n" % (10 << 20))
    status, _, text = raw_exchange(server.port, head)
    check(status == 413 and "larger than 262144 bytes" in text and "Connection: close" in text,
          "10 MB by its length: answered before its body: %s %s" % (status, text[:200]))
    runs = server.execute("SELECT COUNT(*) FROM runs")
    ticket = server.ticket(recorded_clock=True)
    demo = on_clock(GAME_OVER, ticket["clock"]) + ("#" * 999 + "\n") * 300
    body = json.dumps({"ticket": ticket["ticket"], "name": "Huge", "demo": demo}).encode()
    chunked = (b"POST /api/runs HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
               b"Transfer-Encoding: chunked\r\n\r\n")
    chunks = [b"%x\r\n%s\r\n" % (len(body[at:at + 16384]), body[at:at + 16384])
              for at in range(0, len(body), 16384)] + [b"0\r\n\r\n"]
    status, _, text = raw_exchange(server.port, chunked, chunks)
    check(status == 413 and "larger than 262144 bytes" in text,
          "a chunked run of 300 KB: %s %s" % (status, text[:200]))
    # (What the kernel's buffers take is counted as sent: up to some MB.)
    garbage = [b"10000\r\n" + b"x" * 65536 + b"\r\n"] * 640  # 40 MB
    status, sent, _ = raw_exchange(server.port, chunked, garbage)
    check(status is None and sent < (20 << 20), "40 MB chunked cut off: %s after %d bytes"
          % (status, sent))
    check(server.execute("SELECT COUNT(*) FROM runs") == runs, "no run kept of the bodies too large")
    status, run = submit(server, "Small", GAME_OVER)
    check(status == 201, "the ticket of a body too large is still good: %d %s" % (status, run))
    grown = resident_kib(server.process) - memory
    check(grown < 16 * 1024, "the server's memory after the bombs: +%d KiB" % grown)

    # One address holds at most 256 connections at once; the others are served.
    held = []
    for _ in range(256):
        connection = socket.socket()
        connection.bind(("127.0.0.2", 0))
        connection.settimeout(10)
        connection.connect(("127.0.0.1", server.port))
        held.append(connection)
    # Each answered once (and kept open): the server has taken them all.
    served = 0
    for connection in held:
        connection.sendall(b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n")
        answer = b""
        try:
            while not answer.endswith(b"}"):
                got = connection.recv(4096)
                if not got:
                    break
                answer += got
        except OSError:
            pass
        served += answer.startswith(b"HTTP/1.1 200")
    check(served == 256, "256 connections of one address served: %d" % served)
    status, _, _ = raw_exchange(server.port, b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n",
                                source="127.0.0.2", seconds=5)
    check(status is None, "the 257th connection of an address is closed: %s" % status)
    check(server.request("GET", "/healthz")[0] == 200, "another address is served beside them")
    for connection in held:
        connection.close()
    # The kernel holds as many connections for the server as it says.
    listening = subprocess.run(["ss", "-Hltn", "sport = :%d" % server.port], capture_output=True,
                               text=True).stdout.split()
    with open("/proc/sys/net/core/somaxconn") as file:
        expected = min(1024, int(file.read()))
    check(len(listening) > 2 and int(listening[2]) == expected,
          "the listen backlog: %s, expected %d" % (listening, expected))


def check_only_json(server):
    """A POST is taken with a JSON body alone (no page of another site can
    send one without asking the browser first); any other is refused."""
    for path in ("/api/tickets", "/api/runs", "/api/progress"):
        for kind in ["text/plain", "text/plain;charset=UTF-8", "application/x-www-form-urlencoded",
                     "multipart/form-data; boundary=x", "application/jsonp", None]:
            headers = {"Content-Type": kind} if kind else {"Content-Type": ""}
            status, _, text = server.request("POST", path, "{}", headers)
            check(status == 415 and "application/json only" in text,
                  "%s as %s: %d %s" % (path, kind, status, text[:100]))
    for kind, name in [("application/json; charset=utf-8", "Jay"), ("Application/JSON", "Kim")]:
        status, _, _ = server.request("POST", "/api/tickets", '{"name": "%s"}' % name,
                                      {"Content-Type": kind})
        check(status == 201, "a ticket as %s: %d" % (kind, status))
    # A JSON POST with no body is an empty body however it says so: no
    # Content-Length at all, a length of 0, or a chunked body of no chunks.
    for path in ("/api/tickets", "/api/runs", "/api/progress"):
        answers = set()
        for framing in (b"", b"Content-Length: 0\r\n", b"Transfer-Encoding: chunked\r\n"):
            head = (b"POST " + path.encode() + b" HTTP/1.1\r\nHost: board\r\n"
                    b"Content-Type: application/json\r\n" + framing + b"Connection: close\r\n\r\n")
            parts = [b"0\r\n\r\n"] if b"chunked" in framing else []
            status, _, text = raw_exchange(server.port, head, parts)
            answers.add((status, text.split("\r\n\r\n", 1)[-1]))
        expected = {(400, '{"error":"the body is not JSON"}')}
        check(answers == expected, "an empty POST to %s: %s" % (path, answers))


def check_allowed_origins(boards):
    """With --allow-origin the answers name the allowed site that asked, and
    no other."""
    server = Server(boards, "origins", "--allow-origin", "https://a.example",
                    "--allow-origin", "http://b.example:8000")
    for origin, allowed in [("https://a.example", "https://a.example"),
                            ("http://b.example:8000", "http://b.example:8000"),
                            ("https://evil.example", None), ("https://a.example.evil", None),
                            (None, None)]:
        headers = {"Origin": origin} if origin else {}
        for method, path in [("GET", "/api/scores"), ("OPTIONS", "/api/runs"),
                             ("POST", "/api/tickets")]:
            status, got, _ = server.request(method, path,
                                            '{"name": "Ada"}' if method == "POST" else None,
                                            headers)
            check(got.get("Access-Control-Allow-Origin") == allowed and
                  got.get("Vary") == "Origin" and status in (200, 201, 204),
                  "%s %s from %s: %d %s" % (method, path, origin, status, got))
    server.stop()
    result = subprocess.run([SERVER, *boards.options("origins"), "--allow-origin", "a.example"],
                            capture_output=True, text=True)
    check(result.returncode == 2 and "--allow-origin needs an origin" in result.stderr,
          "an origin without its scheme: %d %s" % (result.returncode, result.stderr[:100]))


def drip(port, closed_after):
    """A request's head a byte every 3 s (never idle long enough to be
    dropped for it), for at most 40 s: the seconds until the server closed
    the connection go in `closed_after`."""
    connection = socket.create_connection(("127.0.0.1", port))
    connection.sendall(b"GET /healthz HTTP/1.1\r\nHost: x\r\nX-Drip: ")
    started = time.time()
    while time.time() - started < 40:
        readable, _, _ = select.select([connection], [], [], 3)
        try:
            if readable and not connection.recv(4096):
                break
            connection.sendall(b"a")
        except OSError:
            break
    closed_after.append(time.time() - started)
    connection.close()


def check_slow_clients(server):
    """Connections that send a request a byte at a time, or never finish it,
    hold a thread for a bounded time: the others are answered, and the slow
    ones are dropped; a head that trickles in is cut off after 15 s."""
    closed_after = []
    dripping = threading.Thread(target=drip, args=(server.port, closed_after))
    dripping.start()
    slow = []
    for _ in range(128):  # as many as the server's threads: the next one waits
        connection = socket.create_connection(("127.0.0.1", server.port))
        connection.sendall(b"GET /healthz HTTP/1.1\r\nHost: x\r\n")
        slow.append(connection)
    started = time.time()
    status, _, _ = server.request("GET", "/healthz")
    took = time.time() - started
    check(status == 200 and took < 20, "answered beside slow clients: %d in %.1f s" % (status, took))
    for connection in slow:
        connection.settimeout(15)
        try:
            while connection.recv(4096):
                pass
        except socket.timeout:
            check(False, "a slow client is not dropped")
            break
        finally:
            connection.close()
    dripping.join()
    check(closed_after and 15 <= closed_after[0] < 20,
          "a head a byte every 3 s is cut off after 15 s: %s" % closed_after)


def check_rate_limits(boards):
    """Past its numbers an address gets 429 with Retry-After."""
    server = Server(boards, "limited", "--tickets-per-minute", "2", "--runs-per-minute", "1")
    statuses = [server.request("POST", "/api/tickets", {"name": "Ada"})[0] for _ in range(3)]
    status, headers, text = server.request("POST", "/api/tickets", {"name": "Ada"})
    check(statuses == [201, 201, 429] and status == 429 and 1 <= int(headers["Retry-After"]) <= 30
          and "too many requests" in json.loads(text)["error"],
          "tickets past 2 a minute: %s %s" % (statuses, headers))
    runs = [server.request("POST", "/api/runs", "{}")[0] for _ in range(2)]
    check(runs == [400, 429], "runs past 1 a minute: %s" % runs)
    check(server.request("GET", "/api/scores")[0] == 200, "reading the board is not limited")
    server.stop()


UNLIMITED = ("--tickets-per-minute", "1000", "--runs-per-minute", "1000")


def in_threads(calls):
    """Makes every call at once; their results (or the exception raised) in order."""
    results = [None] * len(calls)

    def call(i, function, *args):
        try:
            results[i] = function(*args)
        except Exception as error:  # a server killed under a request
            results[i] = error

    threads = [threading.Thread(target=call, args=(i, *made)) for i, made in enumerate(calls)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(60)
    return results


def kill_mid_replay(server, names):
    """Sends `server` a long run for each name at once and kills it (SIGKILL)
    while it replays one of them: the number of that run, or None when none
    was caught being replayed."""
    sending = threading.Thread(
        target=in_threads, args=([(submit, server, name, LONG_GAME) for name in names],),
        daemon=True)
    sending.start()
    for _ in range(300):
        server.process.send_signal(signal.SIGSTOP)
        time.sleep(0.05)  # a verdict on its way to the database arrives
        caught = server.boards.replaying(server.board)
        if caught:
            server.process.kill()
            server.process.wait(10)
            return caught[0][0]
        server.process.send_signal(signal.SIGCONT)
        time.sleep(0.02)
    server.process.kill()
    return None


def wait_judged(server, seconds=30):
    """Waits until no run of the board waits for its replay; true then."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        if server.execute("SELECT COUNT(*) FROM runs WHERE status IN ('queued', 'verifying')") \
                == [(0,)]:
            return True
        time.sleep(0.1)
    return False


def check_judged_once(servers):
    """Every run of the board is judged, each by one server once."""
    verdicts = [run for server in servers for run in server.verdicts()]
    runs = [run for run, in servers[0].execute("SELECT id FROM runs")]
    twice = sorted({run for run in verdicts if verdicts.count(run) > 1})
    check(sorted(verdicts) == sorted(runs), "each run judged once: %d runs, %d verdicts, twice: %s"
          % (len(runs), len(verdicts), twice))


def check_stop_and_restart(server):
    """SIGTERM finishes the request under way; the board stays, and a run
    whose replay a SIGKILL cut short is replayed after a restart."""
    ticket = server.ticket(recorded_clock=True, name="Late")
    demo = on_clock(another(GAME_OVER), ticket["clock"])
    server.played(ticket, demo)
    body = json.dumps({"ticket": ticket["ticket"], "name": "Late", "demo": demo}).encode()
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
    connection.putrequest("POST", "/api/runs")
    connection.putheader("Content-Length", str(len(body)))
    connection.putheader("Content-Type", "application/json")
    connection.endheaders()
    connection.send(body[:100])
    time.sleep(0.3)
    server.process.send_signal(signal.SIGTERM)
    time.sleep(0.3)
    connection.send(body[100:])
    response = connection.getresponse()
    check(response.status == 201, "the run sent during SIGTERM: %d" % response.status)
    check(server.process.wait(10) == 0, "the server ends with 0 after SIGTERM")
    time.sleep(0.1)
    log = "".join(server.lines)
    check(re.search(r"request method=POST path=/api/runs status=201 ms=\d+\.\d address=127\.0\.0\.1",
                    log) is not None, "a log line a request")
    check(re.search(r"verdict run=\d+ listed score=0 stage=1 frames=4557 game_s=75\.6 "
                    r"wall_s=7\d\.\d paused_s=0\.0 ms=\d+\.\d", log)
          is not None, "a log line a verdict")
    check("stopped" in log, "the server says it stopped")

    killed = Server(server.boards, server.board, *UNLIMITED)
    cut = kill_mid_replay(killed, ["Long%d" % n for n in range(6)])
    check(cut is not None, "the server was caught replaying a run")
    again = Server(server.boards, server.board, *UNLIMITED)
    check(wait_judged(again), "the runs left are judged after a restart")
    time.sleep(0.1)
    check(cut in again.verdicts() and cut not in killed.verdicts(),
          "the run cut short (%s) is replayed after a restart" % cut)
    check_judged_once([server, killed, again])
    names = [name for name, _ in scores_listed(again)]
    check(names[:1] == ["Ada"] and "Late" in names,
          "the board after a restart: %s" % names)
    check(again.execute("SELECT version FROM schema_version ORDER BY version") ==
          [(step,) for step in range(1, SCHEMA_STEPS + 1)], "the schema is migrated once")
    if STORE == "sqlite":
        check(again.execute("PRAGMA journal_mode") == [("wal",)], "WAL mode")
    again.stop()
    # A database that a newer server migrated is left alone.
    again.execute("INSERT INTO schema_version (version) VALUES (?)", (SCHEMA_STEPS + 1,))
    result = subprocess.run([SERVER, *again.boards.options(again.board), "--listen",
                             "127.0.0.1:0", *(["--user", "nobody"] if ROOT else [])],
                            capture_output=True, text=True, timeout=30)
    check(result.returncode == 1 and "schema version %d, newer than this server's %d"
          % (SCHEMA_STEPS + 1, SCHEMA_STEPS) in result.stderr,
          "a newer schema is refused: %d %s" % (result.returncode, result.stderr))


def check_two_servers(boards):
    """Two servers started at once on a new database: it is migrated once;
    runs sent to both at once are each listed once; a ticket offered to both
    at once is taken once; a run whose replay a SIGKILL cut short on one is
    replayed by the other; the database's restart is outlived."""
    boards.options("shared")  # the database made, empty
    first, second = in_threads([(Server, boards, "shared", *UNLIMITED)] * 2)
    check(first.execute("SELECT version FROM schema_version ORDER BY version") ==
          [(step,) for step in range(1, SCHEMA_STEPS + 1)],
          "two servers starting at once migrate once")
    names = ["Both%d" % n for n in range(24)]
    answers = in_threads([(submit, (first, second)[n % 2], name, GAME_OVER)
                          for n, name in enumerate(names)])
    ids = {answer[1]["id"] for answer in answers
           if isinstance(answer, tuple) and answer[0] == 201}
    check(len(ids) == len(names), "runs sent to both at once are listed: %s" % answers)

    ticket = first.ticket(recorded_clock=True, name="Twice")
    body = {"ticket": ticket["ticket"], "name": "Twice",
            "demo": on_clock(another(GAME_OVER), ticket["clock"])}
    first.played(ticket, body["demo"])
    answers = in_threads(
        [(server.json, "POST", "/api/runs", body) for server in (first, second, first, second)])
    check([answer[0] for answer in answers] == [201] * 4 and
          len({answer[1]["id"] for answer in answers}) == 1,
          "a run sent to both at once, four times, is one run: %s" % answers)
    body["demo"] += "# another run\n"
    statuses = sorted(answer[0] for answer in in_threads(
        [(server.json, "POST", "/api/runs", body) for server in (first, second)]))
    check(statuses == [409, 409], "another run on that ticket, at both at once: %s" % statuses)
    check(sorted(name for name, _ in scores_listed(first)) == sorted(names + ["Twice"]),
          "the board of both: %s" % scores_listed(first))
    check(first.verdicts() and second.verdicts(),
          "both servers replay runs: %d and %d" % (len(first.verdicts()), len(second.verdicts())))

    # The second is busy (stopped) while the first is killed.
    second.process.send_signal(signal.SIGSTOP)
    cut = kill_mid_replay(first, ["Cut%d" % n for n in range(6)])
    second.process.send_signal(signal.SIGCONT)
    check(cut is not None, "the first server was caught replaying a run")
    check(wait_judged(second), "the runs the first left are judged by the second")
    time.sleep(0.1)
    check(cut in second.verdicts() and cut not in first.verdicts(),
          "the run cut short (%s) is replayed by the other server" % cut)
    check_judged_once([first, second])

    # The database restarts under the server: it makes new connections.
    boards.restart()
    status, _, _ = second.request("GET", "/api/scores")
    check(status == 200, "the board read after the database restarted: %d" % status)
    status, answer = submit(second, "After", GAME_OVER)
    check(status == 201, "a run after the database restarted: %d %s" % (status, answer))
    second.stop()


def check_sent_again(boards):
    """A run sent again on its ticket (its answer lost on the way) is answered
    as it was the first time, with the same run; another demo on that ticket
    is refused."""
    server = Server(boards, "again", *UNLIMITED)
    for demo, status in [(GAME_OVER, 201), (demo_text("title_still.demo"), 422)]:
        ticket = server.ticket(recorded_clock=True, name="Again")
        body = {"ticket": ticket["ticket"], "name": "Again",
                "demo": on_clock(another(demo), ticket["clock"])}
        server.played(ticket, body["demo"])
        answers = [server.json("POST", "/api/runs", body) for _ in range(3)]
        check([got for got, _ in answers] == [status] * 3 and
              all(answer == answers[0][1] for _, answer in answers) and "id" in answers[0][1],
              "a run sent three times (%d): %s" % (status, answers))
        body["demo"] += "# another run\n"
        got, answer = server.json("POST", "/api/runs", body)
        check(got == 409 and "used by another run" in answer["error"],
              "another demo on the used ticket: %d %s" % (got, answer))
        check(server.execute("SELECT COUNT(*) FROM runs WHERE ticket = ?", (ticket["ticket"],))
              == [(1,)], "one run on the ticket")
    # A run whose replay is under way (put in the board here, as a server
    # replaying it left it): sent again, it is 202 after the wait, as the
    # first time, then its verdict once it is judged.
    ticket = server.ticket(recorded_clock=True, name="Again")
    demo = on_clock(another(GAME_OVER), ticket["clock"])
    server.played(ticket, demo)
    server.execute("UPDATE tickets SET used = 1, state = 'used' WHERE ticket = ?",
                   (ticket["ticket"],))
    server.execute("INSERT INTO runs (name, demo, submitted, status, ticket, demo_bytes,"
                   " submitted_ms) VALUES ('Again', ?, ?, 'verifying', ?, ?, ?)",
                   (demo, int(time.time()), ticket["ticket"], len(demo.encode()),
                    int(time.time() * 1000)))
    run, = server.execute("SELECT id FROM runs WHERE ticket = ?", (ticket["ticket"],))[0]
    body = {"ticket": ticket["ticket"], "name": "Again", "demo": demo}
    status, answer = server.json("POST", "/api/runs", body)
    check(status == 202 and answer.get("id") == run,
          "a run being replayed, sent again: %d %s" % (status, answer))
    server.execute("UPDATE runs SET status = 'queued' WHERE id = ?", (run,))
    status, answer = server.json("POST", "/api/runs", body)
    check(status == 201 and answer["id"] == run, "then judged: %d %s" % (status, answer))
    server.stop()


def check_refused_demos_removed(boards):
    """A refused run keeps its demo 7 days (--keep-refused-demos), then keeps
    only its reason and its size; listed runs keep theirs for good."""
    server = Server(boards, "sweep", *UNLIMITED)
    refused = demo_text("title_still.demo")
    _, old = submit(server, "Old", refused)
    size = len(server.sent.encode())
    _, new = submit(server, "New", refused)
    _, listed = submit(server, "Listed", GAME_OVER)
    listed_size = len(server.sent.encode())
    server.stop()
    server.execute("UPDATE runs SET submitted = submitted - ? WHERE id IN (?, ?)",
                   (8 * 86400, old["id"], listed["id"]))
    server = Server(boards, "sweep", *UNLIMITED)
    wait_until(lambda: "sweep refused_demos_removed=1\n" in server.lines,
               "the sweep at start", 10)
    rows = server.execute("SELECT id, CASE WHEN demo = '' THEN 0 ELSE 1 END, demo_kept,"
                          " demo_bytes FROM runs ORDER BY id")
    check(rows == [(old["id"], 0, 0, size), (new["id"], 1, 1, size),
                   (listed["id"], 1, 1, listed_size)],
          "the old refused run's demo alone is removed, its size kept: %s" % rows)
    status, run = server.json("GET", "/api/runs/%d" % old["id"])
    check(status == 200 and run["status"] == "refused" and run["error"] == old["error"],
          "the old refused run keeps its reason: %s" % run)
    server.stop()


def answer_of(server, method, path, body=None):
    status, headers, text = server.request(method, path, body)
    try:
        return status, headers, json.loads(text)
    except ValueError:
        return status, headers, text


def check_cannot_write(server, cause, body, free):
    """`server` cannot write for `cause`: the run `body` answers 503 with the
    cause, /healthz says unhealthy with it, the log names it; once `free` is
    called the run is taken, no run is left unjudged and /healthz is well
    again."""
    status, answer = server.json("POST", "/api/runs", body)
    check(status == 503 and cause in answer.get("error", ""),
          "a write that cannot be made: %d %s" % (status, answer))
    status, _, health = answer_of(server, "GET", "/healthz")
    check(status == 503 and health.get("status") == "unhealthy" and cause in health.get("error", ""),
          "/healthz while writes fail: %d %s" % (status, health))
    log = "".join(server.lines)
    check(cause in log and "cannot rollback" not in log, "the log names the cause")
    check(server.request("GET", "/api/scores?limit=3")[0] == 200, "the board is read meanwhile")
    free()
    server.played({"ticket": body["ticket"]}, body["demo"], strict=False)
    status, answer = server.json("POST", "/api/runs", body)
    check(status in (201, 202), "the run sent again once it can be written: %d %s" % (status, answer))
    check(wait_judged(server, 40), "no run is left unjudged once the board can write")
    status, _, health = answer_of(server, "GET", "/healthz")
    check(status == 200 and health == {"status": "ok"}, "/healthz once writes succeed: %s" % health)


# A run of about 20 KB: a game over with comments after it.
PADDED = GAME_OVER + ("# " + "x" * 1000 + "\n") * 20

# The server's test hook: the pages its SQLite board may grow by.
SPARE_PAGES = "RUNGS_SERVER_TEST_SPARE_PAGES"


def run_body(server, name, text):
    ticket = server.ticket(recorded_clock=True, name=name)
    body = {"ticket": ticket["ticket"], "name": name,
            "demo": on_clock(another(text), ticket["clock"])}
    server.played(ticket, body["demo"], strict=False)
    return body


def check_full_disk(boards):
    """SQLite on a full disk, made by the server's test hook: the board may
    grow by 60 pages (240 KB), and is sent padded runs until one finds no
    room; room is made by emptying the listed runs' demos here."""
    os.environ[SPARE_PAGES] = "60"
    try:
        server = Server(boards, "full", *UNLIMITED)
    finally:
        del os.environ[SPARE_PAGES]
    for n in range(30):
        body = run_body(server, "Room%d" % n, PADDED)
        status, answer = server.json("POST", "/api/runs", body)
        if status == 503:
            break
        check(status in (201, 202), "a padded run: %d %s" % (status, answer))

    def free():
        server.execute("UPDATE runs SET demo = '' WHERE status = 'listed'")

    check_cannot_write(server, "the disk is full", body, free)
    server.stop()


def check_read_only_database(boards):
    """PostgreSQL set read-only (as a standby is): as a full disk."""
    server = Server(boards, "readonly", *UNLIMITED)
    body = run_body(server, "ReadOnly", GAME_OVER)

    def read_only(on):
        boards.psql("postgres", "ALTER DATABASE readonly SET default_transaction_read_only = %s"
                    % ("on" if on else "off"))
        boards.psql("postgres", "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                                " WHERE datname = 'readonly'")

    read_only(True)
    check_cannot_write(server, "the database is read-only", body, lambda: read_only(False))
    server.stop()


def check_database_away(boards):
    """PostgreSQL stopped under the server: the board's first page is
    answered as it was kept, with its age; whatever else needs the database
    answers 503; all is well again once it is back."""
    server = Server(boards, "away", *UNLIMITED)
    submit(server, "Kept", GAME_OVER)
    _, _, page = server.request("GET", "/api/scores")
    _, _, board_page = server.request("GET", "/")
    boards.stop()
    try:
        time.sleep(1.2)  # older than a kept page lives
        status, headers, again = server.request("GET", "/api/scores")
        check(status == 200 and again == page and int(headers.get("Age", "-1")) >= 1,
              "the first page from memory: %d %s %s" % (status, headers, again[:100]))
        for method, path in [("GET", "/api/scores?limit=5"), ("GET", "/api/scores?offset=1"),
                             ("GET", "/api/runs/1"), ("GET", "/api/runs/1/demo"),
                             ("POST", "/api/tickets"), ("GET", "/healthz")]:
            status, _, answer = answer_of(server, method, path,
                                          {"name": "Away"} if method == "POST" else None)
            check(status == 503 and "the database does not answer" in str(answer),
                  "%s %s while the database is away: %d %s" % (method, path, status, answer))
        status, headers, again = server.request("GET", "/")
        check(status == 200 and again == board_page and int(headers.get("Age", "-1")) >= 1,
              "the board's page from memory: %d %s" % (status, headers))
        status, headers, text = server.request("GET", "/runs/1")
        check(status == 503 and headers.get("Content-Type") == "text/html; charset=utf-8" and
              "The board cannot answer now" in text and "Content-Security-Policy" in headers,
              "a run's page while the database is away: %d %s %s" % (status, headers, text))
    finally:
        boards.start()
    status, answer = submit(server, "Back", GAME_OVER)
    check(status == 201, "a run once the database is back: %d %s" % (status, answer))
    status, headers, _ = server.request("GET", "/api/scores")
    check(status == 200 and "Age" not in headers, "the board read anew: %s" % headers)
    check(server.request("GET", "/healthz")[0] == 200, "healthy once the database is back")
    server.stop()


def check_damaged_boards(boards):
    """At start, a board file that cannot be kept is refused with exit 1 and
    one line: read-only, empty, or failing SQLite's quick check. A missing
    one is made, whole."""
    server = Server(boards, "damaged", *UNLIMITED)
    for n in range(3):
        submit(server, "Pad%d" % n, PADDED)
    server.stop()
    path = os.path.join(boards.folder, "damaged", "rungs.db")

    def start():
        return subprocess.run([SERVER, *boards.options("damaged"), "--listen", "127.0.0.1:0",
                               *(["--user", "nobody"] if ROOT else [])],
                              capture_output=True, text=True, timeout=30)

    def refused(what, message):
        result = start()
        check(result.returncode == 1 and message in result.stderr and path in result.stderr
              and result.stderr.count("\n") == 1,
              "%s: %d %s" % (what, result.returncode, result.stderr))

    os.chmod(path, 0o444)  # the server runs as a user that is not root
    refused("a read-only board", "is read-only")
    os.chmod(path, 0o644)
    with open(path, "r+b") as file:
        file.seek(4096)
        file.write(b"\x55" * 4096 * 4)  # four pages after the first
    refused("a damaged board", "is damaged (SQLite's quick check: ")
    os.truncate(path, 0)
    refused("an empty board", "is empty")
    os.unlink(path)
    server = Server(boards, "damaged", *UNLIMITED)
    check(server.request("GET", "/api/scores")[0] == 200 and os.path.getsize(path) > 0,
          "a missing board is made")
    check(not os.path.exists(path + ".new"), "no half-made board is left")
    server.stop()


def check_options(folder):
    def run(*args):
        return subprocess.run([SERVER, *args], capture_output=True, text=True)

    check(run("--help").returncode == 0 and "--data DIR" in run("--help").stdout, "--help")
    check(run("--version").stdout == "rungs-server %s\n" % VERSION, "--version")
    for args, message in [((), "no --data DIR given"),
                          (("--data", folder, "--bogus"), 'unknown option "--bogus"'),
                          (("--data", folder, "--listen", "8080"), "--listen needs HOST:PORT"),
                          (("--data", folder, "--listen", "127.0.0.1:70000"), "--listen needs"),
                          (("--data", folder, "--runs-per-minute", "0"), "--runs-per-minute"),
                          (("--data", folder, "--keep-refused-demos", "-1"),
                           "--keep-refused-demos needs a whole number of days"),
                          (("--database", "mysql://board"), "needs a postgresql:// address"),
                          (("--data", folder, "--database", "postgresql://board"), "not both"),
                          *((("--data", folder, "--page-url", url), "--page-url needs")
                            for url in ["ftp://example.org/", "javascript:alert(1)//",
                                        "/rungs/", "https://", "https://example.org/#run=",
                                        "https://user@example.org/", "https://a b/",
                                        'https://example.org/"><b>'])]:
        result = run(*args)
        check(result.returncode == 2 and message in result.stderr,
              "%s: %d %s" % (args, result.returncode, result.stderr[:100]))
    needed = subprocess.run(["readelf", "-d", SERVER], capture_output=True, text=True).stdout
    check(re.search(r"NEEDED.*(SDL|freetype|fontconfig|vorbis|ogg)", needed, re.I) is None,
          "rungs-server links no library of the window, the letters or the sound")
    if ROOT:
        result = run("--data", folder, "--listen", "127.0.0.1:0")
        check(result.returncode == 2 and "will not run as root" in result.stderr,
              "root without --user is refused")
        result = run("--data", folder, "--listen", "127.0.0.1:0", "--user", "no-such-user-here")
        check(result.returncode == 1 and "no user" in result.stderr, "an unknown --user")
    # No database there: said, and the server ends.
    result = run("--database", "postgresql://rungs@127.0.0.1:1/board", "--listen", "127.0.0.1:0",
                 *(["--user", "nobody"] if ROOT else []))
    check(result.returncode == 1 and "rungs-server: PostgreSQL: " in result.stderr,
          "no database at the address: %d %s" % (result.returncode, result.stderr[:200]))


def on_a_board(what, play, first=None):
    """Runs `play(boards)` on a board of the store under test in a folder of
    its own (`first(folder)` before the board starts), kills the servers it
    left, prints their logs when a check failed, and ends the checks of
    `what` ("server", "fair"...)."""
    folder = tempfile.mkdtemp(prefix="rungs-%s-" % what)
    os.chmod(folder, 0o755)  # the user the server becomes reaches its board
    boards = None
    try:
        if first is not None:
            first(folder)
        boards = PostgresBoard(folder) if STORE == "postgresql" else SqliteBoard(folder)
        play(boards)
    finally:
        for server in Server.started:
            if server.process.poll() is None:
                server.process.send_signal(signal.SIGCONT)
                server.process.kill()
                server.process.wait(10)
        if failures:
            for server in Server.started:
                print("The log of the server on port %s:\n%s"
                      % (server.port, "".join(server.lines)))
        if boards is not None:
            boards.stop()
        shutil.rmtree(folder, ignore_errors=True)
    if failures:
        sys.exit("%d failed" % len(failures))
    print("all %s checks passed (%s)" % (what, STORE))


def play_server_checks(boards):
    server = Server(boards, "board", *UNLIMITED)
    check_listed_runs(server)
    check_refusals(server)
    check_names(server)
    check_hostile(server)
    check_other_sites(server)
    check_only_json(server)
    check_bounds(server)
    check_slow_clients(server)
    check_stop_and_restart(server)
    check_stopped_at_once(boards)
    check_best_kept(boards)
    check_ranks_counted(boards)
    check_sent_again(boards)
    check_refused_demos_removed(boards)
    check_board_pages(boards)
    if STORE == "sqlite":
        check_full_disk(boards)
        check_damaged_boards(boards)
    if STORE == "postgresql":
        check_two_servers(boards)
        check_read_only_database(boards)
        check_database_away(boards)
    check_rate_limits(boards)
    check_allowed_origins(boards)


def main():
    on_a_board("server", play_server_checks, first=check_options)


if __name__ == "__main__":
    main()
