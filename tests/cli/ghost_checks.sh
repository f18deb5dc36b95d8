#!/bin/sh
# ghost_checks.sh RUNGS DEMO_DIR: a game played with each kind of ghost, or
# with one that cannot race, writes the same trace and screenshots as
# without one; a ghost that cannot race is told in one line; the ghost's
# figure on each frame is its own trace's.
set -eu
rungs=$1
demos=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"
mkdir -p "$XDG_DATA_HOME/rungs/replays"

# A ghost a second behind the player's run (its keys after the title late),
# the best saved score's replay (the player's own run), and faulty ones.
awk '/^[0-9]/ && $1 >= 220 && $2 != "quit" { $1 += 60 } { print }' \
  "$demos/stage1_clear.demo" >"$work/late.demo"
cp "$demos/stage1_clear.demo" "$XDG_DATA_HOME/rungs/replays/20261216-190624-5200.demo"
printf 'rungs-scores 1\n5200 2026-12-16T19:06:24Z 1 4435 20261216-190624-5200.demo\n' \
  >"$XDG_DATA_HOME/rungs/scores.txt"
{ echo "rungs-demo 1"; echo "0 -"; echo "216002 quit"; } >"$work/long.demo"
# The player's game: the run's first 800 frames (the title, the intro,
# the first floor and a jump), drawn for its screenshots.
awk '/^[0-9]/ && $1 >= 800 { exit } { print } END { print "800 quit" }' \
  "$demos/stage1_clear.demo" >"$work/player.demo"

play() {  # play NAME [OPTION]...: the run with the options, its trace and screenshots
  name=$1
  shift
  "$rungs" --headless --playdemo "$work/player.demo" --trace "$work/$name.jsonl" \
    --screenshot "700:$work/$name-700.png" \
    "$@" 2>"$work/$name.err"
}

play none
test -s "$work/none.jsonl"
test ! -s "$work/none.err"

# name | ghost | what stderr says (empty: nothing)
while IFS='|' read -r name ghost told; do
  play "$name" --ghost "$ghost"
  for out in .jsonl -700.png; do
    cmp "$work/none$out" "$work/$name$out" || { echo "$name: $out differs"; exit 1; }
  done
  if [ -z "$told" ]; then
    test ! -s "$work/$name.err" || { echo "$name: said"; cat "$work/$name.err"; exit 1; }
  else
    test "$(wc -l <"$work/$name.err")" = 1 || { echo "$name: not one line"; exit 1; }
    grep -qF -- "$told" "$work/$name.err" || { echo "$name: said"; cat "$work/$name.err"; exit 1; }
    grep -qF -- ": the game plays without a ghost" "$work/$name.err"
  fi
done <<EOF
late|$work/late.demo|
itself|$demos/stage1_clear.demo|
best|best|
faulty|$demos/bad_key.demo|bad_key.demo:3: unknown key "JUMP"
other|$demos/other_version.demo|recorded by rungs 0.0.1 (this is
long|$work/long.demo|long.demo runs 216002 frames
missing|$work/nothing.demo|nothing.demo: no such file or directory
EOF

# The ghost's figure on each frame (--ghost-trace) is where the ghost's own
# trace draws it, stage by stage; the game's trace stays as it was.
for ghost in "$work/late.demo" "$demos/stage1_clear.demo" "$demos/game_over.demo"; do
  "$rungs" --headless --playdemo "$ghost" --trace "$work/ghost-own.jsonl"
  play traced --ghost "$ghost" --ghost-trace "$work/ghost.txt"
  cmp "$work/none.jsonl" "$work/traced.jsonl"
  python3 "$(dirname "$0")/ghost_trace_check.py" "$work/ghost.txt" "$work/ghost-own.jsonl" \
    "$work/traced.jsonl" >/dev/null || { echo "$ghost: the ghost is not where its trace is"; exit 1; }
done

# Practice races no ghost, and plays as it does without one.
"$rungs" --headless --stage 2 --playdemo "$demos/stage_start.demo" --trace "$work/practice.jsonl"
"$rungs" --headless --stage 2 --playdemo "$demos/stage_start.demo" --ghost "$work/late.demo" \
  --trace "$work/practice-ghost.jsonl" 2>"$work/practice.err"
cmp "$work/practice.jsonl" "$work/practice-ghost.jsonl"
grep -qF "not practice at a stage (--stage)" "$work/practice.err"

# No best score to race: said, and the game plays.
rm "$XDG_DATA_HOME/rungs/scores.txt"
play nobest --ghost best
cmp "$work/none.jsonl" "$work/nobest.jsonl"
grep -qF "there is no saved score 1" "$work/nobest.err"
echo "ghost checks passed"
