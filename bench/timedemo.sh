#!/bin/sh
# Speed of the game's own work: plays the stage 1 play-through demo headless
# as fast as possible, three times, and prints frames per second. Drawing
# goes to the offscreen picture, so this measures the game logic, the call
# log and the software drawing, not the display.
#
# Usage: bench/timedemo.sh [build-dir]        (default: build)
set -eu
build=$(cd "${1:-build}" && pwd)
demo=$(cd "$(dirname "$0")/.." && pwd)/tests/demos/stage1_clear.demo
cd "$build"
for run in 1 2 3; do
  ./rungs --timedemo "$demo"
done
