#!/bin/sh
# Speed of the checker against the game: plays the same demos with
# `rungs-verify DEMO` (the null platform, no trace) and `rungs --timedemo DEMO`
# (headless with pixels), five times each, and prints the best frames per
# second of each and their ratio. The checker's figure is taken over the whole
# process, its start-up included; the timed demo's is its own, over the frames.
# The demos are those that play: on a still title both run some 200,000
# frames a second and the checker's start-up is most of its time.
#
# Usage: bench/verify.sh [build-dir]        (default: build)
set -eu
build=$(cd "${1:-build}" && pwd)
demos=$(cd "$(dirname "$0")/.." && pwd)/tests/demos
cd "$build"

# Nanoseconds on the steady clock (date's %N: GNU).
now() { date +%s%N; }

# The best of five runs of rungs-verify: frames per second.
verify_fps() {
  best=0
  for _ in 1 2 3 4 5; do
    start=$(now)
    frames=$(./rungs-verify "$@" | sed 's/.*"frames":\([0-9]*\).*/\1/')
    end=$(now)
    best=$(awk -v f="$frames" -v ns=$((end - start)) -v b="$best" \
      'BEGIN { fps = f / (ns / 1e9); print (fps > b ? fps : b) }')
  done
  echo "$best"
}

# The best of five timed demos: frames per second, as the game prints it.
timedemo_fps() {
  for _ in 1 2 3 4 5; do
    ./rungs "$@" | awk '{ print $5 }'
  done | sort -g | tail -n 1
}

printf '%-32s %14s %14s %8s\n' demo rungs-verify "rungs --timedemo" ratio
for case in "stage1_clear.demo" "game_over.demo" "stage4_ending.demo 4"; do
  set -- $case
  demo=$demos/$1
  stage=${2:-}
  verify=$(verify_fps "$demo" ${stage:+--stage "$stage"})
  timed=$(timedemo_fps --timedemo "$demo" ${stage:+--stage "$stage"})
  awk -v n="$1${stage:+ --stage $stage}" -v v="$verify" -v t="$timed" \
    'BEGIN { printf "%-32s %14.0f %14.0f %7.1fx\n", n, v, t, v / t }'
done
