#!/bin/sh
# The libraries a run loads: one without sound (headless) loads none of the
# sound mixer's and one for no board none of the board's; they are loaded
# when first used. The dynamic loader lists them (LD_DEBUG=files).
#
# Usage: library_checks.sh RUNGS DEMO
set -eu
loaded=$(LD_DEBUG=files "$1" --headless --playdemo "$2" 2>&1 >/dev/null | grep 'calling init:' || true)
printf '%s\n' "$loaded" | grep -q 'libSDL2-2\.0' || {
  echo "library_checks: the loader listed no libraries" >&2
  exit 1
}
status=0
for library in libSDL2_mixer libfluidsynth libcurl; do
  if printf '%s\n' "$loaded" | grep -q "/$library"; then
    echo "library_checks: a headless run for no board loaded $library" >&2
    status=1
  fi
done
exit $status
