#!/bin/sh
# Frames a second of the page (build-web/, made by tools/build-web) in
# headless Chromium at 832x624, 1280x800, 1920x1080 and a phone's size
# (390x844 at scale 3), side by side. Goal: at 1920x1080 and on the phone
# within 5 % of the figure at 832x624. See bench/web-sizes.py.
#
# Usage: bench/web-sizes.sh [site-dir [rounds [seconds]]]   (build-web, 3, 5)
# Needs chromium and python3-websockets (tools/build-web --check installs them).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
site=${1:-$here/build-web}
[ $# = 0 ] || shift
exec /usr/bin/python3 "$here/bench/web-sizes.py" "$site" "$@"
