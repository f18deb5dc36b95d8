#!/bin/sh
# Peak memory (the process's largest resident set): five seconds of the title
# in a window (Xvfb, SDL's dummy sound, so the sounds are loaded and mixed),
# and the stage 1 demo played headless. Goal: at most 90 MB in a window.
#
# Usage: bench/memory.sh [build-dir]     (default: build)
set -eu
build=$(cd "${1:-build}" && pwd)
demo=$(cd "$(dirname "$0")/.." && pwd)/tests/demos/stage1_clear.demo
. "$(dirname "$0")/display.sh"
start_display

printf 'rungs-demo 1\n0 -\n300 quit\n' >"$work/title.demo"
cd "$build"
peak() {  # peak resident set in MB of the command
  SDL_AUDIODRIVER=dummy /usr/bin/time -f '%M' -o "$work/peak" "$@" >"$work/out.log" 2>&1 || {
    cat "$work/out.log" >&2
    exit 1
  }
  awk '{ printf "%.1f", $1 / 1024 }' "$work/peak"
}
printf 'peak memory, title in a window for 5 s: %s MB\n' \
  "$(peak ./rungs --windowed --playdemo "$work/title.demo")"
printf 'peak memory, stage 1 demo headless:    %s MB\n' \
  "$(peak ./rungs --headless --playdemo "$demo")"
