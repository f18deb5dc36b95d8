#!/bin/sh
# Start-up of the page in the browser: opens build-web/ (made by
# tools/build-web) from a local server in headless Chromium five times, each
# as a first visit (a new browser with a new profile, which has fetched one
# other file from the server), and prints the milliseconds from opening the
# page to its first frame, the title. Target: at most 1500 ms.
#
# Usage: bench/web-start.sh [site-dir]        (default: build-web)
# Needs chromium and python3-websockets (tools/build-web --check installs them).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
exec /usr/bin/python3 "$here/tools/check-web" --title-times 5 "${1:-$here/build-web}"
