"""The settings box in the page: D given to the walk right and the music
turned down are kept in the browser's storage across a reload, where D
walks (the recording writes RIGHT); a damaged settings.ini is set aside
with its message; ?reset-settings removes the file."""

import json
import re

from support.checking import fail
from web.game import SCORES, frames_after, no_console_errors, recording_after

NAME = "settings"
TITLE = "settings"


async def run(c):
    page = c.page
    settings = SCORES + "/settings.ini"
    exists = "Module.FS.analyzePath(%s).exists" % json.dumps(settings)
    read = "new TextDecoder().decode(Module.FS.readFile(%s))" % json.dumps(settings)
    await page.open(c.base + "index.html?reset-settings")
    await page.wait_for("window.rungsDone === true", "?reset-settings to end")
    await page.open(c.base + "index.html?windowed")
    await page.wait_for("window.rungsFrames > 30", "the frames")
    if await page.evaluate(exists):
        fail("?reset-settings left settings.ini")
    # Pause, the settings box; the music one step down; on RIGHT's key, D.
    for key, code, key_code in (("p", "KeyP", 80), ("s", "KeyS", 83),
                                ("ArrowLeft", "ArrowLeft", 37), ("ArrowDown", "ArrowDown", 40),
                                ("ArrowDown", "ArrowDown", 40), ("ArrowDown", "ArrowDown", 40),
                                ("Enter", "Enter", 13), ("d", "KeyD", 68),
                                ("Escape", "Escape", 27), ("p", "KeyP", 80)):
        await page.press(key, code, key_code)
    await page.wait_for(exists, "the settings to be saved")
    await page.evaluate("Module.onRungsScores()")  # the storage has them when this ends

    await page.open(c.base + "index.html?windowed&record")
    await page.wait_for("window.rungsFrames > 30", "the frames after a reload")
    saved = await page.evaluate(read)
    # D held for half a second of the game's frames.
    await page.key("keyDown", "d", "KeyD", 68)
    await frames_after(page, 30, "the walk on D")
    await page.key("keyUp", "d", "KeyD", 68)
    recorded = await recording_after(page, "the walk on D")
    print("settings kept across a reload: %s; D recorded as %s"
          % (", ".join(line for line in saved.splitlines() if line in ("music = 9", "right = D")),
             "RIGHT" if re.search(r"^\d+ RIGHT$", recorded, re.M) else "?"), flush=True)
    if "music = 9" not in saved.splitlines() or "right = D" not in saved.splitlines():
        fail("the settings box's changes are not kept: %r" % saved)
    if not re.search(r"^\d+ RIGHT$", recorded, re.M) or re.search(r"\bD$", recorded, re.M):
        fail("D does not walk right after a reload: %r" % recorded[-200:])
    no_console_errors(page)

    # A damaged file, set aside with its one line (the console's only error).
    await page.evaluate("(async () => { Module.FS.writeFile(%s, 'version = 1\\n[keys]\\nright = Nokey\\n');"
                        " await Module.onRungsScores(); })()" % json.dumps(settings))
    await page.open(c.base + "index.html?windowed")
    await page.wait_for("window.rungsFrames > 10", "the frames after a damaged settings.ini")
    damaged = await page.evaluate(
        "({messages: document.getElementById('messages').textContent, file: %s,"
        " aside: Module.FS.readdir(%s).filter(name => name.startsWith('settings.ini.bad-')).length})"
        % (exists, json.dumps(SCORES)))
    print("damaged settings.ini: %s" % damaged["messages"].strip(), flush=True)
    if ('is damaged (line 3: no key is named "Nokey")' not in damaged["messages"]
            or damaged["file"] or damaged["aside"] < 1):
        fail("a damaged settings.ini: %r" % damaged)
    if len(page.errors) != 1:
        fail("the console has other errors: " + " | ".join(page.errors))
