#!/usr/bin/env python3
"""server-million.py BUILD_DIR BEFORE_SERVER [sqlite|postgresql ...]: the
board at a million names, with each store in turn (both by default), the
server of BUILD_DIR ("after") paired in one run against BEFORE_SERVER (a
build of an earlier commit, of the same or an older schema: "before") on
the same board. Not run by CI: about 8 minutes.

1. The board is made by the before server (its schema), then filled with
   direct SQL: 1,000,000 names with one listed run each (scores multiples
   of 100 below 1,000,000, about 100 names at each), their bests, and
   1,000,000 live tickets.
2. Before, then after (the after server first brings the board up to date,
   timed from its start to its port open):
   - a run's rank: GET /api/runs/ID of 2,000 random listed runs, one
     client on a kept connection (the run's row, its rank and the answer);
   - the floors of a request: the board's first page 2,000 times on that
     connection (kept in memory: HTTP and the server alone), and with
     PostgreSQL a round trip to the database alone (SELECT 1 by psql over
     TCP, 2,000 times);
   - around a name: GET /api/scores?around=NAME, 2,000 names (when the
     server has it);
   - a deep page: GET /api/scores?limit=100&offset=999900, 50 times; and
     the same page by key (after=SCORE,ID, when the server has it);
   - a ticket: POST /api/tickets, 500 times (each sweeps the expired), each
     for a name of its own;
   - board reads: `ab` with 100 clients on kept connections, GET
     /api/scores?limit=20, 10 s after a warm-up;
   - a verdict's write: the statements the server sends to list a run
     (its status, then its name's best) and their commit, 1,000 runs
     queued beside the board (700 new names, 300 names whose best
     rises), timed alone by the client: Python's sqlite3 with the server's
     pragmas (a commit that fills the log past 1,000 pages copies it into
     the database, as SQLite does by default), or psql's \\timing over TCP
     on 127.0.0.1;
   - after only, a verdict's write through the server's own store:
     BUILD_DIR/bench/rungs_verdicts lists 1,000 more runs queued so (the
     server stopped, so that it claims none), each timed from the claim's
     end to the commit's.
   p50, p99 and max in milliseconds; the plan of the tickets' sweep.

Server, database and clients share the machine; its load is printed at the
start and the end. Run as root, the server and PostgreSQL run as nobody."""

import http.client
import json
import os
import random
import re
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
BEFORE = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else ""
STORES = sys.argv[3:] or ["sqlite", "postgresql"]

NAMES = 1000000
TICKETS = 1000000
CLIENTS = 100
# The most a phase's requests of one kind take, whatever the board's speed.
PHASE_SECONDS = 60

# The verdict's statements, as the server sends them (queries.h).
LIST_RUN = ("UPDATE runs SET status = 'listed', score = %s, stage = 2, frames = 8000"
            " WHERE id = %s AND status = '%s'")
KEEP_BEST = ("INSERT INTO best_runs (name, id, score, stage, frames, submitted)"
             " SELECT name, id, score, stage, frames, submitted FROM runs"
             " WHERE id = %s AND status = 'listed'"
             " ON CONFLICT (name) DO UPDATE SET id = excluded.id, score = excluded.score,"
             " stage = excluded.stage, frames = excluded.frames, submitted = excluded.submitted"
             " WHERE excluded.score > best_runs.score"
             " OR (excluded.score = best_runs.score AND excluded.id < best_runs.id)")
SWEEP = "DELETE FROM tickets WHERE expires < %d"


def load():
    with open("/proc/loadavg") as file:
        return " ".join(file.read().split()[:3])


def spread(times):
    times = sorted(times)
    return "p50 %.2f, p99 %.2f, max %.2f ms (%d)" % (
        statistics.median(times), times[min(len(times) - 1, int(len(times) * 0.99))], times[-1],
        len(times))


# The boards and servers of server-load.py, on a million names.
sys.argv = [sys.argv[0], BUILD]
load_module = {"__file__": os.path.join(HERE, "server-load.py"), "__name__": "server_load"}
with open(os.path.join(HERE, "server-load.py"), encoding="utf-8") as file:
    source = file.read()
