#!/bin/sh
# Processor use of the page's still title in headless Chromium (all its
# processes), against the same page with the game's loop paused, measured
# in the same run. Goal: at most 10 % of a core. See bench/web-idle.py.
#
# Usage: bench/web-idle.sh [site-dir [rounds [seconds [before-site-dir]]]]
#   (build-web, 3, 10, none)
# Needs chromium and python3-websockets (tools/build-web --check installs them).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
site=${1:-$here/build-web}
[ $# = 0 ] || shift
exec /usr/bin/python3 "$here/bench/web-idle.py" "$site" "$@"
