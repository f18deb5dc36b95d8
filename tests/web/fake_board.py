"""A board of the check's own on a free port of 127.0.0.1, answering the
page as the board's server does (docs/server.md) from a few rules: tickets
(held while the check says) under a name (a reserved name refused, an owned name only with its key, a
key given while the name is not owned, and the name owned by the key of the
ticket of its first listed run), progress reports answered 204 (or
held, or refused, as the check says), runs answered as the check says, and
a board and a slowed list of the check's rows. It keeps every request the
page made, in order, as (method, path, query, body)."""

import http.server
import json
import threading
import urllib.parse

RESERVED = {"admin"}


class FakeBoard:
    def __init__(self):
        self.requests = []
        self.owners = {}  # name (lower case) -> its owner key
        self.ticket_keys = {}  # ticket -> the key given with it
        self.keys_given = 0
        self.tickets = 0
        self.reports = threading.Event()  # set: reports are answered at once
        self.reports.set()
        self.tickets_go = threading.Event()  # set: tickets are answered at once
        self.tickets_go.set()
        self.report_status = 204
        self.run_answer = (201, {})
        self.rows = {"best": [], "slowed": []}
        self.lock = threading.Lock()
        board = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def answer(self, status, body=None):
                data = b"" if body is None else json.dumps(body).encode()
                self.send_response(status)
                self.send_header("Access-Control-Allow-Origin", "*")
                if body is not None:
                    self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def do_OPTIONS(self):
                self.send_response(204)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Access-Control-Allow-Methods", "GET, POST")
                self.send_header("Access-Control-Allow-Headers", "Content-Type")
                self.send_header("Content-Length", "0")
                self.end_headers()

            def do_GET(self):
                url = urllib.parse.urlsplit(self.path)
                query = urllib.parse.parse_qs(url.query)
                board.keep("GET", url.path, query, None)
                if url.path == "/api/scores":
                    chosen = query.get("list", ["best"])[0]
                    return self.answer(200, {"scores": board.rows.get(chosen, [])})
                self.answer(404, {"error": "no such run"})

            def do_POST(self):
                url = urllib.parse.urlsplit(self.path)
                length = int(self.headers.get("Content-Length", "0"))
                body = json.loads(self.rfile.read(length) or b"null")
                board.keep("POST", url.path, {}, body)
                if url.path == "/api/tickets":
                    board.tickets_go.wait(30)
                    return self.answer(*board.ticket(body))
                if url.path == "/api/progress":
                    board.reports.wait(30)
                    status = board.report_status
                    return self.answer(status, None if status == 204 else {"error": "refused"})
                if url.path == "/api/runs":
                    status, answer = board.run_answer
                    given = board.ticket_keys.get(body.get("ticket"))
                    if status == 201 and given:  # the name is owned by its ticket's key
                        board.owners.setdefault(body["name"].lower(), given)
                    return self.answer(status, answer)
                self.answer(404, {"error": "no such thing"})

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def keep(self, method, path, query, body):
        with self.lock:
            self.requests.append((method, path, query, body))

    def posted(self, path):
        """The bodies posted to `path`, in order."""
        with self.lock:
            return [body for method, got, _, body in self.requests
                    if method == "POST" and got == path]

    def asked(self, path, **query):
        with self.lock:
            return [q for method, got, q, _ in self.requests if method == "GET" and got == path
                    and all(q.get(k) == [v] for k, v in query.items())]

    def ticket(self, body):
        name = body.get("name")
        if not isinstance(name, str):
            return 400, {"error": "\"name\" is missing"}
        if name.lower() in RESERVED:
            return 422, {"error": "the name %s is reserved" % name}
        owner = self.owners.get(name.lower())
        if owner is not None and body.get("key") != owner:
            return 403, {"error": "the name %s belongs to another player: its key is missing or"
                         " wrong" % name}
        self.tickets += 1
        answer = {"ticket": "t%d" % self.tickets, "clock": 1781661600 + self.tickets,
                  "start_seconds": 300, "attempts": self.tickets}
        if owner is None:
            self.keys_given += 1
            answer["key"] = "%032x" % self.keys_given
            self.ticket_keys[answer["ticket"]] = answer["key"]
        return 201, answer

    def stop(self):
        self.reports.set()
        self.tickets_go.set()
        self.server.shutdown()
        self.server.server_close()
