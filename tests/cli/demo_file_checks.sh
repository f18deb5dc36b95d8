#!/bin/sh
# demo_file_checks.sh RUNGS: demos that are not demos are turned away at their
# first line, quickly and in little memory, whatever their size; a folder is
# named as one.
set -eu
rungs=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/checks.sh"
cd "$work"


mkdir folder.demo
expect 2 "folder.demo: is a directory" "$rungs" --headless --playdemo folder.demo

# Endless NUL bytes from a pipe, and 2 GiB of them in a file, under a memory
# limit that reading either whole would break.
limit() { (ulimit -v 400000 && exec "$@"); }
expect 2 "/dev/stdin:1: not a text file (a NUL byte)" \
  sh -c "cat /dev/zero | { ulimit -v 400000; exec '$rungs' --headless --playdemo /dev/stdin; }"
truncate -s 2G zeros.demo
expect 2 "zeros.demo:1: not a text file (a NUL byte)" limit "$rungs" --headless --playdemo zeros.demo
rm zeros.demo
head -c 50000000 /dev/zero | tr '\0' a >letters.demo
expect 2 "letters.demo:1: line too long (more than 1024 bytes)" \
  limit "$rungs" --timedemo letters.demo

printf 'rungs-demo 1\n0 clock 9223372036854775807\n600 -\n' >clock.demo
expect 2 "clock.demo:2: expected clock seconds from 0 to 253402300799, found \"9223372036854775807\"" \
  "$rungs" --headless --playdemo clock.demo
