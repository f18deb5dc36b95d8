#!/usr/bin/env python3
"""fair_checks.py RUNGS_SERVER RUNGS_VERIFY DEMO_DIR [sqlite|postgresql]: the
cheats a player may try on the board, each refused or flagged, on SQLite and
on a PostgreSQL 15 started here (skipped, exit 77, when none can be).

A listed run copied on a clock 131,072 s later, or on its own clock, is
refused as a copy; the same keys after a wait of 1 s to 10 min on the title
meet the same hazards (and are refused as copies); a clock set anywhere but
at the frame the game starts is refused; tickets' clocks are drawn over the
whole range; a name has one live ticket, and every ticket it took counts as
an attempt; a ticket whose game did not start in time, or whose run came
after its time, is refused; a run sooner than its frames, or not the game
its reports told, is refused; a game played at half speed, its reports sent
with real sleeps, is listed on the slowed list alone, one at full speed (or
paused a while) is not."""

import os
import re
import sys
import time

sys.dont_write_bytecode = True  # no compiled Python beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import server_checks as board  # noqa: E402  the board run for real, and its demos
from server_checks import (GAME_OVER, RECORDED_CLOCK, STAGE2_OVER, UNLIMITED,  # noqa: E402
                           Server, another, check, cut, game_start, last_frame,
                           on_clock, verified)

CLOCK_CLASS = 131072  # the hazards' draw repeats after 2^17 s
LATEST_CLOCK = 253402300799 - 7200  # the latest clock a ticket draws
# The pace checks' server runs its clock this many times as fast as real
# time (its test hook), so that a game of 76 s is played in under 10 s.
CLOCK_RATE = 16


def titled(text, wait):
    """The demo with `wait` frames more on the title before its first X."""
    first_x = int(re.search(r"^(\d+) X$", text, flags=re.M).group(1))
    return re.sub(r"^(\d+) ", lambda found: "%d " % (int(found.group(1)) + wait)
                  if int(found.group(1)) >= first_x else found.group(0), text, flags=re.M)


def with_clock(text, clock):
    """The demo with every clock line set to `clock`."""
    return re.sub(r"^(\d+) clock \d+$", lambda found: "%s clock %d" % (found.group(1), clock),
                  text, flags=re.M)


def ticket_of(server, name, clock=RECORDED_CLOCK):
    ticket = server.ticket(False, name)
    server.execute("UPDATE tickets SET clock = ? WHERE ticket = ?", (clock, ticket["ticket"]))
    ticket["clock"] = clock
    return ticket


def run(server, ticket, name, demo):
    return server.json("POST", "/api/runs", {"ticket": ticket["ticket"], "name": name,
                                             "demo": demo})


def played_run(server, name, demo, clock=RECORDED_CLOCK):
    """Sends `demo` (its clock set to `clock`) on a new ticket of `name`,
    played at the game's pace."""
    ticket = ticket_of(server, name, clock)
    demo = with_clock(demo, clock)
    server.played(ticket, demo)
    return run(server, ticket, name, demo)


def check_drawn_clocks(server):
    """Tickets' clocks are drawn over the whole range, not the time of day:
    no two alike, none within a day of now."""
    clocks = [server.ticket(False, "Draw")["clock"] for _ in range(40)]
    check(len(set(clocks)) == 40 and all(0 <= clock <= LATEST_CLOCK for clock in clocks) and
          not any(abs(clock - time.time()) < 86400 for clock in clocks) and
          sum(clock > LATEST_CLOCK / 2 for clock in clocks) in range(8, 33),
          "tickets' clocks drawn over the whole range: %s" % sorted(clocks)[:5])


