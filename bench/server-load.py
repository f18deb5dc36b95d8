#!/usr/bin/env python3
"""server-load.py BUILD_DIR [sqlite|postgresql ...]: the board server's load,
with each store in turn (both by default), on a board of its own in a
temporary folder: SQLite in a file, PostgreSQL 15 started here (initdb and
pg_ctl, fsync off; skipped when /usr/lib/postgresql/15 is not there).

1. The board is filled with 10,000 names, three listed runs each (and the
   table of each name's best from them).
2. Runs verified: whole games submitted one after another, each on a ticket of
   its own, and the replay's time read from the server's verdict line
   (`verdict run=N ... ms=T`: the replay alone, on the verifier's one thread)
   and the submission's from the client (POST /api/runs to its 201: checks,
   ticket, queue, replay, rank). Runs a second on one core is 1000 / the
   replay's median milliseconds. The replay's frames a second stand beside
   those of `rungs --timedemo` of the same demo (the game headless, drawing
   its pictures), the best of three.
3. Board reads: `ab` (apache2-utils) with 100 clients at once on kept
   connections, GET /api/scores?limit=20, after a warm-up: reads a second
   and the p50 and p99 latency.

Server and clients share the machine's cores. Run as root, the server runs as
nobody."""

import os
import pwd
import re
import shutil
import socket
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time
import http.client
import json

HERE = os.path.dirname(os.path.abspath(__file__))
DEMOS = os.path.join(HERE, "..", "tests", "demos")
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
STORES = sys.argv[2:] or ["sqlite", "postgresql"]
SERVER = os.path.join(BUILD, "server", "rungs-server")
GAME = os.path.join(BUILD, "rungs")
ROOT = os.geteuid() == 0
RECORDED_CLOCK = 1765843200  # the clock the demos in tests/demos were made on
# Each name's best of the runs put straight into the board, as the server's
# schema step fills it from the runs listed before.
FILL_BEST = ("INSERT INTO best_runs (name, id, score, stage, frames, submitted)"
             " SELECT name, id, score, stage, frames, submitted FROM ("
             " SELECT name, id, score, stage, frames, submitted, ROW_NUMBER() OVER"
             " (PARTITION BY name ORDER BY score DESC, id) AS nth"
             " FROM runs WHERE status = 'listed') AS ranked WHERE nth = 1")
NAMES = 10000
RUNS_PER_NAME = 3
READS = 50000
CLIENTS = 100


def demo_text(name):
    with open(os.path.join(DEMOS, name), encoding="utf-8") as file:
        return file.read()


GAME_OVER = demo_text("game_over.demo")
# The games submitted: (what, demo text, submissions).
GAMES = [
    ("game over, 4,557 frames", GAME_OVER, 30),
    # Stage 1 played (300 points on the recorded clock set at the game's
    # start), then the game over.
    ("stage 1 game over, 8,000 frames",
     demo_text("stage1_clear.demo").replace("4435 quit", "8000 quit"), 30),
    # The game over, then the title until frame 30,000.
    ("game over and the title, 30,000 frames", GAME_OVER.replace("4557 quit", "30000 quit"), 10),
]


def versioned(text, version):
    return text.replace("rungs-demo 1\n", "rungs-demo 1\nversion %s\n" % version, 1)


START = 20  # the frame the demos' game starts in: the instructions' X


def for_board(text, version, clock, n):
    """The demo as a run for the board: its version, its clock set at the
    frame its game starts, and UP for a frame in stage 1's intro, at another
    frame for each `n`, so that no two runs are copies (it plays the same)."""
    text = re.sub(r"^0 clock \d+\n", "", versioned(text, version), flags=re.M)
    up, held = 40 + n % 170, 1 + n // 170  # up to n = 1,699
    return text.replace("20 X\n", "20 clock %d\n20 X\n" % clock, 1).replace(
        "220 RIGHT\n", "%d UP\n%d -\n220 RIGHT\n" % (up, up + held), 1)


def reported(server, board, ticket, name, demo):
    """Takes a ticket of `name`, reports the game of `demo` at its start
    and its end, and puts its start back by its frames, as if it had been
    played at the game's pace; the ticket."""
    ticket = server.request("POST", "/api/tickets", {"name": name})[1]["ticket"]
    board.execute("UPDATE tickets SET clock = %d WHERE ticket = '%s'" % (RECORDED_CLOCK, ticket))
    frames = [int(found) for found in re.findall(r"^(\d+) ", demo, re.M)]
    end = frames[-1] - 1  # the frame before the quit
    start = "".join(line for line in demo.splitlines(keepends=True)
                    if not re.match(r"\d+ ", line) or int(line.split()[0]) <= START)
    for text in (start, demo):
        status, answer = server.request("POST", "/api/progress",
                                        {"ticket": ticket, "demo": text, "paused": False})
        if status != 204:
            raise RuntimeError("a report: %d %s" % (status, answer))
    back = (end - START) * 1000 // 60 + 1000
    board.execute("UPDATE progress SET arrived_ms = arrived_ms - %d WHERE ticket = '%s'"
                  " AND frame = %d" % (back, ticket, START))
    board.execute("UPDATE tickets SET issued_ms = issued_ms - %d, started_ms = started_ms - %d"
                  " WHERE ticket = '%s'" % (back, back, ticket))
    return ticket


