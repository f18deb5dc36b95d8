"""Run links: each demo's `rungs --link` plays in the page to its Linux
trace; hostile links are told in one line and run nothing, and the title
plays on; a game that ends in the page is offered as a link, which plays
it again frame for frame."""

import base64
import json
import os
import subprocess
import zlib

from support.checking import fail
from web import ROOT
from web.devtools import TIMEOUT
from web.game import (compare_trace, deflate_link, demo_names, frames_after, inflate_link,
                      open_link, run_linux)

NAME = "links"
TITLE = "run links"


async def run(c):
    page, base, rungs, work = c.page, c.base, c.rungs, c.work
    for demo in demo_names():
        path = "tests/demos/" + demo
        made = subprocess.run([rungs, "--link", path, "--base", base + "index.html?headless&trace"],
                              cwd=ROOT, capture_output=True, timeout=TIMEOUT)
        status, stderr, trace = run_linux(rungs, ["--playdemo", path], work)
        if made.returncode != 0:
            if made.returncode != 2 or made.stderr.decode() != stderr:
                fail("rungs --link %s: status %d, %r; played: %r"
                     % (demo, made.returncode, made.stderr.decode(), stderr))
            else:
                print("no link   %s: %s" % (demo, stderr.strip()), flush=True)
            continue
        link = made.stdout.decode().strip()
        await open_link(page, link)
        await page.wait_for("window.rungsDone === true", "the end of the link of " + demo)
        problems = await compare_trace(page, status, stderr.replace(path, "run.demo"), trace)
        if problems:
            fail("the link of %s: %s" % (demo, "; ".join(problems)))
        else:
            print("same      link of %s (%d letters)" % (demo, len(link.split("#run=")[1])),
                  flush=True)

    # Hostile links, in a window: the one line that says what is wrong, no
    # script or element of theirs, and the title's frames run on.
    bad_key = open(os.path.join(ROOT, "tests", "demos", "bad_key.demo"), "rb").read()
    marks = ('<script>window.taken = 1</script>', '"><img src=x onerror="window.taken = 1">')
    hostile = (b"rungs-demo 1\n# " + marks[0].encode() + b"\n# " + marks[1].encode()
               + b"\n0 clock 1765843200\n0 " + marks[1].encode() + b"\n")
    # A good demo whose version word is markup: it plays, after its notice.
    version = (b'rungs-demo 1\nversion "><img/src=x/onerror=window.taken=1>\n'
               b"0 clock 1765843200\n0 -\n")
    window = base + "index.html?windowed"
    cases = (
        # what                 link                                          message
        ("not base64url",      window + "#run=%25%25<b>",                    "rungs: the link is not base64url text"),
        ("no run",             window + "#run=",                             "rungs: the link holds no run"),
        ("not compressed",     window + "#run=" + base64.urlsafe_b64encode(b"rungs-demo 1\n").decode().rstrip("="),
                                                                             "rungs: the link is not a compressed demo"),
        ("a deflate bomb",     deflate_link(window, bytes(256 << 20)),       "rungs: the link holds more than 1048576 bytes of demo"),
        ("a faulty line",      deflate_link(window, bad_key),                'run.demo:3: unknown key "JUMP"'),
        ("markup in the demo", deflate_link(window, hostile),                "run.demo:5: unknown key"),
        ("markup as version",  deflate_link(window, version),                'rungs: run.demo was recorded by rungs "><img'),
    )
    for what, link, message in cases:
        await open_link(page, link)
        await page.wait_for("window.rungsFrames > 30", "the title after a link with " + what)
        got = await page.evaluate(
            "({messages: document.getElementById('messages').textContent, taken: window.taken,"
            " markup: document.querySelectorAll('img, #messages *').length,"
            " frames: window.rungsFrames})")
        await frames_after(page, 30, "the title's frames after a link with " + what)
        problems = []
        if not got["messages"].startswith(message) or got["messages"].count("\n") != 1:
            problems.append("the page says %r" % got["messages"])
        if got.get("taken") is not None or got["markup"]:
            problems.append("the link's markup ran or was put into the page")
        if len(page.errors) != 1:
            problems.append("the console has %r" % page.errors)
        if problems:
            fail("a link with %s: %s" % (what, "; ".join(problems)))
        else:
            print("told      a link with %s: %s" % (what, got["messages"].strip()), flush=True)

    # A deflate bomb of 2 million letters (1.5 GiB of demo) is refused having
    # fed the inflater no more than the bound needs (the bound, 1 MiB, is
    # made from about 1 KB): the browser never inflates the rest.
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    zeros = bytes(1 << 20)
    packed = b"".join(packer.compress(zeros) for _ in range(1536)) + packer.flush()
    fragment = base64.urlsafe_b64encode(packed).decode().rstrip("=")
    got = await page.evaluate("""(async () => {
        const Real = window.DecompressionStream;
        let fed = 0;
        // The inflater, with a count of the bytes given to it.
        window.DecompressionStream = function (format) {
          const real = new Real(format);
          const counter = new TransformStream({
            transform(chunk, out) { fed += chunk.length; out.enqueue(chunk); } });
          counter.readable.pipeTo(real.writable).catch(() => {});
          return { writable: counter.writable, readable: real.readable };
        };
        const started = performance.now();
        let message = '';
        try { await RungsShare.readRunLink(%s); } catch (error) { message = error.message; }
        window.DecompressionStream = Real;
        return { fed: fed, message: message, ms: performance.now() - started };
    })()""" % json.dumps(fragment))
    if got["message"] != "the link holds more than 1048576 bytes of demo" or got["fed"] > 16384:
        fail("a 2 M-letter deflate bomb: %r after %d of its %d bytes"
             % (got["message"], got["fed"], len(packed)))
    else:
        print("told      a deflate bomb of %d letters after %d of its bytes (%.0f ms)"
              % (len(fragment), got["fed"], got["ms"]), flush=True)

    # A game played to its end in the page (the game-over demo, in a window):
    # the page offers its link, which plays the game again.
    path = "tests/demos/game_over.demo"
    await page.open(base + "index.html?windowed&playdemo=" + path)
    await page.wait_for("!document.getElementById('share-line').hidden", "the run's link")
    await page.click("#share-run", "document.getElementById('share-note').textContent !== ''")
    got = await page.evaluate(
        "({link: window.rungsRunLink, field: document.getElementById('share-link').value,"
        " note: document.getElementById('share-note').textContent})")
    link = got["link"]
    if not link.startswith(base + "index.html#run=") or got["field"] != link:
        fail("the run's link is %r, its field %r" % (link, got["field"]))
        return
    demo = os.path.join(work, "offered.demo")
    open(demo, "wb").write(inflate_link(link))
    status, stderr, trace = run_linux(rungs, ["--playdemo", demo], work)
    await open_link(page, link.replace("index.html#", "index.html?headless&trace#"))
    await page.wait_for("window.rungsDone === true", "the end of the offered run")
    problems = await compare_trace(page, status, stderr, trace)
    final = json.loads(trace.splitlines()[-1]) if trace else {}
    if final.get("in_game") != 0 or not trace or trace.count(b"\n") < 4400:
        problems.append("the offered run is not the whole game (%d frames)"
                        % (trace.count(b"\n") if trace else 0))
    if problems:
        fail("the offered run: " + "; ".join(problems))
    else:
        print("offered   the game of %s: %d letters, %s, replays to the same trace"
              % (path, len(link.split("#run=")[1]), got["note"]), flush=True)
