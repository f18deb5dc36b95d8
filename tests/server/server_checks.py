#!/usr/bin/env python3
"""server_checks.py RUNGS_SERVER RUNGS_VERIFY DEMO_DIR: the board's server,
run for real on 127.0.0.1 with a board of its own in a temporary folder.

A run rebuilt on its ticket's clock is listed with the score the checker
gives; every refusal and every hostile request is turned away with its
status and message; the server drops root, keeps its board across a restart
and finishes the request under way on SIGTERM."""

import http.client
import json
import os
import re
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import unicodedata

SERVER, VERIFY, DEMOS = sys.argv[1:4]
ROOT = os.geteuid() == 0
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, flush=True)


class Server:
    """A rungs-server on a free port of 127.0.0.1, its log kept."""

    def __init__(self, data, *options):
        self.data = data
        args = [SERVER, "--data", data, "--listen", "127.0.0.1:0", *options]
        if ROOT:
            args += ["--user", "nobody"]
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
        ready.wait(10)
        if self.port is None:
            sys.exit("the server did not start:\n" + "".join(self.lines))

    def request(self, method, path, body=None, headers=None):
        """(status, headers, body text) of one request on a new connection."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        if isinstance(body, (dict, list)):
            body = json.dumps(body)
        if isinstance(body, str):
            body = body.encode()
        connection.request(method, path, body=body if body is not None else b"",
                           headers=headers or {})
        response = connection.getresponse()
        text = response.read().decode("utf-8", "replace")
        connection.close()
        return response.status, dict(response.getheaders()), text

    def json(self, method, path, body=None):
        status, _, text = self.request(method, path, body)
        return status, json.loads(text)

    def ticket(self, recorded_clock=False):
        """A new ticket; with `recorded_clock` it is given the clock the demos
        in tests/demos were recorded on (the hazards draw from the clock), so
        that they play as they were made."""
        status, ticket = self.json("POST", "/api/tickets")
        assert status == 201, (status, ticket)
        if recorded_clock:
            database = sqlite3.connect(os.path.join(self.data, "rungs.db"), timeout=10)
            with database:
                database.execute("UPDATE tickets SET clock = ? WHERE ticket = ?",
                                 (RECORDED_CLOCK, ticket["ticket"]))
            database.close()
            ticket["clock"] = RECORDED_CLOCK
        return ticket

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        status = self.process.wait(10)
        time.sleep(0.1)  # the reader takes the last lines
        return status


def demo_text(name):
    with open(os.path.join(DEMOS, name), encoding="utf-8") as file:
        return file.read()


RECORDED_CLOCK = 1765843200  # the clock the demos in tests/demos were made on
VERSION = subprocess.run([SERVER, "--version"], capture_output=True, text=True,
                         check=True).stdout.split()[1]


def on_clock(text, clock, version=VERSION):
    """The demo with its version line and its clock set to `clock`."""
    if version is not None:
        text = text.replace("rungs-demo 1\n", "rungs-demo 1\nversion %s\n" % version, 1)
    return re.sub(r"^0 clock \d+$", "0 clock %d" % clock, text, flags=re.M)


GAME_OVER = demo_text("game_over.demo")  # game over with 0 points
# Stage 1 cleared, then standing on stage 2 until the game is over: 5300.
STAGE2_OVER = demo_text("stage1_clear.demo").replace("4435 quit", "8000 quit")


def verified(text):
    with tempfile.NamedTemporaryFile("w", suffix=".demo", delete=False) as file:
        file.write(text)
    try:
        out = subprocess.run([VERIFY, file.name], capture_output=True, text=True, check=True)
        return json.loads(out.stdout)
    finally:
        os.unlink(file.name)


def submit(server, name, text, recorded_clock=True, **extra):
    """Submits the demo on a new ticket, by default on the demo's own clock."""
    ticket = server.ticket(recorded_clock)
    body = {"ticket": ticket["ticket"], "name": name, "demo": on_clock(text, ticket["clock"])}
    body.update(extra)
    return server.json("POST", "/api/runs", body)


def scores_listed(server):
    status, board = server.json("GET", "/api/scores?limit=100")
    assert status == 200, board
    return [(row["name"], row["score"]) for row in board["scores"]]


