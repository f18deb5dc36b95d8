"""A rungs-server process started on 127.0.0.1, its log kept as it comes."""

import re
import subprocess
import threading


class Listening:
    """Starts `args` (a rungs-server with --listen 127.0.0.1:0) and waits up
    to 10 s for the port it says it listens on; when it never does, it is
    killed and RuntimeError raised with its log. `lines` grows with the log while it runs."""

    def __init__(self, args):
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
            self.process.kill()
            self.process.wait()
            raise RuntimeError("the server did not start:\n" + "".join(self.lines))
