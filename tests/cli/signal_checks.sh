#!/bin/sh
# signal_checks.sh RUNGS: an interrupt or termination signal ends a run as
# closing the window does, with whole trace lines and a recording that plays
# back (status 130 or 143); even a killed game leaves a recording that plays
# up to its last second. Needs Xvfb for the windowed part.
set -eu
with_display=$(readlink -f "$(dirname "$0")/../support/with_display.sh")
rungs=$(readlink -f "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'rungs-demo 1\n0 -\n10000000 quit\n' >long.demo

# waits until FILE has at least LINES lines (at most 30 s)
wait_lines() {
  tries=0
  while [ ! -f "$1" ] || [ "$(wc -l <"$1")" -lt "$2" ]; do
    tries=$((tries + 1))
    [ $tries -lt 300 ] || { echo "$1 never reached $2 lines"; exit 1; }
    sleep 0.1
  done
}

# Headless: stops after the current frame with a trace of whole lines.
for signal in INT:130 TERM:143; do
  "$rungs" --headless --playdemo long.demo --trace trace.jsonl &
  pid=$!
  wait_lines trace.jsonl 100
  kill -s "${signal%:*}" $pid
  status=0
  wait $pid || status=$?
  test "$status" = "${signal#*:}" || { echo "SIG${signal%:*}: status $status"; exit 1; }
  test "$(tail -c 1 trace.jsonl | od -An -c | tr -d ' ')" = '\n'
  last=$(tail -n 1 trace.jsonl)
  case "$last" in '{"frame":'*'}') ;; *) echo "a broken last line: $last"; exit 1 ;; esac
done

# In a window: a termination signal writes the quit line; a kill leaves the
# demo as flushed at its last whole second. Both play back.
printf 'rungs-demo 1\n0 -\n5 quit\n' >short.demo
cat >windowed.sh <<EOS
#!/bin/sh
set -eu
# Whatever sound device there is, or none.
env -u SDL_AUDIODRIVER "$rungs" --windowed --playdemo short.demo 2>stderr
export SDL_AUDIODRIVER=dummy
"$rungs" --windowed --record stopped.demo 2>>stderr &
pid=\$!
sleep 2
kill -TERM \$pid
status=0
wait \$pid || status=\$?
echo \$status >stopped.status
"$rungs" --windowed --record killed.demo 2>>stderr &
pid=\$!
until grep -q '^119 ' killed.demo 2>/dev/null; do sleep 0.1; done
kill -KILL \$pid
wait \$pid || true
EOS
chmod +x windowed.sh
timeout 60 "$with_display" ./windowed.sh
test "$(cat stopped.status)" = 143
tail -n 1 stopped.demo | grep -qx '[0-9]* quit'
! grep -q quit killed.demo
for demo in stopped.demo killed.demo; do
  "$rungs" --headless --playdemo $demo --trace $demo.jsonl
done
test "$(wc -l <killed.demo.jsonl)" -ge 120
# The game's own lines only: the libraries' chatter stays off stderr.
if grep -v '^rungs: ' stderr; then
  echo "lines on stderr that are not the game's"
  exit 1
fi
