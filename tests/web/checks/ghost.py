"""Racing a ghost in the page: a game raced against each kind of ghost plays
as the Linux program plays it without one, trace for trace; its stage
times are in the table beside the picture; a ghost's link ("beat this",
#ghost=) races its run; one that cannot race is told in one line and the
game plays without a ghost; the ghost's figure on each frame is where its
own trace draws it; the saved score's "race" starts a game against
its replay."""

import os
import subprocess
import sys

from support.checking import fail
from web import ROOT
from web.game import compare_trace, deflate_link, no_console_errors, put_scores, run_linux

NAME = "ghost"
TITLE = "racing a ghost"

ROWS = ("Array.from(document.querySelectorAll('#stage-time-rows tr'), row =>"
        " Array.from(row.cells, cell => [cell.textContent, cell.className]))")


async def run(c):
    page, base = c.page, c.base
    demo = "tests/demos/stage1_clear.demo"
    status, stderr, trace = run_linux(c.rungs, ["--playdemo", demo], c.work)

    # The same run as its own ghost, and another version's: the same trace;
    # the stage cleared, in the table, even with its ghost.
    cases = (
        # ghost                               said                                   rows
        ("tests/demos/stage1_clear.demo", "", [[["1", ""], ["1:09.06", ""], ["0:00.00", ""],
                                                 ["–", ""]]]),
        ("tests/demos/other_version.demo",
         "rungs: tests/demos/other_version.demo was recorded by rungs 0.0.1", None),
    )
    for ghost, said, rows in cases:
        await page.open(base + "index.html?headless&trace&playdemo=%s&ghost=%s" % (demo, ghost))
        await page.wait_for("window.rungsDone === true", "the end of the race against " + ghost)
        messages = await page.evaluate("document.getElementById('messages').textContent")
        problems = await compare_trace(page, status, messages if said else stderr, trace)
        if said and (not messages.startswith(said) or messages.count("\n") != 1
                     or not messages.endswith(": the game plays without a ghost\n")):
            problems.append("said %r" % messages)
        shown = await page.evaluate(ROWS)
        if rows is not None and shown != rows:
            problems.append("stage times %r" % shown)
        if problems:
            fail("raced against %s: %s" % (ghost, "; ".join(problems)))
        else:
            print("same      trace raced against %s; stage times %r" % (ghost, shown), flush=True)

    # The ghost's figure on each frame (?ghost-trace) is where the ghost's
    # own trace draws it, stage by stage, as on Linux.
    ghost = "tests/demos/game_over.demo"
    await page.open(base + "index.html?headless&trace&playdemo=%s&ghost=%s&ghost-trace"
                    % (demo, ghost))
    await page.wait_for("window.rungsDone === true", "the end of the race traced")
    figures = await page.evaluate("rungsGhostTrace()")
    _, _, own = run_linux(c.rungs, ["--playdemo", ghost], c.work)
    paths = [os.path.join(c.work, name) for name in ("ghost.txt", "own.jsonl", "player.jsonl")]
    for path, data in zip(paths, ((figures or "").encode(), own, trace)):
        with open(path, "wb") as file:
            file.write(data)
    checked = subprocess.run([sys.executable, os.path.join(ROOT, "tests/cli/ghost_trace_check.py"),
                              *paths], capture_output=True, text=True)
    if figures is None or checked.returncode != 0:
        fail("the ghost's figure per frame: %s" % (checked.stdout.strip()[:300] or "none"))
    else:
        print("ghost     %s" % checked.stdout.strip(), flush=True)

    # A ghost's link races its run; a bomb of a link is told in one line.
    text = open(os.path.join(ROOT, demo), "rb").read()
    dare = deflate_link(base + "index.html?windowed", text).replace("#run=", "#ghost=")
    bomb = deflate_link(base + "index.html?windowed",
                        b"rungs-demo 1\n" + b"#" * (2 << 20)).replace("#run=", "#ghost=")
    for what, link, said in (("dare", dare, ""),
                             ("bomb", bomb, "rungs: the ghost's link: the link holds more than")):
        await page.open("about:blank")
        await page.open(link)
        await page.wait_for("window.rungsFrames > 30", "the frames of the " + what)
        messages = await page.evaluate("document.getElementById('messages').textContent")
        if (said and (not messages.startswith(said) or messages.count("\n") != 1)) or \
                (not said and messages):
            fail("the %s link: %r" % (what, messages))
        else:
            print("%-9s link plays: %r" % (what, messages.strip()), flush=True)

    # A saved score's "race" starts a game against its replay.
    await page.open(base + "index.html?windowed")
    await page.wait_for("window.rungsFrames > 10", "the frames")
    replay = "20261216-190624-5300.demo"
    await put_scores(page, "rungs-scores 1\n5300 2026-12-16T19:06:24Z 2 4435 %s\n" % replay,
                     {replay: text.decode()})
    await page.wait_for("document.querySelectorAll('#score-rows button').length === 3",
                        "the score's buttons")
    await page.click("#score-rows button:nth-of-type(3)")
    await page.wait_for("location.search.includes('ghost=') && window.rungsFrames > 30",
                        "the race's frames", navigating=True)
    got = await page.evaluate("({search: location.search,"
                              " messages: document.getElementById('messages').textContent})")
    if got["messages"] or replay not in got["search"]:
        fail("race from a saved score: %r" % got)
    else:
        print("race      from a saved score: %s" % got["search"], flush=True)
    no_console_errors(page)
