"""Headless Chromium driven over the DevTools protocol: a browser of its own
(a new profile each time) and its page, with the page's console errors kept
as they come, and waits on the page's own expressions."""

import asyncio
import contextlib
import json
import os
import shutil
import subprocess
import tempfile
import time
import urllib.request

import websockets

from support.checking import wait_until

TIMEOUT = 120  # seconds for any one wait


def start_chromium(profile):
    command = [
        shutil.which("chromium") or "chromium",
        "--headless",
        "--no-sandbox",
        "--disable-gpu",
        "--enable-unsafe-swiftshader",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--no-first-run",
        "--no-default-browser-check",
        "--mute-audio",
        "--user-data-dir=" + profile,
        "--remote-debugging-port=0",
        "about:blank",
    ]
    log = open(os.path.join(profile, "chromium.log"), "w")
    browser = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT)
    port_file = os.path.join(profile, "DevToolsActivePort")

    def port():
        if browser.poll() is not None:
            raise RuntimeError("chromium ended at start; see " + log.name)
        lines = open(port_file).read().split() if os.path.exists(port_file) else []
        return int(lines[0]) if len(lines) >= 2 else None

    try:
        return browser, wait_until(port, "chromium's DevTools port", 30)
    except BaseException:
        browser.kill()
        browser.wait()
        raise


async def until(condition, what, seconds=TIMEOUT, every=0.05):
    """Calls `condition` (on this side, not the page's) until it returns
    something true, and returns that; RuntimeError after `seconds`."""
    deadline = time.monotonic() + seconds
    while True:
        got = condition()
        if got:
            return got
        if time.monotonic() > deadline:
            raise RuntimeError("timed out waiting for " + what)
        await asyncio.sleep(every)


class Page:
    """One page target: commands, and the console's errors as they come."""

    def __init__(self, socket):
        self.socket = socket
        self.next_id = 0
        self.pending = {}
        self.errors = []
        self.reader = asyncio.ensure_future(self.read())

    async def read(self):
        async for text in self.socket:
            message = json.loads(text)
            if "id" in message:
                future = self.pending.pop(message["id"], None)
                if future and not future.done():
                    future.set_result(message)
                continue
            method, params = message.get("method"), message.get("params", {})
            if method == "Runtime.consoleAPICalled" and params["type"] == "error":
                self.errors.append(" ".join(str(a.get("value", a.get("description", "")))
                                            for a in params["args"]))
            elif method == "Runtime.exceptionThrown":
                details = params["exceptionDetails"]
                self.errors.append(details.get("exception", {}).get("description")
                                   or details.get("text", "exception"))
            elif method == "Log.entryAdded" and params["entry"]["level"] == "error":
                self.errors.append(params["entry"]["text"])

    async def send(self, method, **params):
        self.next_id += 1
        future = asyncio.get_event_loop().create_future()
        self.pending[self.next_id] = future
        await self.socket.send(json.dumps({"id": self.next_id, "method": method,
                                           "params": params}))
        message = await asyncio.wait_for(future, TIMEOUT)
        if "error" in message:
            raise RuntimeError(method + ": " + message["error"]["message"])
        return message["result"]

    async def evaluate(self, expression):
        result = await self.send("Runtime.evaluate", expression=expression, returnByValue=True,
                                 awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError(expression + ": " + result["exceptionDetails"]["text"])
        return result["result"].get("value")

    async def wait_for(self, expression, what, seconds=TIMEOUT, navigating=False):
        """Evaluates `expression` until it is true. While the page goes to a
        new address (`navigating`), it may not answer meanwhile: that is
        asked again."""
        deadline = time.monotonic() + seconds
        while True:
            try:
                if await self.evaluate(expression):
                    return
            except RuntimeError:
                if not navigating:
                    raise
            if time.monotonic() > deadline:
                raise RuntimeError("timed out waiting for " + what)
            await asyncio.sleep(0.02)

    async def animation_frames(self, count):
        """Waits for `count` of the browser's animation frames: the page takes
        the window's events once in each."""
        await self.evaluate("new Promise(done => { let left = %d; const next = () =>"
                            " --left > 0 ? requestAnimationFrame(next) : done();"
                            " requestAnimationFrame(next); })" % count)

    async def resize(self, width, height, scale=1, mobile=False, **more):
        """Emulates a window (or a device's screen) of `width` x `height` CSS
        pixels at `scale`, and waits until the page is laid out in it."""
        await self.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
                        deviceScaleFactor=scale, mobile=mobile, **more)
        await self.wait_for("innerWidth === %d && innerHeight === %d && devicePixelRatio === %s"
                            % (width, height, json.dumps(scale)),
                            "a window of %d x %d at %s" % (width, height, scale))
        await self.animation_frames(2)

    async def open(self, url):
        self.errors = []
        await self.send("Page.navigate", url=url)
        await self.wait_for("document.readyState === 'complete'", "the page to load")

    async def click(self, selector, done=None):
        """Clicks the middle of the element, scrolled into view in its panel
        as a player would scroll to it. With `done` (an expression), clicks
        again until it holds: a page still laying itself out under a loaded
        machine may move the element between finding it and the click."""
        for _ in range(5):
            box = await self.evaluate(
                "(() => { const e = document.querySelector(%s);"
                " e.scrollIntoView({block: 'nearest'}); const r = e.getBoundingClientRect();"
                " return [r.x + r.width / 2, r.y + r.height / 2]; })()" % json.dumps(selector))
            for kind in ("mousePressed", "mouseReleased"):
                await self.send("Input.dispatchMouseEvent", type=kind, x=box[0], y=box[1],
                                button="left", clickCount=1)
            if done is None:
                return
            with contextlib.suppress(RuntimeError):
                await self.wait_for(done, done, seconds=2)
                return
        raise RuntimeError("clicked %s five times, and still not %s" % (selector, done))

    async def key(self, kind, key, code, key_code):
        # Only a key that types a letter has a text ("ArrowLeft" has none).
        typed = {"text": key} if len(key) == 1 and kind == "keyDown" else {}
        await self.send("Input.dispatchKeyEvent", type=kind, key=key, code=code,
                        windowsVirtualKeyCode=key_code, **typed)

    async def press(self, key, code, key_code, frames=6, down="keyDown", settle=True):
        """Presses a key, holds it over `frames` of the browser's animation
        frames (a tenth of a second, as a player's press), and lets it go;
        returns when the page has taken the release (unless not `settle`: a
        key that makes the page leave for another address)."""
        await self.key(down, key, code, key_code)
        with contextlib.suppress(*(() if settle else (RuntimeError,))):
            await self.animation_frames(frames)  # gone, when the page left
        await self.key("keyUp", key, code, key_code)
        if settle:
            await self.animation_frames(2)


@contextlib.asynccontextmanager
async def chromium_page():
    """A fresh headless Chromium (its own new profile) and its page, with a
    folder for the check's files: (page, folder)."""
    work = tempfile.mkdtemp(prefix="rungs-check-web.")
    browser = None
    try:
        browser, port = start_chromium(work)
        with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port) as reply:
            target = next(t for t in json.load(reply) if t["type"] == "page")
        async with websockets.connect(target["webSocketDebuggerUrl"], max_size=None) as socket:
            page = Page(socket)
            for domain in ("Page", "Runtime", "Log"):
                await page.send(domain + ".enable")
            yield page, work
    finally:
        if browser:
            browser.terminate()
            try:
                browser.wait(10)
            except subprocess.TimeoutExpired:
                browser.kill()
        shutil.rmtree(work, ignore_errors=True)
