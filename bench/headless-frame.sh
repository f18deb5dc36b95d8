#!/bin/sh
# The headless frame against a bare-SDL replay of the same drawing: plays the
# stage 1 demo with pixels (--timedemo), then draws the pictures its trace
# lists with plain SDL calls (rungs_replay, built with the tests), and prints
# both per frame and their ratio, the best of three runs each. Goal: the game
# at most half the replay's time.
#
# Usage: bench/headless-frame.sh [build-dir]     (default: build)
set -eu
build=$(cd "${1:-build}" && pwd)
demo=$(cd "$(dirname "$0")/.." && pwd)/tests/demos/stage1_clear.demo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
cd "$build"
[ -x bench/rungs_replay ] || {
  echo "headless-frame: no $build/bench/rungs_replay (build with RUNGS_TESTS on)" >&2
  exit 1
}
./rungs --headless --playdemo "$demo" --trace "$work/trace.jsonl"
for _ in 1 2 3; do
  ./rungs --timedemo "$demo" | awk '{ printf "%.4f\n", 1000 * $3 / $1 }'
done | sort -g | head -n 1 >"$work/game"
for _ in 1 2 3; do
  bench/rungs_replay "$work/trace.jsonl" . | awk '{ print $5 }'
done | sort -g | head -n 1 >"$work/replay"
game=$(cat "$work/game")
replay=$(cat "$work/replay")
awk -v g="$game" -v r="$replay" 'BEGIN {
  printf "headless frame %.4f ms, bare SDL replay %.4f ms, ratio %.2f\n", g, r, g / r
}'
