#!/bin/sh
# viewer_checks.sh RUNGS DEMO: a replay watched in a real window (Xvfb) with
# the viewer's keys. Space stands the frames still; ] twice plays 4 frames a
# tick; Home, then End, runs the replay again from its start and on to its
# end, and the trace still holds each frame once, the headless trace's. A
# seek to the end of a replay of hours leaves the window answering: a stop
# signal during it ends the program at once, not at the seek's end.
# Needs Xvfb and xdotool.
set -eu
support=$(readlink -f "$(dirname "$0")/../support")
with_display=$support/with_display.sh
rungs=$(readlink -f "$1")
demo=$(readlink -f "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat >keys.sh <<EOS
#!/bin/sh
. "$support/game_window.sh"
# watch NAME SECONDS KEYS...: the replay in a window, the keys pressed after
# a second, then SECONDS more before it is stopped.
watch() {
  name=\$1 seconds=\$2
  shift 2
  "$rungs" --windowed --playdemo "$demo" --trace \$name.jsonl 2>\$name.stderr &
  pid=\$!
  focus_game_window
  sleep 1
  [ \$# -eq 0 ] || xdotool key --window "\$window" --delay 300 "\$@"
  sleep \$seconds
  kill -TERM \$pid
  wait \$pid || true
}
watch normal 3
watch paused 3 space
watch faster 3 bracketright bracketright
watch sought 1 Home End

# Three million frames (14 hours): its end is a long way to seek.
"$rungs" --windowed --playdemo long.demo 2>long.stderr &
pid=\$!
focus_game_window
sleep 1
xdotool key --window "\$window" End
sleep 2
kill -0 \$pid || echo "the seek ended the program" >>long.stderr
stopped=\$(date +%s%N)
kill -TERM \$pid
status=0
wait \$pid || status=\$?
echo \$status \$(( (\$(date +%s%N) - stopped) / 1000000 )) >long.ended
EOS
printf 'rungs-demo 1\n0 clock 1765843200\n0 -\n10 X\n11 -\n20 X\n21 -\n3000000 quit\n' >long.demo
chmod +x keys.sh
SDL_AUDIODRIVER=dummy timeout 120 "$with_display" ./keys.sh

frames() { wc -l <"$1.jsonl"; }
echo "frames traced: normal $(frames normal), paused $(frames paused), 4 a tick $(frames faster)"
# Paused after a second, it traced no more than the second's frames; at 4
# frames a tick, at least twice the frames of the normal speed.
[ "$(frames paused)" -lt $(($(frames normal) * 2 / 3)) ] || { echo "Space did not pause"; exit 1; }
[ "$(frames faster)" -gt $(($(frames normal) * 2)) ] || { echo "] did not speed up"; exit 1; }

# The whole replay, each frame once, in order: the headless trace.
"$rungs" --headless --playdemo "$demo" --trace straight.jsonl
head -n "$(frames straight)" sought.jsonl | cmp - straight.jsonl
for run in normal paused faster; do
  head -n "$(frames $run)" straight.jsonl | cmp - $run.jsonl
done

# Stopped during the seek: the signal's status, within a slice (the whole
# seek takes a minute; 3 s leaves room for a busy machine).
read -r status milliseconds <long.ended
echo "stopped during a long seek: status $status after $milliseconds ms"
[ "$status" -eq 143 ] || { cat long.stderr; echo "not ended by the signal"; exit 1; }
[ "$milliseconds" -lt 3000 ] || { echo "the seek held the stop up"; exit 1; }
echo "viewer checks passed"
