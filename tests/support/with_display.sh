#!/bin/sh
# with_display.sh COMMAND [ARG]...: runs COMMAND on an X server of its own
# (Xvfb, one 1280 x 1024 screen of 24 bits, or SCREEN=WIDTHxHEIGHTx24 from the
# environment) and stops the server afterwards;
# exits with COMMAND's status. Xvfb chooses a free display number itself and
# says which (-displayfd), so any number of these run side by side. As on a
# desktop, where other clients stay, the server does not reset when its last
# client leaves (-noreset): a check's own xdotool or xwininfo coming and
# going would otherwise make it refuse the game's connection for a moment.
# RESETS=1 in the environment lets it reset, for the checks that want a bare
# server's worst case. The game's saved scores go to a folder of its own too
# (XDG_DATA_HOME), never the user's.
set -eu
work=$(mktemp -d)
xvfb=
# shellcheck disable=SC2317 # run by the trap
stop() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

mkfifo "$work/display"
noreset=-noreset
[ "${RESETS:-0}" = 1 ] && noreset=
Xvfb -displayfd 3 -screen 0 "${SCREEN:-1280x1024x24}" -nolisten tcp $noreset 3>"$work/display" 2>"$work/log" &
xvfb=$!
# The number comes once the server takes connections; nothing if it failed.
number=
read -r number <"$work/display" || true
if [ -z "$number" ]; then
  echo "with_display.sh: Xvfb did not start:" >&2
  cat "$work/log" >&2
  exit 1
fi
status=0
DISPLAY=:$number XDG_DATA_HOME="$work/data" "$@" || status=$?
exit $status
