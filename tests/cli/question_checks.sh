#!/bin/sh
# question_checks.sh RUNGS CLOSE_WINDOW INSTALLED_DATA: the start-up question
# on a real X display (Xvfb). A stop signal while it is up ends the program
# at once (130, 143), and so does closing it (0), also when the question is
# SDL's own box (no font has its glyphs) or when the box up is the one that
# says the pictures were not found; no box is left on the display. Answered,
# the question starts the game, fifty times in a row. CLOSE_WINDOW sends a
# window the close message; INSTALLED_DATA is the folder an installed game
# reads (the missing-pictures case is left out when it is there).
set -eu
with_display=$(readlink -f "$(dirname "$0")/../support/with_display.sh")
rungs=$(readlink -f "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$rungs" "$work/bare-rungs"  # a program with no data folder beside it
printf '<?xml version="1.0"?>\n<fontconfig></fontconfig>\n' >"$work/no-fonts.conf"

cat >"$work/checks.sh" <<'EOS'
set -u
rungs=$1 close_window=$2 installed_data=$3 work=$4
failed=0
fail() { echo "$*"; failed=1; }

# start ARG...: starts the game (or, with "bare" first, the copy with no data
# folder, in a folder with none); $pid is its process, and $work/status
# holds its exit status once it has ended.
start() {
  program=$rungs
  if [ "${1-}" = bare ]; then program=$work/bare-rungs; shift; fi
  rm -f "$work/status" "$work/pid"
  (
    [ "$program" = "$rungs" ] || cd "$work"
    status=0
    sh -c 'echo $$ >"$0"; exec "$@"' "$work/pid" "$program" "$@" 2>>"$work/stderr" || status=$?
    echo $status >"$work/status.part"
    mv "$work/status.part" "$work/status"  # whole when it is there
  ) &
  until [ -s "$work/pid" ]; do sleep 0.01; done
  pid=$(cat "$work/pid")
}

# windows: the display's windows, one line each: the id and the quoted name.
windows() {
  xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) \("[^"]*"\).*/\1 \2/p'
}

# first_window: the id of the first window on the display, waiting up to
# 10 s for one while the game runs; fails when none comes.
first_window() {
  tries=0
  while [ $tries -lt 200 ] && [ ! -f "$work/status" ]; do
    id=$(windows | sed -n '1s/ .*//p')
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    tries=$((tries + 1))
    sleep 0.05
  done
  return 1
}

# window_named NAME: waits up to 10 s for a window named NAME while the game
# runs.
window_named() {
  tries=0
  while [ $tries -lt 200 ] && [ ! -f "$work/status" ]; do
    windows | grep -q " \"$1\"\$" && return 0
    tries=$((tries + 1))
    sleep 0.05
  done
  return 1
}

# ended: the game's exit status once it has ended, within 5 s; "running"
# (and the game killed) when it has not.
ended() {
  tries=0
  while [ ! -f "$work/status" ]; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ]; then
      kill -KILL "$pid" 2>/dev/null
      until [ -f "$work/status" ]; do sleep 0.05; done
      echo running
      return
    fi
    sleep 0.05
  done
  cat "$work/status"
}

# no_window_left: true once no window is on the display (within 2 s).
no_window_left() {
  tries=0
  while [ -n "$(windows)" ]; do
    tries=$((tries + 1))
    [ $tries -lt 40 ] || return 1
    sleep 0.05
  done
}

# up ARG...: starts the game as start does and sets $window to the first
# window it shows. A run that shows none and ends is started again, a few
# times: the X server refuses connections for a moment after its last
# client left (these checks' own xwininfo), which is the server's start-up
# race, not the game's.
up() {
  for try in 1 2 3 4 5 6 7 8 9 10; do
    start "$@"
    window=$(first_window) && return 0
    ended >/dev/null
  done
  return 1
}

# Each case: what is up, what ends it, the status wanted.
for case in "question TERM 143" "question INT 130" "question close 0" \
            "sdl-box TERM 143" "sdl-box INT 130" "sdl-box close 0" \
            "no-data TERM 143" "no-data INT 130"; do
  set -- $case
  shown=0
  case $1 in
    question) up && shown=1 ;;
    sdl-box) FONTCONFIG_FILE=$work/no-fonts.conf up && shown=1 ;;
    no-data)
      if [ -d "$installed_data/picture" ]; then
        echo "$case: left out (an installed game's data is in $installed_data)"
        continue
      fi
      up bare --windowed && shown=1 ;;
  esac
  if [ $shown = 0 ]; then
    fail "$case: no box came up"
    continue
  fi
  if [ "$2" = close ]; then
    "$close_window" "$window"
  else
    kill -s "$2" "$pid"
  fi
  status=$(ended)
  [ "$status" = "$3" ] || fail "$case: status $status, not $3"
  no_window_left || fail "$case: a window is left on the display"
done

# Answered (Esc, N, Y and Enter in turn), the question starts the game in a
# window or on the full screen: the game's window must come on the
# question's connection, for the X server resets as the question's goes.
answered=0
while [ $answered -lt 50 ]; do
  if ! up; then
    fail "the question did not come up"
    break
  fi
  case $((answered % 4)) in
    0) key=Escape ;; 1) key=n ;; 2) key=y ;; 3) key=Return ;;
  esac
  # The key goes to the window with the focus, once the question has it.
  tries=0
  until xdotool windowfocus --sync "$window" 2>/dev/null || [ $tries -ge 50 ]; do
    tries=$((tries + 1))
    sleep 0.1
  done
  xdotool key $key
  if window_named Rungs; then
    kill -TERM "$pid"
    status=$(ended)
    [ "$status" = 143 ] || fail "answer $answered ($key): the game ended with $status"
  else
    fail "answer $answered ($key): no game, status $(ended)"
  fi
  answered=$((answered + 1))
done
if [ $failed -ne 0 ]; then
  echo "the end of the runs' stderr:"
  tail -n 20 "$work/stderr"
fi
exit $failed
EOS
# The X server resets when its last client leaves, as a bare one does: the
# game's window must still come on the question's connection.
RESETS=1 SDL_AUDIODRIVER=dummy timeout 400 "$with_display" \
  sh "$work/checks.sh" "$rungs" "$(readlink -f "$2")" "$3" "$work"