def check_cheats(server):
    """The table of cheats, each refused with its status and reason."""
    source = on_clock(another(STAGE2_OVER), RECORDED_CLOCK)
    status, listed = played_run(server, "Ada", source)
    assert status == 201, listed
    copy = "the run is a copy of run #%d" % listed["id"]
    start = game_start(source)

    def anchored_at(*frames):
        text = re.sub(r"^\d+ clock \d+\n", "", source, flags=re.M)
        for frame in frames:
            text = board.before_frame(text, frame, "%d clock %d\n" % (frame, RECORDED_CLOCK))
        return text

    def sooner(name):
        ticket = ticket_of(server, name)
        demo = on_clock(another(GAME_OVER), RECORDED_CLOCK)
        for text in (cut(demo, game_start(demo)), demo):
            server.report(ticket, text)
        return run(server, ticket, name, demo)

    def other_game(name):
        ticket = ticket_of(server, name)
        reported = on_clock(another(GAME_OVER), RECORDED_CLOCK)
        server.played(ticket, reported)
        return run(server, ticket, name, on_clock(another(GAME_OVER), RECORDED_CLOCK))

    def unreported(name):
        ticket = ticket_of(server, name)
        return run(server, ticket, name, on_clock(another(GAME_OVER), RECORDED_CLOCK))

    def replaced(name, what):
        first = ticket_of(server, name)
        ticket_of(server, name)  # a second ticket of the name ends the first
        demo = on_clock(another(GAME_OVER), RECORDED_CLOCK)
        if what == "report":
            return server.report(first, cut(demo, start))
        return run(server, first, name, demo)

    def expired(name, what):
        ticket = ticket_of(server, name)
        demo = on_clock(another(GAME_OVER), RECORDED_CLOCK)
        server.played(ticket, demo)
        server.execute("UPDATE tickets SET expires = 0 WHERE ticket = ?", (ticket["ticket"],))
        if what == "report":
            return server.report(ticket, demo)
        return run(server, ticket, name, demo)

    def late_start(name, what):
        ticket = ticket_of(server, name)
        server.execute("UPDATE tickets SET issued_ms = issued_ms - 301000 WHERE ticket = ?",
                       (ticket["ticket"],))
        demo = on_clock(another(GAME_OVER), RECORDED_CLOCK)
        if what == "report":
            return server.report(ticket, cut(demo, start))
        return run(server, ticket, name, demo)

    def started_late(name):
        # Reported, but its first report came 301 s after its ticket.
        ticket = ticket_of(server, name)
        demo = on_clock(another(GAME_OVER), RECORDED_CLOCK)
        server.played(ticket, demo)
        server.execute("UPDATE tickets SET issued_ms = issued_ms - 301000 WHERE ticket = ?",
                       (ticket["ticket"],))
        return run(server, ticket, name, demo)

    def other_name(name):
        ticket = ticket_of(server, name)
        demo = on_clock(another(GAME_OVER), RECORDED_CLOCK)
        server.played(ticket, demo)
        return run(server, ticket, name + "x", demo)

    cases = [
        # what, the attempt, status, the error's beginning
        ("a listed run copied on a clock 131,072 s later",
         lambda: played_run(server, "Copier", source, RECORDED_CLOCK + CLOCK_CLASS), 422, copy),
        ("a listed run copied on its own clock",
         lambda: played_run(server, "Copier", source), 422, copy),
        ("a listed run copied three classes later",
         lambda: played_run(server, "Copier", source, RECORDED_CLOCK + 3 * CLOCK_CLASS), 422, copy),
        *[("the same keys after %d s on the title" % (wait // 60),
           lambda wait=wait: played_run(server, "Waiter", titled(source, wait)), 422, copy)
          for wait in (60, 600, 3600, 36000)],
        ("the clock set on the title alone",
         lambda: played_run(server, "Early", anchored_at(0)), 422,
         "the run's clock is not set at the frame its game starts (frame %d)" % start),
        ("the clock set a frame after the game's start",
         lambda: played_run(server, "Late", anchored_at(start + 1)), 422,
         "the run's clock is not set at the frame its game starts (frame %d)" % start),
        ("the clock set again during the game",
         lambda: played_run(server, "Twice", anchored_at(start, start + 600)), 422,
         "the run's clock is not set at the frame its game starts (frame %d)" % start),
        ("a second live ticket: the first's report", lambda: replaced("Gus", "report"), 409,
         "the ticket was replaced by a later ticket of its name"),
        ("a second live ticket: the first's run", lambda: replaced("Gus", "run"), 409,
         "the ticket was replaced by a later ticket of its name"),
        ("a ticket used after its time: its report", lambda: expired("Old", "report"), 410,
         "the ticket has expired"),
        ("a ticket used after its time: its run", lambda: expired("Old", "run"), 410,
         "the ticket has expired"),
        ("a game started after 300 s: its first report", lambda: late_start("Slow", "report"), 410,
         "its game did not start within 300 s"),
        ("a game started after 300 s: its run", lambda: late_start("Slow", "run"), 410,
         "its game did not start within 300 s"),
        ("a game reported 301 s after its ticket", lambda: started_late("Tardy"), 422,
         "the game did not start within 300 s of its ticket"),
        ("a run sent sooner than its frames", lambda: sooner("Quick"), 422,
         "the run came sooner than its 4536 frames could be played"),
        ("a run that is not the game reported", lambda: other_game("Swap"), 422,
         "the run is not the game reported while it was played"),
        ("a run never reported", lambda: unreported("Mute"), 422,
         "the run's game was not reported while it was played"),
        ("a run under another name than its ticket's", lambda: other_name("Nia"), 422,
         "the run's name Niax is not its ticket's"),
    ]
    for what, attempt, status, message in cases:
        got, answer = attempt()
        check(got == status and message in (answer or {}).get("error", ""),
              "%s: expected %d with %r, got %d %s" % (what, status, message, got, answer))
    check([name for name, _ in board.scores_listed(server)] == ["Ada"],
          "no cheat is listed: %s" % board.scores_listed(server))

    # The title's wait chooses nothing: the same keys after any wait meet the
    # same hazards, to the frame.
    plain = verified(source)
    for wait in (60, 600, 3600, 36000):
        waited = verified(titled(source, wait))
        check((waited["score"], waited["stage"], waited["frames"] - wait) ==
              (plain["score"], plain["stage"], plain["frames"]),
              "a wait of %d frames on the title: %s, without it %s" % (wait, waited, plain))


def check_attempts(server):
    """Every ticket a name takes is an attempt of it, used or not: told with
    each ticket, and beside the name's best on the board."""
    attempts = [server.ticket(False, "Abe")["attempts"] for _ in range(3)]
    status, listed = played_run(server, "Abe", on_clock(another(GAME_OVER), RECORDED_CLOCK))
    _, page = server.json("GET", "/api/scores?limit=100")
    row = [row for row in page["scores"] if row["name"] == "Abe"]
    _, alone = server.json("GET", "/api/runs/%d" % listed["id"])
    check(attempts == [1, 2, 3] and status == 201 and listed["attempts"] == 4 and
          row and row[0]["attempts"] == 4 and alone["attempts"] == 4,
          "three tickets abandoned and one used are four attempts: %s %s %s"
          % (attempts, listed, row))
    ticket = server.ticket(False, "Abe")
    check(ticket["start_seconds"] == 300 and ticket["attempts"] == 5,
          "a ticket tells its start window and its attempt: %s" % ticket)
    # Tickets of one name asked for at once: each an attempt, one live.
    answers = board.in_threads([(server.json, "POST", "/api/tickets", {"name": "Rush"})] * 16)
    live = server.execute("SELECT COUNT(*) FROM tickets WHERE name = 'Rush' AND state = 'live'")
    check(sorted(answer[1]["attempts"] for answer in answers) == list(range(1, 17)) and
          live == [(1,)], "16 tickets of one name at once: %s, live %s" % (answers[:2], live))


def play(server, name, demo, speed, pause=0.0):
    """Plays the game of `demo` for the board at `speed` (1 the game's own)
    as the client does: a report at its start, every 600 frames and at its
    end, sleeping as the frames would take on the server's clock; with
    `pause`, paused that many seconds (of the server's clock) after its
    first 600 frames. The verdict's answer."""
    ticket = server.ticket(False, name)
    server.execute("UPDATE tickets SET clock = ? WHERE ticket = ?",
                   (RECORDED_CLOCK, ticket["ticket"]))
    start, end = game_start(demo), last_frame(demo)
    frames = [*range(start, end, 600), end]
    for before, frame in zip([None, *frames], frames):
        if before is not None:
            time.sleep((frame - before) / 60 / speed / CLOCK_RATE)
        status, answer = server.report(ticket, cut(demo, frame) if frame < end else demo)
        assert status == 204, (status, answer)
        if pause and frame == start + 600:
            server.report(ticket, cut(demo, frame), paused=True)
            time.sleep(pause / CLOCK_RATE)
            server.report(ticket, cut(demo, frame), paused=False)
    return run(server, ticket, name, demo)


def check_pace(boards):
    """A game played at half speed is listed as slowed, on the slowed list
    alone; at full speed, or paused a while, it is not."""
    os.environ["RUNGS_SERVER_TEST_CLOCK_RATE"] = str(CLOCK_RATE)
    try:
        server = Server(boards, "pace", *UNLIMITED)
    finally:
        del os.environ["RUNGS_SERVER_TEST_CLOCK_RATE"]
    game = (last_frame(GAME_OVER) - game_start(GAME_OVER)) / 60
    results = {}
    for name, speed, pause in [("Full", 1, 0), ("Half", 0.5, 0), ("Paused", 1, 40),
                               ("HalfAgain", 0.5, 0)]:
        status, answer = play(server, name, on_clock(another(GAME_OVER), RECORDED_CLOCK), speed,
                              pause)
        check(status == 201 and answer["slowed"] == (speed < 1) and
              abs(answer["game_seconds"] - game) < 0.01 and
              abs(answer["wall_seconds"] - answer["paused_seconds"] - game / speed) < 3 and
              abs(answer["paused_seconds"] - pause) < 3,
              "%s, at %d %% of the game's speed: %d %s" % (name, speed * 100, status, answer))
        results[name] = answer
    normal = [row["name"] for row in server.json("GET", "/api/scores")[1]["scores"]]
    status, slowed = server.json("GET", "/api/scores?list=slowed")
    check(sorted(normal) == ["Full", "Paused"] and status == 200 and
          [row["name"] for row in slowed["scores"]] == ["Half", "HalfAgain"] and
          slowed["list"] == "slowed",
          "the slowed runs on their own list alone: %s, %s" % (normal, slowed))
    status, alone = server.json("GET", "/api/runs/%d" % results["HalfAgain"]["id"])
    check(status == 200 and alone["slowed"] is True and alone["rank"] == 2,
          "a slowed run's place is on its own list: %s" % alone)
    status, answer = server.json("GET", "/api/scores?list=fast")
    check(status == 400, "another list: %d %s" % (status, answer))
    server.stop()


def play_fair_checks(boards):
    server = Server(boards, "fair", *UNLIMITED)
    check_drawn_clocks(server)
    check_cheats(server)
    check_attempts(server)
    server.stop()
    check_pace(boards)


def main():
    board.on_a_board("fair", play_fair_checks)


if __name__ == "__main__":
    main()
