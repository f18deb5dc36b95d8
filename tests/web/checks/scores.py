"""The saved scores are kept in the browser's storage: across a reload and
in another copy of the page, listed beside the picture, each replay watched
from its button (as the Linux program plays it, trace for trace) and shared
as a run's link; a damaged table there is set aside with its message, and
a browser that refuses its storage keeps them in memory, and says so."""

import json
import os

from support.checking import fail
from web import ROOT
from web.game import SCORES, inflate_link, no_console_errors, put_scores, run_linux

NAME = "scores"
TITLE = "saved scores"


async def shown_scores(page):
    return await page.evaluate(
        "Array.from(document.querySelectorAll('#score-rows tr'), row =>"
        " Array.from(row.cells, cell => cell.textContent))")


async def run(c):
    page = c.page
    demo = "tests/demos/stage_start.demo"  # 5 seconds, ended by its quit line
    status, stderr, trace = run_linux(c.rungs, ["--playdemo", demo], c.work)
    final = json.loads(trace.rstrip(b"\n").rsplit(b"\n", 1)[-1])
    score = final.get("score", 0)
    replay = "20261216-190624-%d.demo" % score
    table = ("rungs-scores 1\n# score  made  stage  frames  replay\n"
             "%d 2026-12-16T19:06:24Z 1 %d %s\n" % (score, trace.count(b"\n"), replay))

    # A second copy of the page (as another tab would be) in a frame of the
    # first: it takes the scores the first saves. (The copy with the focus
    # runs, the other stands still.)
    await page.open(c.base + "index.html?windowed")
    await page.wait_for("window.rungsFrames > 10", "the frames")
    await page.evaluate("(() => { const other = document.createElement('iframe');"
                        " other.id = 'other'; other.src = 'index.html?windowed';"
                        " document.body.appendChild(other); })()")
    other = "document.getElementById('other').contentWindow"
    await page.wait_for("%s.rungsFrames > 10" % other, "the other copy's frames")
    await put_scores(page, table, {replay: open(os.path.join(ROOT, demo)).read()})
    listed = await shown_scores(page)
    await page.wait_for("%s.document.querySelectorAll('#score-rows tr').length > 0" % other,
                        "the other copy to show the score")
    await page.open(c.base + "index.html?windowed")
    await page.wait_for("document.querySelectorAll('#score-rows tr').length > 0", "the table")
    kept = await shown_scores(page)
    print("scores kept across a reload: %s" % kept, flush=True)
    if not listed or listed != kept or kept[0][:2] != ["1", str(score)] or kept[0][4] != "watchsharerace":
        fail("the table is not kept across a reload: %r, then %r" % (listed, kept))
        return
    # Its share button offers the replay as a run's link.
    await page.click("#score-rows button:nth-of-type(2)", "window.rungsRunLink !== undefined")
    shared = inflate_link(await page.evaluate("window.rungsRunLink"))
    if shared != open(os.path.join(ROOT, demo), "rb").read():
        fail("the saved score's link does not carry its replay: %r" % shared[:200])
    await page.click("#score-rows button")
    await page.wait_for("location.search.includes('watch=1') && window.rungsFrames > 30",
                        "the replay's frames", navigating=True)
    if await page.evaluate("document.getElementById('messages').textContent"):
        fail("watch: " + await page.evaluate("document.getElementById('messages').textContent"))
    # The replay watched is the run, trace for trace (the page stays at the
    # end, for the trace).
    await page.open(c.base + "index.html?windowed&trace&watch=1")
    await page.wait_for("window.rungsDone === true", "the end of the replay")
    got = await page.evaluate("({status: rungsExitStatus, trace: rungsTrace(),"
                              " messages: document.getElementById('messages').textContent})")
    if (got["status"], got["messages"], got["trace"]) != (status, stderr, trace.decode()):
        fail("?watch=1 does not play the replay as the Linux program plays %s (status %s, %r)"
             % (demo, got["status"], got["messages"]))
    else:
        print("watch=1 plays the replay as the Linux program does (%d frames, score %d)"
              % (trace.count(b"\n"), score), flush=True)
    no_console_errors(page)

    # A table damaged in the storage is set aside (once) with its message.
    set_aside = ("Module.FS.readdir(%s).filter(name => name.startsWith('scores.txt.bad-')).length"
                 % json.dumps(SCORES))
    before = await page.evaluate(set_aside)
    await put_scores(page, "rungs-scores 1\n-100 2026-12-16T19:06:24Z 1 5 -\n", {})
    await page.open(c.base + "index.html?windowed")
    await page.wait_for("window.rungsFrames > 10", "the frames after a damaged table")
    damaged = await page.evaluate(
        "({messages: document.getElementById('messages').textContent,"
        " rows: document.querySelectorAll('#score-rows tr').length,"
        " none: !document.getElementById('no-scores').hidden})")
    await page.open(c.base + "index.html?windowed")
    await page.wait_for("window.rungsFrames > 10", "the frames after that")
    after = await page.evaluate(
        "({messages: document.getElementById('messages').textContent,"
        " aside: %s - %d})" % (set_aside, before))
    print("damaged table: %s; on the next visit: %s" % (damaged["messages"].strip(), after),
          flush=True)
    if ("set aside as " + SCORES + "/scores.txt.bad-" not in damaged["messages"]
            or damaged["rows"] or not damaged["none"] or after["messages"]
            or after["aside"] != 1):
        fail("a damaged table: %r, then %r" % (damaged, after))

    # A browser that refuses its storage: one line, and the scores in memory.
    refuse = await page.send("Page.addScriptToEvaluateOnNewDocument", source=(
        "IDBFactory.prototype.open = () => { throw new DOMException('refused', 'SecurityError'); };"))
    try:
        await page.open(c.base + "index.html?windowed")
        await page.wait_for("window.rungsFrames > 10", "the frames without storage")
        await put_scores(page, table, {replay: "rungs-demo 1\n"})
        refused = await page.evaluate(
            "({messages: document.getElementById('messages').textContent,"
            " rows: document.querySelectorAll('#score-rows tr').length})")
    finally:
        await page.send("Page.removeScriptToEvaluateOnNewDocument", identifier=refuse["identifier"])
    print("storage refused: %s" % refused["messages"].strip(), flush=True)
    if (refused["messages"] != "rungs: the scores are not saved: the browser's storage refused"
            " them (refused)\n" or refused["rows"] != 1):
        fail("a browser that refuses its storage: %r" % refused)
