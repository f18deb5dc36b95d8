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

# A game on a board ticket's clock (--clock): two seconds recorded live, and
# the recording's only clock line is that second at frame 0.
SDL_AUDIODRIVER=dummy "$with_display" \
  sh -c "timeout -s TERM 2 '$rungs' --windowed --clock 1765843200 --record '$work/clock.demo' || true"
grep ' clock ' "$work/clock.demo" >"$work/clock.lines"
if [ "$(cat "$work/clock.lines")" != "0 clock 1765843200" ]; then
  echo "a game on --clock 1765843200 recorded these clock lines:"
  cat "$work/clock.lines"
  exit 1
fi
