#!/bin/sh
# windowed_trace.sh RUNGS DEMO [FRAMES]: the demo played in a real window
# (Xvfb, at 60 frames a second, until its quit line, or for its first FRAMES
# frames) writes the same trace as headless playback.
set -e
with_display=$(readlink -f "$(dirname "$0")/../support/with_display.sh")
rungs=$(readlink -f "$1")
demo=$(readlink -f "$2")
frames=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$(dirname "$rungs")"

if [ -n "$frames" ]; then
  # The demo's lines before frame FRAMES, then a quit there.
  awk -v last="$frames" '/^[0-9]/ && $1 >= last { exit } { print } END { print last " quit" }' \
    "$demo" >"$work/short.demo"
  demo=$work/short.demo
fi
"$rungs" --headless --playdemo "$demo" --trace "$work/headless.jsonl"
SDL_AUDIODRIVER=dummy "$with_display" \
  "$rungs" --windowed --playdemo "$demo" --trace "$work/windowed.jsonl"
test -s "$work/headless.jsonl"
cmp "$work/headless.jsonl" "$work/windowed.jsonl"