class SqliteBoard:
    def __init__(self, folder):
        self.folder = os.path.join(folder, "board")

    def options(self):
        return ["--data", self.folder]

    def execute(self, sql, rows=None):
        database = sqlite3.connect(os.path.join(self.folder, "rungs.db"), timeout=10)
        try:
            with database:
                if rows is None:
                    database.execute(sql)
                else:
                    database.executemany(sql, rows)
        finally:
            database.close()

    def fill(self, now):
        self.execute("INSERT INTO runs (name, demo, submitted, status, score, stage, frames)"
                     " VALUES (?, '', ?, 'listed', ?, 1, 5000)",
                     [("player %d" % (n % NAMES), now, (n * 7919) % 100000 // 10 * 10)
                      for n in range(NAMES * RUNS_PER_NAME)])
        self.execute(FILL_BEST)

    def stop(self):
        pass


class PostgresBoard:
    BIN = "/usr/lib/postgresql/15/bin"
    # A board of its own, thrown away after: its commits need not reach the
    # disk.
    SETTINGS = "-c fsync=off"

    def __init__(self, folder):
        self.folder = os.path.join(folder, "postgresql")
        os.mkdir(self.folder)
        self.become = None
        if ROOT:
            user = pwd.getpwnam("nobody")
            os.chown(self.folder, user.pw_uid, user.pw_gid)

            def become():
                os.setgid(user.pw_gid)
                os.setuid(user.pw_uid)
            self.become = become
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
        self.data = os.path.join(self.folder, "data")
        self.owner(["initdb", "-D", self.data, "-U", "rungs", "--auth=trust", "-E", "UTF8",
                    "--locale=C", "--no-sync"])
        self.owner(["pg_ctl", "-D", self.data, "-l", os.path.join(self.folder, "log"), "-w",
                    "-o", "-p %d -k %s -c listen_addresses=127.0.0.1 %s"
                    % (self.port, self.folder, self.SETTINGS), "start"])
        self.psql("postgres", "CREATE DATABASE board")

    def owner(self, args):
        subprocess.run([os.path.join(self.BIN, args[0]), *args[1:]], cwd=self.folder,
                       preexec_fn=self.become, capture_output=True, check=True,
                       env={"PATH": "/usr/bin:/bin", "LC_ALL": "C"}, timeout=60)

    def address(self, database="board"):
        return "postgresql://rungs@127.0.0.1:%d/%s" % (self.port, database)

    def psql(self, database, sql):
        subprocess.run(["psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", self.address(database),
                        "-c", sql], capture_output=True, check=True)

    def options(self):
        return ["--database", self.address()]

    def execute(self, sql):
        self.psql("board", sql)

    def fill(self, now):
        self.execute("INSERT INTO runs (name, demo, submitted, status, score, stage, frames)"
                     " SELECT 'player ' || (n %% %d), '', %d, 'listed',"
                     " (n * 7919) %% 100000 / 10 * 10, 1, 5000"
                     " FROM generate_series(0, %d) AS n; %s; ANALYZE runs; ANALYZE best_runs"
                     % (NAMES, now, NAMES * RUNS_PER_NAME - 1, FILL_BEST))

    def stop(self):
        self.owner(["pg_ctl", "-D", self.data, "-m", "immediate", "-w", "stop"])


class Server:
    def __init__(self, board, folder):
        self.log = os.path.join(folder, "server.log")
        args = [SERVER, *board.options(), "--listen", "127.0.0.1:0",
                "--tickets-per-minute", "10000", "--runs-per-minute", "10000"]
        if ROOT:
            args += ["--user", "nobody"]
        with open(self.log, "w") as log:
            self.process = subprocess.Popen(args, stderr=log)
        self.port = None
        for _ in range(100):
            found = re.search(r"listening on 127\.0\.0\.1:(\d+)", self.text())
            if found:
                self.port = int(found.group(1))
                break
            time.sleep(0.1)
        if self.port is None:
            raise RuntimeError("the server did not start:\n" + self.text())

    def text(self):
        with open(self.log, encoding="utf-8", errors="replace") as log:
            return log.read()

    def request(self, method, path, body=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        # The board takes posts of JSON only.
        if method == "POST":
            connection.request(method, path, body=json.dumps(body if body is not None else {}),
                               headers={"Content-Type": "application/json"})
        else:
            connection.request(method, path)
        response = connection.getresponse()
        text = response.read()
        answer = json.loads(text) if text else None
        connection.close()
        return response.status, answer

    def replay_ms(self, run):
        found = re.search(r"^verdict run=%d listed .*ms=([0-9.]+)$" % run, self.text(), re.M)
        return float(found.group(1))

    def stop(self):
        self.process.terminate()
        self.process.wait(30)


def timedemo_fps(text, folder):
    path = os.path.join(folder, "timedemo.demo")
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)
    best = 0.0
    for _ in range(3):
        out = subprocess.run([GAME, "--timedemo", path], capture_output=True, text=True,
                             check=True, cwd=BUILD).stdout.split()
        best = max(best, float(out[4]))
    return best


def verify(server, board, folder, version):
    print("  %-40s %9s %9s %10s %11s %11s" % ("game", "replay ms", "runs/s", "replay f/s",
                                               "timedemo f/s", "submit ms"))
    for game, (what, text, count) in enumerate(GAMES):
        replays = []
        submissions = []
        frames = 0
        for n in range(count):
            # The demos play as recorded on their own clock (the hazards
            # draw from it): the tickets are given that clock.
            demo = for_board(text, version, RECORDED_CLOCK, 100 * game + n)
            ticket = reported(server, board, None, "bench %d" % n, demo)
            started = time.monotonic()
            status, run = server.request("POST", "/api/runs",
                                         {"ticket": ticket, "name": "bench %d" % n, "demo": demo})
            submissions.append((time.monotonic() - started) * 1000)
            if status != 201:
                raise RuntimeError("%s: %d %s" % (what, status, run))
            frames = run["frames"]
            replays.append(server.replay_ms(run["id"]))
        replay = statistics.median(replays)
        print("  %-40s %9.1f %9.0f %10.0f %12.0f %11.1f" % (
            what, replay, 1000 / replay, frames / replay * 1000, timedemo_fps(text, folder),
            statistics.median(submissions)))


def reads(server):
    url = "http://127.0.0.1:%d/api/scores?limit=20" % server.port
    subprocess.run(["ab", "-q", "-k", "-t", "5", "-n", "5000", "-c", str(CLIENTS), url],
                   capture_output=True, check=True)
    # At most 30 s, so that a slow board ends the run too.
    out = subprocess.run(["ab", "-q", "-k", "-t", "30", "-n", str(READS), "-c", str(CLIENTS), url],
                         capture_output=True, text=True, check=True).stdout
    rate = float(re.search(r"Requests per second:\s+([0-9.]+)", out).group(1))
    done = int(re.search(r"Complete requests:\s+(\d+)", out).group(1))
    p50 = int(re.search(r"^\s+50%\s+(\d+)", out, re.M).group(1))
    p99 = int(re.search(r"^\s+99%\s+(\d+)", out, re.M).group(1))
    failed = int(re.search(r"Failed requests:\s+(\d+)", out).group(1))
    non2xx = re.search(r"Non-2xx responses:\s+(\d+)", out)
    print("  board reads, %d clients, %d reads: %.0f a second, p50 %d ms, p99 %d ms%s" % (
        CLIENTS, done, rate, p50, p99,
        "" if not failed and not non2xx else ", %d failed, %s not 2xx" % (
            failed, non2xx.group(1) if non2xx else 0)))


def stop(server, board, folder):
    """Ends the server and the board of a run, either of them None when it
    did not start, and removes their folder."""
    if server:
        server.stop()
    if board:
        board.stop()
    shutil.rmtree(folder, ignore_errors=True)


def bench(store, version):
    folder = tempfile.mkdtemp(prefix="rungs-server-load-")
    if ROOT:
        os.chmod(folder, 0o755)
    board = None
    server = None
    try:
        if store == "postgresql":
            if not os.path.exists(os.path.join(PostgresBoard.BIN, "initdb")):
                print("postgresql: skipped, no PostgreSQL 15 in " + PostgresBoard.BIN)
                return
            board = PostgresBoard(folder)
        else:
            board = SqliteBoard(folder)
        server = Server(board, folder)
        board.fill(int(time.time()))
        print("%s: %d names, %d listed runs" % (store, NAMES, NAMES * RUNS_PER_NAME))
        verify(server, board, folder, version)
        reads(server)
    finally:
        stop(server, board, folder)


def main():
    for tool in (SERVER, GAME):
        if not os.access(tool, os.X_OK):
            sys.exit("server-load: no %s (build it first)" % tool)
    if not shutil.which("ab"):
        sys.exit("server-load: no ab (apt-get install apache2-utils)")
    version = subprocess.run([SERVER, "--version"], capture_output=True, text=True,
                             check=True).stdout.split()[1]
    for store in STORES:
        bench(store, version)


main()