exec(compile(source.replace("\nmain()\n", "\n"), "server-load.py", "exec"), load_module)
Server = load_module["Server"]


class SqliteBoard(load_module["SqliteBoard"]):
    name = "sqlite"

    def connect(self):
        database = sqlite3.connect(os.path.join(self.folder, "rungs.db"), timeout=30,
                                   isolation_level=None)
        database.execute("PRAGMA journal_mode = WAL")
        database.execute("PRAGMA synchronous = NORMAL")
        return database

    def fill(self, now):
        database = self.connect()
        database.executescript(
            "BEGIN;"
            "WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < %d)"
            " INSERT INTO runs (name, demo, submitted, status, score, stage, frames)"
            " SELECT 'player ' || x, '', %d, 'listed', (x * 7919) %% 10000 * 100, 1, 5000 FROM n;"
            "INSERT INTO best_runs (name, id, score, stage, frames, submitted)"
            " SELECT name, id, score, stage, frames, submitted FROM runs;"
            "WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < %d)"
            " INSERT INTO tickets (ticket, clock, expires) SELECT printf('%%032x', x), %d, %d"
            " FROM n;"
            "COMMIT; ANALYZE;" % (NAMES - 1, now, TICKETS - 1, now, now + 86400))
        database.close()

    def queue(self, rows, status="verifying"):
        database = self.connect()
        database.execute("BEGIN")
        ids = [database.execute("INSERT INTO runs (name, demo, submitted, status)"
                                " VALUES (?, '', 0, ?) RETURNING id", (name, status)).fetchone()[0]
               for name in rows]
        database.execute("COMMIT")
        database.close()
        return ids

    def verdicts(self, runs):
        database = self.connect()
        times = []
        for run, score in runs:
            started = time.perf_counter()
            database.execute("BEGIN IMMEDIATE")
            database.execute(LIST_RUN % (score, run, "verifying"))
            database.execute(KEEP_BEST % run)
            database.execute("COMMIT")
            times.append((time.perf_counter() - started) * 1000)
        database.close()
        return times

    def plan(self, now):
        database = self.connect()
        rows = database.execute("EXPLAIN QUERY PLAN " + SWEEP % now).fetchall()
        database.close()
        return "; ".join(row[-1] for row in rows)


class PostgresBoard(load_module["PostgresBoard"]):
    name = "postgresql"
    # Each commit synced to the disk, as a board in use has it (PostgreSQL's
    # defaults): a verdict's write is timed with its sync.
    SETTINGS = ""

    def execute(self, sql):
        done = subprocess.run(["psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", self.address(),
                               "-c", sql], capture_output=True, text=True)
        if done.returncode != 0:
            raise RuntimeError("psql: " + done.stderr)

    def query(self, sql):
        return subprocess.run(["psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-d",
                               self.address(), "-c", sql],
                              capture_output=True, text=True, check=True).stdout

    def fill(self, now):
        # The bests' triggers keep the counts per score and per block row by
        # row, each count's row rewritten 10,000 times in one transaction,
        # which PostgreSQL takes most of an hour for: they are off for the
        # fill, and the counts made from the bests after it.
        counted = self.query("SELECT to_regclass('score_counts') IS NOT NULL").strip() == "t"
        self.execute(
            "INSERT INTO runs (name, demo, submitted, status, score, stage, frames)"
            " SELECT 'player ' || n, '', %d, 'listed', (n::bigint * 7919) %% 10000 * 100, 1, 5000"
            " FROM generate_series(0, %d) AS n;"
            "%s"
            "INSERT INTO best_runs (name, id, score, stage, frames, submitted)"
            " SELECT name, id, score, stage, frames, submitted FROM runs;"
            "%s"
            "INSERT INTO tickets (ticket, clock, expires) SELECT lpad(to_hex(n), 32, '0'), %d, %d"
            " FROM generate_series(0, %d) AS n;"
            "ANALYZE" % (
                now, NAMES - 1, "ALTER TABLE best_runs DISABLE TRIGGER USER;" if counted else "",
                "ALTER TABLE best_runs ENABLE TRIGGER USER;"
                "INSERT INTO score_counts SELECT score, COUNT(*) FROM best_runs GROUP BY score;"
                "INSERT INTO score_blocks SELECT score / 10000, SUM(names) FROM score_counts"
                " GROUP BY score / 10000;" if counted else "",
                now, now + 86400, TICKETS - 1))
        # As autovacuum leaves a table that stands: the index alone answers
        # a count, without reading the rows.
        self.execute("VACUUM ANALYZE")

    def queue(self, rows, status="verifying"):
        values = ",".join("('%s', '', 0, '%s')" % (name, status) for name in rows)
        out = self.query("INSERT INTO runs (name, demo, submitted, status) VALUES %s"
                         " RETURNING id" % values)
        return [int(line) for line in out.split()]

    def verdicts(self, runs):
        script = "\\timing on\n" + "".join(
            "BEGIN;\n%s;\n%s;\nCOMMIT;\n" % (LIST_RUN % (score, run, "verifying"), KEEP_BEST % run)
            for run, score in runs)
        out = subprocess.run(["psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", self.address()],
                             input=script, capture_output=True, text=True, check=True).stdout
        each = [float(found) for found in re.findall(r"^Time: ([0-9.]+) ms", out, re.M)]
        return [sum(each[n:n + 4]) for n in range(0, len(each), 4)]

    def plan(self, now):
        return "; ".join(line.strip() for line in self.query("EXPLAIN " + SWEEP % now).splitlines())

    def round_trips(self, count):
        out = subprocess.run(["psql", "-X", "-q", "-o", "/dev/null", "-d", self.address()],
                             input="\\timing on\n" + "SELECT 1;\n" * count, capture_output=True,
                             text=True, check=True).stdout
        return [float(found) for found in re.findall(r"^Time: ([0-9.]+) ms", out, re.M)]


