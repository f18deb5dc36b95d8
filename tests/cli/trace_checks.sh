#!/bin/sh
# trace_checks.sh RUNGS DEMO_DIR: headless playback writes one trace line per
# frame, and the same trace with or without the picture and sound files.
set -e
rungs=$1
demos=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$rungs" --headless --playdemo "$demos/title_to_stage1.demo" --trace "$work/with.jsonl"
test "$(wc -l < "$work/with.jsonl")" = 260
head -n 1 "$work/with.jsonl" | grep -qF '"frame":0,"title_phase":0,'
head -n 1 "$work/with.jsonl" | grep -qF '"sounds":[["start","sound/title2.ogg",3]]'
sed -n 51p "$work/with.jsonl" | grep -qF '"in_game":1,'

# A copy of the program alone in an empty folder finds no assets.
mkdir "$work/bare"
cp "$rungs" "$work/bare/rungs"
(cd "$work/bare" && ./rungs --headless --playdemo "$demos/title_to_stage1.demo" \
   --trace "$work/without.jsonl" 2>/dev/null)
cmp "$work/with.jsonl" "$work/without.jsonl"
