"""Playing for a board in the page, against a board of the check's own
(web/fake_board.py) that keeps what the page sent: the list beside the
picture with each name's attempts and its run's game time (the wall time on
hover), the slowed list, and the line of what the board proves; a title
without a name asks for one before the game, and no ticket is asked for
until it is given; the ticket is asked for with the name and, once the board
gave one, the name's key (a newer key replaces it), the line saying so while
it is on its way; a reserved name and a name of another player are told,
and another is asked for; the reports of a game go at once, one at a time,
the newest replacing one not sent and none sent again, and a page that
loses its focus reports the game standing still; a run is sent as its game
ends, after the game's last report, with its ticket's name and the name's
key (the key of the ticket of the name's first listed run from then on),
and the board's answers (slowed, refusals, busy and sent again) are told in
the player's words."""

import asyncio
import json

from support.checking import fail
from web.devtools import until
from web.fake_board import FakeBoard
from web.game import frames_after

NAME = "board-play"
TITLE = "playing for a board"

NOW = "document.getElementById('now').textContent"
PROVES = ("Replayed by the board: these keys make this score, from this clock, at this pace;"
          " not that a person pressed them.")
MARKUP = '<img src=x onerror="window.taken = 1">'


def row(id, name, score, attempts, game, wall, paused):
    return {"id": id, "name": name, "score": score, "stage": 2, "frames": int(game * 60),
            "date": "2026-12-19T10:00:00Z", "attempts": attempts, "game_seconds": game,
            "wall_seconds": wall, "paused_seconds": paused}


async def give_name(page, name):
    """Types `name` into the title's field and presses Enter, as a player."""
    await page.evaluate("(() => { const f = document.getElementById('board-name');"
                        " f.value = ''; f.focus(); })()")
    await page.send("Input.insertText", text=name)
    for kind in ("keyDown", "keyUp"):
        await page.send("Input.dispatchKeyEvent", type=kind, key="Enter", code="Enter",
                        windowsVirtualKeyCode=13, **({"text": "\r"} if kind == "keyDown" else {}))


async def run(c):
    board = FakeBoard()
    try:
        await check(c, board)
    finally:
        board.stop()


