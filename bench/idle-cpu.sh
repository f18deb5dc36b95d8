#!/bin/sh
# Processor use while the title stands still in a window (Xvfb, SDL's dummy
# sound), against its floor measured in the same run: rungs_still_picture,
# a bare-SDL window that shows title.png once and plays the title's tune (see
# bench/still_picture.cpp). Each program runs for 20 s; its processor time
# (all its threads, from /proc's schedstat) is counted from 5 s to 17 s, once
# the title's sounds are loaded. The programs take turns, ROUNDS times;
# medians and ranges. Goal: the title at most 1.5 x the floor.
#
# Then, once, the figure that counts the loading too: the processor time of
# a 600-frame title run less that of a one-frame run, over the wall time
# between them.
#
# Usage: bench/idle-cpu.sh [build-dir [before-build-dir [rounds]]]
#   (default: build, none, 3). With before-build-dir, that build's rungs
#   takes its turn too (the build before a change, say).
set -eu
build=$(cd "${1:-build}" && pwd)
before=
[ -z "${2:-}" ] || before=$(cd "$2" && pwd)
rounds=${3:-3}
floor_program=$build/bench/rungs_still_picture
[ -x "$floor_program" ] || { echo "idle-cpu: no $floor_program (build the bench/ targets)" >&2; exit 1; }
. "$(dirname "$0")/display.sh"
start_display
export SDL_AUDIODRIVER=dummy

# Nanoseconds of processor time so far of every thread of process $1.
cpu_ns() {
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ sum += $1 } END { printf "%.0f\n", sum }'
}

# measure NAME COMMAND...: runs COMMAND (in the build folder) for 20 s and
# prints "NAME percent-of-a-core" for the time from 5 s to 17 s.
measure() {
  name=$1
  shift
  "$@" >"$work/out.log" 2>&1 &
  pid=$!
  sleep 5
  a=$(cpu_ns "$pid")
  t0=$(date +%s.%N)
  sleep 12
  b=$(cpu_ns "$pid")
  t1=$(date +%s.%N)
  wait "$pid" || { cat "$work/out.log" >&2; exit 1; }
  echo "$name $a $b $t0 $t1" | awk '{ printf "%s %.3f\n", $1, 100 * ($3 - $2) / 1e9 / ($5 - $4) }'
}

printf 'rungs-demo 1\n0 -\n1200 quit\n' >"$work/title20.demo"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
: >"$work/figures"
i=0
while [ "$i" -lt "$rounds" ]; do
  (cd "$build" && measure title ./rungs --windowed --playdemo "$work/title20.demo") >>"$work/figures"
  (cd "$build" && measure floor "$floor_program" "$build" 1200) >>"$work/figures"
  if [ -n "$before" ]; then
    (cd "$before" && measure before ./rungs --windowed --playdemo "$work/title20.demo") >>"$work/figures"
  fi
  i=$((i + 1))
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

summary() {
  grep "^$1 " "$work/figures" | awk '{ print $2 }' | sort -g >"$work/one"
  printf '%s %s %s' "$(median <"$work/one")" "$(head -n 1 "$work/one")" "$(tail -n 1 "$work/one")"
}
for name in title floor before; do
  grep -q "^$name " "$work/figures" || continue
  summary "$name" | awk -v name="$name" '{
    printf "%-6s %.2f %% of a core (median of its rounds; %.2f to %.2f)\n", name, $1, $2, $3 }'
done
printf '%s %s\n' "$(summary title)" "$(summary floor)" | awk '{
  printf "title / floor: %.2f (goal: at most 1.5)\n", $1 / $4 }'

# run FRAMES: "processor-seconds wall-seconds" of a title run of FRAMES frames
run() {
  printf 'rungs-demo 1\n0 -\n%d quit\n' "$1" >"$work/title.demo"
  /usr/bin/time -f '%U %S %e' -o "$work/time" \
    ./rungs --windowed --playdemo "$work/title.demo" >"$work/out.log" 2>&1 || {
    cat "$work/out.log" >&2
    exit 1
  }
  awk '{ print $1 + $2, $3 }' "$work/time"
}
cd "$build"
frames=600
short=$(run 1)
long=$(run "$frames")
echo "$short $long" | awk -v frames="$frames" '{
  cpu = $3 - $1
  wall = $4 - $2
  printf "title in a window, %d frames with the loading: %.1f %% of a core, %.2f ms of processor time a frame (start-up and exit: %.2f s)\n",
    frames, 100 * cpu / wall, 1000 * cpu / (frames - 1), $1
}'
