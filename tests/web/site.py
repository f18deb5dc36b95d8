"""The site server: the built page (build-web/) on a free port of
127.0.0.1, the repository's tests/ under /tests/ (the demos the page plays
by their path), and what a build writes into the site's service worker."""

import functools
import http.server
import os
import re
import subprocess
import sys
import threading

from web import ROOT
from web.devtools import TIMEOUT


class Handler(http.server.SimpleHTTPRequestHandler):
    site = ""
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm"}

    def translate_path(self, path):
        path = path.split("?", 1)[0].split("#", 1)[0]
        if path.startswith("/tests/"):
            return super().translate_path(path).replace(self.site, ROOT, 1)
        return super().translate_path(path)

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], ConnectionError):  # a page left while loading
            super().handle_error(request, client_address)


def serve(site, port=0):
    """Serves `site` on 127.0.0.1 (a free port unless `port`) from a thread:
    each server an origin of its own, with its own service worker. Its
    address is http://127.0.0.1:server.server_address[1]/."""
    handler = functools.partial(type("SiteHandler", (Handler,), {"site": site}), directory=site)
    server = Server(("127.0.0.1", port), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def stop(server):
    server.shutdown()
    server.server_close()


def site_version(site):
    """The version the build wrote into the service worker, and its files."""
    text = open(os.path.join(site, "service-worker.js")).read()
    version = re.search(r"^const version = '([0-9a-f]+)';$", text, re.M).group(1)
    return version, dict(re.findall(r"^  '([^']+)': '([0-9a-f]{64})',$", text, re.M))


def write_service_worker(site):
    subprocess.run(["cmake", "-DSOURCE=" + os.path.join(ROOT, "web", "service-worker.js"),
                    "-DSITE=" + site, "-P", os.path.join(ROOT, "web", "OfflineFiles.cmake")],
                   check=True, capture_output=True, timeout=TIMEOUT)
