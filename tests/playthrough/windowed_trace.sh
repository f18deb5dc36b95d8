#!/bin/sh
# windowed_trace.sh RUNGS DEMO [FRAMES]: the demo played in a real window
# (Xvfb, at 60 frames a second, until its quit line, or for its first FRAMES
# frames) writes the same trace as headless playback.
set -e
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
SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$rungs" --windowed --playdemo "$demo" --trace "$work/windowed.jsonl"
test -s "$work/headless.jsonl"
cmp "$work/headless.jsonl" "$work/windowed.jsonl"
