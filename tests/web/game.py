"""What the checks share: the Linux program's run of the same demo, the page's
run compared with it, run links, the page's folder and its recording."""

import base64
import hashlib
import json
import os
import subprocess
import zlib

from support.checking import fail
from web import ROOT
from web.devtools import TIMEOUT

SCORES = "/home/web_user/.local/share/rungs"  # the page's folder for its files

# The recording the page is writing (?record) as text; "" before it has one.
RECORDING = ("(() => { try { return new TextDecoder().decode(Module.FS.readFile("
             "'recording.demo')); } catch (error) { return ''; } })()")

# The frames the game runs in half a second of the page's clock: a span
# measured on purpose (a game that stands still runs none).
FRAMES_IN_HALF_A_SECOND = ("new Promise(done => { const f = rungsFrames;"
                           " setTimeout(() => done(rungsFrames - f), 500); })")


class Context:
    """What a check is given: the browser's page, the site's address, the
    Linux program, a folder for its files and the site's folder."""

    def __init__(self, page, base, rungs, work, site):
        self.page, self.base, self.rungs, self.work, self.site = page, base, rungs, work, site


def demo_names():
    return sorted(f for f in os.listdir(os.path.join(ROOT, "tests", "demos"))
                  if f.endswith(".demo"))


def run_linux(rungs, args, work):
    """The Linux program's run, headless with a trace: (status, stderr,
    trace bytes or None)."""
    trace = os.path.join(work, "linux.jsonl")
    if os.path.exists(trace):
        os.remove(trace)
    done = subprocess.run([rungs, "--headless", *args, "--trace", trace], cwd=ROOT,
                          capture_output=True, timeout=TIMEOUT)
    text = open(trace, "rb").read() if os.path.exists(trace) else None
    return done.returncode, done.stderr.decode(), text


async def compare_trace(page, status, stderr, trace):
    """What differs between the run that ended in the page and the same run
    on Linux (exit status, stderr, trace): a list of problems."""
    # The trace is compared by its SHA-256 (a long game's is tens of
    # megabytes); only a trace that differs is fetched whole.
    got = await page.evaluate(
        "(async () => { const trace = rungsTrace(); return {status: rungsExitStatus,"
        " messages: document.getElementById('messages').textContent,"
        " sha256: trace === null ? null : Array.from(new Uint8Array(await crypto.subtle"
        ".digest('SHA-256', new TextEncoder().encode(trace))), b => b.toString(16)"
        ".padStart(2, '0')).join('')}; })()")
    problems = []
    if got["status"] != status:
        problems.append("exit status %s, Linux %s" % (got["status"], status))
    if got["messages"] != stderr:
        problems.append("messages %r, Linux %r" % (got["messages"], stderr))
    if got["sha256"] != (hashlib.sha256(trace).hexdigest() if trace is not None else None):
        if trace is None or got["sha256"] is None:
            problems.append("a trace on one side only")
        else:
            web_lines = (await page.evaluate("rungsTrace()")).encode().split(b"\n")
            lines = trace.split(b"\n")
            first = next((i for i, (a, b) in enumerate(zip(web_lines, lines)) if a != b),
                         min(len(web_lines), len(lines)))
            problems.append("traces differ from frame %d on" % first)
    return problems


async def play_demo(page, base, demo, rungs, work):
    """Plays the demo in the page headless: None when it gives the Linux
    program's status and trace, else what differs."""
    status, _, trace = run_linux(rungs, ["--playdemo", demo], work)
    await page.open(base + "index.html?headless&trace&playdemo=" + demo)
    await page.wait_for("window.rungsDone === true", "the end of " + demo)
    got = await page.evaluate("({status: rungsExitStatus, trace: rungsTrace(),"
                              " messages: document.getElementById('messages').textContent})")
    if (got["status"], got["trace"]) == (status, trace.decode()):
        return None
    return "status %s, %s" % (got["status"], got["messages"].strip() or "another trace")


def inflate_link(link):
    """The demo text a run's link carries."""
    data = link.split("#run=", 1)[1]
    return zlib.decompress(base64.urlsafe_b64decode(data + "=" * (-len(data) % 4)), -15)


def deflate_link(base, text):
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    packed = packer.compress(text) + packer.flush()
    return base + "#run=" + base64.urlsafe_b64encode(packed).decode().rstrip("=")


async def open_link(page, link):
    """Opens a run's link as a new page (not as a jump within the last one)."""
    await page.open("about:blank")
    await page.open(link)


async def frames_after(page, count, what):
    """Waits until `count` more frames of the game have run."""
    start = await page.evaluate("window.rungsFrames || 0")
    await page.wait_for("window.rungsFrames >= %d" % (start + count), what)


async def recording_after(page, what):
    """The page's recording once it holds every frame run so far: the game
    writes it out at the end of each of its seconds, with a line at least."""
    await frames_after(page, 2, what)
    before = await page.evaluate(RECORDING)
    await page.wait_for("(%s).length > %d" % (RECORDING, len(before)),
                        "the recording to be written out after " + what)
    return await page.evaluate(RECORDING)


def no_console_errors(page, what="the console has errors: "):
    if page.errors:
        fail(what + " | ".join(page.errors))


async def put_scores(page, table, replays):
    """Writes a table and replays into the page's folder and has the page keep
    them, as after the program saved them."""
    await page.evaluate(
        "(async () => { const FS = Module.FS, folder = %s;"
        " FS.mkdirTree(folder + '/replays');"
        " FS.writeFile(folder + '/scores.txt', %s);"
        " for (const [name, text] of Object.entries(%s)) FS.writeFile(folder + '/replays/' + name, text);"
        " await Module.onRungsScores(); })()"
        % (json.dumps(SCORES), json.dumps(table), json.dumps(replays)))
