#!/bin/sh
# What a run that plays for no board costs before it does anything: the
# shared libraries `rungs --version` loads, its wall time (the median of 41
# runs) and the peak memory of a headless demo. The board's HTTP library is
# loaded only when a board is played for, so none of it shows here.
#
# Usage: bench/plain-run.sh [build-dir]     (default: build)
set -eu
build=$(cd "${1:-build}" && pwd)
demo=$(cd "$(dirname "$0")/.." && pwd)/tests/demos/stage1_clear.demo
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

loaded=$(LD_DEBUG=files "$build/rungs" --version 2>&1 | grep -c 'calling init:' || true)
curl=$(LD_DEBUG=files "$build/rungs" --version 2>&1 | grep -c 'calling init:.*libcurl' || true)
printf 'rungs --version: %s shared libraries loaded (%s of them libcurl)\n' "$loaded" "$curl"
for _ in $(seq 41); do
  begin=$(date +%s%N)
  "$build/rungs" --version >/dev/null
  echo $((($(date +%s%N) - begin) / 1000))
done | sort -n | sed -n 21p | awk '{ printf "rungs --version: median %.1f ms of 41 runs\n", $1 / 1000 }'
/usr/bin/time -f '%M' -o "$work/peak" "$build/rungs" --headless --playdemo "$demo" >/dev/null 2>&1
awk '{ printf "peak memory, stage 1 demo headless: %.1f MB\n", $1 / 1024 }' "$work/peak"
