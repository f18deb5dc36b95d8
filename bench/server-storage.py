#!/usr/bin/env python3
"""server-storage.py BUILD_DIR [sqlite|postgresql ...]: what each listed run
adds to the board's database, with each store in turn (both by default), on
a board of its own in a temporary folder (PostgreSQL 15 started here, as
bench/server-load.py does).

RUNS whole games are submitted one after another (a game over of 4,557
frames, its demo 492 bytes as sent), each on a ticket of its own, under
NAMES names; the growth of the runs table with its indexes (SQLite's dbstat,
PostgreSQL's pg_total_relation_size, with its TOAST table) and of the whole
database, a run. Then the same with the demo padded to 20 KB by comments in
the form of its event lines, as a long game's demo (PostgreSQL compresses
demos over 2 KB). Run as root, the server runs as nobody."""

import importlib.util
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
# The boards and the server of bench/server-load.py, without its run.
SOURCE = open(os.path.join(HERE, "server-load.py"), encoding="utf-8").read()
load = importlib.util.module_from_spec(importlib.util.spec_from_loader("server_load", None))
load.__file__ = os.path.join(HERE, "server-load.py")
exec(compile(SOURCE.rsplit("\nmain()", 1)[0], "server-load.py", "exec"), load.__dict__)

RUNS = 400
NAMES = 40
# Comments of the demo's own kind of lines (a frame and a key), compressible
# as a demo is: about 20 KB, a long game's demo.
PADDING = "".join("# %d %s\n" % (7 + n * 37 % 100000, ("X", "-", "L", "R", "Z")[n * 7 % 5])
                  for n in range(2000))

SQLITE_SIZES = {
    "runs": "SELECT SUM(pgsize) FROM dbstat WHERE name IN"
            " (SELECT name FROM sqlite_schema WHERE tbl_name = 'runs')",
    "all": "SELECT page_count * page_size FROM pragma_page_count, pragma_page_size",
}
POSTGRES_SIZES = {
    "runs": "SELECT pg_total_relation_size('runs')",
    "all": "SELECT pg_database_size('board')",
}


def sizes(board, store):
    found = {}
    for what, sql in (SQLITE_SIZES if store == "sqlite" else POSTGRES_SIZES).items():
        if store == "sqlite":
            import sqlite3
            database = sqlite3.connect(os.path.join(board.folder, "rungs.db"))
            found[what] = database.execute(sql).fetchone()[0] or 0
            database.close()
        else:
            out = load.subprocess.run(["psql", "-X", "-A", "-t", "-d", board.address(), "-c", sql],
                                      capture_output=True, text=True, check=True).stdout
            found[what] = int(out.strip())
    return found


def submit(server, board, demo, first, version, variants):
    for n in range(RUNS):
        # Other keys for each run (no two are copies), as played.
        name = "bench %d" % ((first + n) % NAMES)
        text = load.for_board(demo, version, load.RECORDED_CLOCK, variants + n)
        ticket = load.reported(server, board, None, name, text)
        status, run = server.request("POST", "/api/runs", {
            "ticket": ticket, "name": name, "demo": text})
        if status != 201:
            raise RuntimeError("%d %s" % (status, run))


def bench(store, version):
    folder = tempfile.mkdtemp(prefix="rungs-storage-")
    os.chmod(folder, 0o755)
    board = server = None
    try:
        if store == "postgresql":
            if not os.path.exists(os.path.join(load.PostgresBoard.BIN, "initdb")):
                print("postgresql: skipped (no PostgreSQL 15)")
                return
            board = load.PostgresBoard(folder)
        else:
            board = load.SqliteBoard(folder)
        server = load.Server(board, folder)
        plain = load.GAME_OVER
        for variants, (what, demo) in enumerate([
                ("a %d-byte demo" % len(plain.encode()), plain),
                ("a %d-byte demo" % len((plain + PADDING).encode()), plain + PADDING)]):
            if store == "postgresql":
                board.psql("board", "VACUUM ANALYZE")
            before = sizes(board, store)
            submit(server, board, demo, 0, version, variants * RUNS)
            if store == "postgresql":
                board.psql("board", "VACUUM ANALYZE")
            after = sizes(board, store)
            print("%s, %d listed runs of %s, %d names: a run adds %.0f bytes to the runs table"
                  " and its indexes, %.0f to the database" % (
                      store, RUNS, what, NAMES, (after["runs"] - before["runs"]) / RUNS,
                      (after["all"] - before["all"]) / RUNS))
    finally:
        load.stop(server, board, folder)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    load.SERVER = os.path.join(build, "server", "rungs-server")
    version = load.subprocess.run([load.SERVER, "--version"], capture_output=True, text=True,
                                  check=True).stdout.split()[1]
    for store in sys.argv[2:] or ["sqlite", "postgresql"]:
        bench(store, version)


main()