class Client:
    def __init__(self, port):
        self.connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)

    def get(self, path, method="GET", body="{}"):
        started = time.perf_counter()
        if method == "POST":
            self.connection.request("POST", path, body=body,
                                    headers={"Content-Type": "application/json"})
        else:
            self.connection.request("GET", path)
        response = self.connection.getresponse()
        body = response.read()
        took = (time.perf_counter() - started) * 1000
        if response.status not in (200, 201):
            raise RuntimeError("%s %s: %d %s" % (method, path, response.status, body[:200]))
        return took, json.loads(body)


def timed(what, calls):
    times = []
    ended = time.monotonic() + PHASE_SECONDS
    for call in calls:
        times.append(call()[0])
        if time.monotonic() > ended:
            break
    print("  %-34s %s" % (what, spread(times)))


def reads(port):
    url = "http://127.0.0.1:%d/api/scores?limit=20" % port
    subprocess.run(["ab", "-q", "-k", "-t", "3", "-n", "20000", "-c", str(CLIENTS), url],
                   capture_output=True, check=True)
    out = subprocess.run(["ab", "-q", "-k", "-t", "10", "-n", "2000000", "-c", str(CLIENTS), url],
                         capture_output=True, text=True, check=True).stdout
    rate = float(re.search(r"Requests per second:\s+([0-9.]+)", out).group(1))
    p50 = int(re.search(r"^\s+50%\s+(\d+)", out, re.M).group(1))
    p99 = int(re.search(r"^\s+99%\s+(\d+)", out, re.M).group(1))
    failed = int(re.search(r"Failed requests:\s+(\d+)", out).group(1))
    print("  %-34s %.0f a second, p50 %d ms, p99 %d ms, %d failed" % (
        "board reads, %d clients" % CLIENTS, rate, p50, p99, failed))


