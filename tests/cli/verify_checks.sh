#!/bin/sh
# verify_checks.sh RUNGS RUNGS_VERIFY DEMO_DIR: the checker plays every demo,
# as it is and at each practice stage, to the same trace as the game run
# headless; it tells how the demo's game ended; it needs no SDL at all.
set -e
rungs=$1
verify=$2
demos=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "$*"
  exit 1
}

for demo in "$demos"/*.demo; do
  [ "$(basename "$demo")" = bad_key.demo ] && continue
  for stage in "" 1 2 3 4; do
    set -- ${stage:+--stage "$stage"}
    "$rungs" --headless --playdemo "$demo" --trace "$work/game.jsonl" "$@"
    "$verify" "$demo" --trace "$work/verify.jsonl" "$@" > /dev/null
    cmp -s "$work/game.jsonl" "$work/verify.jsonl" ||
      fail "$(basename "$demo")${stage:+ at stage $stage}: the traces differ"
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
