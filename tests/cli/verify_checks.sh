#!/bin/bash
# verify_checks.sh RUNGS RUNGS_VERIFY DEMO_DIR [STAGE...]: the checker plays
# every demo to the same trace as the game run headless, as it is or, with
# STAGEs, at each of those practice stages; it tells how the demo's game
# ended; it needs no SDL at all. The two traces are compared as they are
# written, through pipes: none is kept on disk.
set -e
rungs=$1
verify=$2
demos=$3
shift 3
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=("")
fail() {
  echo "$*"
  exit 1
}

# same_traces NAME DEMO [OPTION...]: the game and the checker play DEMO with
# OPTIONs, both to the end, to the same trace.
same_traces() {
  local name=$1 demo=$2 game check game_pid check_pid differ
  shift 2
  exec {game}< <("$rungs" --headless --playdemo "$demo" --trace /dev/fd/3 "$@" 3>&1 >/dev/null)
  game_pid=$!
  exec {check}< <("$verify" "$demo" --trace /dev/fd/3 "$@" 3>&1 >/dev/null)
  check_pid=$!
  differ=$(cmp "/dev/fd/$game" "/dev/fd/$check" 2>&1) || true
  exec {game}<&- {check}<&-
  [ -z "$differ" ] || fail "$name: the traces differ (${differ##* differ: })"
  wait "$game_pid" || fail "$name: rungs failed"
  wait "$check_pid" || fail "$name: rungs-verify failed"
}

for demo in "$demos"/*.demo; do
  [ "$(basename "$demo")" = bad_key.demo ] && continue
  for stage in "${stages[@]}"; do
    same_traces "$(basename "$demo")${stage:+ at stage $stage}" "$demo" ${stage:+--stage "$stage"}
  done
done

# What came of a demo, one line. The ending's demo is played from stage 4.
expect_outcome() {
  expected=$1
  shift
  got=$("$verify" "$@")
  [ "$got" = "$expected" ] || fail "$*: expected $expected, got $got"
}
expect_outcome \
  '{"ended":"demo_end","frames":1742,"games":1,"game":"cleared","score":6400,"stage":4,"high_scores":[6400,0,0,0,0]}' \
  "$demos/stage4_ending.demo" --stage 4
expect_outcome \
  '{"ended":"demo_end","frames":4557,"games":1,"game":"over","score":0,"stage":1,"high_scores":[0,0,0,0,0]}' \
  "$demos/game_over.demo"
expect_outcome \
  '{"ended":"demo_end","frames":4435,"games":1,"game":"playing","score":5300,"stage":2,"high_scores":[0,0,0,0,0]}' \
  "$demos/stage1_clear.demo"
expect_outcome \
  '{"ended":"demo_end","frames":600,"games":0,"game":"none","score":0,"stage":0,"high_scores":[0,0,0,0,0]}' \
  "$demos/title_still.demo"

# No picture, font or sound library is linked.
if readelf -d "$verify" | grep -Ei 'NEEDED.*(SDL|freetype|fontconfig|vorbis|ogg)'; then
  fail "rungs-verify links a library of the window, the letters or the sound"
fi
