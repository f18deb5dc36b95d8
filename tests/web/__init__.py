"""The page's checks (tools/check-web): the page in build-web/ in headless
Chromium, driven over the DevTools protocol, against the Linux program.

- devtools.py  the browser and its page: commands, console errors, waits on
               the page's own expressions
- site.py      the server of the site (and of tests/ for the demos)
- pictures.py  PNG files read back and compared
- game.py      what the checks share: the Linux program's runs, traces
               compared, run links, the page's folders and recording
- checks/      one file a check, each with its NAME for --only
- main.py      the command: which checks, in one browser, and the summary
"""

import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
