#!/bin/sh
# Racing a ghost: the ghost's replay before a game against the same frames
# played unseen (rungs_ghost_replay, on a demo of eight games of
# game_over.demo: 36,457 frames, ten minutes of play, more than a whole
# game), and drawing the ghost in the game's window against the same window
# without it (rungs_ghost_draw, on Xvfb). Each pair runs alternating in one
# process; the machine's load is printed first. Goals: the replay at most
# 20 ms, the drawing at most 0.1 ms a frame.
#
# Usage: bench/ghost.sh [build-dir]        (default: build)
set -eu
build=$(cd "${1:-build}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/display.sh"
cd "$build"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
./bench/rungs_ghost_replay "$root/tests/demos/game_over.demo" 8 11
start_display
SDL_AUDIODRIVER=dummy ./bench/rungs_ghost_draw 2000
