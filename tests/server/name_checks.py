#!/usr/bin/env python3
"""name_checks.py RUNGS_SERVER RUNGS_VERIFY DEMO_DIR [sqlite|postgresql]: names
that belong to their players, on a board of its own (an SQLite file, or a
PostgreSQL 15 started here; skipped, exit 77, when none can be), with the
server_checks harness.

A ticket of a name no one owns gives a key, kept only as its SHA-256; the
first run of the name listed makes it the key's. Then every ticket and run
of it without that key is refused, and so is every look-alike of it (another
case, another script's letters); a run is under its ticket's name. Reserved
names are refused however they are written. The operator hides a run (the
name's next best shows), hides a name (none of it is listed, ranked or
served, and it takes no ticket) and shows them again, and releases a name,
which the next run listed gives to its player. A board of the schema before
the names gets them from its runs, look-alikes under their first spelling."""

import hashlib
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True  # no compiled Python beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import server_checks as board  # noqa: E402
from server_checks import GAME_OVER, STAGE2_OVER, check  # noqa: E402

WRONG_KEY = "0123456789abcdef" * 2


def sha256(text):
    return hashlib.sha256(text.encode()).hexdigest()


def take_ticket(server, name=None, key=None):
    """(status, answer) of a ticket asked for `name` with `key`; a ticket
    given is on the clock the demos were made on."""
    body = {} if name is None else {"name": name}
    if key is not None:
        body["key"] = key
    status, answer = server.json("POST", "/api/tickets", body)
    if status == 201:
        server.execute("UPDATE tickets SET clock = ? WHERE ticket = ?",
                       (board.RECORDED_CLOCK, answer["ticket"]))
        answer["clock"] = board.RECORDED_CLOCK
    return status, answer


def send_run(server, ticket, name, text=GAME_OVER, key=None, report=True):
    """A run of `text` (by keys of its own) on `ticket`, reported as played
    unless not `report` (a run refused before its reports are read)."""
    body = {"ticket": ticket["ticket"], "name": name,
            "demo": board.on_clock(board.another(text), ticket["clock"])}
    if key is not None:
        body["key"] = key
    if report:
        server.played(ticket, body["demo"], strict=False)
    return server.json("POST", "/api/runs", body)


def own(server, name, text=GAME_OVER):
    """Makes `name` its player's with a listed run; the player's key and run."""
    status, ticket = take_ticket(server, name)
    assert status == 201 and "key" in ticket, (status, ticket)
    status, run = send_run(server, ticket, name, text, ticket["key"])
    assert status == 201, (status, run)
    return ticket["key"], run


def moderate(server, *args):
    """(exit status, what it printed) of rungs-server acting on the board."""
    result = subprocess.run([board.SERVER, *server.boards.options(server.board), *args,
                             *(["--user", "nobody"] if board.ROOT else [])],
                            capture_output=True, text=True, timeout=60)
    return result.returncode, result.stdout + result.stderr


def board_rows(server):
    status, page = server.json("GET", "/api/scores?limit=100")
    assert status == 200, page
    return [(row["name"], row["score"]) for row in page["scores"]]


def board_after(server, change):
    """The board once the operator's `change` shows: a server answers its
    first page from memory for up to a second."""
    try:
        return board.wait_until(lambda: change(board_rows(server)) and board_rows(server),
                                "the board to change", 5)
    except TimeoutError:
        return board_rows(server)


def counts_kept(server):
    return server.execute(board.KEPT_COUNTS) == server.execute(board.BEST_COUNTS)


