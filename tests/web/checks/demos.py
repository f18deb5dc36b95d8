"""Every demo of tests/demos, as it is and with ?stage=1 to 4, played in the
page with ?headless&trace gives the Linux program's exit status, messages
and trace, byte for byte (a faulty demo: the same FILE:LINE: message)."""

import time

from support.checking import fail
from web.game import compare_trace, demo_names, run_linux

NAME = "demos"
TITLE = "the demos"


async def run(c):
    page = c.page
    for demo in demo_names():
        for stage in ("", "1", "2", "3", "4"):
            path = "tests/demos/" + demo
            name = demo + (" --stage " + stage if stage else "")
            args = (["--stage", stage] if stage else []) + ["--playdemo", path]
            status, stderr, trace = run_linux(c.rungs, args, c.work)
            query = "headless&trace" + ("&stage=" + stage if stage else "") + "&playdemo=" + path
            started = time.monotonic()
            await page.open(c.base + "index.html?" + query)
            await page.wait_for("window.rungsDone === true", "the end of " + name)
            seconds = time.monotonic() - started
            problems = await compare_trace(page, status, stderr, trace)
            if problems:
                fail("%s: %s" % (name, "; ".join(problems)))
            else:
                frames = trace.count(b"\n") if trace else 0
                what = "%d frames" % frames if trace else "status %d: %s" % (status, stderr.strip())
                print("same      %s (%s, %.2f s)" % (name, what, seconds), flush=True)
