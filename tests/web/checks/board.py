"""The board in the page, against a real rungs-server on 127.0.0.1: a ticket
for the game under the remembered name, which is played to its end and
sent to the board as it ends; the answer and the list show it, its demo's
clock is the ticket's from one clock line on, and "watch" plays it from its
link. Beside the picture: "Playing for the board as NAME" before the game,
"For the board as NAME" in the game, its end in the result panel (score and
stage, and "Share this run", used by touch), the board's answer, and the
player's row marked on the list; a watched run says whose it is. A board
that cannot be reached is one quiet line in its panel, the line beside the
picture says a game is not for it before it starts, and as it starts, and
the game plays on. (board_play checks the names, keys, reports and answers
against a board of its own.)"""

import asyncio
import contextlib
import json
import os
import re
import signal
import time
import urllib.request

from support.checking import Listening, fail
from web.devtools import until
from web.checks.touch import tap
from web.game import frames_after, inflate_link

NOW = "document.getElementById('now').textContent"

NAME = "board"
TITLE = "the board"


class BoardServer:
    """A rungs-server on a free port of 127.0.0.1, its board in `folder`
    (SQLite), its log lines kept."""

    def __init__(self, program, folder):
        args = [program, "--data", folder, "--listen", "127.0.0.1:0"]
        if os.geteuid() == 0:  # it will not run as root
            os.chmod(os.path.dirname(folder), 0o711)
            os.chmod(folder, 0o777)
            args += ["--user", "nobody"]
        started = Listening(args, seconds=30)
        self.process, self.lines, self.port = started.process, started.lines, started.port
        self.url = "http://127.0.0.1:%d/" % self.port

    def get(self, path):
        with urllib.request.urlopen(self.url + path, timeout=10) as reply:
            return reply.read().decode()

    def asked(self, path):
        return sum(("path=" + path + " ") in line or line.rstrip().endswith("path=" + path)
                   for line in self.lines)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(10)


async def board_panel(page):
    return await page.evaluate(
        "({offline: !document.getElementById('board-offline').hidden,"
        " shown: !document.getElementById('board').hidden,"
        " rows: Array.from(document.querySelectorAll('#board-rows tr'), row =>"
        " Array.from(row.cells, cell => cell.textContent)),"
        " markup: document.querySelectorAll('#board img, #board-rows td *:not(button)').length,"
        " answer: document.getElementById('board-answer').textContent,"
        " messages: document.getElementById('messages').textContent})")


async def run(c):
    page, base = c.page, c.base
    await page.send("Emulation.clearDeviceMetricsOverride")

    # No board at the address: the title runs on; nothing is said but the
    # quiet line (the browser notes the failed requests in the console).
    await page.open(base + "index.html?windowed&board=http://127.0.0.1:1/")
    await page.wait_for("!document.getElementById('board-offline').hidden && window.rungsFrames > 30",
                        "board offline")
    await frames_after(page, 60, "the title's frames without a board")
    got = await board_panel(page)
    others = [e for e in page.errors if not e.startswith("Failed to load resource: net::ERR_")]
    before = await page.evaluate(NOW)
    await page.press("x", "KeyX", 88)
    await frames_after(page, 18, "the instructions")
    await page.press("x", "KeyX", 88)
    await page.wait_for("RungsPage.state().scene === 'playing'", "a game without the board")
    started = await page.evaluate(NOW)
    if got["rows"] or got["answer"] or got["messages"] or others:
        fail("a board that cannot be reached: %r, console %r" % (got, page.errors))
    elif ("a game started now is not for it" not in before
          or "This game is not for the board" not in started):
        fail("a board that cannot be reached: the line says %r on the title, %r in the game"
             % (before, started))
    else:
        print("offline   the title plays on; the panel says \"board offline\"; %r, then %r"
              % (before, started), flush=True)

    folder = os.path.join(c.work, "board")
    os.makedirs(folder)
    server = BoardServer(os.path.join(os.path.dirname(c.rungs), "server", "rungs-server"), folder)
    try:
        await play_for_the_board(c, server, folder)
    finally:
        server.stop()
        await c.page.send("Emulation.clearDeviceMetricsOverride")


