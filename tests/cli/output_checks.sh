#!/bin/sh
# output_checks.sh RUNGS: every file the user names is written completely or
# reported (exit status 2), and a path that cannot be written is told before
# the first frame.
set -eu
rungs=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/checks.sh"
cd "$work"
printf 'rungs-demo 1\n0 -\n20 X\n21 -\n30 quit\n' >short.demo  # the title, then the instructions
play() { "$rungs" --headless --playdemo short.demo "$@"; }


# Folders, and folders that do not exist, before any frame: no trace is begun.
mkdir folder
expect 2 "rungs: cannot write the trace folder: is a directory" play --trace folder
expect 2 "rungs: cannot write the screenshot folder: is a directory" \
  play --trace t.jsonl --screenshot 5:folder
expect 2 "rungs: cannot write the screenshot nowhere/x.png: the folder nowhere does not exist" \
  play --trace t.jsonl --screenshot 5:nowhere/x.png
test ! -e t.jsonl
# A recording is opened before the window: no display is needed to hear of it.
expect 2 "rungs: cannot write the demo folder: is a directory" \
  env -u DISPLAY -u WAYLAND_DISPLAY "$rungs" --windowed --record folder
expect 2 "rungs: cannot write the demo nowhere/r.demo: the folder nowhere does not exist" \
  env -u DISPLAY -u WAYLAND_DISPLAY "$rungs" --windowed --record nowhere/r.demo
# A disk that is full already: told before the window too, not after a game.
expect 2 "rungs: cannot write the demo /dev/full: no space left on device" \
  env -u DISPLAY -u WAYLAND_DISPLAY "$rungs" --windowed --record /dev/full

# No output may name the demo being played, by its own path, another path
# or a link: the demo is refused before any frame and stays as it was.
cp short.demo kept.demo
ln -s short.demo link.demo
for output in "--trace short.demo" "--screenshot 5:link.demo" "--trace $work/short.demo"; do
  name=${output#* }
  what=${output%% *}
  expect 2 "rungs: cannot write the ${what#--} ${name#*:}: it is the demo being played" \
    play $output
  cmp short.demo kept.demo
done
expect 2 "rungs: cannot write the demo ./short.demo: it is the demo being played" \
  env -u DISPLAY -u WAYLAND_DISPLAY "$rungs" --windowed --playdemo short.demo --record ./short.demo
cmp short.demo kept.demo
expect 2 "rungs: cannot write the trace link.demo: it is the demo being played" \
  "$rungs" --timedemo short.demo --trace link.demo
cmp short.demo kept.demo

# A screenshot that cannot be written is told, the run goes on to its end.
expect 2 "rungs: cannot write the screenshot /dev/full: no space left on device" \
  play --screenshot 10:/dev/full --trace t.jsonl
test "$(wc -l <t.jsonl)" = 30
expect 2 "rungs: cannot write the screenshot late.png: frame 30 never came (the run ended after 30 frames)" \
  play --screenshot 30:late.png --screenshot 29:in-time.png
test -s in-time.png && test ! -e late.png

# A file system that fills up (here: a file size limit) leaves no partial
# picture, and an earlier picture of the same name as it was.
cp in-time.png kept.png
cp in-time.png earlier.png
expect 2 "rungs: cannot write the screenshot earlier.png: file too large" \
  sh -c "trap '' XFSZ; ulimit -f 8; exec '$rungs' --headless --playdemo short.demo --screenshot 12:earlier.png"
cmp earlier.png kept.png
test -z "$(ls | grep '\.part$' || true)"
expect 0 "" play --screenshot 12:earlier.png
if cmp -s earlier.png kept.png; then
  echo "the title's picture was not written over the instructions' picture"
  exit 1
fi
