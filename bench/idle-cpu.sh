#!/bin/sh
# Processor use while the title is shown in a window (Xvfb, SDL's dummy
# sound): the processor time (user and system) of a 600-frame run less that
# of a one-frame run, so that start-up and exit are left out, as a share of
# one core over the wall time between them and per frame. Goals: at most
# 10 % of a core, at most 1.5 ms a frame.
#
# Usage: bench/idle-cpu.sh [build-dir]     (default: build)
set -eu
build=$(cd "${1:-build}" && pwd)
frames=600
. "$(dirname "$0")/display.sh"
start_display

cd "$build"
# run FRAMES: "processor-seconds wall-seconds" of a title run of FRAMES frames
run() {
  printf 'rungs-demo 1\n0 -\n%d quit\n' "$1" >"$work/title.demo"
  SDL_AUDIODRIVER=dummy /usr/bin/time -f '%U %S %e' -o "$work/time" \
    ./rungs --windowed --playdemo "$work/title.demo" >"$work/out.log" 2>&1 || {
    cat "$work/out.log" >&2
    exit 1
  }
  awk '{ print $1 + $2, $3 }' "$work/time"
}
short=$(run 1)
long=$(run "$frames")
echo "$short $long" | awk -v frames="$frames" '{
  cpu = $3 - $1
  wall = $4 - $2
  printf "title in a window, %d frames: %.1f %% of a core, %.2f ms of processor time a frame (start-up and exit: %.2f s)\n",
    frames, 100 * cpu / wall, 1000 * cpu / (frames - 1), $1
}'
