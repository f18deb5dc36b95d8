#!/bin/sh
# quit_checks.sh RUNGS: in a real window (Xvfb), Space leaves the title as
# X does, Esc pauses the game and Q then ends it as the close button does:
# status 0, and a recording with its quit line that plays back. Needs Xvfb
# and xdotool.
set -eu
support=$(readlink -f "$(dirname "$0")/../support")
with_display=$support/with_display.sh
rungs=$(readlink -f "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat >keys.sh <<EOS
#!/bin/sh
. "$support/game_window.sh"
"$rungs" --windowed --record played.demo 2>stderr &
pid=\$!
focus_game_window
sleep 0.5
# Space, the key players try first, jumps as X does: the title gives way to
# the instructions once the recording has it, as an X.
hold_until space grep -q '^[0-9]* X\$' played.demo
sleep 0.2
# Esc pauses; Q then ends the game.
leave_game \$pid
echo \$status >status
EOS
chmod +x keys.sh
SDL_AUDIODRIVER=dummy timeout 60 "$with_display" ./keys.sh
test "$(cat status)" = 0 || { echo "exit status $(cat status)"; cat stderr; exit 1; }
tail -n 1 played.demo | grep -qx '[0-9]* quit'
"$rungs" --headless --playdemo played.demo --trace played.jsonl
# The X press was played and recorded: the instructions came up.
grep -q '"title_phase":2' played.jsonl
