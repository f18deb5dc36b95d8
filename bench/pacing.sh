#!/bin/sh
# Frame pacing of the real game: 600 frames in a window under Xvfb, holding
# nothing, then quit. Prints the wall time of the run and the spread of the
# intervals between frames (shown or not: a title that stands still is shown
# once, and its frames keep their times). Target: the 600 frames take 10.0 s within
# 1 % (9.9 to 10.1 s), whatever the display's refresh rate.
#
# Usage: bench/pacing.sh [build-dir]        (default: build)
# Needs xvfb-run (package xvfb) and the game built with its pictures.
set -eu

build=$(cd "${1:-build}" && pwd)
program=$build/rungs
frames=600
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

demo=$work/idle.demo
printf 'rungs-demo 1\n0 -\n%d quit\n' "$frames" >"$demo"

# The game finds picture/ and sound/ in the working directory.
cd "$build"
start=$(date +%s.%N)
RUNGS_FRAME_LOG=$work/frames.log xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$program" --windowed --playdemo "$demo" >"$work/output.log" 2>&1 || {
  echo "pacing: $program failed:" >&2
  cat "$work/output.log" >&2
  exit 1
}
end=$(date +%s.%N)

[ -s "$work/frames.log" ] || { echo "pacing: no frame log written" >&2; exit 1; }
mode=$(head -n 1 "$work/frames.log" | awk '{ print $NF }')
shown=$(sed -n 's/^# frames shown: //p' "$work/frames.log")
grep -v '^#' "$work/frames.log" | sort -n | awk -v frames="$frames" -v start="$start" \
  -v end="$end" -v mode="$mode" -v shown="${shown:-?}" '
  { interval[n++] = $1; sum += $1; squares += $1 * $1 }
  END {
    if (n == 0) { print "pacing: no frames logged"; exit 1 }
    mean = sum / n
    sd = sqrt(squares / n - mean * mean)
    # The time of `frames` frames at the measured mean interval.
    span = mean * frames / 1000
    printf "run: %.3f s wall clock (start-up and shut-down included)\n", end - start
    printf "frames: %d, paced by the %s; shown: %s\n", n + 1, mode, shown
    printf "%d frames: %.3f s (target 10.000 s +- 1 %%)\n", frames, span
    printf "interval ms: min %.3f  median %.3f  max %.3f  stddev %.3f\n",
           interval[0], interval[int(n / 2)], interval[n - 1], sd
    if (span < 9.9 || span > 10.1) { print "pacing: OUTSIDE the target"; exit 1 }
    print "pacing: within the target"
  }'
