#!/bin/sh
# quit_checks.sh RUNGS: in a real window (Xvfb), Esc pauses the game and Q
# then ends it as the close button does: status 0, and a recording with its
# quit line that plays back. Needs Xvfb and xdotool.
set -eu
with_display=$(readlink -f "$(dirname "$0")/../support/with_display.sh")
rungs=$(readlink -f "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat >keys.sh <<EOS
#!/bin/sh
"$rungs" --windowed --record played.demo 2>stderr &
pid=\$!
# The window, once it is there; the keys go to it.
for i in \$(seq 100); do
  window=\$(xdotool search --name '^Rungs\$' 2>/dev/null | head -n 1) && [ -n "\$window" ] && break
  sleep 0.1
done
xdotool windowfocus --sync "\$window"
sleep 0.5
# The title gives way to the instructions. The game reads the keys held once
# a frame: X is held until the recording has it (flushed once a second), as
# long as a busy machine needs.
xdotool keydown --window "\$window" x
for i in \$(seq 100); do
  grep -q '^[0-9]* X\$' played.demo 2>/dev/null && break
  sleep 0.1
done
xdotool keyup --window "\$window" x
sleep 0.2
xdotool key --window "\$window" Escape
# Q only counts once the pause has come: pressed until the game has ended.
for i in \$(seq 40); do
  kill -0 \$pid 2>/dev/null || break
  xdotool key --window "\$window" q
  sleep 0.25
done
status=0
wait \$pid || status=\$?
echo \$status >status
EOS
chmod +x keys.sh
SDL_AUDIODRIVER=dummy timeout 60 "$with_display" ./keys.sh
test "$(cat status)" = 0 || { echo "exit status $(cat status)"; cat stderr; exit 1; }
tail -n 1 played.demo | grep -qx '[0-9]* quit'
"$rungs" --headless --playdemo played.demo --trace played.jsonl
# The X press was played and recorded: the instructions came up.
grep -q '"title_phase":2' played.jsonl
