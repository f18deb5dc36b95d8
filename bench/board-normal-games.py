#!/usr/bin/env python3
"""board-normal-games.py RUNGS RUNGS_SERVER [--games N] [--floor N]
[--parallel N] [--load N]: normal games for a board, played by the desktop
game in windows (each on an Xvfb of its own, keys sent with xdotool)
against a rungs-server on 127.0.0.1 (SQLite, in a temporary folder), while
the processor is kept busy: how many of them the board lists as slowed
(the goal is none).

Each game is one program, `rungs --windowed --board URL --name BenchN`: X on
the title, X on the instructions, Left held against the wall (stage 1's
walkers take the lives, about 80 s a game), X every second after 90 s to
leave the game's end. The program reports its progress as it plays; the
board's verdict is read from its stderr and the run's pace from
GET api/runs/ID (game, wall and paused seconds).

In one run, paired: first `--floor` games (default 5) with nothing else
running (the floor: what the machine gives a game when it is quiet), then
`--games` games (default 50) under load: `--load` busy processes (default
one per core) besides the `--parallel` games at once (default 4). Printed:
the machine (cores, load averages before and after), and for each set the
games flagged slowed, refused or lost, and the median and range of the
frames' pace (game seconds over wall seconds less the paused). Not in CI:
the 50 games take about 20 minutes at 4 at once. Needs Xvfb and xdotool;
run as root, the server runs as nobody. The pace and the slowed list are
the board's own (game, wall and paused seconds): a server without them
lists every run as not slowed and gives no pace.
"""

import argparse
import json
import multiprocessing
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

LISTED = re.compile(r"rungs: the board listed the run(?P<slowed> as slowed)?.*api/runs/(?P<id>\d+)\)")
REFUSED = "rungs: the board refused the run"


def start_server(server, folder):
    os.makedirs(folder)
    command = [server, "--data", folder, "--listen", "127.0.0.1:0"]
    if os.geteuid() == 0:  # the server runs as nobody, in a folder it may write
        os.chmod(os.path.dirname(folder), 0o755)
        os.chmod(folder, 0o777)
        command += ["--user", "nobody"]
    process = subprocess.Popen(command,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    deadline = time.time() + 20
    lines = []
    while time.time() < deadline:
        line = process.stderr.readline()
        if not line:
            break
        lines.append(line)
        found = re.search(r"listening on 127\.0\.0\.1:(\d+)", line)
        if found:
            threading.Thread(target=lambda: [None for _ in process.stderr], daemon=True).start()
            return process, "http://127.0.0.1:%s/" % found.group(1)
    process.kill()
    sys.exit("board-normal-games.py: the server did not start: " + "".join(lines))


def start_xvfb():
    read, write = os.pipe()
    process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                                "-nolisten", "tcp", "-noreset"], pass_fds=(write,),
                               stderr=subprocess.DEVNULL)
    os.close(write)
    number = os.read(read, 16).decode().strip()
    os.close(read)
    return process, ":" + number


def xdotool(display, *args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True,
                          env=dict(os.environ, DISPLAY=display)).stdout.strip()


