"""Queries the program cannot run end as the desktop ends: a message, the
exit status, rungsDone; a run that ends before its first frame shows what
it printed and the page stays (no reload)."""

import asyncio

from support.checking import fail

NAME = "queries"
TITLE = "odd queries"

CASES = (
    # query                            status  shown in
    ("headless&playdemo=", 2, "messages"),
    ("headless&playdemo=a%25ZZ.demo", 2, "messages"),
    ("headless&playdemo=demos/", 2, "messages"),
    ("windowed&watch=6", 2, "messages"),
    ("windowed&watch=1", 2, "messages"),  # no scores saved yet (the scores check comes later)
    ("windowed&version", 0, "output"),
    ("windowed&help", 0, "output"),
)


async def run(c):
    page = c.page
    for query, status, shown in CASES:
        await page.open(c.base + "index.html?" + query)
        await page.wait_for("window.rungsDone === true", "the end of ?" + query)
        await page.evaluate("window.rungsStayed = true")
        # A span on purpose: a reload would come within it.
        await asyncio.sleep(1.5)
        got = await page.evaluate(
            "({status: rungsExitStatus, stayed: window.rungsStayed === true,"
            " text: document.getElementById('%s').textContent})" % shown)
        if got["status"] != status or not got["stayed"] or not got["text"].strip():
            fail("?%s: %r (wanted status %d, the page staying, text in #%s)"
                 % (query, got, status, shown))
        else:
            print("as wanted ?%s: %s" % (query, got["text"].strip().splitlines()[0]), flush=True)
