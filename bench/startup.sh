#!/bin/sh
# Start-up: the wall time from launch to exit of a one-frame run in a window
# (Xvfb, SDL's dummy sound), the median of several runs. It covers opening
# the window, loading the pictures, sounds and font, the first frame and the
# end. Goal: at most 0.30 s.
#
# Usage: bench/startup.sh [build-dir] [runs]     (default: build 7)
set -eu
build=$(cd "${1:-build}" && pwd)
runs=${2:-7}
. "$(dirname "$0")/display.sh"
start_display

printf 'rungs-demo 1\n0 -\n1 quit\n' >"$work/one.demo"
cd "$build"
./rungs --windowed --playdemo "$work/one.demo" >/dev/null 2>&1 || true  # warm the file cache
for _ in $(seq "$runs"); do
  begin=$(date +%s%N)
  SDL_AUDIODRIVER=dummy ./rungs --windowed --playdemo "$work/one.demo" >"$work/out.log" 2>&1 || {
    cat "$work/out.log" >&2
    exit 1
  }
  end=$(date +%s%N)
  echo $(((end - begin) / 1000000))
done >"$work/times"
printf 'start-up, launch to exit of a one-frame windowed run: median %s ms of %d runs (%s)\n' \
  "$(median <"$work/times")" "$runs" "$(sort -n "$work/times" | tr '\n' ' ' | sed 's/ $//')"
