# game_window.sh: sourced by the checks that drive the game's window with
# xdotool on a display of their own (with_display.sh).

# focus_game_window: sets $window to the game's window (named Rungs), once
# it is there (10 s at most), and gives it the keyboard.
focus_game_window() {
  for i in $(seq 100); do
    window=$(xdotool search --name '^Rungs$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.1
  done
  xdotool windowfocus --sync "$window"
}

# hold_until KEY COMMAND...: holds KEY (an xdotool key name) down until
# COMMAND succeeds (10 s at most): the game reads the keys once a frame,
# however busy the machine.
hold_until() {
  key=$1
  shift
  xdotool keydown --window "$window" "$key"
  for i in $(seq 100); do
    "$@" && break
    sleep 0.1
  done
  xdotool keyup --window "$window" "$key"
}

# leave_game PID: Esc pauses, then Q, pressed until the game has ended,
# leaves it as the close button does; sets $status to the game's exit
# status.
leave_game() {
  xdotool key --window "$window" Escape
  for i in $(seq 40); do
    kill -0 "$1" 2>/dev/null || break
    xdotool key --window "$window" q
    sleep 0.25
  done
  status=0
  wait "$1" || status=$?
}
