#!/usr/bin/env python3
"""server-hostile.py SERVER [SERVER ...]: the board server against hostile
clients and crowds, each row run on every server given in turn (the server
of the starting commit beside today's, say), on a board of its own (SQLite,
100 names) in a temporary folder, on 127.0.0.1. Every loop is bounded in
count and in time. The hostile clients connect from addresses of their own
in 127.0.0.0/8 (as many as a real attacker would have), the measured reader
from 127.0.0.1.

Rows:
- header bomb: 8 connections send 8 KB header lines as fast as they can,
  never the blank line, for at most 8 s: the server's memory (its peak
  resident size over the one before, a connection) and how many were cut
  off, after how long.
- body bomb, by Content-Length (300 MB) and chunked: the same, 8
  connections of body bytes after a head, for at most 8 s.
- 2,000 idle connections (nothing sent), and 2,000 slow ones (a byte of a
  header every 4 s): meanwhile a client reads the board on a new connection
  every 50 ms for 15 s; p50, p99 and the longest of its reads (a read not
  answered in 15 s counts 15 s).
- 1,000 readers at once: four `ab -k -c 250 -n 25000` at once on the board
  (reads a second of all four, the median p50, the worst p99 and longest). ab's connections all come from 127.0.0.1, so the server
  runs with --behind-proxy here (one address may then hold any number).
- 200 new keep-alive clients a second for 10 s: each opens a connection,
  reads the board once and keeps the connection open, as a browser does;
  p50, p99 and the longest of the first reads.
- limits: the listen backlog (`ss -ltn`), the connections one address may
  hold (300 opened, those still open after a second) and in all (4,400
  opened from 20 addresses).

Run as root, the server runs as nobody. Needs ab (apache2-utils) and ss."""

import asyncio
import os
import re
import resource
import shutil
import signal
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

SERVERS = [os.path.abspath(path) for path in sys.argv[1:]]
ROOT = os.geteuid() == 0
FILL_BEST = ("INSERT INTO best_runs (name, id, score, stage, frames, submitted)"
             " SELECT name, id, score, stage, frames, submitted FROM ("
             " SELECT name, id, score, stage, frames, submitted, ROW_NUMBER() OVER"
             " (PARTITION BY name ORDER BY score DESC, id) AS nth"
             " FROM runs WHERE status = 'listed') AS ranked WHERE nth = 1")
READ = b"GET /api/scores HTTP/1.1\r\nHost: board\r\n\r\n"
READ_CLOSE = b"GET /api/scores HTTP/1.1\r\nHost: board\r\nConnection: close\r\n\r\n"
MEMORY_CAP_KIB = 3 << 20  # a bomb stops when the server holds 3 GiB


class Server:
    def __init__(self, binary, folder, options=()):
        self.binary = binary
        self.options = list(options)
        self.data = os.path.join(folder, "board")
        self.log_path = os.path.join(folder, "log")
        self.start()
        self.stop()
        database = sqlite3.connect(os.path.join(self.data, "rungs.db"))
        with database:
            database.executemany(
                "INSERT INTO runs (name, demo, submitted, status, score, stage, frames)"
                " VALUES (?, '', 1765843200, 'listed', ?, 1, 5000)",
                [("player %d" % n, n * 10) for n in range(100)])
            database.execute(FILL_BEST)
        database.close()
        self.start()

    def start(self):
        args = [self.binary, "--data", self.data, "--listen", "127.0.0.1:0", *self.options]
        if ROOT:
            args += ["--user", "nobody"]
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen(args, stderr=self.log)
        for _ in range(200):
            time.sleep(0.05)
            found = re.search(r"listening on 127\.0\.0\.1:(\d+)", open(self.log_path).read())
            if found:
                self.port = int(found.group(1))
                return
        raise RuntimeError("the server did not start: " + open(self.log_path).read())

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(10)
        self.log.close()

    def resident_kib(self):
        try:
            with open("/proc/%d/status" % self.process.pid) as status:
                return int(re.search(r"VmRSS:\s+(\d+)", status.read()).group(1))
        except (OSError, AttributeError):
            return 0


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))] if ordered else float("nan")


