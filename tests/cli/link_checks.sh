#!/bin/sh
# link_checks.sh RUNGS DEMOS: `rungs --link` writes each good demo's text, byte
# for byte, as raw DEFLATE in unpadded base64url after the page's "#run=";
# a faulty demo, one too long for a link and --base alone are refused.
set -eu
rungs=$1 demos=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/checks.sh"
cd "$work"

# The text a link carries, on stdout; the link's start on stderr.
cat >inflate.py <<'PY'
import base64, sys, zlib
base, data = sys.argv[1].split("#run=")
assert "=" not in data and "+" not in data and "/" not in data, data
sys.stdout.buffer.write(zlib.decompress(base64.urlsafe_b64decode(data + "=" * (-len(data) % 4)), -15))
sys.stderr.write(base)
PY
for demo in game_over stage4_ending title_still; do
  link=$("$rungs" --link "$demos/$demo.demo" --base 'https://example.org/rungs/?windowed#old')
  python3 inflate.py "$link" >text 2>base
  cmp text "$demos/$demo.demo"
  [ "$(cat base)" = "https://example.org/rungs/?windowed" ] || { echo "base: $(cat base)"; exit 1; }
done
link=$("$rungs" --link "$demos/title_still.demo")
case $link in
  http://*'#run='*) ;;
  *) echo "the build's base: $link"; exit 1 ;;
esac

expect 2 "$demos/bad_key.demo:3: unknown key \"JUMP\"" "$rungs" --link "$demos/bad_key.demo"
# A good demo, long in comments: more than a link carries.
{ cat "$demos/title_still.demo"; yes '# a comment of some length, over and over' | head -n 30000; } >long.demo
expect 2 "long.demo: too long for a link (more than 1048576 bytes)" "$rungs" --link long.demo
expect 2 "rungs: --base goes with --link FILE" sh -c "'$rungs' --base x 2>&1 >/dev/null | head -n 1 >&2; exit 2"
expect 2 "run.demo: no such file or directory" "$rungs" --headless --playrun run.demo
echo "link checks passed"
