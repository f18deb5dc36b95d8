#!/bin/sh
# expect.sh STATUS PATTERN COMMAND...: runs COMMAND and checks its exit status
# and that its stderr contains PATTERN (a fixed string; empty for any).
status=$1
pattern=$2
shift 2
err=$(mktemp)
"$@" >/dev/null 2>"$err"
got=$?
if [ "$got" != "$status" ]; then
  echo "expected exit status $status, got $got: $*"
  cat "$err"
  exit 1
fi
if [ -n "$pattern" ] && ! grep -qF -- "$pattern" "$err"; then
  echo "stderr lacks \"$pattern\":"
  cat "$err"
  exit 1
fi
rm -f "$err"
