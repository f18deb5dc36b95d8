#!/bin/sh
# scores_checks.sh RUNGS RUNGS_VERIFY: a score made by a player in a window
# (Xvfb, keys from xdotool) is saved with its replay: the next launch lists
# it with --scores, the replay plays to the same score (headless, and with
# the checker), and --forget-scores empties the table. The run is a demo that
# jumps the crab for 100 points, then stands still; it hands over to the
# keyboard during the last death, so the score is the player's, who then
# leaves the game-over screen with X and quits.
set -eu
support=$(readlink -f "$(dirname "$0")/../support")
with_display=$support/with_display.sh
rungs=$(readlink -f "$1")
verify=$(readlink -f "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export XDG_DATA_HOME="$work/data"
printf '%s\n' 'rungs-demo 1' '0 clock 1765843200' '0 -' '10 X' '11 -' '20 X' '21 -' \
  '220 RIGHT' '604 RIGHT+X' '605 RIGHT' '650 -' '6900 -' >almost.demo

cat >play.sh <<EOS
#!/bin/sh
. "$support/game_window.sh"
export XDG_DATA_HOME="$work/data"
"$rungs" --windowed --playdemo almost.demo --record played.demo 2>stderr &
pid=\$!
focus_game_window
# Game over comes about two minutes in; the table is saved then.
for i in \$(seq 400); do
  [ -f data/rungs/scores.txt ] && break
  sleep 0.5
done
# X, until the recording has it (after the demo's own), leaves the
# game-over screen.
sleep 0.5
x_after_the_demo() { [ -n "\$(awk '\$1 > 6900 && \$2 == "X"' played.demo)" ]; }
hold_until x x_after_the_demo
sleep 0.5
leave_game \$pid
echo \$status >status
EOS
chmod +x play.sh
SDL_AUDIODRIVER=dummy timeout 300 "$with_display" ./play.sh
test "$(cat status)" = 0 || { echo "exit status $(cat status)"; cat stderr; exit 1; }

# The player's X was seen: the game went back to the title before the quit.
"$verify" played.demo --trace played.jsonl >/dev/null
tail -n 1 played.jsonl | grep -q '"in_game":0,' || { echo "not back at the title"; exit 1; }

# The next launch lists the score and its replay.
"$rungs" --scores >scores.out
cat scores.out
test "$(grep -c '^[1-5] ' scores.out)" = 1
set -- $(sed -n 2p scores.out)
test "$1 $2 $5" = "1 100 1" || { echo "not the run's score and stage"; exit 1; }
replay=$6
case $replay in "$work/data/rungs/replays/"*.demo) ;; *) echo "replay at $replay"; exit 1 ;; esac

# The replay plays to the score, on the table, at game over.
"$verify" "$replay" >outcome.json
cat outcome.json
grep -q '"score":100,' outcome.json
grep -q '"game":"over"' outcome.json
grep -q '"high_scores":\[100,0,0,0,0\]' outcome.json
"$rungs" --watch 1 --headless --trace watched.jsonl 2>watched.stderr
tail -n 1 watched.jsonl | grep -q '"score":100,'
test ! -s watched.stderr || { cat watched.stderr; exit 1; }
# Another run's replay in its place is told before it plays.
cp "$replay" replay.kept
cp almost.demo "$replay"
"$rungs" --watch 1 --headless 2>watched.stderr
grep -q "^rungs: $replay is not the replay of saved score 1: it ends at frame 6900, " watched.stderr ||
  { cat watched.stderr; exit 1; }
cp replay.kept "$replay"

"$rungs" --forget-scores
"$rungs" --scores | grep -q '^No scores saved yet'
test -z "$(ls data/rungs/replays)"
