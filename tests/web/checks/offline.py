"""After one visit the page opens and plays with no network: the title's
frames run and a demo played before plays again to the Linux trace. A new
version is taken whole (the visit after it is found), never a mix; a site
caught half published is not taken. Chromium would install the page."""

import json
import os
import shutil

from support.checking import fail
from web.game import no_console_errors, play_demo
from web.site import serve, site_version, stop, write_service_worker

NAME = "offline"
TITLE = "offline"


async def cached_files(page):
    """The page's caches: {name: {path: SHA-256 of the body}}."""
    return await page.evaluate(
        "(async () => { const all = {}; for (const name of await caches.keys()) {"
        " const cache = await caches.open(name); all[name] = {};"
        " for (const request of await cache.keys()) { const body = await (await cache.match(request))"
        ".arrayBuffer(); all[name][new URL(request.url).pathname] = Array.from(new Uint8Array("
        "await crypto.subtle.digest('SHA-256', body)), b => b.toString(16).padStart(2, '0')).join('');"
        " } } return all; })()")


async def run(c):
    page, rungs, work = c.page, c.rungs, c.work
    # A copy of the site on a server of its own: an origin of its own, with
    # its own service worker.
    copy = os.path.join(work, "offline-site")
    shutil.copytree(c.site, copy)
    server = serve(copy)
    port = server.server_address[1]
    base = "http://127.0.0.1:%d/" % port
    demo = "tests/demos/stage_start.demo"
    version, files = site_version(copy)
    prefix = "rungs / "
    try:
        await page.open(base + "index.html?windowed")
        await page.wait_for("navigator.serviceWorker.controller !== null",
                            "the service worker to take the page")
        installable = await page.send("Page.getInstallabilityErrors")
        if installable["installabilityErrors"]:
            fail("Chromium would not install the page: %r" % installable["installabilityErrors"])
        caches = await cached_files(page)
        want = {"/" + name: sha for name, sha in files.items()}
        if caches.get(prefix + version) != want:
            fail("the cache of version %s holds %r" % (version, sorted(caches.get(prefix + version, {}))))
        problem = await play_demo(page, base, demo, rungs, work)
        if problem:
            fail("%s online: %s" % (demo, problem))

        # No network: the server stopped, the browser offline, its own cache off.
        await page.send("Network.enable")
        await page.send("Network.setCacheDisabled", cacheDisabled=True)
        await page.send("Network.emulateNetworkConditions", offline=True, latency=0,
                        downloadThroughput=-1, uploadThroughput=-1)
        stop(server)
        try:
            await page.open(base + "index.html?windowed")
            await page.wait_for("window.rungsFrames > 30", "the title's frames offline")
            messages = await page.evaluate("document.getElementById('messages').textContent")
            messages += "".join(error + "\n" for error in page.errors)
            problem = await play_demo(page, base, demo, rungs, work)
        finally:
            await page.send("Network.emulateNetworkConditions", offline=False, latency=0,
                            downloadThroughput=-1, uploadThroughput=-1)
            await page.send("Network.setCacheDisabled", cacheDisabled=False)
            await page.send("Network.disable")
            server = serve(copy, port)
        print("offline: the title runs%s; %s %s" % (", " + messages.strip() if messages else "",
                                                    demo, problem or "plays to the Linux trace"),
              flush=True)
        if messages or problem:
            fail("offline: %r; %s: %s" % (messages, demo, problem))

        # A new version: index.html and page.js changed, the worker written
        # again, as a build does. The first visit after is still the old
        # version whole; the next the new one whole, from its cache alone.
        index = os.path.join(copy, "index.html")
        text = open(index).read()
        with open(index, "w") as file:
            file.write(text.replace("</body>", "<!-- new -->\n</body>"))
        with open(os.path.join(copy, "page.js"), "a") as file:
            file.write("window.rungsNewVersion = true;\n")
        write_service_worker(copy)
        new_version, new_files = site_version(copy)
        mark = ("({page: document.documentElement.outerHTML.includes('<!-- new -->'),"
                " script: window.rungsNewVersion === true})")
        await page.open(base + "index.html?windowed")
        await page.wait_for("window.rungsFrames > 10", "the frames of the old version")
        first = await page.evaluate(mark)
        await page.wait_for("caches.keys().then(names => names.includes(%s) && !names.includes(%s))"
                            % (json.dumps(prefix + new_version), json.dumps(prefix + version)),
                            "the new version to take over")
        await page.open(base + "index.html?windowed")
        await page.wait_for("window.rungsFrames > 10", "the frames of the new version")
        second = await page.evaluate(mark)
        caches = await cached_files(page)
        whole = caches.get(prefix + new_version) == {"/" + n: s for n, s in new_files.items()}
        print("a new version: the visit after it %s, the next %s; %s cached whole: %s"
              % (first, second, new_version, whole), flush=True)
        if first != {"page": False, "script": False} or second != {"page": True, "script": True}:
            fail("a new version is not taken whole: %r, then %r" % (first, second))
        if not whole or set(caches) - {prefix + "demos"} != {prefix + new_version}:
            fail("the caches after a new version: %r" % {k: sorted(v) for k, v in caches.items()})

        # Half published: the worker of a next version, but a file not yet
        # its own. The install fails and the version in use stays.
        with open(os.path.join(copy, "page.css"), "a") as file:
            file.write("/* next */\n")
        write_service_worker(copy)
        with open(os.path.join(copy, "page.css"), "a") as file:
            file.write("/* not yet */\n")
        await page.evaluate(
            "navigator.serviceWorker.getRegistration().then(r => r.update()).catch(() => null)")
        await page.wait_for("navigator.serviceWorker.getRegistration().then(r =>"
                            " !r.installing && !r.waiting)", "the next version's install to end")
        await page.open(base + "index.html?windowed")
        await page.wait_for("window.rungsFrames > 10", "the frames after a half-published site")
        kept = set(await page.evaluate("caches.keys()")) - {prefix + "demos"}
        print("half published: the caches are %s" % kept, flush=True)
        if kept != {prefix + new_version}:
            fail("a half-published version was taken: %r" % kept)
        no_console_errors(page)
    finally:
        stop(server)