async def check(c, board):
    page = c.page
    await page.resize(1280, 800)
    board.rows["best"] = [row(4, MARKUP, 5300, 7, 192.5, 230, 20),
                          row(9, "Ada", 4200, 1, 95, 96, 0)]
    board.rows["slowed"] = [row(12, "Slow", 9900, 3, 100, 240, 0)]
    board.owners["ada"] = "f" * 32
    await page.open(c.base + "index.html?windowed&board=")
    # Left once its frames run: a page left while it opens its storage may
    # hold up the next one's.
    await page.wait_for("window.rungsFrames > 0", "the page without a board")
    await page.evaluate("localStorage.clear()")
    await page.open(c.base + "index.html?windowed&board=" + board.url)
    try:
        await page.wait_for("window.rungsFrames > 10 && document.querySelectorAll("
                            "'#board-rows tr').length === 2", "the board's list", seconds=30)
    except RuntimeError:
        fail("the board's list: %r; the board was asked %r" % (await page.evaluate(
            "({frames: window.rungsFrames,"
            " rows: document.querySelectorAll('#board-rows tr').length,"
            " offline: !document.getElementById('board-offline').hidden})"), board.requests))
        return

    # The list: attempts and game time, the times on hover, names as text,
    # and what the board proves; the slowed list is a list of its own.
    listed = await page.evaluate(
        "({rows: Array.from(document.querySelectorAll('#board-rows tr'), row =>"
        " Array.from(row.cells, cell => cell.textContent)),"
        " time: document.querySelector('#board-rows tr td:nth-child(6)').title,"
        " markup: document.querySelectorAll('#board img, #board-rows td *:not(button)').length,"
        " proves: document.getElementById('board-proves').textContent, taken: window.taken})")
    await page.click("#board-slowed")
    await page.wait_for("document.querySelector('#board-rows td:nth-child(2)')?.textContent"
                        " === 'Slow'", "the slowed list")
    slowed = board.asked("/api/scores", list="slowed")
    problems = []
    if listed["rows"] != [["1", MARKUP, "5300", "2", "7", "3:13", "watchrace"],
                          ["2", "Ada", "4200", "2", "1", "1:35", "watchrace"]]:
        problems.append("the rows are %r" % listed["rows"])
    if listed["time"] != "game time 3:13, played in 3:50 (0:20 of it paused)":
        problems.append("the time's title is %r" % listed["time"])
    if listed["markup"] or listed.get("taken") is not None:
        problems.append("a name that is markup made an element")
    if listed["proves"] != PROVES:
        problems.append("the board says it proves %r" % listed["proves"])
    if len(slowed) != 1:
        problems.append("the slowed list was asked %d times" % len(slowed))
    if problems:
        fail("the board's list: " + "; ".join(problems))
    else:
        print("list      attempts, game time (%s), the slowed list, what it proves"
              % listed["time"], flush=True)
    await page.click("#board-best")

    # No name kept: the title asks for one, and no ticket is asked for
    # until it comes (the instructions, where the game asks for its ticket).
    await page.press("x", "KeyX", 88)
    await frames_after(page, 18, "the instructions")
    await asyncio.sleep(0.5)
    shown = await page.evaluate("({now: %s, field: !document.getElementById('board-player')"
                                ".hidden})" % NOW)
    if board.posted("/api/tickets") or not shown["field"] or "A name is needed" not in shown["now"]:
        fail("no name: tickets %r, the title shows %r" % (board.posted("/api/tickets"), shown))
        return
    print("no name   %r, the name field shown, no ticket asked for" % shown["now"], flush=True)

    # The names the board does not take, and then one it does: each ticket
    # asked for under the name, with its key once the board gave one.
    cases = [("admin", "The board does not take the name admin: the name admin is reserved."),
             ("Ada", "The name Ada belongs to another player on this board: choose another."),
             ("Tester 2", "Playing for the board as Tester 2 (attempt 1).")]
    for number, (name, said) in enumerate(cases, 1):
        await give_name(page, name)
        try:
            await until(lambda: len(board.posted("/api/tickets")) == number, "a ticket for " + name)
            await page.wait_for("%s.includes(%s)" % (NOW, json.dumps(said)), "the line " + said)
        except RuntimeError:
            fail("the name %s: the board was sent %r, the line says %r" % (
                name, board.posted("/api/tickets"), await page.evaluate(NOW)))
            return
    field = await page.evaluate("!document.getElementById('board-player').hidden")
    sent = board.posted("/api/tickets")
    keys = await page.evaluate("JSON.parse(localStorage.getItem('rungs-board-keys'))")
    # The next game's ticket, on its way for a while.
    board.tickets_go.clear()
    await page.evaluate("Module.onRungsTicketWanted()")
    await until(lambda: len(board.posted("/api/tickets")) == 4, "the second ticket")
    asking = await page.evaluate(NOW)
    board.tickets_go.set()
    await page.wait_for("%s.includes('(attempt 2)')" % NOW, "the second ticket's line")
    again = board.posted("/api/tickets")[3]
    newer = await page.evaluate("JSON.parse(localStorage.getItem('rungs-board-keys'))")
    first_key, second_key = "%032x" % 1, "%032x" % 2
    if (sent != [{"name": "admin"}, {"name": "Ada"}, {"name": "Tester 2"}]
            or keys != {board.url: {"tester 2": {"key": first_key, "owned": False}}}
            or again != {"name": "Tester 2", "key": first_key}
            or newer != {board.url: {"tester 2": {"key": second_key, "owned": False}}} or field
            or "Tester 2: asking the board for a ticket" not in asking):
        fail("tickets: sent %r then %r; keys kept %r then %r; the field shown %r; while asked"
             " for, the line said %r" % (sent, again, keys, newer, field, asking))
    else:
        print("tickets   under the name, then with its key; a newer key replaces it", flush=True)

    # Reports: at once, one at a time; while one is on its way a newer
    # one replaces the one waiting; a ticket the page was not given is not
    # reported; a refused report is not sent again.
    ticket = "t2"
    board.reports.clear()
    await page.evaluate(
        "['nope', 'A', 'B', 'C'].forEach((demo, i) =>"
        " Module.onRungsBoardProgress(i ? %s : 'x', demo, demo === 'C'))" % json.dumps(ticket))
    await until(lambda: board.posted("/api/progress"), "the first report")
    board.reports.set()
    await until(lambda: len(board.posted("/api/progress")) == 2, "the newest report")
    board.report_status = 409
    await page.evaluate("Module.onRungsBoardProgress(%s, 'D', false)" % json.dumps(ticket))
    await until(lambda: len(board.posted("/api/progress")) == 3, "the refused report")
    board.report_status = 204
    await asyncio.sleep(1)
    # The page loses its focus, and has it again.
    await page.evaluate("window.dispatchEvent(new FocusEvent('blur'))")
    await until(lambda: len(board.posted("/api/progress")) == 4, "the report of the blur")
    await page.evaluate("window.dispatchEvent(new FocusEvent('focus'))")
    await until(lambda: len(board.posted("/api/progress")) == 5, "the report of the focus")
    reports = board.posted("/api/progress")
    want = [{"ticket": ticket, "demo": d, "paused": p}
            for d, p in (("A", False), ("C", True), ("D", False), ("D", True), ("D", False))]
    if reports != want:
        fail("the reports sent: %r" % reports)
    else:
        print("reports   %d sent: the newest replaced the waiting one; none sent again; the"
              " blur and the focus told" % len(reports), flush=True)

    # The run goes as the game ends, after its last report, with its
    # ticket's name and the name's key; the board's answers in the player's
    # words. The first run listed is of the older ticket (its verdict came
    # after the next game's ticket): its key owns the name from then on.
    listed = {"id": 5, "score": 4200, "stage": 2, "frames": 5000, "rank": 1, "attempts": 2,
              "slowed": True}
    runs = [("t1", second_key, (201, listed),
             "Listed as slowed: score 4200, stage 2, rank 1 among the slowed runs (attempt 2);"
             " its frames came slower than the game's 60 a second."),
            ("t2", first_key,
             (409, {"error": "the ticket was replaced by a later ticket of its name"}),
             "The board did not take the run: a later ticket of Tester 2 replaced its ticket."),
            ("t2", first_key, (422, {"error": "the run is a copy of run #3", "id": 6}),
             "The board's replay did not take the run: the run is a copy of run #3."),
            ("t2", first_key, (410, {"error": "the ticket has expired"}),
             "Too late for the board: the ticket has expired.")]
    problems = []
    for number, (ticket, key, answer, said) in enumerate(runs, 1):
        board.run_answer = answer
        board.reports.clear()
        end = "E%d" % number
        await page.evaluate("Module.onRungsBoardProgress(%s, %s, false);"
                            " Module.onRungsBoardRun(%s, %s)"
                            % (json.dumps(ticket), json.dumps(end), json.dumps(ticket),
                               json.dumps(end)))
        await asyncio.sleep(0.3)
        early = len(board.posted("/api/runs")) >= number
        board.reports.set()
        try:
            await until(lambda: len(board.posted("/api/runs")) == number, "the run " + end)
            await page.wait_for("document.getElementById('board-answer').textContent === %s"
                                % json.dumps(said), "the answer " + said)
        except RuntimeError:
            problems.append("%s: answered %r" % (
                said, await page.evaluate("document.getElementById('board-answer').textContent")))
            continue
        sent = board.posted("/api/runs")[-1]
        if early or sent != {"ticket": ticket, "name": "Tester 2", "demo": end, "key": key}:
            problems.append("sent %r%s" % (sent, " before its last report" if early else ""))
    # A board too busy to take the run: the result panel offers to send it
    # again, and it goes when the player asks.
    board.run_answer = (429, {"error": "too many requests; try again in 5 s"})
    await page.evaluate("Module.onRungsBoardRun('t2', 'E5')")
    await until(lambda: len(board.posted("/api/runs")) == len(runs) + 1, "the run E5")
    await page.wait_for("!document.getElementById('board-submit').hidden", "Submit again")
    button = await page.evaluate("document.getElementById('board-send').textContent")
    board.run_answer = (201, {**listed, "slowed": False})
    # (The result panel shows a game's end: here the form is sent as its button does.)
    await page.evaluate("document.getElementById('board-submit').requestSubmit()")
    await until(lambda: len(board.posted("/api/runs")) == len(runs) + 2, "the run sent again")
    await page.wait_for("document.getElementById('board-submit').hidden", "the offer gone")
    told = await page.evaluate("document.getElementById('board-answer').textContent")
    if button != "Submit to the board as Tester 2" or told != (
            "Listed: score 4200, stage 2, rank 1 (attempt 2)"):
        problems.append("sent again: the button says %r, the answer %r" % (button, told))
    keys = await page.evaluate("JSON.parse(localStorage.getItem('rungs-board-keys'))")
    if keys != {board.url: {"tester 2": {"key": first_key, "owned": True}}}:
        problems.append("the keys kept after the listing: %r" % keys)
    if problems:
        fail("runs: " + "; ".join(problems))
    else:
        print("runs      after the last report, with the name and key: %d answers told,"
              " and one sent again" % len(runs), flush=True)
