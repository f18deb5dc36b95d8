#!/bin/bash
# checks.sh ZIP LINUX_RUNGS: the Windows zip, unpacked into a folder whose
# name has a space and non-ASCII letters, plays under Wine the same game as
# the Linux build:
#   - the program imports only DLLs that come with Windows; its texts are
#     .txt files with Windows line ends;
#   - every demo of tests/demos, as it is and with --stage 1 to 4, gives the
#     Linux build's trace byte for byte (headless, without a display);
#   - a game raced against a ghost traces as without one, and the ghost's
#     figure on each frame is its own trace's and the Linux build's;
#   - the help, a faulty demo's message and exit status are the Linux ones;
#     `--link` prints the Linux build's link for the same demo;
#     a path with non-ASCII letters comes out whole in a message;
#   - screenshots show the very pixels of the Linux build's, so the pictures
#     and the font beside the program were found; --timedemo reports;
#   - the saved scores are listed from %APPDATA%\Rungs, their replays play,
#     a damaged table is set aside and --forget-scores empties it;
#   - Ctrl+C in the console ends a run with status 130 and whole trace lines;
#   - in a window (Xvfb) a demo with a quit line ends with status 0, its
#     window shows the title, and what it recorded plays back headless to
#     the same trace; the start-up question is in Japanese and in the
#     language of Windows; the settings box's keys are kept in
#     %APPDATA%\Rungs and walk after a restart;
#   - a kept run sent with --submit is listed by the Linux build's
#     rungs-server (when it was built beside LINUX_RUNGS).
# Needs wine, xvfb-run, xwd, ImageMagick, script (util-linux) and the
# mingw-w64 C compiler (for the Ctrl+C helper).
set -euo pipefail
[ $# -eq 2 ] || {
  sed -n '2,25p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
zip=$(readlink -f "$1")
linux=$(readlink -f "$2")
here=$(cd "$(dirname "$0")" && pwd)
demos=$(cd "$here/../demos" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/rungs-windows.XXXXXX")
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine reads the arguments and file names in the locale's character set.
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
now() { date +%s%N; }
step() {
  local name=$1 start end
  shift
  start=$(now)
  "$@"
  end=$(now)
  printf 'checks: %-26s %6.1f s\n' "$name" "$(((end - start) / 1000000))e-3"
}

root="$work/Spiele für Jürgen 日本"
mkdir -p "$root/demos" "$root/out" "$work/linux"
cp "$demos"/*.demo "$root/demos/"
unzip -q "$zip" -d "$root"
game=$(echo "$root"/rungs-*/)
game=${game%/}
exe=$game/rungs.exe
[ -f "$exe" ] || { echo "no rungs.exe in $zip"; exit 1; }
wineboot --init 2>/dev/null
# The same folder as the program sees it.
wroot=$(winepath -w "$root")
win() { wine "$exe" "$@"; }

# --- imports -----------------------------------------------------------------

imports() {
  local dll
  local system=" advapi32 cfgmgr32 comdlg32 gdi32 hid imm32 kernel32 msvcrt ole32 oleaut32 "
  system+=" setupapi shell32 shlwapi user32 uxtheme version winmm ws2_32 "
  system+=" bcrypt crypt32 secur32 iphlpapi "  # the board's HTTPS (Schannel)
  for dll in $(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p'); do
    dll=${dll,,}
    case $system in
      *" ${dll%.dll} "*) ;;
      *) fail "rungs.exe imports $dll, which does not come with Windows" ;;
    esac
  done
}
step "imports" imports

# The texts open on a double-click: a .txt name, Windows line ends.
texts() {
  local text
  for text in README.txt LICENSE.txt LICENSES-libraries.txt; do
    if [ ! -f "$game/$text" ]; then
      fail "no $text in the zip"
    elif grep -qv $'\r$' "$game/$text"; then
      fail "$text has lines without Windows line ends"
    fi
  done
}
step "texts" texts


# --- headless: traces, messages, screenshots -------------------------------