async def play_for_the_board(c, server, folder):
    page = c.page
    await page.resize(1280, 800)  # a desktop's window
    board = c.base + "index.html?windowed&board=" + server.url
    name = "Tester 1"
    await page.open(c.base + "index.html?windowed&board=")
    await page.evaluate("localStorage.setItem('rungs-board-name', %s)" % json.dumps(name))
    await page.open(board)
    await page.wait_for("window.rungsFrames > 10 && !document.getElementById('board').hidden",
                        "the board's panel")
    # The line once the game's ticket is in the page.
    ticket_in = ("Array.from(document.querySelectorAll('#now span'), line => line.textContent)"
                 ".some(text => /^Playing for the board as %s( \\(attempt \\d+\\))?\\.$/"
                 ".test(text))" % name)
    # A game asks for its ticket as the instructions show; a program that
    # asks for it on the title (and starts the title again on its clock) is
    # given it before the instructions.
    with contextlib.suppress(RuntimeError):
        await until(lambda: server.asked("/api/tickets"), "a ticket asked for on the title",
                    seconds=5)
        await page.wait_for(ticket_in, "the title's line for the board")
        await page.animation_frames(10)
    await page.press("x", "KeyX", 88)
    await frames_after(page, 18, "the instructions")
    try:
        await until(lambda: server.asked("/api/tickets"), "the page to ask for a ticket")
        await page.wait_for(ticket_in, "the line for the board before the game")
    except RuntimeError:
        fail("no ticket came: the line says %r; the board's log: %s"
             % (await page.evaluate(NOW), "".join(server.lines)))
        return

    # One game from the title, standing against the wall left of the
    # start: the walkers of stage 1, which keep to their timetable, take
    # a life every 21 s or so (the climbers, which go where the clock
    # draws, may spare a figure that walks right for minutes). From about
    # when the game is over (5,000 frames), X every second leaves the
    # game-over screen for the title.
    await page.press("x", "KeyX", 88)
    await page.key("keyDown", "ArrowLeft", "ArrowLeft", 37)
    await page.wait_for("%s.includes('For the board as %s.')" % (NOW, name),
                        "the game's line for the board")
    started = time.monotonic()
    first_frame = await page.evaluate("rungsFrames")
    ended = "!document.getElementById('share-line').hidden"  # the run of the game, offered
    while not await page.evaluate(ended):
        if time.monotonic() - started > 240:
            fail("no game over in 240 s")
            return
        await asyncio.sleep(1)  # X once a second, on purpose
        if await page.evaluate("rungsFrames") - first_frame > 5400:
            await page.press("x", "KeyX", 88)
    await page.key("keyUp", "ArrowLeft", "ArrowLeft", 37)
    played = time.monotonic() - started
    # The end of the game: its result, to submit and share by touch.
    await page.wait_for("!document.getElementById('share-line').hidden", "Share this run")
    await page.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
    # The first touch brings the touch controls, and lays the page out again.
    await tap(page, "#result-caption", 3)
    await page.wait_for("!document.getElementById('touch').hidden", "the touch controls")
    await page.animation_frames(4)
    result = await page.evaluate(
        "(() => { const high = id => document.getElementById(id).getBoundingClientRect().height;"
        " return {shown: !document.getElementById('result').hidden,"
        " score: document.getElementById('result-score').textContent,"
        " heights: [high('share-run')]}; })()")
    # Each button scrolled to, as a player scrolls the panel.
    await page.evaluate("document.getElementById('share-run').scrollIntoView({block: 'nearest'})")
    await tap(page, "#share-run", 3)
    await page.wait_for("!document.getElementById('share-link').hidden", "the link to copy")
    shared = await page.evaluate("window.rungsRunLink || ''")
    # The run went to the board as the game ended.
    await page.wait_for("document.getElementById('board-answer').textContent"
                        ".startsWith('Listed')", "the board's answer")
    await page.send("Emulation.setTouchEmulationEnabled", enabled=False)
    # A key press, and the page is the desktop's again.
    await page.key("keyDown", "Shift", "ShiftLeft", 16)
    await page.key("keyUp", "Shift", "ShiftLeft", 16)
    await page.wait_for("document.getElementById('touch').hidden", "the controls gone at a key")
    await page.wait_for("Array.from(document.querySelectorAll('#board-rows td'))"
                        ".some(cell => cell.textContent === %s)" % json.dumps(name),
                        "the name in the list")
    await page.wait_for("document.querySelectorAll('#board-rows tr.mine').length === 1",
                        "the player's row marked")
    got = await board_panel(page)
    said = await page.evaluate(NOW)
    kept = await page.evaluate("localStorage.getItem('rungs-board-name')")
    listed = json.loads(server.get("api/scores"))["scores"]
    demo = server.get("api/runs/%d/demo" % listed[0]["id"]) if listed else ""
    clocks = re.findall(r"^(\d+) clock (\d+)$", demo, re.M)
    # The ticket's clock from the last clock line on; the lines before it,
    # on the title, set the title's clock (which nothing draws from).
    ticket_clocks = [line for line in clocks if line[1] != "0"]
    problems = []
    if not re.fullmatch(r"Listed: score \d+, stage [1-4], rank 1( \(attempt \d+\))?",
                        got["answer"]):
        problems.append("the answer is %r" % got["answer"])
    first = listed[0] if listed else {}
    seconds = first.get("game_seconds")
    time_shown = "" if seconds is None else "%d:%02d" % divmod(int(seconds + 0.5), 60)
    if got["rows"][:1] != [["1", name, str(first.get("score")), str(first.get("stage")),
                            str(first.get("attempts", "")), time_shown, "watchrace"]]:
        problems.append("the panel lists %r, the board %r" % (got["rows"], listed))
    if len(ticket_clocks) != 1 or ticket_clocks[0] != clocks[-1]:
        problems.append("the run's clock lines are %r" % clocks)
    if kept != name:
        problems.append("the name is not remembered (%r)" % kept)
    if (not result["shown"] or result["score"] != "Score %s · stage %s" % (
            first.get("score"), first.get("stage"))
            or min(result["heights"]) < 48):
        problems.append("the result panel: %r" % result)
    if not shared.startswith(c.base):
        problems.append("Share this run gave %r" % shared[:80])
    if got["answer"] not in said:
        problems.append("beside the picture: %r" % said)
    if page.errors or got["messages"]:
        problems.append("the page said %r, the console %r" % (got["messages"], page.errors))
    if problems:
        fail("a game for the board: " + "; ".join(problems))
        return
    print("listed    a game of %.0f s: %s; clock %s from frame %s; result panel %r" % (
        played, got["answer"], clocks[-1][1], clocks[-1][0], result), flush=True)

    # "watch" plays the listed run from its link, the board still beside it.
    await page.evaluate("document.querySelector('#board-rows button').scrollIntoView()")
    await page.click("#board-rows button")
    await page.wait_for("location.hash.startsWith('#run=') && window.rungsFrames > 60"
                        " && !document.getElementById('viewer').hidden",
                        "the listed run's replay", navigating=True)
    await page.wait_for("!document.getElementById('viewer-whose').hidden", "whose run it is")
    got = await page.evaluate(
        "({link: location.href, messages: document.getElementById('messages').textContent,"
        " board: !document.getElementById('board').hidden,"
        " whose: document.getElementById('viewer-whose').textContent})")
    whose = "The run of %s: score %s, stage %s on %s" % (
        name, first.get("score"), first.get("stage"), first.get("date", "")[:10])
    if (got["messages"] or not got["board"] or got["whose"] != whose
            or inflate_link(got["link"]).decode() != demo):
        fail("watch: %r" % {**got, "link": got["link"][:80]})
    else:
        print("watch     plays the listed run from its link (%d letters); %s"
              % (len(got["link"].split("#run=")[1]), got["whose"]), flush=True)

    # "race" plays a game against the listed run's ghost, from its link.
    await page.evaluate("document.querySelector('#board-rows button').scrollIntoView()")
    await page.click("#board-rows button:nth-of-type(2)")
    await page.wait_for("location.hash.startsWith('#ghost=') && window.rungsFrames > 60",
                        "the race against the listed run", navigating=True)
    got = await page.evaluate(
        "({link: location.href, messages: document.getElementById('messages').textContent})")
    if got["messages"] or inflate_link(got["link"].replace("#ghost=", "#run=")).decode() != demo:
        fail("race: %r" % {**got, "link": got["link"][:80]})
    else:
        print("race      a game against the listed run's ghost", flush=True)

