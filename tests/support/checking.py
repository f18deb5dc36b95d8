"""What the Python checks share (the board's server and client checks in
tests/server, the page's in tests/web): a failed check told in one line and
counted, a wait on a condition with a time limit, a script's checks run in
one work folder with every process they started ended, and a rungs-server
started on 127.0.0.1.

A script takes it with tests/ on its path, and writes no compiled Python:

    sys.dont_write_bytecode = True
    sys.path.insert(0, TESTS)
    from support.checking import check, failures
"""

import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

failures = []  # what failed, in order
started = []  # every process the checks started, ended by run_checks


def fail(what):
    """Counts a failed check and tells it."""
    failures.append(what)
    print("FAILED " + what, flush=True)


def check(condition, what):
    """Fails `what` unless `condition` holds; returns whether it held."""
    if not condition:
        fail(what)
    return bool(condition)


def run_checks(prefix, checks, passed):
    """Runs each of `checks` on one work folder (named from `prefix`), then
    ends every process in `started` and removes the folder, whatever
    happened; exits with the number failed, or says `passed`."""
    work = tempfile.mkdtemp(prefix=prefix)
    try:
        for check_one in checks:
            print(check_one.__name__, flush=True)
            check_one(work)
    finally:
        for process in started:
            if process.poll() is None:
                process.kill()
                process.wait()
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        sys.exit("%d failed" % len(failures))
    print(passed)


def wait_until(condition, what, seconds, every=0.05):
    """Calls `condition` until it returns something true, and returns that;
    after `seconds`, TimeoutError("timed out waiting for WHAT")."""
    deadline = time.monotonic() + seconds
    while True:
        got = condition()
        if got:
            return got
        if time.monotonic() > deadline:
            raise TimeoutError("timed out waiting for " + what)
        time.sleep(every)


class Listening:
    """Starts `args` (a rungs-server with --listen 127.0.0.1:0) and waits up
    to `seconds` for the port it says it listens on; when it never does, it
    is killed and RuntimeError raised with its log. `lines` grows with the
    log while it runs."""

    def __init__(self, args, seconds=10):
        self.process = subprocess.Popen(args, stderr=subprocess.PIPE, text=True)
        self.lines = []
        self.port = None
        ready = threading.Event()

        def read():
            for line in self.process.stderr:
                self.lines.append(line)
                found = re.search(r"listening on 127\.0\.0\.1:(\d+)", line)
                if found:
                    self.port = int(found.group(1))
                    ready.set()
            ready.set()

        threading.Thread(target=read, daemon=True).start()
        ready.wait(seconds)
        if self.port is None:
            self.process.kill()
            self.process.wait()
            raise RuntimeError("the server did not start:\n" + "".join(self.lines))