def check_owned(server):
    """An owned name takes no ticket or run without its owner's key, under
    any spelling that looks like it."""
    status, ticket = take_ticket(server, "Ada")
    key = ticket.get("key", "")
    check(status == 201 and re.fullmatch(r"[0-9a-f]{32}", key) is not None,
          "a ticket of a name no one owns gives a key: %s %s" % (status, ticket))
    check(server.execute("SELECT key_hash FROM tickets WHERE ticket = ?", (ticket["ticket"],))
          == [(sha256(key),)], "the ticket keeps the key's SHA-256")
    status, run = send_run(server, ticket, "Ada", STAGE2_OVER, key)
    check(status == 201, "the first run of Ada is listed: %s %s" % (status, run))
    check(server.execute("SELECT spelling, owner_hash FROM names WHERE spelling = 'Ada'")
          == [("Ada", sha256(key))], "Ada is owned by the key's SHA-256")
    kept = str(server.execute("SELECT * FROM tickets")) + str(server.execute("SELECT * FROM names"))
    check(key not in kept, "the key itself is kept nowhere")

    cyrillic = "\u0410da"  # a Cyrillic A
    tickets = [
        # what, name, key, status, message
        ("without the key", "Ada", None, 403, "the name Ada belongs to another player"),
        ("with a wrong key", "Ada", WRONG_KEY, 403, "the key is not its owner's"),
        ("a look-alike in Cyrillic", cyrillic, None, 403, "the name Ada belongs to another"),
        ("another case", "ada", None, 403, "the name Ada belongs to another player"),
        ("another case with a wrong key", "ADA", WRONG_KEY, 403, "not its owner's"),
        ("the key not a string", "Ada", 17, 400, '"key" is not a string'),
        ("the name not a string", ["Ada"], None, 400, '"name" is not a string'),
        ("another case with the key", "aDA", key, 201, None),
    ]
    for what, name, given, status, message in tickets:
        got, answer = take_ticket(server, name, given)
        check(got == status and (message is None or message in answer.get("error", "")),
              "a ticket %s: expected %d %r, got %d %s" % (what, status, message, got, answer))
        if got == 201:
            check("key" not in answer, "an owned name's ticket gives no key: %s" % answer)

    _, owners = take_ticket(server, "Ada", key)
    _, bobs = take_ticket(server, "Bob")
    runs = [
        # what, ticket, name, key, status, message
        ("without the key", owners, "Ada", None, 403, "the name Ada belongs to another player"),
        ("with a wrong key", owners, "Ada", WRONG_KEY, 403, "the key is not its owner's"),
        ("under a Cyrillic look-alike", owners, cyrillic, None, 403, "belongs to another"),
        ("on another name's ticket", bobs, "Ada", key, 422, "is not its ticket's"),
        ("under another name than its ticket's", owners, "Bob", None, 422, "is not its ticket's"),
        ("of the owner under another case", owners, "ADA", key, 201, None),
    ]
    for what, ticket, name, given, status, message in runs:
        got, answer = send_run(server, ticket, name, GAME_OVER, given, report=status == 201)
        check(got == status and (message is None or message in answer.get("error", "")),
              "a run %s: expected %d %r, got %d %s" % (what, status, message, got, answer))
        if got == 201:
            _, row = server.json("GET", "/api/runs/%d" % answer["id"])
            check(row["name"] == "Ada", "a run of the owner is listed as Ada: %s" % row)
    check(board_rows(server) == [("Ada", board.BETTER)], "one name, one row: %s" % board_rows(server))
    status, around = server.json("GET", "/api/scores?around=" + "%D0%90DA")
    check(status == 200 and around["around"] == "Ada" and around["rank"] == 1,
          "around a look-alike is around the name: %s %s" % (status, around))

    # The name kept under a skeleton that this server no longer makes (as
    # an older ICU's): a ticket of its spelling looks like no one's, but its
    # run is refused when it is judged.
    server.execute("UPDATE names SET skeleton = 'older' WHERE spelling = 'Ada'")
    status, ticket = take_ticket(server, "Ada")
    status, answer = send_run(server, ticket, "Ada", GAME_OVER, ticket.get("key"))
    check(status == 422 and answer.get("error") ==
          "the name Ada belongs to another player, whose run was listed first",
          "a run of an owned spelling on another key, at its verdict: %d %s" % (status, answer))
    server.execute("UPDATE names SET skeleton = 'ada' WHERE spelling = 'Ada'")


def check_pending_key(server):
    """A ticket of a name no one owns, asked with the key an earlier ticket
    of it gave, carries that key and gives none: the key the player kept
    owns the name when the later ticket's run is listed."""
    status, first = take_ticket(server, "Kay")
    check(status == 201 and "key" in first, "a new name's first ticket gives a key: %s" % first)
    status, second = take_ticket(server, "Kay", first["key"])
    check(status == 201 and "key" not in second,
          "a ticket asked with the key kept gives none: %d %s" % (status, second))
    status, answer = send_run(server, first, "Kay", GAME_OVER, first["key"], report=False)
    check(status == 409, "the first ticket was replaced: %d %s" % (status, answer))
    status, answer = send_run(server, second, "Kay", GAME_OVER, first["key"])
    check(status == 201, "the second ticket's run is listed: %d %s" % (status, answer))
    check(server.execute("SELECT owner_hash FROM names WHERE spelling = 'Kay'")
          == [(sha256(first["key"]),)], "the key kept owns the name")
    status, answer = take_ticket(server, "Kay", first["key"])
    check(status == 201 and "key" not in answer, "the key kept works: %d %s" % (status, answer))
    status, answer = take_ticket(server, "Kay", WRONG_KEY)
    check(status == 403, "another key does not: %d %s" % (status, answer))