traces() {
  local demo name stage variant status_l status_w
  for demo in "$demos"/*.demo; do
    name=$(basename "$demo" .demo)
    for stage in "" 1 2 3 4; do
      variant=$name${stage:+-stage$stage}
      status_l=0
      "$linux" --headless ${stage:+--stage $stage} --playdemo "$demo" \
        --trace "$work/linux/$variant.jsonl" >/dev/null 2>&1 || status_l=$?
      status_w=0
      win --headless ${stage:+--stage $stage} --playdemo "$wroot\\demos\\$name.demo" \
        --trace "$wroot\\out\\$variant.jsonl" >/dev/null 2>"$work/w.err" || status_w=$?
      if [ $status_l != $status_w ]; then
        fail "$variant: exit status $status_w, on Linux $status_l; stderr: $(tail -n 5 "$work/w.err")"
      elif [ -f "$work/linux/$variant.jsonl" ] &&
        ! cmp -s "$work/linux/$variant.jsonl" "$root/out/$variant.jsonl"; then
        fail "$variant: the trace differs from Linux's: $(cmp "$work/linux/$variant.jsonl" \
          "$root/out/$variant.jsonl" 2>&1 | head -n 1)"
      fi
    done
  done
}
step "traces" traces

# A game raced against a ghost (the same run a second late) writes the
# trace it writes without one, and the ghost's figure on each frame
# (--ghost-trace) is where the ghost's own trace draws it, stage by stage,
# and the Linux build's byte for byte.
ghost_trace() {
  awk '/^[0-9]/ && $1 >= 220 && $2 != "quit" { $1 += 60 } { print }' \
    "$demos/stage1_clear.demo" >"$root/demos/late.demo"
  "$linux" --headless --playdemo "$root/demos/late.demo" --trace "$work/late-own.jsonl"
  "$linux" --headless --playdemo "$demos/stage1_clear.demo" --ghost "$root/demos/late.demo" \
    --ghost-trace "$work/late-linux.txt"
  win --headless --playdemo "$wroot\\demos\\stage1_clear.demo" \
    --ghost "$wroot\\demos\\late.demo" --trace "$wroot\\out\\ghost.jsonl" \
    --ghost-trace "$wroot\\out\\ghost.txt" \
    >/dev/null 2>"$work/w.err" || fail "raced: $(tail -n 5 "$work/w.err")"
  if [ -s "$work/w.err" ]; then
    fail "raced against a ghost, it said: $(head -n 3 "$work/w.err")"
  elif ! cmp -s "$work/linux/stage1_clear.jsonl" "$root/out/ghost.jsonl"; then
    fail "raced against a ghost, the trace differs from Linux's without one"
  elif ! python3 "$here/../cli/ghost_trace_check.py" "$root/out/ghost.txt" \
    "$work/late-own.jsonl" "$root/out/ghost.jsonl" >"$work/ghost-check.txt"; then
    fail "the ghost is not where its trace puts it: $(head -n 3 "$work/ghost-check.txt")"
  elif ! cmp -s "$work/late-linux.txt" "$root/out/ghost.txt"; then
    fail "the ghost's trace differs from Linux's"
  fi
}
step "a ghost's race" ghost_trace

# Runs the Linux and the Windows program with the same arguments from the
# folder of the demos; their status, stdout and stderr must be the same (the
# Windows program's lines end in CR LF).
same_output() {
  local what=$1 status_l=0 status_w=0
  shift
  (cd "$root" && "$linux" "$@" >"$work/l.out" 2>"$work/l.err") || status_l=$?
  (cd "$root" && win "$@" >"$work/w.out" 2>"$work/w.err") || status_w=$?
  tr -d '\r' <"$work/w.out" >"$work/w.out.lf"
  tr -d '\r' <"$work/w.err" >"$work/w.err.lf"
  if [ $status_l != $status_w ]; then
    fail "$what: exit status $status_w, on Linux $status_l"
  elif ! cmp -s "$work/l.out" "$work/w.out.lf" || ! cmp -s "$work/l.err" "$work/w.err.lf"; then
    fail "$what: the output differs from Linux's:"
    diff "$work/l.out" "$work/w.out.lf" || true
    diff "$work/l.err" "$work/w.err.lf" || true
  fi
}

messages() {
  same_output "--help" --help
  same_output "a faulty demo" --headless --playdemo demos/bad_key.demo
  grep -qxF 'demos/bad_key.demo:3: unknown key "JUMP"' "$work/w.err.lf" ||
    fail "a faulty demo: not the message expected: $(cat "$work/w.err")"
  local status=0 missing="$wroot\\demos\\nothing.demo"
  win --headless --playdemo "$missing" 2>"$work/w.err" || status=$?
  [ $status = 2 ] || fail "a missing demo: exit status $status"
  grep -qF "$missing: no such file or directory" "$work/w.err" ||
    fail "a missing demo: not named whole: $(cat "$work/w.err")"
  status=0
  win --timedemo "$wroot\\demos\\title_to_stage1.demo" >"$work/w.out" 2>&1 || status=$?
  if [ $status != 0 ] || ! grep -q '^260 frames, .* frames per second' "$work/w.out"; then
    fail "--timedemo: status $status: $(cat "$work/w.out")"
  fi
}
step "messages" messages

# A run's link is the Linux build's, character for character: the same zlib
# packs the demo. The demos of tests/demos, with and without --base, and a
# long run of many key changes (whose packing takes all of zlib's window and
# several blocks); a faulty demo is told alike.
links() {
  local demo name
  awk 'BEGIN {
    print "rungs-demo 1"
    split("- LEFT RIGHT UP DOWN X RIGHT+X LEFT+X", keys, " ")
    seed = 12345
    for (frame = 0; frame < 400000; frame += 1 + seed % 9) {
      seed = (seed * 69069 + 1) % 4294967296
      print frame, keys[1 + int(seed / 65536) % 8]
    }
  }' >"$root/demos/long-run.demo"
  for demo in "$demos"/*.demo "$root/demos/long-run.demo"; do
    name=$(basename "$demo" .demo)
    same_output "--link $name" --link "demos/$name.demo"
  done
  same_output "--link --base" --link demos/game_over.demo --base "https://example.org/rungs/?a=1#old"
  grep -q '^https://example.org/rungs/?a=1#run=[A-Za-z0-9_-]*$' "$work/w.out.lf" ||
    fail "--link --base: not the link expected: $(cat "$work/w.out.lf")"
}
step "links" links

# Run from another folder, the program finds its pictures and font beside it.
screenshots() {
  local shot args name frame stage diff
  for shot in title_still:120: stage_start:300:3; do
    IFS=: read -r name frame stage <<<"$shot"
    args=(--headless ${stage:+--stage $stage})
    (cd "$work" && "$linux" "${args[@]}" --playdemo "$demos/$name.demo" \
      --screenshot "$frame:$work/linux/$name.png")
    (cd "$work" && win "${args[@]}" --playdemo "$wroot\\demos\\$name.demo" \
      --screenshot "$frame:$wroot\\out\\$name.png") || fail "$name: screenshot: status $?"
    diff=$(compare -metric AE "$work/linux/$name.png" "$root/out/$name.png" null: 2>&1 || true)
    [ "$diff" = 0 ] || fail "$name: the screenshot differs from Linux's in $diff pixels"
  done
}
step "screenshots" screenshots

# The saved scores live in %APPDATA%\Rungs: listed with their replay, which
# plays to its score; a damaged table is set aside; --forget-scores empties
# the table.
saved_scores() {
  local appdata folder status=0
  appdata=$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
  folder=$(winepath -u "$appdata\\Rungs")
  mkdir -p "$folder/replays"
  # A run that jumps the crab (100 points) and ends at its game over.
  printf '%s\n' 'rungs-demo 1' 'version 1.0.0' 'scores 0 0 0 0 0' '0 clock 1765843200' '0 -' \
    '10 X' '11 -' '20 X' '21 -' '220 RIGHT' '604 RIGHT+X' '605 RIGHT' '650 -' '6951 -' \
    >"$folder/replays/20251216-000000-100.demo"
  printf 'rungs-scores 1\n100 2025-12-16T00:00:00Z 1 6952 20251216-000000-100.demo\n' \
    >"$folder/scores.txt"
  win --scores >"$work/w.out" 2>"$work/w.err" || status=$?
  tr -d '\r' <"$work/w.out" >"$work/w.out.lf"
  grep -qF "1          100  2025-12-16 00:00:00  1      $appdata\\Rungs\\replays\\20251216-000000-100.demo" \
    "$work/w.out.lf" || fail "--scores: status $status: $(cat "$work/w.out.lf" "$work/w.err")"
  win --watch 1 --headless --trace "$wroot\\out\\watched.jsonl" 2>"$work/w.err" ||
    fail "--watch: status $?: $(cat "$work/w.err")"
  tail -n 1 "$root/out/watched.jsonl" | grep -q '"score":100,.*"high_scores":\[100,0,0,0,0\]' ||
    fail "--watch: the replay does not end with its score"
  printf 'rungs-scores 1\n150 junk\n' >"$folder/scores.txt"
  win --scores >"$work/w.out" 2>"$work/w.err" || fail "a damaged table: status $?"
  grep -qF "set aside as $appdata\\Rungs\\scores.txt.bad-" "$work/w.err" ||
    fail "a damaged table: not set aside: $(cat "$work/w.err")"
  grep -q '^No scores saved yet' "$work/w.out" || fail "a damaged table: $(cat "$work/w.out")"
  win --forget-scores >/dev/null 2>&1 || fail "--forget-scores: status $?"
  [ "$(grep -c '^[0-9]' "$folder/scores.txt")" = 0 ] || fail "--forget-scores: a score is left"
}
step "saved scores" saved_scores

# Ctrl+C reaches a program in a console; Wine gives one to a program started
# in a terminal, here script's.
ctrl_c() {
  printf 'rungs-demo 1\n0 -\n10000000 quit\n' >"$root/demos/long.demo"
  x86_64-w64-mingw32-gcc-posix -municode -O2 -o "$work/press_ctrl_c.exe" "$here/press_ctrl_c.c"
  local status=0 command
  command="\"$(winepath -w "$exe")\" --headless --playdemo \"$wroot\\demos\\long.demo\""
  command="$command --trace \"$wroot\\out\\stopped.jsonl\""
  script -qec "wine \"$work/press_ctrl_c.exe\" \"$wroot\\out\\stopped.jsonl\" '$command'" \
    /dev/null >/dev/null </dev/null || status=$?
  [ $status = 130 ] || fail "Ctrl+C: exit status $status, not 130"
  [ "$(tail -c 2 "$root/out/stopped.jsonl")" = "}" ] ||
    fail "Ctrl+C: the trace's last line is not whole"
}
step "Ctrl+C" ctrl_c

# --- in a window -----------------------------------------------------------

# Wine's desktop keeps the display it started with: begin again under Xvfb.
wineserver -k
wineserver -w

windowed() {
  # The window is looked at every second until it shows the title picture
  # (a few differing pixels at most, from colour conversion on the way out)
  # or the demo quits.
  cat >"$work/windowed.sh" <<EOS
#!/bin/bash
# Whatever sound device Wine has, or none: the game goes on silently.
printf 'rungs-demo 1\\n0 -\\n5 quit\\n' >"$root/demos/short.demo"
env -u SDL_AUDIODRIVER wine "$exe" --windowed --playdemo "$wroot\\demos\\short.demo" \\
  >/dev/null 2>&1
echo \$? >"$work/short.status"
export SDL_AUDIODRIVER=dummy
wine "$exe" --windowed --playdemo "$wroot\\demos\\title_still.demo" \\
  --trace "$wroot\\out\\windowed.jsonl" --record "$wroot\\out\\recorded.demo" \\
  2>"$work/windowed.err" &
pid=\$!
echo "no window" >"$work/window.result"
while kill -0 \$pid 2>/dev/null; do
  sleep 1
  xwd -silent -screen -name Rungs -out "$work/window.xwd" 2>/dev/null || continue
  convert "$work/window.xwd" "$work/window.png"
  size=\$(identify -format '%wx%h' "$work/window.png")
  diff=\$(compare -metric AE -fuzz 3% "$work/window.png" "$root/out/title_still.png" null: 2>&1)
  echo "a window of \$size differing from the title picture in \$diff pixels" \\
    >"$work/window.result"
  if [ "\$size" = 832x624 ] && [ "\${diff%%.*}" -le 100 ] 2>/dev/null; then
    echo shown >"$work/window.result"
    break
  fi
done
status=0
wait \$pid || status=\$?
echo \$status >"$work/windowed.status"
wineserver -k
EOS
  chmod +x "$work/windowed.sh"
  xvfb-run -a -s "-screen 0 1280x1024x24" "$work/windowed.sh"
  local status result
  status=$(cat "$work/short.status")
  [ "$status" = 0 ] || fail "windowed, with Wine's sound: exit status $status"
  status=$(cat "$work/windowed.status")
  [ "$status" = 0 ] || fail "windowed: exit status $status"
  # Every picture, sound and the font loaded from the folder.
  [ ! -s "$work/windowed.err" ] || fail "windowed: messages: $(cat "$work/windowed.err")"
  result=$(cat "$work/window.result")
  [ "$result" = shown ] || fail "windowed: the title never showed: $result"
  cmp -s "$root/out/windowed.jsonl" "$work/linux/title_still.jsonl" ||
    fail "windowed: the trace differs from the headless one"
  win --headless --playdemo "$wroot\\out\\recorded.demo" --trace "$wroot\\out\\replayed.jsonl"
  cmp -s "$root/out/replayed.jsonl" "$work/linux/title_still.jsonl" ||
    fail "windowed: the recording does not play back to the same trace"
}
step "windowed" windowed

# The settings box in a window: D given to the walk right (Esc, S, down to
# RIGHT, Enter, D) is kept in %APPDATA%\Rungs\settings.ini and walks after
# a restart, recorded as RIGHT; a damaged file is set aside with its line;
# --reset-settings removes it.
settings() {
  local appdata file
  appdata=$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
  file=$(winepath -u "$appdata\\Rungs")/settings.ini
  rm -f "$file"
  # The games' Wine starts under Xvfb, not this one's.
  wineserver -k
  wineserver -w
  cat >"$work/settings.sh" <<EOS
#!/bin/bash
. "$here/../support/game_window.sh"
export SDL_AUDIODRIVER=dummy
wine "$exe" --windowed 2>"$work/settings1.err" &
pid=\$!
focus_game_window
sleep 1
xdotool key --delay 200 Escape s Down Down Down Return d Escape Escape
leave_game \$pid
echo \$status >"$work/settings1.status"
wine "$exe" --windowed --record "$wroot\\out\\settings.demo" 2>"$work/settings2.err" &
pid=\$!
focus_game_window
sleep 1
hold_until d grep -q ' RIGHT\$' "$root/out/settings.demo"
leave_game \$pid
echo \$status >"$work/settings2.status"
printf 'version = 1\\n[keys]\\nright = Nokey\\n' >"$file"
wine "$exe" --windowed --playdemo "$wroot\\demos\\short.demo" 2>"$work/settings3.err"
echo \$? >"$work/settings3.status"
wineserver -k
EOS
  chmod +x "$work/settings.sh"
  xvfb-run -a -s "-screen 0 1280x1024x24" "$work/settings.sh"
  local run
  for run in 1 2 3; do
    [ "$(cat "$work/settings$run.status")" = 0 ] ||
      fail "settings, game $run: exit status $(cat "$work/settings$run.status"):" \
        "$(cat "$work/settings$run.err")"
  done
  grep -q ' RIGHT$' "$root/out/settings.demo" ||
    fail "settings: D did not walk after a restart: $(tail -n 3 "$root/out/settings.demo")"
  grep -qF 'is damaged (line 3: no key is named "Nokey")' "$work/settings3.err" &&
    ls "$file".bad-* >/dev/null 2>&1 && [ ! -e "$file" ] ||
    fail "settings: a damaged file: $(cat "$work/settings3.err")"
  printf 'version = 1\n' >"$file"
  win --reset-settings >/dev/null 2>&1 && [ ! -e "$file" ] ||
    fail "settings: --reset-settings left the file"
}
step "settings" settings

# The start-up question is asked in Japanese and below it in the language of
# Windows (Wine's follows LANG): Wine's trace of message boxes shows its text.
question() {
  local lang want
  # A locale that glibc lacks here leaves Wine with ASCII file names: the
  # program is asked from a folder whose name is ASCII (the question needs
  # nothing beside it).
  mkdir -p "$work/ascii"
  cp "$exe" "$work/ascii/rungs.exe"
  for lang in de_DE.UTF-8:"Im Vollbild spielen?" C.UTF-8:"Play in full screen?"; do
    want=${lang#*:}
    cat >"$work/question.sh" <<EOS
#!/bin/bash
# Wine takes its language when its prefix is made: one of its own.
export WINEPREFIX="$work/wine-${lang%%.*}"
env LANG=${lang%%:*} LC_ALL=${lang%%:*} wineboot --init 2>/dev/null
env LANG=${lang%%:*} LC_ALL=${lang%%:*} WINEDEBUG=-all,+msgbox wine "$work/ascii/rungs.exe" \\
  2>"$work/question.err" &
pid=\$!
for i in \$(seq 200); do
  grep -aq 'msgbox:MSGBOX_OnInit' "$work/question.err" && break
  sleep 0.1
done
kill \$pid 2>/dev/null
wineserver -k 2>/dev/null
exit 0
EOS
    chmod +x "$work/question.sh"
    xvfb-run -a -s "-screen 0 1280x1024x24" "$work/question.sh"
    grep -aF 'msgbox:MSGBOX_OnInit L"\30d5\30eb' "$work/question.err" | grep -qF "\n$want\"" ||
      fail "the question for ${lang%%:*}: $(tail -n 3 "$work/question.err")"
  done
}
step "question" question

# --- the board ---------------------------------------------------------------

# A kept run sent with --submit to the Linux build's rungs-server: listed
# with the score the server's replay gives and its file removed, and listed
# once when sent again.
# (The run is game_over.demo on a ticket whose clock is set to the one the
# demo was recorded on, as the server's own checks do.)
board() {
  local server status=0 port= clock=1765843200 i
  server=$(dirname "$linux")/server/rungs-server
  [ -x "$server" ] || { echo "checks: no rungs-server beside $linux: the board is not checked"; return; }
  chmod 711 "$work" # the server's user reaches its folder
  mkdir -m 777 "$work/board"
  local as=()
  [ "$(id -u)" != 0 ] || as=(--user nobody)
  "$server" --data "$work/board" --listen 127.0.0.1:0 "${as[@]}" 2>"$work/server.log" &
  local pid=$!
  for i in $(seq 100); do
    port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/server.log")
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { fail "rungs-server did not start: $(cat "$work/server.log")"; return; }
  # A ticket of the player's name on the demo's clock, the clock set at the
  # frame its game starts, and its reports at the start and the end put back
  # by the game's time, as if it had been played at the game's pace.
  # The name's key goes where the game keeps it, as the game's own ticket
  # would have put it: a run sent again is sent with it.
  local appdata keys
  appdata=$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
  keys=$(winepath -u "$appdata\\Rungs")/board-keys
  mkdir -p "$(dirname "$keys")"
  python3 - "$work/board/rungs.db" "$port" "$clock" "$demos/game_over.demo" \
    "$("$linux" --version | cut -d' ' -f2)" "$keys" >"$root/kept.demo" <<'PLAY' ||
import http.client, json, re, sqlite3, sys
db_path, port, clock, demo_path, version, keys_path = sys.argv[1:7]
def post(path, body):
    connection = http.client.HTTPConnection("127.0.0.1", int(port), timeout=30)
    connection.request("POST", path, json.dumps(body), {"Content-Type": "application/json"})
    response = connection.getresponse()
    text = response.read().decode()
    assert response.status in (201, 204), (path, response.status, text)
    return json.loads(text) if text else None
given = post("/api/tickets", {"name": "Tester"})
ticket = given["ticket"]
with open(keys_path, "w", encoding="utf-8") as keys:
    keys.write("http://127.0.0.1:%s/ %s Tester\n" % (port, given["key"]))
db = sqlite3.connect(db_path)
db.execute("UPDATE tickets SET clock = ? WHERE ticket = ?", (int(clock), ticket))
db.commit()
lines = open(demo_path, encoding="utf-8").read().replace(
    "rungs-demo 1\n", "rungs-demo 1\nversion %s\n" % version, 1).splitlines(keepends=True)
lines = [line for line in lines if not re.match(r"\d+ clock ", line)]
frames = [int(line.split()[0]) for line in lines if re.match(r"\d+ ", line)]
start = [frame for frame, line in zip(frames, [l for l in lines if re.match(r"\d+ ", l)])
         if line.split()[1] == "X"][1]  # the instructions' X
out, cut, put = [], [], False
for line in lines:
    found = re.match(r"(\d+) ", line)
    if found and not put and int(found.group(1)) >= start:
        out.append("%d clock %s\n" % (start, clock))
        put = True
    out.append(line)
demo = "".join(out)
keys = "-"
for line in out:
    found = re.match(r"(\d+) ", line)
    if found and int(found.group(1)) > start:
        break
    if found and " clock " not in line:
        keys = line.split()[1]
    cut.append(line)
start_report = "".join(cut) + "%d %s\n" % (start, keys)
for text in (start_report, demo):
    post("/api/progress", {"ticket": ticket, "demo": text, "paused": False})
last = max(frames) - 1 if lines[-1].rstrip().endswith(" quit") else max(frames)
back = int((last - start) / 60 * 1000) + 1000
db.execute("UPDATE progress SET arrived_ms = arrived_ms - ? WHERE ticket = ? AND frame = ?",
           (back, ticket, start))
db.execute("UPDATE tickets SET issued_ms = issued_ms - ?, started_ms = started_ms - ?"
           " WHERE ticket = ?", (back, back, ticket))
db.commit()
print("# board ticket %s" % ticket)
sys.stdout.write(demo)
PLAY
    { fail "the board's ticket and reports for the kept run"; kill "$pid"; return; }
  cp "$root/kept.demo" "$work/kept.copy"
  win --submit "$wroot\\kept.demo" --board "http://127.0.0.1:$port" --name Tester \
    2>"$work/submit.err" || status=$?
  grep -qF "rungs: the board listed the run: score 0, stage 1, rank 1" "$work/submit.err" &&
    [ $status = 0 ] && [ ! -e "$root/kept.demo" ] ||
    fail "--submit: status $status, the file $(ls "$root/kept.demo" 2>&1): $(cat "$work/submit.err")"
  # Sent again (as after an answer lost): listed once, this run or its ticket
  # said to be used.
  cp "$work/kept.copy" "$root/kept.demo"
  status=0
  win --submit "$wroot\\kept.demo" --board "http://127.0.0.1:$port" --name Tester \
    2>"$work/submit.err" || status=$?
  { grep -qF "the ticket was used (perhaps by this run: see " "$work/submit.err" && [ $status = 3 ]; } ||
    { grep -qF "rungs: the board listed the run: score 0, stage 1, rank 1" "$work/submit.err" &&
      [ $status = 0 ]; } ||
    fail "--submit again: status $status: $(cat "$work/submit.err")"
  kill "$pid"
  wait "$pid" || true
}
step "board" board

if [ $failures -gt 0 ]; then
  echo "checks: $failures failed"
  exit 1
fi
echo "checks: all passed"
