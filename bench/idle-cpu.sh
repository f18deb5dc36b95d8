#!/bin/sh
# Processor use while the title is shown in a window (Xvfb, SDL's dummy
# sound): 600 frames, 10 seconds at 60 frames a second, with the processor
# time the program took (user and system) as a share of one core and per
# frame. Goals: at most 10 % of a core, at most 1.5 ms a frame.
#
# Usage: bench/idle-cpu.sh [build-dir]     (default: build)
set -eu
build=$(cd "${1:-build}" && pwd)
frames=600
. "$(dirname "$0")/display.sh"
start_display

printf 'rungs-demo 1\n0 -\n%d quit\n' "$frames" >"$work/title.demo"
cd "$build"
SDL_AUDIODRIVER=dummy /usr/bin/time -f '%U %S %e' -o "$work/time" \
  ./rungs --windowed --playdemo "$work/title.demo" >"$work/out.log" 2>&1 || {
  cat "$work/out.log" >&2
  exit 1
}
awk -v frames="$frames" '{
  cpu = $1 + $2
  printf "title in a window, %d frames in %.2f s: %.1f %% of a core, %.2f ms of processor time a frame\n",
    frames, $3, 100 * cpu / $3, 1000 * cpu / frames
}' "$work/time"
