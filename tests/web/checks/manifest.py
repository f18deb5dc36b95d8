"""The manifest a browser installs the page by: its fields, its icons there
at their sizes, and Chromium reads it without a complaint."""

import json
import os

from support.checking import fail
from web.pictures import png_size

NAME = "manifest"
TITLE = "manifest"


async def run(c):
    manifest = json.load(open(os.path.join(c.site, "manifest.webmanifest")))
    want = {"name": "Rungs", "start_url": "./", "display": "fullscreen"}
    problems = ["%s is %r, not %r" % (key, manifest.get(key), value)
                for key, value in want.items() if manifest.get(key) != value]
    problems += ["no " + key for key in ("short_name", "theme_color", "background_color")
                 if not manifest.get(key)]
    if not str(manifest.get("orientation", "")).startswith("landscape"):
        problems.append("orientation is %r" % manifest.get("orientation"))
    sizes = set()
    for icon in manifest.get("icons", []):
        path = os.path.join(c.site, icon["src"])
        size = png_size(path) if os.path.exists(path) else None
        if size is None or icon.get("type") != "image/png" or icon.get("sizes") != "%dx%d" % size:
            problems.append("icon %s: %r, the file %s" % (icon["src"], icon, size or "missing"))
        else:
            sizes.add(size)
    if not {(192, 192), (512, 512)} <= sizes:
        problems.append("icons of %s, not 192 and 512" % sorted(sizes))
    await c.page.open(c.base + "index.html?windowed")
    read = await c.page.send("Page.getAppManifest")
    if read["errors"] or not read["url"].endswith("/manifest.webmanifest"):
        problems.append("Chromium reads %r: %r" % (read["url"], read["errors"]))
    if problems:
        fail("the manifest: " + "; ".join(problems))
    else:
        print("manifest: %s, %s, icons %s" % (manifest["display"], manifest["orientation"],
                                              sorted(sizes)), flush=True)
