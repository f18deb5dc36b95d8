#!/bin/sh
# Start-up of the page in the browser: opens build-web/ (made by
# tools/build-web) from a local server in headless Chromium RUNS times
# (default 7), each as a first visit (a new browser with a new profile,
# which has fetched one other file from the server), and prints the
# milliseconds from opening the page to its first frame, the title: the
# median and the range. Given a second site (a build of the page before a
# change), the two take turns, so that both see the same load. Goal: at
# most 500 ms.
#
# Usage: bench/web-start.sh [site-dir [before-site-dir [runs]]]   (default: build-web)
# Needs chromium and python3-websockets (tools/build-web --check installs them).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
site=$(cd "${1:-$here/build-web}" && pwd)
before=
[ -z "${2:-}" ] || before=$(cd "$2" && pwd)
runs=${3:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
median() {  # < numbers, one a line
  sort -g | awk '{ v[n++] = $1 } END { print (n % 2) ? v[(n - 1) / 2] : (v[n / 2 - 1] + v[n / 2]) / 2 }'
}

# one SITE: the milliseconds to the title of one first visit
one() {
  /usr/bin/python3 "$here/tools/check-web" --title-times 1 "$1" |
    sed -n 's/^title shown \([0-9]*\) ms.*/\1/p'
}
for _ in $(seq "$runs"); do
  one "$site" >>"$work/this"
  [ -z "$before" ] || one "$before" >>"$work/before"
done
say() {  # LABEL FILE
  [ -s "$2" ] || return 0
  printf '%-32s median %s ms (%s to %s) of %d first visits\n' "$1" "$(median <"$2")" \
    "$(sort -n "$2" | head -1)" "$(sort -n "$2" | tail -1)" "$(wc -l <"$2")"
}
printf 'load average at the end: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
say 'opening the page to the title:' "$work/this"
say '  the page before:' "$work/before"