def check_reserved(server):
    """The board's own words are no player's, however they are written."""
    cases = ["admin", "Admin", "ADMIN", "\u0430dmin", "root", "Server", "board", "null",
             "anonymous", "Moderator", "operator", "rungs", "system", "administrator"]
    for name in cases:
        status, answer = take_ticket(server, name)
        check(status == 422 and "is reserved" in answer.get("error", ""),
              "a ticket of %r: %d %s" % (name, status, answer))
        status, answer = send_run(server, take_ticket(server, "Plain")[1], name, report=False)
        check(status == 422 and "is reserved" in answer.get("error", ""),
              "a run of %r: %d %s" % (name, status, answer))
    for name in ["admins", "Boards", "Rooted"]:
        status, answer = take_ticket(server, name)
        check(status == 201, "%r is not reserved: %d %s" % (name, status, answer))


def check_hidden(server):
    """A hidden run is never listed, ranked or served, and its name's next
    best shows; a hidden name is not there at all; both come back."""
    key, low = own(server, "Hid")
    _, high = send_run(server, take_ticket(server, "Hid", key)[1], "Hid", STAGE2_OVER, key)
    _, other = send_run(server, take_ticket(server, "Other")[1], "Other", STAGE2_OVER)
    before = board_rows(server)
    check(("Hid", board.BETTER) in before, "Hid's best before: %s" % before)

    def served(run):
        """The statuses of the run's JSON, its demo and its page."""
        return [server.request("GET", path % run["id"])[0]
                for path in ("/api/runs/%d", "/api/runs/%d/demo", "/runs/%d")]

    status, said = moderate(server, "--hide", str(high["id"]))
    check(status == 0 and said == "hid run %d of Hid\n" % high["id"], "--hide RUN: %s" % said)
    rows = board_after(server, lambda rows: ("Hid", 0) in rows)
    check(("Hid", 0) in rows and ("Hid", board.BETTER) not in rows,
          "the next best of the name shows: %s" % rows)
    check(served(high) == [404, 404, 404] and served(low) == [200, 200, 200],
          "the hidden run is not served, the other is: %s %s" % (served(high), served(low)))
    _, around = server.json("GET", "/api/scores?around=Hid")
    check([row["id"] for row in around["scores"] if row["name"] == "Hid"] == [low["id"]],
          "around the name is its unhidden best: %s" % around)
    _, row = server.json("GET", "/api/runs/%d" % other["id"])
    check(row["rank"] == [name for name, _ in rows].index("Other") + 1 and counts_kept(server),
          "the ranks count no hidden run: %s %s" % (row, rows))

    status, said = moderate(server, "--hide", "hid")  # by a look-alike
    check(status == 0 and said == "hid the name Hid\n", "--hide NAME: %d %s" % (status, said))
    rows = board_after(server, lambda rows: "Hid" not in [name for name, _ in rows])
    check("Hid" not in [name for name, _ in rows] and counts_kept(server),
          "a hidden name is not on the board: %s" % rows)
    board.wait_until(lambda: ">Hid<" not in server.request("GET", "/")[2],
                     "the board's page to change", 5)
    check(served(low) == [404, 404, 404], "none of its runs is served: %s" % served(low))
    status, answer = server.json("GET", "/api/scores?around=Hid")
    check(status == 404, "around a hidden name: %d %s" % (status, answer))
    status, answer = take_ticket(server, "Hid")
    check(status == 403 and "is hidden" in answer.get("error", ""),
          "a hidden name takes no ticket: %d %s" % (status, answer))

    status, said = moderate(server, "--show", "Hid")
    check(status == 0 and said == "showed the name Hid\n", "--show NAME: %s" % said)
    rows = board_after(server, lambda rows: ("Hid", 0) in rows)
    check(("Hid", 0) in rows, "the shown name, its run still hidden: %s" % rows)
    status, said = moderate(server, "--show", str(high["id"]))
    rows = board_after(server, lambda rows: rows == before)
    check(status == 0 and rows == before and counts_kept(server),
          "--show RUN: the board as before: %s %s" % (said, rows))
    check(served(high) == [200, 200, 200], "the shown run is served: %s" % served(high))

    for args, message in [(("--hide", "999999"), "there is no run 999999"),
                          (("--show", "Nobody"), "there is no name Nobody"),
                          (("--release", "Nobody"), "there is no name Nobody"),
                          (("--hide", "no<name>"), "letters, digits")]:
        status, said = moderate(server, *args)
        check(status == 1 and message in said, "%s: %d %s" % (" ".join(args), status, said))
    status, said = moderate(server, "--hide", "1", "--release", "Hid")
    check(status == 2, "one action at a time: %d %s" % (status, said))
    if board.STORE == "sqlite":
        missing = os.path.join(server.boards.folder, "missing")
        result = subprocess.run([board.SERVER, "--data", missing, "--hide", "Hid",
                                 *(["--user", "nobody"] if board.ROOT else [])],
                                capture_output=True, text=True, timeout=60)
        check(result.returncode == 1 and "there is no board in" in result.stderr and
              not os.path.exists(missing), "no board is made to hide a run in: %s" % result.stderr)


