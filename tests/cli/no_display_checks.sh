#!/bin/sh
# no_display_checks.sh RUNGS: without a display the game says so and ends
# with status 1, instead of playing on where nothing can be seen.
set -u
rungs=$1
err=$(mktemp)
trap 'rm -f "$err"' EXIT

check() {
  got=0
  timeout 20 "$@" >/dev/null 2>"$err" || got=$?
  if [ "$got" != 1 ] || ! grep -q "^rungs: no display: $reason" "$err" ||
     ! grep -q -- "--headless --playdemo" "$err"; then
    echo "$*: expected status 1 and \"rungs: no display: $reason\", got $got and:"
    cat "$err"
    exit 1
  fi
}

reason="neither DISPLAY nor WAYLAND_DISPLAY is set"
for mode in "" --windowed --fullscreen; do
  check env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$rungs" $mode
done
reason='cannot open the X display ":77"'
check env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:77 "$rungs" --windowed
exit 0
