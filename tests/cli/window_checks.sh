#!/bin/sh
# window_checks.sh RUNGS DEMO: in a real X window (Xvfb) the title is shown
# at 832 x 624 and looks as the headless picture of the same frame does.
set -e
with_display=$(readlink -f "$(dirname "$0")/../support/with_display.sh")
rungs=$(readlink -f "$1")
demo=$(readlink -f "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$(dirname "$rungs")"

"$rungs" --headless --playdemo "$demo" --screenshot 120:"$work/headless.png"

cat > "$work/capture.sh" <<EOS
#!/bin/sh
"$rungs" --windowed --playdemo "$demo" &
pid=\$!
sleep 4
xwd -silent -name Rungs -out "$work/window.xwd"
kill \$pid 2>/dev/null || true
wait \$pid 2>/dev/null || true
EOS
chmod +x "$work/capture.sh"
SDL_AUDIODRIVER=dummy "$with_display" "$work/capture.sh"
convert "$work/window.xwd" "$work/window.png"
size=$(identify -format '%wx%h' "$work/window.png")
if [ "$size" != "832x624" ]; then
  echo "window is $size, not 832x624"
  exit 1
fi
# Allow a few differing pixels at most (colour conversion on the way out).
diff=$(compare -metric AE -fuzz 3% "$work/window.png" "$work/headless.png" null: 2>&1 || true)
echo "differing pixels: $diff"
test "${diff%%.*}" -le 100