def check_listed_runs(server):
    """The score is the checker's; the board keeps each name's best."""
    ticket = server.ticket()
    check(re.fullmatch(r"[0-9a-f]{32}", ticket["ticket"]) is not None, "a ticket's form")
    check(abs(ticket["clock"] - time.time()) < 5, "a ticket's clock is now")
    check(server.ticket()["ticket"] != ticket["ticket"], "tickets differ")
    # SQL and HTML in the demo's comments are kept as text.
    text = on_clock(GAME_OVER, ticket["clock"]) + "# <script>alert(1)</script> '; DROP TABLE runs;--\n"
    status, run = server.json("POST", "/api/runs",
                              {"ticket": ticket["ticket"], "name": "Ada", "demo": text})
    expected = verified(text)
    check(status == 201 and run["score"] == expected["score"] and
          run["stage"] == expected["stage"] and run["frames"] == expected["frames"] and
          run["rank"] == 1, "the game over run: %s %s, the checker: %s" % (status, run, expected))
    status, headers, served = server.request("GET", "/api/runs/%d/demo" % run["id"])
    check(status == 200 and served == text and headers["Content-Type"].startswith("text/plain"),
          "the listed run's demo is served as it came")

    status, better = submit(server, "Ada", STAGE2_OVER)
    expected = verified(on_clock(STAGE2_OVER, RECORDED_CLOCK))
    check(status == 201 and better["score"] == expected["score"] == 5300 and
          better["stage"] == 2 and better["rank"] == 1, "the stage 2 run: %s %s" % (status, better))
    status, worse = submit(server, "Ada", GAME_OVER)
    check(status == 201 and worse["score"] == 0, "Ada's third run is listed")
    submit(server, "Bob", GAME_OVER)
    submit(server, "Cy", GAME_OVER)
    check(scores_listed(server) == [("Ada", 5300), ("Bob", 0), ("Cy", 0)],
          "one row a name, best first, ties by the earlier: %s" % scores_listed(server))
    status, page = server.json("GET", "/api/scores?limit=1&offset=1")
    check([row["name"] for row in page["scores"]] == ["Bob"], "a page of the board: %s" % page)
    status, row = server.json("GET", "/api/runs/%d" % better["id"])
    check(status == 200 and row["name"] == "Ada" and row["score"] == 5300 and
          row["status"] == "listed" and re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", row["date"]),
          "a listed run's row: %s" % row)
    status, headers, _ = server.request("GET", "/api/runs/%d/demo" % worse["id"])
    check(status == 200, "every listed run's demo is served, not only a name's best")


def check_refusals(server):
    """Every run the board turns away, with its status and message."""
    bad_key = demo_text("bad_key.demo")
    cases = [
        # what, demo (rebuilt on the ticket's clock), the ticket used, extra fields, status, message
        ("a faulty demo", bad_key, None, {}, 422, 'demo:4: unknown key "JUMP"'),
        ("another version", on_clock(GAME_OVER, 0, version=None).replace(
            "rungs-demo 1\n", "rungs-demo 1\nversion 0.0.1\n"), "keep", {}, 422,
         "recorded by Rungs 0.0.1; this board takes runs of Rungs " + VERSION),
        ("no version", "no-version", None, {}, 422, "does not say which version"),
        ("no clock line", GAME_OVER.replace("0 clock 1765843200\n", ""), None, {}, 422,
         "has no clock line"),
        ("the first clock later than frame 0",
         GAME_OVER.replace("0 clock 1765843200\n", "").replace(
             "4557 quit", "4500 clock 1765843200\n4557 quit"), None, {}, 422,
         "sets the clock at frame 4500"),
        ("the clock set again", GAME_OVER.replace("4557 quit", "4520 clock 1765843200\n4557 quit"),
         None, {}, 422, "sets the clock at frame 4520"),
        ("another clock than the ticket's", "other-clock", None, {}, 422, "is not its ticket's"),
        ("a practice run", GAME_OVER, None, {"stage": 4}, 422, "practice runs (--stage)"),
        ("no game started", demo_text("title_still.demo"), None, {}, 422,
         "starts no game from the title"),
        ("a game not ended", demo_text("stage1_clear.demo"), None, {}, 422, "has not ended"),
        ("two games", GAME_OVER.replace("4557 quit", "4600 X\n4610 -\n4640 X\n4650 -\n4700 quit"),
         None, {}, 422, "plays 2 games"),
        ("longer than an hour", GAME_OVER.replace("4557 quit", "216001 quit"), None, {}, 422,
         "longer than 216000 frames"),
        ("an unknown ticket", GAME_OVER, "unknown", {}, 403, "the ticket is unknown"),
        ("a used ticket", GAME_OVER, "used", {}, 409, "used by another run"),
        ("an expired ticket", GAME_OVER, "expired", {}, 410, "the ticket has expired"),
    ]
    database = sqlite3.connect(os.path.join(server.data, "rungs.db"), timeout=10)
    before = scores_listed(server)
    for what, text, use, extra, status, message in cases:
        ticket = server.ticket(recorded_clock=True)
        if text == "no-version":
            demo = on_clock(GAME_OVER, ticket["clock"], version=None)
        elif text == "other-clock":
            demo = on_clock(GAME_OVER, ticket["clock"] + 1)
        elif use == "keep":
            demo = re.sub(r"^0 clock \d+$", "0 clock %d" % ticket["clock"], text, flags=re.M)
        else:
            demo = on_clock(text, ticket["clock"])
        if use == "unknown":
            ticket["ticket"] = "0" * 32
        elif use == "used":
            submit_status, _ = server.json("POST", "/api/runs", {
                "ticket": ticket["ticket"], "name": "Dee", "demo": demo})
            assert submit_status == 201
        elif use == "expired":
            with database:
                database.execute("UPDATE tickets SET expires = 0 WHERE ticket = ?",
                                 (ticket["ticket"],))
        body = {"ticket": ticket["ticket"], "name": "Eve", "demo": demo, **extra}
        got, answer = server.json("POST", "/api/runs", body)
        check(got == status and message in answer.get("error", ""),
              "%s: expected %d with %r, got %d %s" % (what, status, message, got, answer))
    database.close()
    check(scores_listed(server) == before + [("Dee", 0)], "no refused run is listed")


