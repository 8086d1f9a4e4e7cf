#!/usr/bin/env bash
# Runs the staged game under a virtual X server: the window's caption, icon title and icon, its
# size, every dataset loaded with every sound type ("-fullSound") and no ERROR on the way, the
# game started on the mission brief ("-noHelp"), a screenshot from the Print key, a font-set
# switch from Ctrl+Page Up, and a clean exit (code 0) on F4 whose log ends with the clean-up line
# and the game manager's "Ending game" block; then a mod that does not exist ends with code 1
# after a key, its FATAL entry naming the release file. Then, in each mode, with a fixed map seed:
# the brief, Return, moves, a shot, the end of the turn, F8 (the save), F9 on a damaged save and
# on the good one, F10 and F4; after each step Print and a grab of the window, compared. Last a
# test mod whose battle is won when the first turn ends: the save and load within that turn, then
# the end of the turn, the results page and its record, F10 and F4.
# Usage: xvfb_acceptance.sh <stage folder>. Exit 77 (skipped) when no virtual X server exists.
set -euo pipefail
stage=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
started=$(date +%s)
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || exit 77

if [ -z "${VANGUARD_INSIDE_XVFB:-}" ]; then
  export VANGUARD_INSIDE_XVFB=1
  # Servers of other checkouts testing at once: xvfb-run's search for a free display from 99 can
  # race with theirs and leave the game with a display whose cookie is not its own. Starting the
  # search at a number of our own makes that unlikely. "-noreset": the server would otherwise
  # reset when the first game leaves, and refuse the second game if it came in the meantime.
  exec xvfb-run -a -n $((100 + $$ % 800)) -s "-screen 0 1920x1080x24 -noreset" "$0" "$@"
fi

work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$stage"/. "$work"
cd "$work"
export SDL_AUDIODRIVER=dummy

fail() { echo "FAIL: $*"; [ -f run.log ] && tail -5 run.log; exit 1; }
waitFor() {  # waitFor <what> <command...>: up to 40 s (sanitizer builds on a busy machine are slow)
  local what=$1; shift
  for _ in $(seq 400); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  fail "$what"
}

# A virtual server that was just started may not take connections yet: try the start again.
pid=0
shown=0
for attempt in 1 2 3; do
  ./vanguard -fullSound -noHelp &
  pid=$!
  for _ in $(seq 400); do
    xdotool search --name "^Quarrow v" >/dev/null 2>&1 && { shown=1; break 2; }
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    # Still running but without its window after the wait: waiting for it would only end at
    # the test's timeout, with no word of what went wrong.
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    fail "the game still runs but showed no window titled \"Quarrow v...\" in the time allowed"
  fi
  wait "$pid" 2>/dev/null || true
  echo "start $attempt failed: $(grep -o 'F=.*' run.log | head -1)"
  sleep 1
done
[ "$shown" -eq 1 ] || fail "the game did not start in 3 attempts"
win=$(xdotool search --name "^Quarrow v" | head -1)
caption=$(xdotool getwindowname "$win")
echo "caption: $caption"
[[ "$caption" =~ ^Quarrow\ v[^\ ]+\ \(alpha\)$ ]] || fail "caption \"$caption\" is not \"Quarrow v<version> (alpha)\""
[ "$(head -1 run.log)" = "$caption" ] || fail "run.log does not start with the caption: $(head -1 run.log)"
if command -v xprop >/dev/null; then
  icon=$(xprop -id "$win" WM_ICON_NAME | sed -n 's/.* = "\(.*\)"$/\1/p')
  echo "icon title: $icon"
  [ "$icon" = "Quarrow" ] || fail "icon title is \"$icon\", not \"Quarrow\""
  xprop -id "$win" WM_HINTS | grep -q "bitmap id # to use for icon" || fail "the window has no icon"
