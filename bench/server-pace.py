#!/usr/bin/env python3
"""server-pace.py BUILD_DIR [CLIENTS] [BUSY_LOOPS]: what the board sees of the
pace of games played on time, idle and under load, on an SQLite board of its
own in a temporary folder.

CLIENTS (10) clients play the game-over demo of tests/demos for the board at
once, as the game does: a ticket of a name of their own, a progress report
at the game's start, every 600 frames and at its end, each sent when its
frame is due on the client's own clock (its start + frames / 60 s), then the
run. The server's verdict gives each run's game and wall time: the lateness
(wall - game) is what a well-behaved client shows the server, which the
slowed rule's tolerance and slack must take. Played twice in one run: on the
machine as it is (the floor), then with BUSY_LOOPS (15) busy loops on the
processors. Says the medians and ranges of the lateness and of
wall / game, and the machine's load average at the start."""

import http.client
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEMOS = os.path.join(HERE, "..", "tests", "demos")
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
CLIENTS = int(sys.argv[2]) if len(sys.argv) > 2 else 10
BUSY = int(sys.argv[3]) if len(sys.argv) > 3 else 15
SERVER = os.path.join(BUILD, "server", "rungs-server")
START = 20  # the frame the demo's game starts in


def post(port, path, body):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    connection.request("POST", path, body=json.dumps(body),
                       headers={"Content-Type": "application/json"})
    response = connection.getresponse()
    text = response.read().decode()
    connection.close()
    return response.status, json.loads(text) if text else None


def demo_for(clock, version, variant):
    with open(os.path.join(DEMOS, "game_over.demo"), encoding="utf-8") as file:
        text = file.read()
    text = text.replace("rungs-demo 1\n", "rungs-demo 1\nversion %s\n" % version, 1)
    text = re.sub(r"^0 clock \d+\n", "", text, flags=re.M)
    # The clock set as the game starts; UP for a frame in stage 1's intro,
    # at another frame for each client, so that no two runs are copies.
    return text.replace("20 X\n", "20 clock %d\n20 X\n" % clock).replace(
        "220 RIGHT\n", "%d UP\n%d -\n220 RIGHT\n" % (40 + variant, 41 + variant))


def cut(text, frame):
    out, keys = [], "-"
    for line in text.splitlines(keepends=True):
        found = re.match(r"^(\d+) ", line)
        if found and int(found.group(1)) > frame:
            break
        if found and line.rstrip().endswith(" quit"):
            continue
        if found and " clock " not in line:
            keys = line.split()[1]
        out.append(line)
    return "".join(out) + "%d %s\n" % (frame, keys)


def play(port, version, name, variant, results):
    status, ticket = post(port, "/api/tickets", {"name": name})
    assert status == 201, ticket
    demo = demo_for(ticket["clock"], version, variant)
    end = 4556  # the last frame: the one before its quit
    began = time.monotonic()
    for frame in [*range(START, end, 600), end]:
        due = began + (frame - START) / 60
        time.sleep(max(0.0, due - time.monotonic()))
        status, answer = post(port, "/api/progress", {
            "ticket": ticket["ticket"], "demo": demo if frame == end else cut(demo, frame),
            "paused": False})
        assert status == 204, (status, answer)
    status, run = post(port, "/api/runs", {"ticket": ticket["ticket"], "name": name,
                                           "demo": demo})
    results.append((status, run))


def round_of(port, version, label, prefix, first_variant):
    results = []
    threads = [threading.Thread(target=play, args=(port, version, "%s%d" % (prefix, n),
                                                   first_variant + n, results))
               for n in range(CLIENTS)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    late = [run["wall_seconds"] - run["game_seconds"] for status, run in results if status == 201]
    ratio = [run["wall_seconds"] / run["game_seconds"] for status, run in results
             if status == 201]
    slowed = sum(1 for status, run in results if status == 201 and run["slowed"])
    refused = [run for status, run in results if status != 201]
    print("%-22s runs %d, slowed %d, refused %d; lateness (wall - game) median %.2f s, "
          "range %.2f to %.2f s; wall / game median %.4f, at most %.4f"
          % (label, len(late), slowed, len(refused), statistics.median(late), min(late),
             max(late), statistics.median(ratio), max(ratio)), flush=True)
    for run in refused:
        print("  refused:", run)


def main():
    folder = tempfile.mkdtemp(prefix="rungs-pace-")
    version = subprocess.run([SERVER, "--version"], capture_output=True, text=True,
                             check=True).stdout.split()[1]
    server = subprocess.Popen([SERVER, "--data", folder, "--listen", "127.0.0.1:0",
                               "--tickets-per-minute", "1000", "--runs-per-minute", "1000",
                               *(["--user", "nobody"] if os.geteuid() == 0 else [])],
                              stderr=subprocess.PIPE, text=True)
    if os.geteuid() == 0:
        os.chmod(folder, 0o777)
    busy = []
    try:
        port = None
        for line in server.stderr:
            found = re.search(r"listening on 127\.0\.0\.1:(\d+)", line)
            if found:
                port = int(found.group(1))
                break
        threading.Thread(target=lambda: [None for _ in server.stderr], daemon=True).start()
        print("load average at the start: %s; %d processors; %d clients at once"
              % (" ".join(open("/proc/loadavg").read().split()[:3]), os.cpu_count(), CLIENTS))
        round_of(port, version, "as it is (floor)", "Idle", 0)
        busy = [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(BUSY)]
        time.sleep(1)
        round_of(port, version, "%d busy loops" % BUSY, "Busy", CLIENTS)
    finally:
        for process in busy:
            process.kill()
            process.wait()
        server.terminate()
        server.wait(10)
        shutil.rmtree(folder, ignore_errors=True)


main()
