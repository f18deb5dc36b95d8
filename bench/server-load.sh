#!/bin/sh
# The board server under load, with SQLite and with PostgreSQL: runs verified
# a second on one core for whole games (the replay in the server, and the
# submission end to end), the replay's frames a second against
# `rungs --timedemo`'s, and board reads a second with 100 clients at once
# with their p50 and p99 latency, on a board of 10,000 names. Goals: a whole
# game verified in at most 20 ms of one core; with SQLite at least 5,000
# board reads a second at a p99 under 50 ms. See bench/server-load.py.
# Needs ab (package apache2-utils), and PostgreSQL 15 for its half.
#
# Usage: bench/server-load.sh [build-dir] [sqlite|postgresql ...]
#        (default: build, both stores; build with -DCMAKE_BUILD_TYPE=Release)
set -eu
build=$(cd "${1:-build}" && pwd)
[ $# -gt 0 ] && shift
exec python3 -u "$(dirname "$0")/server-load.py" "$build" "$@"
