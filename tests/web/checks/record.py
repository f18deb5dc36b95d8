"""With ?record, the page's link saves a demo that holds the game's keys and
that the Linux program plays."""

import os
import re
import subprocess

from support.checking import fail
from web.devtools import TIMEOUT, until
from web.game import recording_after

NAME = "record"
TITLE = "recording"


async def run(c):
    page = c.page
    downloads = os.path.join(c.work, "downloads")
    os.makedirs(downloads)
    await page.send("Browser.setDownloadBehavior", behavior="allow", downloadPath=downloads)
    await page.open(c.base + "index.html?windowed&record")
    await page.wait_for("window.rungsFrames > 30", "the frames")
    await page.press("x", "KeyX", 88)
    await recording_after(page, "the press of X")
    await page.click("#save-demo")
    saved = os.path.join(downloads, "rungs.demo")
    try:
        await until(lambda: os.path.exists(saved), "the saved demo", seconds=10)
    except RuntimeError:
        fail("the link saved no demo")
        return
    text = open(saved).read()
    played = subprocess.run([c.rungs, "--headless", "--playdemo", saved], capture_output=True,
                            timeout=TIMEOUT)
    print("saved demo: %d lines, played on Linux with status %d"
          % (text.count("\n"), played.returncode), flush=True)
    if not text.startswith("rungs-demo 1\n") or not re.search(r"^\d+ X$", text, re.M):
        fail("the saved demo does not hold the press of X: %r" % text[:200])
    if played.returncode != 0:
        fail("the saved demo does not play: " + played.stderr.decode().strip())