def source(group, n):
    """The n-th address of a group of hostile clients."""
    return "127.0.%d.%d" % (group, 1 + n % 250)


async def read_once(port, request=READ_CLOSE, timeout=15.0, local=None):
    """(seconds, status) of one board read on a new connection; a read not
    answered in `timeout` counts `timeout`, status None."""
    started = time.monotonic()
    try:
        reader, writer = await asyncio.wait_for(
            asyncio.open_connection("127.0.0.1", port, local_addr=local), timeout)
        writer.write(request)
        head = await asyncio.wait_for(reader.readuntil(b"\r\n\r\n"), timeout)
        length = int(re.search(rb"(?i)content-length: *(\d+)", head).group(1))
        await asyncio.wait_for(reader.readexactly(length), timeout)
        took = time.monotonic() - started
        return took, int(head.split()[1]), writer
    except (OSError, asyncio.TimeoutError, asyncio.IncompleteReadError, AttributeError):
        return min(time.monotonic() - started, timeout), None, None


async def bomb(server, kind, connections=8, seconds=8.0, piece=8000):
    base = server.resident_kib()
    peak = base
    cut = []  # seconds until each connection was cut off
    statuses = []
    if kind == "header":
        head = b"GET /api/scores HTTP/1.1\r\nHost: board\r\n"
        part = b"X-Bomb: " + b"a" * piece + b"\r\n"
    elif kind == "body":
        head = (b"POST /api/runs HTTP/1.1\r\nHost: board\r\nContent-Type: application/json\r\n"
                b"Content-Length: %d\r\n\r\n" % (300 << 20))
        part = b"x" * 65536
    else:
        head = (b"POST /api/runs HTTP/1.1\r\nHost: board\r\nContent-Type: application/json\r\n"
                b"Transfer-Encoding: chunked\r\n\r\n")
        part = b"10000\r\n" + b"x" * 65536 + b"\r\n"
    started = time.monotonic()
    stop = asyncio.Event()

    async def one(n):
        try:
            reader, writer = await asyncio.open_connection("127.0.0.1", server.port,
                                                           local_addr=(source(2, n), 0))
        except OSError:
            return
        answer = asyncio.ensure_future(reader.read(200))
        try:
            writer.write(head)
            while not stop.is_set() and not answer.done():
                writer.write(part)
                await asyncio.wait_for(writer.drain(), 1.0)
        except (OSError, asyncio.TimeoutError):
            pass
        if not stop.is_set():
            try:
                got = await asyncio.wait_for(answer, 2.0)
                found = re.match(rb"HTTP/1\.[01] (\d{3})", got)
                statuses.append(int(found.group(1)) if found else "closed")
                cut.append(time.monotonic() - started)
            except OSError:  # reset
                statuses.append("reset")
                cut.append(time.monotonic() - started)
            except asyncio.TimeoutError:
                pass
        answer.cancel()
        writer.close()

    tasks = [asyncio.ensure_future(one(n)) for n in range(connections)]
    while time.monotonic() - started < seconds and not all(task.done() for task in tasks):
        await asyncio.sleep(0.1)
        peak = max(peak, server.resident_kib())
        if peak > MEMORY_CAP_KIB:
            break
    stop.set()
    await asyncio.gather(*tasks, return_exceptions=True)
    await asyncio.sleep(1.0)
    after = server.resident_kib()
    return ("%-20s peak +%7.1f MB a connection, after +%7.1f MB in all; cut off %d of %d (%s)"
            " in %s" % ("%s bomb" % kind, (peak - base) / 1024 / connections, (after - base) / 1024,
                        len(cut), connections,
                        ",".join(sorted({str(status) for status in statuses})) or "-",
                        "%.2f s at most" % max(cut) if cut else "-"))


