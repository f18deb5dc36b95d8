#!/bin/sh
# Start-up and quitting in a window (Xvfb, SDL's dummy sound), against their
# floor measured in the same run: bench/title_floor.cpp, a bare SDL program
# that opens a window and the mixer as the game does and shows title.png.
#
# Three figures for each program, all from the exec (the wall clock read
# just before it):
# - the title shown: the time the program notes when its first picture went
#   to the window (the game notes its times under RUNGS_NOTE_FIRST_PICTURE;
#   its first picture after the blank one of the start is the title);
# - the window closed: the time it notes when its window was destroyed;
# - the end: the exit of a one-frame run (the game plays a demo that quits
#   at its first frame; the floor ends once the title is shown).
# The programs take turns, run after run; medians and ranges. Goals: the
# title at most 1.15 times the floor's, the end at most 1.3 times.
#
# Usage: bench/startup.sh [build-dir] [runs] [other-build-dir]
#   (default: build 15). A second build, if given, takes its turn too (its
#   rungs must know RUNGS_NOTE_FIRST_PICTURE).
set -eu
build=$(cd "${1:-build}" && pwd)
runs=${2:-15}
other=
[ -z "${3:-}" ] || other=$(cd "$3" && pwd)
. "$(dirname "$0")/display.sh"
start_display
export SDL_AUDIODRIVER=dummy
printf 'load average before: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"

printf 'rungs-demo 1\n0 -\n1 quit\n' >"$work/one.demo"
floor="$build/bench/rungs_title_floor"
[ -x "$floor" ] || { echo "no $floor: build the bench programs" >&2; exit 1; }

# run NAME COMMAND...: one run; appends "title closed end" in microseconds to $work/NAME
run() {
  name=$1
  shift
  begin=$(date +%s%N)
  RUNGS_NOTE_FIRST_PICTURE=1 "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  end=$(date +%s%N)
  shown=$(sed -n 's/.*first picture shown at \([0-9]*\).*/\1/p' "$work/err" | head -n 1)
  closed=$(sed -n 's/.*window closed at \([0-9]*\).*/\1/p' "$work/err" | head -n 1)
  [ -n "$shown" ] && [ -n "$closed" ] || {
    echo "$name noted no picture shown or no window closed:" >&2
    cat "$work/err" >&2
    exit 1
  }
  echo "$(((shown - begin) / 1000)) $(((closed - begin) / 1000)) $(((end - begin) / 1000))" >>"$work/$name"
}

game() { (cd "$1" && ./rungs --windowed --playdemo "$work/one.demo"); }

# A run of each first, unmeasured, to warm the file cache.
"$floor" "$build/picture" 2>/dev/null
game "$build" >/dev/null 2>&1 || true
[ -z "$other" ] || game "$other" >/dev/null 2>&1 || true
for _ in $(seq "$runs"); do
  run floor "$floor" "$build/picture"
  run game game "$build"
  [ -z "$other" ] || run other game "$other"
done

# column N NAME: the median of column N of $work/NAME, in milliseconds
column() { awk -v c="$1" '{ print $c / 1000 }' "$work/$2" | median; }
# range N NAME: its lowest and highest
range() {
  awk -v c="$1" '{ print $c / 1000 }' "$work/$2" | sort -g | sed -n '1p;$p' | tr '\n' ' ' |
    awk '{ printf "%.0f to %.0f", $1, $2 }'
}
# report NAME LABEL
report() {
  printf '%s\n  title shown %5.1f ms (%s), window closed %5.1f ms (%s), end %5.1f ms (%s)\n' \
    "$2" "$(column 1 "$1")" "$(range 1 "$1")" "$(column 2 "$1")" "$(range 2 "$1")" \
    "$(column 3 "$1")" "$(range 3 "$1")"
  echo "$(column 1 "$1") $(column 3 "$1")" >"$work/$1.median"
}
printf '%d runs each, taking turns; load average after: %s\n' "$runs" "$(cut -d' ' -f1-3 /proc/loadavg)"
report floor "floor (bare SDL)"
report game "rungs ($build)"
[ -z "$other" ] || report other "rungs ($other)"
for name in game ${other:+other}; do
  paste "$work/$name.median" "$work/floor.median" |
    awk -v n="$name" '{ printf "%s against the floor: title %.2f x (goal 1.15), end %.2f x (goal 1.3)\n", n, $1 / $3, $2 / $4 }'
done
