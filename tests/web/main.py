"""tools/check-web: the page's checks in one headless Chromium, or the time
to the title over several first visits."""

import argparse
import asyncio
import os
import time

from support.checking import fail, failures
from web import ROOT
from web.checks import ALL
from web.checks.title_time import TITLE_LIMIT_MS, title_time
from web.devtools import chromium_page
from web.game import Context
from web.site import serve, stop

USAGE = """tools/check-web [--only NAME]... [SITE [LINUX_RUNGS]]   (build-web and build/rungs)
       tools/check-web --list
       tools/check-web --title-times N [SITE]"""


def options(args):
    names = [check.NAME for check in ALL]
    parser = argparse.ArgumentParser(
        prog="tools/check-web", usage=USAGE,
        description="Tests the page in SITE in headless Chromium, driven over the DevTools"
        " protocol, against the Linux program: every check, or those named.",
        epilog="checks, in the order they run: " + ", ".join(names))
    parser.add_argument("--only", action="append", metavar="NAME", choices=names,
                        help="run this check (more than one may be given)")
    parser.add_argument("--list", action="store_true", help="list the checks")
    parser.add_argument("--title-times", type=int, metavar="N",
                        help="only the time to the title, each in a new browser, N times")
    parser.add_argument("site", nargs="?", metavar="SITE", default=os.path.join(ROOT, "build-web"),
                        help="the built page (build-web)")
    parser.add_argument("rungs", nargs="?", metavar="LINUX_RUNGS",
                        default=os.path.join(ROOT, "build", "rungs"),
                        help="the Linux program to compare with (build/rungs)")
    return parser.parse_args(args)


async def title_times(base, runs):
    # Each run opens the page in a new browser, as on a first visit.
    times = []
    for _ in range(runs):
        async with chromium_page() as (page, _work):
            times.append(await title_time(page, base))
        print("title shown %.0f ms after opening the page" % times[-1], flush=True)
    print("median %.0f ms (target: at most %d)" % (sorted(times)[len(times) // 2], TITLE_LIMIT_MS))


async def checks(chosen, base, rungs, site):
    async with chromium_page() as (page, work):
        c = Context(page, base, rungs, work, site)
        for check in chosen:
            started = time.monotonic()
            try:
                await check.run(c)
            except Exception as error:  # a check that cannot go on; the next may
                fail("%s: %s" % (check.TITLE, error))
            print("check-web: %-20s %6.1f s" % (check.TITLE, time.monotonic() - started),
                  flush=True)


def main(args):
    chosen = options(args)
    if chosen.list:
        for check in ALL:
            print("%-11s %s" % (check.NAME, check.TITLE))
        return 0
    site, rungs = os.path.abspath(chosen.site), os.path.abspath(chosen.rungs)
    server = serve(site)
    base = "http://127.0.0.1:%d/" % server.server_address[1]
    try:
        if chosen.title_times:
            asyncio.run(title_times(base, chosen.title_times))
            return 0
        wanted = set(chosen.only or [check.NAME for check in ALL])
        asyncio.run(checks([check for check in ALL if check.NAME in wanted], base, rungs, site))
    finally:
        stop(server)
    if failures:
        print("check-web: %d failed" % len(failures))
        return 1
    print("check-web: all passed")
    return 0