def phase(what, server, board, chance, after):
    print(" %s (load %s)" % (what, load()))
    client = Client(server.port)
    ids = [chance.randrange(1, NAMES + 1) for _ in range(2000)]
    timed("rank (GET /api/runs/ID)", (lambda run=run: client.get("/api/runs/%d" % run)
                                      for run in ids))
    timed("floor: a request from memory",
          (lambda: client.get("/api/scores?limit=20") for _ in range(2000)))
    if board.name == "postgresql":
        print("  %-34s %s" % ("floor: SELECT 1 by psql", spread(board.round_trips(2000))))
    # An older server has no pages by key nor around=NAME.
    try:
        client.get("/api/scores?around=player%200")
        keyed = True
    except RuntimeError:
        client = Client(server.port)
        keyed = False
    if keyed:
        names = ["player %d" % chance.randrange(NAMES) for _ in range(2000)]
        timed("around (?around=NAME)",
              (lambda name=name: client.get("/api/scores?around=" + urllib.parse.quote(name))
               for name in names))
    deep = "/api/scores?limit=100&offset=999900"
    timed("offset 999,900", (lambda: client.get(deep) for _ in range(50)))
    if keyed:
        _, row = client.get("/api/scores?limit=1&offset=999899")
        key = "/api/scores?limit=100&after=" + row["next"]
        check = client.get(key)[1]["scores"] == client.get(deep)[1]["scores"]
        timed("the same by key (after=)%s" % ("" if check else " DIFFERENT"),
              (lambda: client.get(key) for _ in range(50)))
    tag = "after" if after else "before"
    timed("ticket (POST /api/tickets)",
          (lambda n=n: client.get("/api/tickets", "POST",
                                  json.dumps({"name": "%s ticket %d" % (tag, n)}))
           for n in range(500)))
    print("  %-34s %s" % ("the sweep's plan", board.plan(int(time.time()) - 86400)))
    reads(server.port)
    fresh = board.queue(["%s %d" % (tag, n) for n in range(700)])
    risen = board.queue(["player %d" % chance.randrange(NAMES) for _ in range(300)])
    runs = [(run, 999900) for run in fresh + risen]
    chance.shuffle(runs)
    print("  %-34s %s" % ("a verdict's write, the statements", spread(board.verdicts(runs))))


def store_verdicts(board, chance):
    """1,000 verdicts written by the server's own store, with no server
    running (it would claim the runs)."""
    names = (["store %d" % n for n in range(700)] +
             ["player %d" % chance.randrange(NAMES) for _ in range(300)])
    chance.shuffle(names)
    board.queue(names, "queued")
    tool = os.path.join(BUILD, "bench", "rungs_verdicts")
    out = subprocess.run([tool, *board.options(), "999900"], capture_output=True, text=True,
                         check=True).stdout.strip()
    print("  %-34s %s" % ("a verdict's write, the store", out))


def bench(store, chance):
    folder = tempfile.mkdtemp(prefix="rungs-server-million-")
    if load_module["ROOT"]:
        os.chmod(folder, 0o755)
    board = None
    server = None
    try:
        board = PostgresBoard(folder) if store == "postgresql" else SqliteBoard(folder)
        load_module["SERVER"] = BEFORE
        server = Server(board, folder)  # the board of the before schema
        server.stop()
        started = time.monotonic()
        board.fill(int(time.time()))
        print("%s: %d names, %d tickets, filled in %.0f s" % (
            store, NAMES, TICKETS, time.monotonic() - started))
        server = Server(board, folder)
        phase("before", server, board, chance, False)
        server.stop()
        load_module["SERVER"] = load_module["SERVER_AFTER"]
        started = time.monotonic()
        server = Server(board, folder)
        print(" after: brought up to date and listening in %.1f s" % (time.monotonic() - started))
        phase("after", server, board, chance, True)
        server.stop()
        server = None
        store_verdicts(board, chance)
    finally:
        load_module["stop"](server, board, folder)


def main():
    after = os.path.join(BUILD, "server", "rungs-server")
    for tool in (after, BEFORE, os.path.join(BUILD, "bench", "rungs_verdicts")):
        if not tool or not os.access(tool, os.X_OK):
            sys.exit("server-million: no server at '%s'" % tool)
    if not shutil.which("ab"):
        sys.exit("server-million: no ab (apt-get install apache2-utils)")
    load_module["SERVER_AFTER"] = after
    print("load at the start: %s, %d cores" % (load(), os.cpu_count()))
    chance = random.Random(35)
    for store in STORES:
        bench(store, chance)
    print("load at the end: %s" % load())


main()