def check_names(server):
    """Names are trimmed and composed; anything but letters, digits, space,
    '-' and '_' is refused, as are names too long or empty."""
    cases = [
        ("  Zoe\u0308  ", "Zo\u00eb"),  # trimmed, and composed to NFC
        ("\u674e\u5c0f\u9f8d", "\u674e\u5c0f\u9f8d"),
        ("\u0928\u092e\u0938\u094d\u0924\u0947", "\u0928\u092e\u0938\u094d\u0924\u0947"),
        ("a-b_c 1", "a-b_c 1"),
        ("x" * 16, "x" * 16),
        ("x" * 17, "longer than 16 characters"),
        ("", "the name is empty"),
        ("   ", "the name is empty"),
        ("<b>Bold</b>", "letters, digits"),
        ("x';DROP TABLE--", "letters, digits"),
        ("a\nb", "letters, digits"),
        ("nul\u0000", "letters, digits"),
        ("\u0301accent first", "letters, digits"),
        ("emoji\U0001F600", "letters, digits"),
    ]
    for given, expected in cases:
        status, answer = submit(server, given, GAME_OVER)
        if status == 201:
            _, row = server.json("GET", "/api/runs/%d" % answer["id"])
            check(row["name"] == expected and unicodedata.is_normalized("NFC", row["name"]),
                  "name %r: kept as %r, expected %r" % (given, row["name"], expected))
        else:
            check(status == 422 and expected in answer["error"],
                  "name %r: got %d %s, expected %r" % (given, status, answer, expected))


