#!/bin/sh
# Peak memory (the process's largest resident set, in MiB): five seconds of
# the title in a window (Xvfb, SDL's dummy sound, so the sounds are loaded
# and mixed), and the stage 1 demo played headless; with the null platform's
# checker (rungs-verify) on the same demo as the floor of a run that loads no
# library of SDL's. Each run is done RUNS times (default 5), the builds taking
# turns when a build to compare with is given; medians and ranges.
# Goals: at most 50 MiB in a window and 15 MiB headless.
#
# Usage: bench/memory.sh [build-dir [before-build-dir [runs]]]   (default: build)
set -eu
build=$(cd "${1:-build}" && pwd)
before=
[ -z "${2:-}" ] || before=$(cd "$2" && pwd)
runs=${3:-5}
demo=$(cd "$(dirname "$0")/.." && pwd)/tests/demos/stage1_clear.demo
. "$(dirname "$0")/display.sh"
start_display

printf 'rungs-demo 1\n0 -\n300 quit\n' >"$work/title.demo"
peak() {  # peak resident set in KiB of the command
  SDL_AUDIODRIVER=dummy /usr/bin/time -f '%M' -o "$work/peak" "$@" >"$work/out.log" 2>&1 || {
    cat "$work/out.log" >&2
    exit 1
  }
  cat "$work/peak"
}
# measure NAME BUILD: one run of each kind, added to NAME's lists
measure() {
  peak "$2/rungs" --windowed --playdemo "$work/title.demo" >>"$work/$1.window"
  peak "$2/rungs" --headless --playdemo "$demo" >>"$work/$1.headless"
}
for _ in $(seq "$runs"); do
  measure this "$build"
  [ -z "$before" ] || measure before "$before"
  [ ! -x "$build/rungs-verify" ] || peak "$build/rungs-verify" "$demo" >>"$work/floor.headless"
done
# say LABEL FILE: the median and range of FILE's KiB, in MiB
say() {
  [ -s "$2" ] || return 0
  printf '%-42s median %s MiB (%s to %s) of %d runs\n' "$1" \
    "$(median <"$2" | awk '{ printf "%.1f", $1 / 1024 }')" \
    "$(sort -n "$2" | head -1 | awk '{ printf "%.1f", $1 / 1024 }')" \
    "$(sort -n "$2" | tail -1 | awk '{ printf "%.1f", $1 / 1024 }')" "$(wc -l <"$2")"
}
printf 'load average at the end: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
say 'peak memory, title in a window for 5 s:' "$work/this.window"
say '  the build before:' "$work/before.window"
say 'peak memory, stage 1 demo headless:' "$work/this.headless"
say '  the build before:' "$work/before.headless"
say '  floor, rungs-verify on the same demo:' "$work/floor.headless"
