#!/usr/bin/env python3
"""nginx_checks.py RUNGS_SERVER NGINX_CONF DEMO_DIR: the board behind nginx,
with the site of server/nginx-rungs.conf as it is shipped but for its ports
(nginx run as this user, with a folder of its own, on free ports of
127.0.0.1; skipped, exit 77, without nginx): a ticket, a submission and a
board read through it; the server counts the client nginx saw, not the
address the client claims; nginx refuses a body over the board's limit."""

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
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from support.checking import Listening, check, failures, wait_until  # noqa: E402

SERVER, CONF, DEMOS = sys.argv[1:4]
NGINX = shutil.which("nginx") or "/usr/sbin/nginx"
ROOT = os.geteuid() == 0
RECORDED_CLOCK = 1765843200  # the clock the demos in tests/demos were made on
CLIENT = "127.0.0.3"  # the address the clients connect from


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def request(port, method, path, body=None, headers=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30,
                                            source_address=(CLIENT, 0))
    headers = dict(headers or {})
    if method == "POST":
        headers.setdefault("Content-Type", "application/json")
    connection.request(method, path, body=body if body is not None else b"", headers=headers)
    response = connection.getresponse()
    text = response.read().decode("utf-8", "replace")
    connection.close()
    return response.status, dict(response.getheaders()), text


def main():
    if not os.access(NGINX, os.X_OK):
        print("skipped: no nginx (tools/install-deps brings nginx-light)")
        sys.exit(77)
    folder = tempfile.mkdtemp(prefix="rungs-nginx-")
    os.chmod(folder, 0o755)
    version = subprocess.run([SERVER, "--version"], capture_output=True, text=True,
                             check=True).stdout.split()[1]
    server = None
    nginx = None
    try:
        started = Listening([SERVER, "--data", os.path.join(folder, "board"), "--listen",
                             "127.0.0.1:0", "--behind-proxy",
                             *(["--user", "nobody"] if ROOT else [])])
        server = started.process
        port = free_port()
        with open(CONF) as file:
            site = file.read()
        site = site.replace("listen [::]:80;", "").replace("listen 80;", "listen 127.0.0.1:%d;" % port)
        site = site.replace("server 127.0.0.1:8080;", "server 127.0.0.1:%d;" % started.port)
        check("127.0.0.1:%d" % started.port in site and "127.0.0.1:%d;" % port in site,
              "the shipped site names the ports that are changed here")
        temp = os.path.join(folder, "temp")
        os.mkdir(temp)
        os.chmod(temp, 0o777)  # the workers write there (as nobody when started as root)
        paths = "".join("%s_temp_path %s/%s;\n" % (kind, temp, kind)
                        for kind in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"))
        with open(os.path.join(folder, "nginx.conf"), "w") as file:
            file.write("worker_processes 1;\npid %s/nginx.pid;\nerror_log %s/error.log;\n"
                       "events { worker_connections 64; }\n"
                       "http {\naccess_log off;\n%s%s}\n" % (folder, folder, paths, site))
        nginx = subprocess.Popen([NGINX, "-p", folder, "-e", os.path.join(folder, "error.log"),
                                  "-c", os.path.join(folder, "nginx.conf"), "-g", "daemon off;"],
                                 stderr=subprocess.PIPE, text=True)

        def up():
            try:
                with socket.create_connection(("127.0.0.1", port), timeout=1):
                    return True
            except OSError:
                return nginx.poll() is not None

        wait_until(up, "nginx to listen", 10)
        if nginx.poll() is not None:
            check(False, "nginx did not start: " + nginx.stderr.read())
            return

        status, headers, text = request(port, "POST", "/api/tickets", '{"name": "Proxied"}',
                                        {"X-Forwarded-For": "198.51.100.9"})
        check(status == 201 and headers.get("Access-Control-Allow-Origin") == "*",
              "a ticket through nginx: %d %s" % (status, text))
        ticket = json.loads(text)
        database = sqlite3.connect(os.path.join(folder, "board", "rungs.db"), timeout=10)
        with database:
            database.execute("UPDATE tickets SET clock = ? WHERE ticket = ?",
                             (RECORDED_CLOCK, ticket["ticket"]))
        with open(os.path.join(DEMOS, "game_over.demo"), encoding="utf-8") as file:
            demo = file.read().replace("rungs-demo 1\n", "rungs-demo 1\nversion %s\n" % version, 1)
        # The clock set at the frame the game starts (the instructions' X at
        # 20), reported there and at the end, the start put back by the
        # game's time as if it had been played.
        demo = demo.replace("0 clock %d\n" % RECORDED_CLOCK, "").replace(
            "20 X\n", "20 clock %d\n20 X\n" % RECORDED_CLOCK)
        start = demo[:demo.index("21 -\n")]
        for text in (start, demo):
            status, _, answer = request(port, "POST", "/api/progress", json.dumps(
                {"ticket": ticket["ticket"], "demo": text, "paused": False}))
            check(status == 204, "a progress report through nginx: %d %s" % (status, answer))
        with database:
            database.execute("UPDATE progress SET arrived_ms = arrived_ms - 80000 WHERE frame = 20")
            database.execute("UPDATE tickets SET issued_ms = issued_ms - 80000,"
                             " started_ms = started_ms - 80000")
        database.close()
        body = json.dumps({"ticket": ticket["ticket"], "name": "Proxied", "demo": demo})
        status, headers, text = request(port, "POST", "/api/runs", body)
        check(status == 201 and json.loads(text).get("rank") == 1,
              "a run through nginx: %d %s" % (status, text))
        status, headers, text = request(port, "GET", "/api/scores")
        check(status == 200 and [row["name"] for row in json.loads(text)["scores"]] == ["Proxied"],
              "the board through nginx: %d %s" % (status, text))
        run = json.loads(text)["scores"][0]["id"]
        for path in ["/", "/runs/%d" % run]:
            status, headers, text = request(port, "GET", path)
            check(status == 200 and "Proxied" in text and
                  "Content-Security-Policy" in headers, "%s through nginx: %d" % (path, status))
        status, _, _ = request(port, "POST", "/api/runs", "x" * (300 * 1024))
        check(status == 413, "a body over 256 KB stopped by nginx: %d" % status)
        status, _, _ = request(port, "GET", "/healthz")
        check(status == 200, "healthz through nginx: %d" % status)
        time.sleep(0.2)
        log = "".join(started.lines)
        addresses = set(re.findall(r"^request .* address=(\S+)$", log, re.M))
        check(addresses == {CLIENT}, "the server counts the client nginx saw (%s): %s"
              % (CLIENT, addresses))
    finally:
        if nginx is not None and nginx.poll() is None:
            nginx.send_signal(signal.SIGQUIT)
            try:
                nginx.wait(10)
            except subprocess.TimeoutExpired:
                nginx.kill()
                nginx.wait(10)
        if server is not None and server.poll() is None:
            server.send_signal(signal.SIGTERM)
            server.wait(10)
        if failures:
            print("".join(started.lines) if server is not None else "")
            error_log = os.path.join(folder, "error.log")
            if os.path.exists(error_log):
                print(open(error_log).read()[-2000:])
        shutil.rmtree(folder, ignore_errors=True)
    if failures:
        sys.exit("%d failed" % len(failures))
    print("all nginx checks passed")


main()