def check_hostile(server):
    """Requests that are not what they should be: a clear 4xx each, and the
    server goes on."""
    valid = server.ticket()
    cases = [
        # what, method, path, body (bytes or text), headers, status, message
        ("malformed JSON", "POST", "/api/runs", '{"ticket": ', {}, 400, "not JSON"),
        ("an array", "POST", "/api/runs", "[1, 2]", {}, 400, "not a JSON object"),
        ("a missing field", "POST", "/api/runs", {"ticket": "x", "name": "a"}, {}, 400,
         '"demo" is missing'),
        ("a number for a ticket", "POST", "/api/runs", {"ticket": 5, "name": "a", "demo": ""},
         {}, 400, '"ticket" is not a string'),
        ("null for a name", "POST", "/api/runs", {"ticket": "x", "name": None, "demo": ""}, {},
         400, '"name" is not a string'),
        ("an object for a demo", "POST", "/api/runs", {"ticket": "x", "name": "a", "demo": {}},
         {}, 400, '"demo" is not a string'),
        ("a huge number", "POST", "/api/runs",
         '{"ticket": 1e999, "name": 123456789012345678901234567890, "demo": ""}', {}, 400, ""),
        ("invalid UTF-8", "POST", "/api/runs",
         b'{"ticket": "x", "name": "\xff\xfe", "demo": ""}', {}, 400, "not JSON"),
        ("a body over 256 KB", "POST", "/api/runs",
         json.dumps({"ticket": valid["ticket"], "name": "a", "demo": "#" * (256 * 1024)}), {},
         413, "larger than 262144 bytes"),
        ("10 MB", "POST", "/api/runs", b"x" * (10 << 20), {}, 413, "larger than"),
        ("a compressed body", "POST", "/api/runs", b"\x1f\x8b", {"Content-Encoding": "gzip"},
         415, "without Content-Encoding"),
        ("a demo of NUL bytes", "POST", "/api/runs",
         {"ticket": valid["ticket"], "name": "a", "demo": "\u0000" * 100}, {}, 422,
         "not a text file"),
        ("limit not a number", "GET", "/api/scores?limit=ten", None, {}, 400, "limit is"),
        ("limit 0", "GET", "/api/scores?limit=0", None, {}, 400, "limit is"),
        ("limit too big", "GET", "/api/scores?limit=101", None, {}, 400, "limit is"),
        ("a huge limit", "GET", "/api/scores?limit=99999999999999999999999", None, {}, 400,
         "limit is"),
        ("a negative offset", "GET", "/api/scores?offset=-1", None, {}, 400, "offset is"),
        ("SQL for an offset", "GET", "/api/scores?offset=0;DROP%20TABLE%20runs", None, {}, 400,
         "offset is"),
        ("a run not there", "GET", "/api/runs/999999", None, {}, 404, "no such run"),
        ("a huge run number", "GET", "/api/runs/99999999999999999999999", None, {}, 404, ""),
        ("a run number of words", "GET", "/api/runs/one", None, {}, 404, ""),
        ("a demo not there", "GET", "/api/runs/999999/demo", None, {}, 404, "no listed run"),
        ("an unknown address", "GET", "/api/nothing", None, {}, 404, "no such address"),
    ]
    for what, method, path, body, headers, status, message in cases:
        try:
            got, _, text = server.request(method, path, body, headers)
        except (ConnectionError, http.client.HTTPException) as error:
            check(False, "%s: the connection failed: %s" % (what, error))
            continue
        try:
            error = json.loads(text)["error"]
        except (ValueError, KeyError, TypeError):
            error = None
        check(got == status and error is not None and message in error,
              "%s: expected %d with %r, got %d %s" % (what, status, message, got, text[:200]))
    status, health = server.json("GET", "/healthz")
    check(status == 200 and health == {"status": "ok"}, "healthy after the hostile requests")


def check_slow_clients(server):
    """Connections that send a request a byte at a time, or never finish it,
    hold a thread for a bounded time: the others are answered, and the slow
    ones are dropped."""
    slow = []
    for _ in range(32):  # as many as the server's threads: the next one waits
        connection = socket.create_connection(("127.0.0.1", server.port))
        connection.sendall(b"GET /healthz HTTP/1.1\r\nHost: x\r\n")
        slow.append(connection)
    started = time.time()
    status, _, _ = server.request("GET", "/healthz")
    took = time.time() - started
    check(status == 200 and took < 20, "answered beside slow clients: %d in %.1f s" % (status, took))
    for connection in slow:
        connection.settimeout(15)
        try:
            while connection.recv(4096):
                pass
        except socket.timeout:
            check(False, "a slow client is not dropped")
            break
        finally:
            connection.close()


def check_rate_limits(folder):
    """Past its numbers an address gets 429 with Retry-After."""
    server = Server(os.path.join(folder, "limited"), "--tickets-per-minute", "2",
                    "--runs-per-minute", "1")
    statuses = [server.request("POST", "/api/tickets")[0] for _ in range(3)]
    status, headers, text = server.request("POST", "/api/tickets")
    check(statuses == [201, 201, 429] and status == 429 and 1 <= int(headers["Retry-After"]) <= 30
          and "too many requests" in json.loads(text)["error"],
          "tickets past 2 a minute: %s %s" % (statuses, headers))
    runs = [server.request("POST", "/api/runs", "{}")[0] for _ in range(2)]
    check(runs == [400, 429], "runs past 1 a minute: %s" % runs)
    check(server.request("GET", "/api/scores")[0] == 200, "reading the board is not limited")
    server.stop()