async def crowd(server, kind, count=2000, seconds=15.0):
    """`count` idle or slow connections; a reader's board reads meanwhile."""
    held = []

    async def open_one(n):
        try:
            _, writer = await asyncio.wait_for(asyncio.open_connection(
                "127.0.0.1", server.port, local_addr=(source(3, n) if n < 250 else
                                                      "127.0.%d.%d" % (3 + n // 250, 1 + n % 250),
                                                      0)), 5)
            if kind == "slow":
                writer.write(b"GET /api/scores HTTP/1.1\r\nHost: board\r\nX-Slow: ")
            held.append(writer)
        except (OSError, asyncio.TimeoutError):
            pass

    await asyncio.gather(*[open_one(n) for n in range(count)])
    opened = len(held)
    stop = asyncio.Event()

    async def drip():
        while not stop.is_set():
            for writer in held:
                try:
                    writer.write(b"a")
                except OSError:
                    pass
            try:
                await asyncio.wait_for(stop.wait(), 4.0)
            except asyncio.TimeoutError:
                pass

    dripping = asyncio.ensure_future(drip()) if kind == "slow" else None
    times = []
    failed = 0
    started = time.monotonic()
    while time.monotonic() - started < seconds:
        took, status, writer = await read_once(server.port, timeout=15.0)
        if writer is not None:
            writer.close()
        times.append(took)
        failed += status != 200
        await asyncio.sleep(0.05)
    stop.set()
    if dripping:
        await dripping
    for writer in held:
        writer.close()
    await asyncio.sleep(0.5)
    return ("%-20s %d held; a reader's reads: p50 %6.1f ms, p99 %7.1f ms, longest %7.1f ms;"
            " %d of %d not answered" % ("%d %s" % (count, kind), opened,
                                        statistics.median(times) * 1000,
                                        percentile(times, 0.99) * 1000, max(times) * 1000,
                                        failed, len(times)))


def readers(server, clients=1000, reads=100000, senders=4):
    """`clients` keep-alive readers at once, sent by `senders` ab processes
    (one ab, one thread, cannot keep 1,000 connections busy without being
    the slowest part itself): the reads a second of all, the median of
    their p50s, the worst of their p99s and of their longest."""
    command = ["ab", "-q", "-k", "-s", "30", "-c", str(clients // senders), "-n",
               str(reads // senders), "http://127.0.0.1:%d/api/scores" % server.port]
    running = [subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True) for _ in range(senders)]
    outs = []
    for process in running:
        try:
            outs.append(process.communicate(timeout=120)[0])
        except subprocess.TimeoutExpired:
            process.kill()
            outs.append(process.communicate()[0])
    found = []
    for out in outs:
        numbers = [re.search(pattern, out, re.M) for pattern in
                   (r"Requests per second:\s+([\d.]+)", r"^\s+50%\s+(\d+)",
                    r"^\s+99%\s+(\d+)", r"^\s+100%\s+(\d+)", r"Failed requests:\s+(\d+)")]
        if not all(numbers):
            return "%-20s ab failed: %s" % ("%d readers" % clients, out[-300:])
        found.append([float(number.group(1)) for number in numbers])
    return ("%-20s %8.0f reads/s; p50 %.0f ms, p99 %.0f ms, longest %.0f ms; %d failed"
            % ("%d readers" % clients, sum(row[0] for row in found),
               statistics.median(row[1] for row in found), max(row[2] for row in found),
               max(row[3] for row in found), sum(row[4] for row in found)))


async def arrivals(server, rate=200, seconds=10.0):
    """`rate` new clients a second, each reading once and staying."""
    times = []
    failed = 0
    kept = []

    async def client(n):
        nonlocal failed
        took, status, writer = await read_once(server.port, READ, 15.0,
                                               ("127.0.%d.%d" % (20 + n // 250, 1 + n % 250), 0))
        times.append(took)
        failed += status != 200
        if writer is not None:
            kept.append(writer)

    tasks = []
    started = time.monotonic()
    for n in range(int(rate * seconds)):
        delay = started + n / rate - time.monotonic()
        if delay > 0:
            await asyncio.sleep(delay)
        tasks.append(asyncio.ensure_future(client(n)))
    await asyncio.gather(*tasks)
    for writer in kept:
        writer.close()
    await asyncio.sleep(0.5)
    return ("%-20s %d clients; first reads: p50 %6.1f ms, p99 %7.1f ms, longest %7.1f ms;"
            " %d not answered" % ("%d new a second" % rate, len(times),
                                  statistics.median(times) * 1000,
                                  percentile(times, 0.99) * 1000, max(times) * 1000, failed))


async def limits(server):
    listening = subprocess.run(["ss", "-Hltn", "sport = :%d" % server.port], capture_output=True,
                               text=True).stdout.split()
    backlog = listening[2] if len(listening) > 2 else "?"

    async def still_open(sources, each):
        writers = []

        async def open_one(address):
            try:
                reader, writer = await asyncio.wait_for(asyncio.open_connection(
                    "127.0.0.1", server.port, local_addr=(address, 0)), 5)
                writers.append((reader, writer))
            except (OSError, asyncio.TimeoutError):
                pass

        await asyncio.gather(*[open_one(address) for address in sources for _ in range(each)])
        await asyncio.sleep(1.0)

        async def answered(reader, writer):
            try:
                writer.write(READ)
                head = await asyncio.wait_for(reader.readuntil(b"\r\n\r\n"), 3.0)
                return head.startswith(b"HTTP/1.1 200")
            except (OSError, asyncio.TimeoutError, asyncio.IncompleteReadError):
                return False

        alive = sum(await asyncio.gather(*[answered(*pair) for pair in writers]))
        for _, writer in writers:
            writer.close()
        await asyncio.sleep(0.5)
        return alive

    one = await still_open(["127.0.40.1"], 300)
    total = await still_open(["127.0.41.%d" % n for n in range(1, 21)], 220)
    return ("%-20s listen backlog %s; of 300 connections from one address %d served;"
            " of 4,400 from 20, %d served"
            % ("limits", backlog, one, total))


def main():
    if not SERVERS:
        sys.exit(__doc__)
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))  # 2,000 connections and more
    if hard < 12000:
        sys.exit("server-hostile: needs 12000 open files (ulimit -Hn is %d)" % hard)
    load = os.getloadavg()
    print("machine: %d cores, load %.2f %.2f %.2f at the start (shared with other work)"
          % (os.cpu_count(), *load))
    folders = [tempfile.mkdtemp(prefix="rungs-hostile-") for _ in SERVERS]
    for folder in folders:
        os.chmod(folder, 0o755)
    rows = [
        ("header bomb", lambda s: asyncio.run(bomb(s, "header"))),
        ("body bomb", lambda s: asyncio.run(bomb(s, "body"))),
        ("chunked bomb", lambda s: asyncio.run(bomb(s, "chunked"))),
        ("2000 idle", lambda s: asyncio.run(crowd(s, "idle"))),
        ("2000 slow", lambda s: asyncio.run(crowd(s, "slow"))),
        ("1000 readers", readers, ["--behind-proxy"]),
        ("200 new a second", lambda s: asyncio.run(arrivals(s))),
        ("limits", lambda s: asyncio.run(limits(s))),
    ]
    only = os.environ.get("ROWS")
    try:
        for name, row, *options in rows:
            if only and name not in only.split(","):
                continue
            for binary, folder in zip(SERVERS, folders):
                # A server of its own for every row: what one row leaves
                # behind is not the next one's.
                server = Server(binary, folder, *options)
                try:
                    print("%-44s %s" % (binary[-44:], row(server)), flush=True)
                finally:
                    server.stop()
                    shutil.rmtree(os.path.join(folder, "board"), ignore_errors=True)
    finally:
        for folder in folders:
            shutil.rmtree(folder, ignore_errors=True)
    print("machine: load %.2f %.2f %.2f at the end" % os.getloadavg())


main()
