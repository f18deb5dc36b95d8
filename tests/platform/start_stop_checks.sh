#!/bin/sh
# start_stop_checks.sh RUNGS [ROUNDS]: starts the game in a window on a real
# X display (Xvfb) and stops it with SIGTERM at once, after its first frames
# or a little later, ROUNDS times (40 unless told). Every round must end with
# status 143 and nothing on stderr that is not the game's own: in the
# ThreadSanitizer build a race among the threads SDL starts (the sound
# device's, the pad's) is reported there, and the status is then 66.
set -eu
with_display=$(readlink -f "$(dirname "$0")/../support/with_display.sh")
rungs=$(readlink -f "$1")
rounds=${2:-40}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/rounds.sh" <<'EOS'
set -u
rungs=$1 rounds=$2 work=$3
failed=0
i=0
while [ $i -lt "$rounds" ]; do
  # The stops fall at 0, 0.1, ... 0.9 s: before the window, at the first
  # frames, in play.
  "$rungs" --windowed 2>"$work/stderr" &
  pid=$!
  sleep "0.$((i % 10))"
  kill -TERM $pid
  status=0
  wait $pid || status=$?
  if [ $status != 143 ] || grep -v '^rungs: ' "$work/stderr" >/dev/null; then
    echo "round $i: status $status"
    cat "$work/stderr"
    failed=1
  fi
  i=$((i + 1))
done
exit $failed
EOS
SDL_AUDIODRIVER=dummy timeout 600 "$with_display" sh "$work/rounds.sh" "$rungs" "$rounds" "$work"