fi
grep -q "Icon loaded: kiln/icon.png" run.log || fail "run.log does not say the icon was loaded"
geometry=$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p')
echo "window $win: $geometry"
[ "$geometry" = "960x720" ] || fail "window is $geometry, not 960x720"
waitFor "the datasets did not all load" grep -q 'Profiles loaded' run.log
waitFor "the first game did not start" grep -q 'Starting game | GM::startGame()' run.log
waitFor "the first game's set-up did not end" grep -q 'Initializing lightmaps' run.log
grep -q '\.\.\.CMissionBrief | CMission()' run.log || fail "no mission brief was created"
grep -E '^(E|F)=' run.log && fail "errors while starting"
echo "datasets: $(grep -c "\.\.\.[0-9]* .* loaded$" run.log) count lines, $(grep -o "[0-9]* Sounds loaded" run.log)"
xdotool mousemove --window "$win" 100 100
xdotool windowfocus "$win" 2>/dev/null || true

xdotool key Print
waitFor "no screenshot000.png" test -s screenshot000.png
# The PNG header's width and height: big-endian 32-bit numbers at bytes 16 and 20.
size=$(od -An -tu1 -j16 -N8 screenshot000.png | awk '{printf "%dx%d", (($1*256+$2)*256+$3)*256+$4, (($5*256+$6)*256+$7)*256+$8}')
echo "screenshot000.png: $size"
[ "$size" = "960x720" ] || fail "screenshot is $size"

xdotool key ctrl+Prior
waitFor "no font-set switch in run.log" grep -q 'Font set "8x13" selected' run.log
grep 'Font set' run.log
# The larger glyphs make a larger window; the resize may follow the log line by a moment.
for _ in $(seq 50); do
  geometry=$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: //p')
  [ "$geometry" = "1280x780" ] && break
  sleep 0.1
done
echo "window after the switch: $geometry"
[ "$geometry" = "1280x780" ] || fail "window after the font-set switch is $geometry, not 1280x780"

# A font-set switch may give the game a new drawing window under the same frame; a key sent
# while the focus still names the old one is lost, and the game would wait for it forever. So the
# key goes to the window once more after a quiet spell, and a game that still runs after that is
# a failure with its log's tail, not a hang until the test's timeout.
for press in 1 2 3; do
  xdotool windowfocus "$win" 2>/dev/null || true
  xdotool key F4
  for _ in $(seq 150); do kill -0 "$pid" 2>/dev/null || break 2; sleep 0.1; done
  grep -q 'Cleaning up program before exit' run.log && fail "the game began its clean-up after F4 but did not end"
  echo "no exit 15 s after F4 (press $press)"
done
if kill -0 "$pid" 2>/dev/null; then
  kill -KILL "$pid" 2>/dev/null || true
  fail "the game did not end on F4"
fi
status=0
wait "$pid" || status=$?
echo "exit code $status"
[ "$status" -eq 0 ] || fail "exit code $status"
# After the clean-up line only the game manager's "Ending game" block.
tail=$(sed -n '/Cleaning up program before exit | exitVANGUARD()/,$p' run.log)
echo "$tail" | sed 's/^/  /'
[ -n "$tail" ] || fail "no clean-up line"
[[ "$(echo "$tail" | sed -n 2p)" == *"Ending game | GM::endGame()" ]] || fail "the clean-up is not followed by the Ending game block"
echo "$tail" | tail -n +3 | grep -Eqv '^[A-Z]=[0-9]* (\|   |\\---)' && fail "lines outside the Ending game block after the clean-up"
[[ "$(echo "$tail" | tail -1)" == *'\---'* ]] || fail "the Ending game block is not closed last"