def play(rungs, url, name, work):
    """One game for the board; returns (verdict, run id): verdict is
    "listed", "slowed", "refused" or "lost"."""
    data = os.path.join(work, name)
    os.makedirs(data)
    xvfb, display = start_xvfb()
    stderr_path = os.path.join(data, "stderr")
    game = None
    try:
        with open(stderr_path, "w") as stderr:
            environment = dict(os.environ, DISPLAY=display, XDG_DATA_HOME=data,
                               XDG_CONFIG_HOME=data, SDL_AUDIODRIVER="dummy")
            game = subprocess.Popen([rungs, "--windowed", "--board", url, "--name", name],
                                    stdout=subprocess.DEVNULL, stderr=stderr, env=environment)
        window = ""
        for _ in range(100):
            window = xdotool(display, "search", "--name", "^Rungs$").split("\n")[0]
            if window:
                break
            time.sleep(0.1)
        xdotool(display, "windowfocus", "--sync", window)
        time.sleep(1)
        xdotool(display, "key", "--window", window, "--delay", "300", "x", "x")
        xdotool(display, "keydown", "--window", window, "Left")
        begun = time.time()
        said = ""
        while time.time() - begun < 400:
            time.sleep(1)
            with open(stderr_path) as file:
                said = file.read()
            found = LISTED.search(said)
            if found:
                return ("slowed" if found.group("slowed") else "listed"), int(found.group("id"))
            if REFUSED in said:
                return "refused", 0
            if time.time() - begun > 90:
                xdotool(display, "key", "--window", window, "x")
        return "lost", 0
    finally:
        if game is not None:
            game.send_signal(signal.SIGTERM)
            try:
                game.wait(30)
            except subprocess.TimeoutExpired:
                game.kill()
        xvfb.terminate()
        xvfb.wait()


def busy(stop):
    while not stop.is_set():
        pass


def play_set(args, url, work, label, count, parallel):
    results = []
    lock = threading.Lock()
    names = iter(range(count))

    def worker():
        while True:
            with lock:
                index = next(names, None)
            if index is None:
                return
            verdict, run = play(args.rungs, url, "%s%d" % (label, index + 1), work)
            pace = None
            if run:
                with urllib.request.urlopen("%sapi/runs/%d" % (url, run), timeout=10) as answer:
                    row = json.loads(answer.read())
                played = row.get("wall_seconds", 0) - row.get("paused_seconds", 0)
                if played > 0:
                    pace = row.get("game_seconds", 0) / played
            with lock:
                results.append((verdict, pace))
                print("  %s%d: %s, pace %s" % (label, index + 1, verdict,
                                               "%.4f" % pace if pace else "?"), flush=True)

    threads = [threading.Thread(target=worker) for _ in range(parallel)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return results


def summary(label, results):
    count = {v: sum(1 for r in results if r[0] == v) for v in ("listed", "slowed", "refused", "lost")}
    paces = [p for _, p in results if p]
    line = "%s: %d games: %d slowed, %d listed, %d refused, %d lost" % (
        label, len(results), count["slowed"], count["listed"], count["refused"], count["lost"])
    if paces:
        line += "; pace median %.4f, range %.4f to %.4f" % (
            statistics.median(paces), min(paces), max(paces))
    print(line)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("rungs")
    parser.add_argument("server")
    parser.add_argument("--games", type=int, default=50)
    parser.add_argument("--floor", type=int, default=5)
    parser.add_argument("--parallel", type=int, default=4)
    parser.add_argument("--load", type=int, default=multiprocessing.cpu_count())
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            sys.exit("board-normal-games.py: needs %s" % tool)
    work = tempfile.mkdtemp(prefix="rungs-normal-games-")
    server, url = start_server(args.server, os.path.join(work, "board"))
    print("machine: %d cores, load averages %s (other builds may share it)"
          % (multiprocessing.cpu_count(), "%.2f %.2f %.2f" % os.getloadavg()), flush=True)
    try:
        print("floor: %d games, one at a time, no added load" % args.floor, flush=True)
        floor = play_set(args, url, work, "Quiet", args.floor, 1)
        print("under load: %d games, %d at once, %d busy processes" % (
            args.games, args.parallel, args.load), flush=True)
        stop = multiprocessing.Event()
        load = [multiprocessing.Process(target=busy, args=(stop,)) for _ in range(args.load)]
        for process in load:
            process.start()
        try:
            loaded = play_set(args, url, work, "Busy", args.games, args.parallel)
        finally:
            stop.set()
            for process in load:
                process.join()
        print("load averages after: %.2f %.2f %.2f" % os.getloadavg())
        summary("floor", floor)
        summary("under load", loaded)
    finally:
        server.send_signal(signal.SIGTERM)
        server.wait(10)
        shutil.rmtree(work, ignore_errors=True)


main()