def check_released(server):
    """A released name belongs to the next player whose run of it is listed."""
    first_key, _ = own(server, "Rel")
    status, said = moderate(server, "--release", "REL")
    check(status == 0 and said.startswith("released the name Rel"), "--release: %s" % said)
    check(server.execute("SELECT COUNT(*) FROM names WHERE spelling = 'Rel'"
                         " AND owner_hash IS NULL") == [(1,)], "no owner kept")
    status, ticket = take_ticket(server, "Rel")
    check(status == 201 and ticket.get("key") not in (None, first_key),
          "a released name's ticket gives a new key: %s" % ticket)
    status, _ = send_run(server, ticket, "Rel", GAME_OVER, ticket["key"])
    check(status == 201, "the new player's run of Rel is listed")
    status, answer = take_ticket(server, "Rel", first_key)
    check(status == 403, "the old key owns it no more: %d %s" % (status, answer))
    status, answer = take_ticket(server, "Rel", ticket["key"])
    check(status == 201 and "key" not in answer, "the new key owns it: %d %s" % (status, answer))


def check_names_filled(boards):
    """A board of the schema before the names gets a name for every name of
    its runs, spelled as its first run; the look-alikes sent later are put
    under that spelling, with one best."""
    first = board.Server(boards, "filled", *board.UNLIMITED)
    first.stop()
    board.undo_fair_step(first)
    for name, score in [("Zed", 500), ("Amy", 100), ("zed", 900), ("\u0396ed", 300),
                        ("Amy", 200)]:  # a Greek capital Zeta
        first.execute("INSERT INTO runs (name, demo, submitted, status, score, stage, frames)"
                      " VALUES (?, 'demo', 1765843200, 'listed', ?, 1, 5000)", (name, score))
    first.execute("INSERT INTO best_runs (name, id, score, stage, frames, submitted)"
                  " SELECT name, id, score, stage, frames, submitted FROM ("
                  " SELECT name, id, score, stage, frames, submitted, ROW_NUMBER() OVER"
                  " (PARTITION BY name ORDER BY score DESC, id) AS nth"
                  " FROM runs WHERE status = 'listed') AS ranked WHERE nth = 1")
    server = board.Server(boards, "filled", *board.UNLIMITED)
    server.keys = None  # the keys are the checks' own
    check(board_rows(server) == [("Zed", 900), ("Amy", 200)] and counts_kept(server),
          "one row a name, under its first spelling: %s" % board_rows(server))
    filled = server.execute("SELECT spelling, attempts FROM names ORDER BY spelling")
    check(filled == [("Amy", 2), ("Zed", 3)],
          "the names filled, their runs so far as their attempts: %s" % filled)
    status, ticket = take_ticket(server, "ZED")
    check(status == 201 and "key" in ticket and ticket["attempts"] == 4,
          "a filled name is no one's yet, and a look-alike's ticket is its attempt: %s" % ticket)
    server.stop()


def play_name_checks(boards):
    server = board.Server(boards, "names", *board.UNLIMITED)
    server.keys = None  # the keys are the checks' own
    check_owned(server)
    check_pending_key(server)
    check_reserved(server)
    check_hidden(server)
    check_released(server)
    check_names_filled(boards)


def main():
    board.on_a_board("name", play_name_checks)


if __name__ == "__main__":
    main()