def check_stop_and_restart(server):
    """SIGTERM finishes the request under way; the board stays, and a run
    whose replay was cut short is replayed."""
    ticket = server.ticket(recorded_clock=True)
    body = json.dumps({"ticket": ticket["ticket"], "name": "Late",
                       "demo": on_clock(GAME_OVER, ticket["clock"])}).encode()
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
    connection.putrequest("POST", "/api/runs")
    connection.putheader("Content-Length", str(len(body)))
    connection.endheaders()
    connection.send(body[:100])
    time.sleep(0.3)
    server.process.send_signal(signal.SIGTERM)
    time.sleep(0.3)
    connection.send(body[100:])
    response = connection.getresponse()
    check(response.status == 201, "the run sent during SIGTERM: %d" % response.status)
    check(server.process.wait(10) == 0, "the server ends with 0 after SIGTERM")
    time.sleep(0.1)
    log = "".join(server.lines)
    check(re.search(r"request method=POST path=/api/runs status=201 ms=\d+\.\d address=127\.0\.0\.1",
                    log) is not None, "a log line a request")
    check("stopped" in log, "the server says it stopped")

    # A process killed while it replayed Ada's best run left it half done.
    database = sqlite3.connect(os.path.join(server.data, "rungs.db"))
    with database:
        best = database.execute("SELECT id FROM runs WHERE name = 'Ada' AND score = 5300")
        best_id = best.fetchone()[0]
        database.execute("UPDATE runs SET status = 'verifying', score = 0, stage = 0, frames = 0"
                         " WHERE id = ?", (best_id,))
    again = Server(server.data, "--tickets-per-minute", "1000")
    for _ in range(50):
        status, row = again.json("GET", "/api/runs/%d" % best_id)
        if row["status"] == "listed":
            break
        time.sleep(0.1)
    check(row["status"] == "listed" and row["score"] == 5300 and row["frames"] == 8000,
          "a run cut short is replayed after a restart: %s" % row)
    names = [name for name, _ in scores_listed(again)]
    check(names[:1] == ["Ada"] and "Late" in names, "the board after a restart: %s" % names)
    check(database.execute("SELECT version FROM schema_version").fetchall() == [(1,)],
          "the schema is migrated once")
    check(database.execute("PRAGMA journal_mode").fetchone() == ("wal",), "WAL mode")
    database.close()
    again.stop()


def check_options(folder):
    def run(*args):
        return subprocess.run([SERVER, *args], capture_output=True, text=True)

    check(run("--help").returncode == 0 and "--data DIR" in run("--help").stdout, "--help")
    check(run("--version").stdout == "rungs-server %s\n" % VERSION, "--version")
    for args, message in [((), "no --data DIR given"),
                          (("--data", folder, "--bogus"), 'unknown option "--bogus"'),
                          (("--data", folder, "--listen", "8080"), "--listen needs HOST:PORT"),
                          (("--data", folder, "--listen", "127.0.0.1:70000"), "--listen needs"),
                          (("--data", folder, "--runs-per-minute", "0"), "--runs-per-minute")]:
        result = run(*args)
        check(result.returncode == 2 and message in result.stderr,
              "%s: %d %s" % (args, result.returncode, result.stderr[:100]))
    needed = subprocess.run(["readelf", "-d", SERVER], capture_output=True, text=True).stdout
    check(re.search(r"NEEDED.*(SDL|freetype|fontconfig|vorbis|ogg)", needed, re.I) is None,
          "rungs-server links no library of the window, the letters or the sound")
    if ROOT:
        result = run("--data", folder, "--listen", "127.0.0.1:0")
        check(result.returncode == 2 and "will not run as root" in result.stderr,
              "root without --user is refused")
        result = run("--data", folder, "--listen", "127.0.0.1:0", "--user", "no-such-user-here")
        check(result.returncode == 1 and "no user" in result.stderr, "an unknown --user")


def main():
    folder = tempfile.mkdtemp(prefix="rungs-server-")
    os.chmod(folder, 0o755)  # the user the server becomes reaches its board
    try:
        check_options(folder)
        server = Server(os.path.join(folder, "board"), "--tickets-per-minute", "1000",
                        "--runs-per-minute", "1000")
        try:
            check_listed_runs(server)
            check_refusals(server)
            check_names(server)
            check_hostile(server)
            check_slow_clients(server)
            check_stop_and_restart(server)
        finally:
            if server.process.poll() is None:
                server.process.kill()
            if failures:
                print("The server's log:\n" + "".join(server.lines))
        check_rate_limits(folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    if failures:
        sys.exit("%d failed" % len(failures))
    print("all server checks passed")


main()
