#!/bin/sh
# settings_checks.sh RUNGS: in a real window (Xvfb), the settings box gives
# the walk right to D (Esc, S, down to RIGHT, Enter, D). D then walks the
# figure: the recording writes RIGHT, never D, and plays back headless to
# the game's own trace with the default keys. After a restart D is still
# the walk right (settings.ini kept it), and a damaged settings.ini is set
# aside with one line on stderr, and --reset-settings removes the file.
# Needs Xvfb and xdotool.
set -eu
support=$(readlink -f "$(dirname "$0")/../support")
with_display=$support/with_display.sh
rungs=$(readlink -f "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export XDG_CONFIG_HOME="$work/config"
settings=$XDG_CONFIG_HOME/rungs/settings.ini

cat >keys.sh <<EOS
#!/bin/sh
. "$support/game_window.sh"
press() { xdotool key --window "\$window" --delay 150 "\$@"; }
# The frame of the last line of recording \$1 (it writes a line at each change).
last_frame() { tail -n 1 "\$1" | cut -d ' ' -f 1; }

# 1. The settings box, then a game: X on the title and on the instructions,
# then D pressed again and again until the stage has run a while.
"$rungs" --windowed --record first.demo --trace first.jsonl 2>first.stderr &
pid=\$!
focus_game_window
sleep 0.5
press Escape s Down Down Down Return d Escape Escape
hold_until x grep -q '^[0-9]* X\$' first.demo
sleep 0.3
hold_until x test "\$(grep -c '^[0-9]* X\$' first.demo)" -ge 2
started=\$(last_frame first.demo)
for i in \$(seq 60); do
  [ "\$(last_frame first.demo)" -ge \$((started + 320)) ] && break
  xdotool keydown --window "\$window" d
  sleep 0.5
  xdotool keyup --window "\$window" d
  sleep 0.1
done
leave_game \$pid
echo \$status >first.status
cp "$settings" first.saved

# 2. Started again: D is still the walk right.
"$rungs" --windowed --record second.demo 2>second.stderr &
pid=\$!
focus_game_window
sleep 0.5
xdotool keydown --window "\$window" d
for i in \$(seq 100); do grep -q ' RIGHT\$' second.demo && break; sleep 0.1; done
xdotool keyup --window "\$window" d
leave_game \$pid
echo \$status >second.status

# 3. A damaged settings.ini.
printf 'version = 1\n[keys]\nright = Nokey\n' >"$settings"
"$rungs" --windowed 2>third.stderr &
pid=\$!
focus_game_window
sleep 0.5
leave_game \$pid
echo \$status >third.status
EOS
chmod +x keys.sh
SDL_AUDIODRIVER=dummy timeout 150 "$with_display" ./keys.sh
for run in first second third; do
  test "$(cat $run.status)" = 0 || { echo "$run game: exit status $(cat $run.status)"; cat $run.stderr; exit 1; }
done

# The box's choice, saved.
grep -qx 'right = D' first.saved || { echo "settings.ini has no D"; cat first.saved; exit 1; }
# The recording names the game's key; the figure walked right in the stage.
grep -q ' RIGHT$' first.demo || { echo "no RIGHT in the recording"; cat first.demo; exit 1; }
! grep -q '[0-9 +]D\b' first.demo
grep -q '"in_game":1.*"player_x":\(3[3-9]\|[4-9][0-9]\|[1-9][0-9][0-9]\),' first.jsonl ||
  { echo "the figure did not walk right"; exit 1; }
"$rungs" --headless --playdemo first.demo --trace replayed.jsonl
cmp first.jsonl replayed.jsonl

# The restart kept D.
grep -q ' RIGHT$' second.demo || { echo "D did not walk after a restart"; cat second.demo; exit 1; }

# The damaged file, set aside in one line.
test ! -e "$settings"
ls "$settings".bad-* >/dev/null
test "$(grep -c 'settings.ini' third.stderr)" = 1
grep -q 'is damaged (line 3: no key is named "Nokey")' third.stderr

# --reset-settings removes the file; with none left it has nothing to do.
cp first.saved "$settings"
"$rungs" --reset-settings | grep -q 'are removed'
test ! -e "$settings"
"$rungs" --reset-settings | grep -q 'No settings are saved'