echo "== a mod that does not exist"
rm -f run.log
./vanguard -noAudio -mod:nosuch &
pid=$!
waitFor "no FATAL entry for the missing mod" grep -q '^F=' run.log
waitFor "no window for the fatal screen" xdotool search --name "^Quarrow v"
win=$(xdotool search --name "^Quarrow v" | head -1)
xdotool mousemove --window "$win" 100 100
xdotool windowfocus "$win" 2>/dev/null || true
sleep 1
xdotool key space
status=0
wait "$pid" || status=$?
last=$(tail -1 run.log)
echo "exit code $status, last log line: $last"
[ "$status" -eq 1 ] || fail "exit code $status, not 1"
[[ "$last" == *"Unable to open data-nosuch/maps/cataclysm_version.xt | main()" ]] || fail "the last entry does not name the release file"

# Save and load in play, one row per mode: "<switch> <options>", then the test mod. Under the
# sanitizers the computer's turns are slow: only the first row lets them play, the others pass
# with "-noAI".
rows=("-sandbox" "-arrp -noAI" "-area51 -noAI" "-exodus -noAI" "-cataclysm -noAI" "-mod:emptyshore")
python=/usr/bin/python3
grabs=0
$python -c "import PIL" 2>/dev/null && command -v xwd >/dev/null && grabs=1
[ "$grabs" -eq 1 ] || echo "no xwd or python3-pil: the grabs are not compared"
# The test mod as the stage makes a mod: the shipped data, the sample mod it builds on, its files.
rm -rf data-emptyshore
cp -r data data-emptyshore
cp -r data-lighthouse/. data-emptyshore/
cp -r "$here/../fixtures/mods/data-emptyshore/." data-emptyshore/
sed -i 's/^\[MAP_SEED\].*/[MAP_SEED]4242/' data/maps/_seed.xt data-emptyshore/maps/_seed.xt
count() { grep -c "$1" run.log || true; }
moreLoadsThan() { [ "$(count 'Loading saved game | GM::unserialize()')" -gt "$1" ]; }
secondBattle() { [ "$(count 'Initializing BattleScape')" -ge 2 ]; }
# The screenshot from Print and a grab of the window, compared: exactly, or up to a share of cells
# on screens that move while paused (the selected unit pulses, the strip fades).
shots=0
compareGrab() {  # compareGrab <step> <allowed share>
  local name result try
  # A screen still being built (the view after a load, slow under the sanitizers) can change
  # between the screenshot and the grab: then both are taken again, three times at most.
  for try in 1 2 3; do
    name=$(printf 'screenshot%03d.png' "$shots")
    xdotool key Print
    waitFor "no $name at $1" test -s "$name"
    shots=$((shots + 1))
    [ "$grabs" -eq 1 ] || return 0
    sleep 0.2
    xwd -silent -id "$win" -out grab.xwd
    if result=$($python "$here/compare_grab.py" grab.xwd "$name" "$2"); then
      echo "  $1: $result"
      return 0
    fi
    echo "  $1: try $try: $result"
    sleep 2
  done
  fail "$1: the grab and $name differ: $result"
}
keys() {
  xdotool windowfocus "$win" 2>/dev/null || true
  for k in "$@"; do xdotool key "$k"; sleep 0.3; done
}
for row in "${rows[@]}"; do
  echo "== save and load: $row"
  rm -rf run.log core/save records screenshot*.png
  shots=0
  # shellcheck disable=SC2086
  ./vanguard -noAudio -noHelp -cheat $row &
  pid=$!
  waitFor "no window" xdotool search --name "^Quarrow v"
  win=$(xdotool search --name "^Quarrow v" | head -1)
  waitFor "the set-up did not end" grep -q 'Initializing lightmaps' run.log
  # The pointer is the target of a shot: it rests on the middle of the map view, which is a cell
  # of every map (the view centres the map), so the cursor keys have a cell to move from.
  xdotool mousemove --window "$win" 366 366
  sleep 1
  compareGrab brief 0
  keys Return
  sleep 1
  keys KP_8 KP_6
  sleep 1
  compareGrab moves 0.02
  # A snap shot: Tab puts the cursor on a hostile in sight (where there is none, it stays on the
  # middle cell), two cursor steps east, Space fires. Beside the hostile, not at it: with "-cheat"
  # every shot hits, and a last hostile killed would end the battle before the save.
  keys s Tab KP_6 KP_6 space
  sleep 2
  compareGrab shot 0.02
  modRow=0
  [[ "$row" == -mod:* ]] && modRow=1
  if [ "$modRow" -eq 0 ]; then
    keys BackSpace
  fi
  turnEnded=$(date +%s)
  # The save is refused while the computer's sides act: F8 until its block appears.
  for _ in $(seq 240); do
    [ "$(count 'Saving game | GM::serialize()')" -gt 0 ] && break
    keys F8
    sleep 0.5
  done
  [ "$(count 'Saving game | GM::serialize()')" -gt 0 ] || fail "F8 never saved"
  waitFor "no save written" test -s core/save/savegame
  cp core/save/savegame saved.bin
  echo "  F8 saved after $(($(date +%s) - turnEnded)) s"
  # The combat log is saved with the battle: the shot's message shows the shot was fired.
  fired=$($python -c "import gzip, sys; print('yes' if b' snaps off a shot from ' in gzip.open(sys.argv[1]).read() else 'no')" saved.bin)
  # Not every map gives the shot a clear line (it is refused then): this is a report, not a check.
  echo "  shot fired: $fired"
  compareGrab saved 0.02
  if [ "$row" = "${rows[0]}" ]; then
    # A damaged save: play goes on, and neither the save nor the help history changes.
    head -c 300 saved.bin > core/save/savegame
    cp core/save/savegame damaged.bin
    cp helphistory.bin help.bin 2>/dev/null || true
    keys F9
    waitFor "a damaged save did not bring the running game back" grep -q 'Restoring the running game' run.log
    sleep 1
    kill -0 "$pid" 2>/dev/null || fail "the game ended on a damaged save"
    cmp -s core/save/savegame damaged.bin || fail "F9 changed the damaged save"
    [ ! -f help.bin ] || cmp -s helphistory.bin help.bin || fail "F9 changed helphistory.bin"
    compareGrab "damaged load" 0.02
    cp saved.bin core/save/savegame
  fi
  loadsBefore=$(count 'Loading saved game | GM::unserialize()')
  failsBefore=$(count 'Load failed')
  keys F9
  waitFor "F9 loaded nothing" moreLoadsThan "$loadsBefore"
  sleep 2
  [ "$(count 'Load failed')" -eq "$failsBefore" ] || fail "the load failed: $(grep 'Load failed' run.log | tail -1)"
  cmp -s core/save/savegame saved.bin || fail "F9 changed the save"
  compareGrab loaded 0.02
  if [ "$modRow" -eq 1 ]; then
    # Nobody landed against the squad: the end of the turn wins, the results page writes the record.
    keys BackSpace
    waitFor "no mission record after the mod's turn" test -s records/mission0001.htm
    grep -q "Empty Shore" records/mission0001.htm || fail "the record does not name the mod"
    sleep 2
    compareGrab results 0.02
  fi
  keys F10
  waitFor "F10 started no new battle" secondBattle
  sleep 2
  compareGrab "new game" 0.02
  keys F4
  for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && { kill -KILL "$pid"; fail "no exit on F4"; }
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "exit code $status after F4"
  tail=$(sed -n '/Cleaning up program before exit | exitVANGUARD()/,$p' run.log)
  [[ "$(echo "$tail" | sed -n 2p)" == *"Ending game | GM::endGame()" ]] || fail "the clean-up is not followed by the Ending game block"
  echo "$tail" | tail -n +3 | grep -Eqv '^[A-Z]=[0-9]* (\|   |\\---)' && fail "lines outside the Ending game block after the clean-up"
  echo "  saved $(stat -c %s saved.bin) bytes; exit 0"
done
echo "PASS in $(($(date +%s) - started)) s"
