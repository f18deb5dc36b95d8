#!/bin/sh
# record_checks.sh RUNGS DEMO: a game recorded in a real window (here while a
# demo drives it) plays back headless to the very same trace.
set -e
with_display=$(readlink -f "$(dirname "$0")/../support/with_display.sh")
rungs=$(readlink -f "$1")
demo=$(readlink -f "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$(dirname "$rungs")"

"$rungs" --headless --playdemo "$demo" --trace "$work/original.jsonl"
SDL_AUDIODRIVER=dummy "$with_display" \
  "$rungs" --windowed --playdemo "$demo" --record "$work/recorded.demo"
head -n 1 "$work/recorded.demo" | grep -qx "rungs-demo 1"
"$rungs" --headless --playdemo "$work/recorded.demo" --trace "$work/replayed.jsonl"
cmp "$work/original.jsonl" "$work/replayed.jsonl"
