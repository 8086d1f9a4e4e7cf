#!/usr/bin/env bash
# Runs the staged game under a virtual X server: the window's caption, icon title and icon, its
# size, every dataset loaded with every sound type ("-fullSound") and no ERROR on the way, the
# game started on the mission brief ("-noHelp"), a screenshot from the Print key, a font-set
# switch from Ctrl+Page Up, and a clean exit (code 0) on F4 whose log ends with the clean-up line
# and the game manager's "Ending game" block; then a mod that does not exist ends with code 1
# after a key, its FATAL entry naming the release file. Then the game started from the repository
# root with "-cataclysm" and with "-mod:lighthouse" reaches the map. Then, in each mode, with a
# fixed map seed:
# the brief; Return; in the first row the acting unit turned through its eight facings (Right),
# each glyph read back (unit_glyph.py); keypad moves (the panel's "Pos=" changes); a snap shot
# ("s", the cursor moved, Space; the shooter's line in the saved combat log); Backspace, the other sides' turns and
# the squad's turn back in round 2 (the panel's "Round=2"); F8 ("Game saved."); F9 on a damaged
# save (message 129, the running game and both files unchanged) and on the good one ("Game
# loaded.", "Pos=" and "Round=" as saved); F10 and F4. After each step Print and a grab of the
# window, compared; what the panel, the minilog and the message strip show is read back from the
# screenshots (screen_text.py). Last a test mod whose battle is won when the first turn ends: the
# same within that turn, then the end of the turn, the results page and its record, F10 and F4.
# Before the rows, the first-use help panels of a first battle are read back whole from grabs.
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
# (Under "pipefail" a "grep -q" that stops reading early fails its pipe: it reads a here-string.)
outsideEndingBlock() {  # the clean-up's tail ($1) has lines after the Ending game block's first two
  local rest
  rest=$(tail -n +3 <<< "$1")
  [ -n "$rest" ] && grep -Eqv '^[A-Z]=[0-9]* (\|   |\\---)' <<< "$rest"
}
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
  grep -q "bitmap id # to use for icon" <<< "$(xprop -id "$win" WM_HINTS)" || fail "the window has no icon"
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
outsideEndingBlock "$tail" && fail "lines outside the Ending game block after the clean-up"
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
# The screenshots are read back with python3-pil, and compared with xwd's grabs (both installed
# by tools/setup-deps).
$python -c "import PIL" 2>/dev/null || fail "python3-pil is missing: the screenshots cannot be read"
grabs=0
command -v xwd >/dev/null && grabs=1
[ "$grabs" -eq 1 ] || echo "no xwd: the grabs are not compared"
# The test mod as the stage makes a mod: the shipped data, the sample mod it builds on, its files.
rm -rf data-emptyshore
cp -r data data-emptyshore
cp -r data-lighthouse/. data-emptyshore/
cp -r "$here/../fixtures/mods/data-emptyshore/." data-emptyshore/
sed -i 's/^\[MAP_SEED\].*/[MAP_SEED]4242/' data/maps/_seed.xt data-emptyshore/maps/_seed.xt
count() { grep -c "$1" run.log || true; }
moreLoadsThan() { [ "$(count 'Loading saved game | GM::unserialize()')" -gt "$1" ]; }
secondBattle() { [ "$(count 'Initializing BattleScape')" -ge 2 ]; }
# The screenshot from Print: its name in $shot once the game has written it.
shots=0
shot=""
screenshot() {  # screenshot <step>
  shot=$(printf 'screenshot%03d.png' "$shots")
  xdotool key Print
  waitFor "no $shot at $1" test -s "$shot"
  shots=$((shots + 1))
  sleep 0.2  # the file may still be being written when it first has bytes
}
# The screenshot and a grab of the window, compared: exactly, or up to a share of cells on screens
# that move while paused (the selected unit pulses, the strip fades).
compareGrab() {  # compareGrab <step> <allowed share>
  local result try
  # A screen still being built (the view after a load, slow under the sanitizers) can change
  # between the screenshot and the grab: then both are taken again, three times at most.
  for try in 1 2 3; do
    screenshot "$1"
    [ "$grabs" -eq 1 ] || return 0
    xwd -silent -id "$win" -out grab.xwd
    if result=$($python "$here/compare_grab.py" grab.xwd "$shot" "$2"); then
      echo "  $1: $result"
      return 0
    fi
    echo "  $1: try $try: $result"
    sleep 2
  done
  fail "$1: the grab and $shot differ: $result"
}
# What the last screenshot shows, read back through the glyph sheets of the window's font set:
# the panel's rows are drawn with wide glyphs, the minilog under them and the message strip on the
# map's top row with narrow ones.
readScreen() {  # readScreen <sheet> <x> <y> <w> <h>: read once a screenshot, kept beside it
  local kept="$shot.$1.$2.$3.$4.$5.txt"
  [ -f "$kept" ] || $python "$here/screen_text.py" "$shot" "core/fonts/$1" "$2" "$3" "$4" "$5" > "$kept"
  cat "$kept"
}
panel() { readScreen 6x12_1.png 122 0 38 60; }
minilog() { readScreen 6x12_0.png 122 42 38 15 | tr -s ' \n' ' '; }
strip() { readScreen 6x12_0.png 0 0 120 1 | sed 's/^ *//'; }
# The panel's "Pos=" rows: the acting unit's (with its facing) and the pointer's cell (without).
unitPos() { panel | sed -n 's/^Pos=\([0-9]*,[0-9]*,[0-9]*\) (.*/\1/p' | head -1; }
pointerPos() { panel | sed -n 's/^Pos=\([0-9]*,[0-9]*,[0-9]*\)$/\1/p' | head -1; }
roundRow() { panel | grep -o '^Round=[0-9]*' || true; }
stripSays() { [[ "$(strip)" == *"$1"* ]]; }
panelShows() { [ "$(unitPos) $(roundRow)" = "$1" ]; }  # panelShows "<x,y,z> Round=<n>"
pointerOn() { [ "$(pointerPos)" = "$1" ]; }
unitSettled() {  # the panel shows the unit on the same cell in two screenshots
  local first
  first=$(unitPos)
  [ -n "$first" ] || return 1
  sleep 0.5
  screenshot "a unit on the panel"
  [ "$(unitPos)" = "$first" ]
}
pointerCell() { panel | sed -n '/^Pos=[0-9]*,[0-9]*,[0-9]*$/{n;p;q}'; }
fireAt() {  # fireAt <cell>: Space with the cursor on the cell; false when nothing happened
  local before
  echo "  aim at $1"
  compareGrab aim 0.02
  before=$(minilog)
  # The shot's line may scroll out at once under what it sets off: the save shows it below.
  pressUntil "" 2 space eval '[ "$(minilog)" != "$before" ]' && return 0
  echo "  no shot at $1: $(strip)"
  return 1
}
snapMode() { grep -q '^Mode: Snap' <<< "$(panel)"; }
pointTo() {  # pointTo <column> <row>: the pointer on the middle of a map cell of the view
  xdotool mousemove --window "$win" $(($1 * 12 + 6)) $(($2 * 12 + 6))
  sleep 0.5
}
# pressUntil <what failed, or "" to return 1> <presses> <key> <test...>: the key, and again
# when the screen has not passed the test 3 s later: a key is not taken while the battle is
# busy (a blast, a burning cell's smoke).
pressUntil() {
  local what=$1 presses=$2 key=$3 until
  shift 3
  for _ in $(seq "$presses"); do
    keys "$key"
    until=$(($(date +%s) + 3))
    while [ "$(date +%s)" -lt "$until" ]; do
      screenshot "$key"
      "$@" && return 0
      sleep 0.2
    done
  done
  [ -n "$what" ] || return 1
  fail "$what (strip \"$(strip)\"; panel: $(panel | grep -E '^(Pos|Round)=' | tr '\n' ' '))"
}
# Screenshots until what they show passes the test, for up to about 30 s (messages stay 3 s).
waitScreen() {  # waitScreen <what failed> <test...>
  local what=$1
  shift
  for _ in $(seq 60); do
    screenshot "$what"
    "$@" && return 0
    sleep 0.2
  done
  fail "$what (strip \"$(strip)\"; panel: $(panel | grep -E '^(Pos|Round)=' | tr '\n' ' '); minilog: $(minilog))"
}
keys() {
  xdotool windowfocus "$win" 2>/dev/null || true
  for k in "$@"; do xdotool key "$k"; sleep 0.3; done
}
# The game reads its content through its own folder whatever the working folder: started from the
# repository root (which holds no "data" or "core" folder of the game's) in the Cataclysm mode and
# with the sample mod, it loads, shows the brief and, after Return, the map. What it writes where
# it starts (its log, the help history, a mission record) is taken away again.
repo=$(cd "$here/../.." && pwd)
written=(run.log helphistory.bin records)
for f in "${written[@]}"; do
  [ -e "$repo/$f" ] && fail "$repo/$f exists: a start from the repository root would write over it"
done
trap 'kill "$pid" 2>/dev/null || true; (cd "$repo" && rm -rf "${written[@]}"); rm -rf "$work"' EXIT
for mode in -cataclysm -mod:lighthouse; do
  echo "== started from the repository root: $mode"
  (cd "$repo" && exec "$work/vanguard" -noAudio -noHelp "$mode") &
  pid=$!
  waitFor "$mode from the repository root: no window" xdotool search --name "^Quarrow v"
  win=$(xdotool search --name "^Quarrow v" | head -1)
  waitFor "$mode from the repository root: the set-up did not end ($(grep -so 'F=.*' "$repo/run.log" | head -1))" \
    grep -q 'Initializing lightmaps' "$repo/run.log"
  grep -E '^(E|F)=' "$repo/run.log" && fail "$mode from the repository root: errors while starting"
  maps=$(grep -c 'Initializing map UI' "$repo/run.log" || true)
  xdotool mousemove --window "$win" 366 366
  sleep 1
  keys Return
  waitFor "$mode from the repository root: Return did not lead to the map" \
    eval '[ "$(grep -c "Initializing map UI" "$repo/run.log")" -gt "$maps" ]'
  sleep 1
  grep -E '^(E|F)=' "$repo/run.log" && fail "$mode from the repository root: errors on the map"
  keys F4
  status=0
  wait "$pid" || status=$?
  echo "  the map reached; exit code $status"
  [ "$status" -eq 0 ] || fail "$mode from the repository root: exit code $status"
  mv "$repo/run.log" "root${mode#-}.log"
  (cd "$repo" && rm -rf "${written[@]}")
done
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
# The profile (c) and the inventory after an item went to the ground read back whole, a second
# after the last key: the unit's name with its first letter, the whole scale, rules without holes,
# the inventory header's texts. (Their texts used to lose the cells their sweeps passed between
# two frames.)
windowsReadWhole() {
  local unit title scale rule header
  unit=$(panel | sed -n 3p | sed 's/ *$//')
  [ -n "$unit" ] || fail "no unit name on the panel before the profile"
  keys c
  sleep 2.5
  screenshot "the profile"
  title=$(readScreen 6x12_0.png 8 9 104 1)
  scale=$(readScreen 6x12_0.png 8 12 104 1)
  rule=$(readScreen 6x12_0.png 9 11 102 1)
  echo "  profile: $(sed 's/^ *//' <<< "$title") |$(sed 's/^ *//' <<< "$scale")"
  grep -Eq " [A-Z][a-z]*\. $unit( |\$)" <<< "$title" || fail "the profile's title reads \"$title\", not the name of $unit whole"
  [[ "$scale" == *" 0        20        40        60        80       100       120       140 "* ]] ||
    fail "the profile's scale reads \"$scale\""
  [ "${#rule}" -eq 102 ] && [[ "$rule" != *" "* ]] || fail "the profile's rule has holes: \"$rule\""
  keys Escape
  sleep 1
  keys i
  sleep 2.5
  keys a 0
  sleep 2.5
  screenshot "the inventory after an item went to the ground"
  header=$(readScreen 6x12_0.png 24 5 74 8)
  echo "$header" | sed -n '3,5p' | sed 's/^/  inventory: /'
  # The frame's and the corners' glyphs read as "?".
  grep -Eq "^\?+ $unit +Armor\$" <<< "$(sed -n 3p <<< "$header" | sed 's/[ ?]*$//')" ||
    fail "the inventory's name row reads \"$(sed -n 3p <<< "$header")\""
  grep -Eq '^\?+ [0-9]+/[0-9]+ TU ' <<< "$(sed -n 4p <<< "$header")" ||
    fail "the inventory's TU row reads \"$(sed -n 4p <<< "$header")\""
  grep -Eq '^\?+ [0-9]+/[0-9]+ Weight' <<< "$(sed -n 5p <<< "$header")" ||
    fail "the inventory's weight row reads \"$(sed -n 5p <<< "$header")\""
  grep -q '?0-Ground' <<< "$(readScreen 6x12_0.png 24 13 74 1)" || fail "the ground box's title is not whole"
  keys Escape Escape
  sleep 1
}

# The first-use help panels of a first battle (no help history), each read back whole a moment
# after it opened and closed with Esc; then the inventory's. A panel takes the Print key while it
# shows, so the panels are read from the X server's own grab of the window (xwd). (A line of a
# panel used to stay in empty black boxes for seconds.)
helpPanelsReadWhole() {
  local read status topic tries seen=" "
  echo "== first-use help panels"
  rm -rf run.log helphistory.bin core/save records screenshot*
  ./vanguard -noAudio -sandbox &
  pid=$!
  waitFor "help panels: no window" xdotool search --name "^Quarrow v"
  win=$(xdotool search --name "^Quarrow v" | head -1)
  waitFor "help panels: the set-up did not end" grep -q 'Initializing lightmaps' run.log
  xdotool mousemove --window "$win" 366 366
  sleep 1
  keys Return
  for panel in 1 2 3 4 5 6 7; do
    [ "$panel" -eq 7 ] && keys i
    tries=0
    while :; do
      sleep 1.5  # the panel darkens the screen and types its text in, then stands still
      xwd -silent -id "$win" -out grab.xwd
      status=0
      read=$($python "$here/help_panel_text.py" grab.xwd core/fonts/6x12_0.png core/interface/help.xt) || status=$?
      tries=$((tries + 1))
      [ "$status" -eq 0 ] && break
      [ "$tries" -lt 4 ] && continue
      [ "$status" -eq 2 ] && fail "help panels: no panel open after $seen"
      fail "help panels: a panel does not read back whole:
$read"
    done
    topic=$(head -1 <<< "$read" | cut -d' ' -f1)
    [[ "$seen" == *" $topic "* ]] && fail "help panels: $topic opened twice"
    seen="$seen$topic "
    echo "  $(head -1 <<< "$read") read whole"
    keys Escape
  done
  for topic in SCREEN MAP HUD_UNIT HUD_LEVELS HUD_GROUND MINILOG INVENTORY; do
    [[ "$seen" == *" $topic "* ]] || fail "help panels: $topic never opened (seen:$seen)"
  done
  # Esc closes the inventory's panel, a second Esc the inventory; F4 then quits from the map. A
  # key lost on the way is pressed again: a game still running after three presses is a failure,
  # not a wait until the test's timeout.
  keys Escape Escape
  for _ in 1 2 3; do
    keys F4
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break 2; sleep 0.1; done
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null || true
    fail "help panels: the game did not end on F4"
  fi
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "help panels: exit code $status"
}
[ "$grabs" -eq 1 ] && helpPanelsReadWhole

# The acting unit turned through the eight facings with the turn key (Right): after each turn the
# glyph in its cell, read back from the screenshot through the wide sheet, is the one of the facing
# that the panel names and points that way on the screen, in one look all the way round. (The unit
# glyphs used to be symbols that showed no facing: faces and card suits that cycled as it turned.)
facingNames=(N NE E SE S SW W NW)
unitFacing() { panel | sed -n 's/^Pos=[0-9]*,[0-9]*,[0-9]* (\(.*\))$/\1/p' | head -1; }
unitGlyph=""
glyphShows() {  # glyphShows <x> <y> <facing>: the cell holds the unit glyph of the facing, pointing there
  unitGlyph=$($python "$here/unit_glyph.py" "$shot" core/fonts/6x12_1.png "$1" "$2") || return 1
  [[ "$unitGlyph" == *", facing $3, points $3" ]]
}
turnThroughFacings() {
  local ux uy uz at offset=-1 off first turn expected look="" now tries
  at=$(unitPos)
  IFS=, read -r ux uy uz <<< "$at"
  for off in 0 10; do
    pointTo $((ux + off)) $((uy + off))
    screenshot "the pointer on $at"
    pointerOn "$at" && { offset=$off; break; }
  done
  [ "$offset" -ge 0 ] || fail "turning: the pointer found no cell $at on the map (panel: $(pointerPos))"
  xdotool mousemove --window "$win" 950 700  # over the panel, away from the unit's cell
  screenshot "the unit before turning"
  first=-1
  for i in "${!facingNames[@]}"; do [ "${facingNames[$i]}" = "$(unitFacing)" ] && first=$i; done
  [ "$first" -ge 0 ] || fail "turning: the panel names no facing: $(panel | grep '^Pos=' | head -1)"
  for turn in 0 1 2 3 4 5 6 7 8; do
    expected=${facingNames[$(((first + turn) % 8))]}
    [ "$turn" -eq 0 ] || keys Right
    # The acting unit's cell pulses: a screenshot may catch its two colours alike.
    for tries in $(seq 20); do
      screenshot "the unit turned $turn times"
      [ "$(unitFacing)" = "$expected" ] && glyphShows $((ux + offset)) $((uy + offset)) "$expected" && break
      [ "$tries" -lt 20 ] || fail "turning: after $turn turns the panel names $(unitFacing), the glyph reads \"$unitGlyph\", not $expected"
      sleep 0.2
    done
    now=$(sed 's/^[0-9]* \(.*\), facing .*/\1/' <<< "$unitGlyph")
    [ -n "$look" ] || look=$now
    [ "$now" = "$look" ] || fail "turning: the glyph \"$unitGlyph\" is not in the look \"$look\""
    echo "  turned $turn times: glyph $unitGlyph"
  done
}

for row in "${rows[@]}"; do
  echo "== save and load: $row"
  rm -rf run.log core/save records screenshot*
  shots=0
  # shellcheck disable=SC2086
  ./vanguard -noAudio -noHelp -cheat $row &
  pid=$!
  waitFor "no window" xdotool search --name "^Quarrow v"
  win=$(xdotool search --name "^Quarrow v" | head -1)
  waitFor "the set-up did not end" grep -q 'Initializing lightmaps' run.log
  xdotool mousemove --window "$win" 366 366
  sleep 1
  compareGrab brief 0
  keys Return
  waitScreen "the panel shows no unit after Return" unitSettled
  start=$(unitPos)
  compareGrab map 0.02
  [ "$row" = "${rows[0]}" ] && turnThroughFacings
  # Keypad moves until the unit has left its cell: a press turns a unit that faces elsewhere,
  # and a wall stops it, so each direction gets two presses. Reaction fire may fell the unit on
  # the way: Tab then selects the next.
  moved=$start
  for k in KP_8 KP_8 KP_6 KP_6 KP_2 KP_2 KP_4 KP_4; do
    keys "$k"
    sleep 0.5
    screenshot "the move $k"
    [ -n "$(unitPos)" ] || { moved=""; break; }
    waitScreen "the unit did not stop after $k" unitSettled
    moved=$(unitPos)
    [ "$moved" != "$start" ] && break
  done
  [ "$moved" != "$start" ] || fail "no keypad move took the unit off $start"
  compareGrab moves 0.02
  if [ -z "$moved" ]; then
    echo "  Pos=$start: the unit fell as it moved ($k)"
  else
    echo "  Pos=$start, after the moves ($k last) Pos=$moved"
  fi
  # A snap shot: "s", the cursor moved, Space. The shooter is the acting unit, or when it has no
  # weapon for a snap shot in its right hand (or fell), the next that has (Tab selects it).
  name=""
  for _ in 1 2 3 4 5 6 7 8; do
    screenshot "the acting unit"
    shooter=$(unitPos)
    if [ -n "$shooter" ]; then
      name=$(panel | sed -n 3p)
      pressUntil "" 2 s snapMode && break
      echo "  $name takes no snap shot: $(strip)"
      name=""
    fi
    keys Tab
    sleep 0.5
  done
  [ -n "$name" ] || fail "no unit of the squad takes a snap shot"
  # Tab puts the cursor on a hostile in sight, and the pointer goes half-way back towards the
  # unit: the cell is in sight and away from both, so a blast there hurts neither side (with
  # "-cheat" every shot hits, and a last hostile killed would end the battle before the save).
  # With none in sight ("No enemy in view."), or when that shot is refused, a cursor key moves
  # the cursor from the unit onto a cell beside it that has a floor: first the cell the unit
  # left when it walked (nobody stands there). Where a cell lies on the screen: the view centres
  # the map, 60 or 40 cells wide, and the panel's pointer row names the cell under the pointer,
  # so the pointer is first put on the unit.
  IFS=, read -r ux uy uz <<< "$shooter"
  offset=-1
  for off in 0 10; do
    pointTo $((ux + off)) $((uy + off))
    screenshot "pointer on $shooter"
    pointerOn "$shooter" && { offset=$off; break; }
  done
  [ "$offset" -ge 0 ] || fail "the pointer found no cell $shooter on the map (panel: $(pointerPos))"
  pressUntil "Tab moved the cursor nowhere" 4 Tab eval '[ "$(pointerPos)" != "$shooter" ] || stripSays "No enemy in view."'
  fired=""
  if ! stripSays "No enemy in view."; then
    hostile=$(pointerPos)
    IFS=, read -r hx hy hz <<< "$hostile"
    target="$(((hx + ux) / 2)),$(((hy + uy) / 2)),$hz"
    echo "  hostile in sight on $hostile"
    IFS=, read -r tx ty _ <<< "$target"
    pointTo $((tx + offset)) $((ty + offset))
    waitScreen "the pointer is not on $target" pointerOn "$target"
    fireAt "$target" && fired=$target
  fi
  # Keypad keys by step: x and y each -1, 0 or 1 (y grows southwards).
  declare -A pad=([-1,-1]=KP_7 [0,-1]=KP_8 [1,-1]=KP_9 [-1,0]=KP_4 [1,0]=KP_6 [-1,1]=KP_1 [0,1]=KP_2 [1,1]=KP_3)
  beside=()
  [ "$shooter" = "$moved" ] && beside+=("$start")
  for d in -1,0 1,0 0,-1 0,1 -1,-1 1,-1 -1,1 1,1; do
    beside+=("$((ux + ${d%,*})),$((uy + ${d#*,})),$uz")
  done
  for target in "${beside[@]}"; do
    [ -z "$fired" ] || break
    IFS=, read -r tx ty _ <<< "$target"
    [ "$tx" -ge 0 ] && [ "$ty" -ge 0 ] || continue
    pointTo $((ux + offset)) $((uy + offset))
    pressUntil "" 2 "${pad[$((tx - ux)),$((ty - uy))]}" pointerOn "$target" || continue
    [ "$(pointerCell)" != "Open air" ] || continue
    fireAt "$target" && fired=$target
  done
  [ -n "$fired" ] || fail "$name fired at no cell"
  echo "  $name fired at $fired"
  compareGrab shot 0.02
  modRow=0
  [[ "$row" == -mod:* ]] && modRow=1
  if [ "$modRow" -eq 0 ]; then
    # Backspace ends the turn; the other sides play theirs, and the squad's comes back in round
    # 2. With "-noAI" no side has a computer player: each side's turn waits for the keys, and
    # Backspace ends each in turn. A key pressed while the last shot's effects still play is not
    # taken: it is pressed again when the panel has not changed for 5 s.
    ends=$(($(date +%s) + 240))
    acting=$(unitPos)
    sides=0
    keys BackSpace
    pressed=$(date +%s)
    while :; do
      [ "$(date +%s)" -lt "$ends" ] || fail "the squad's turn did not come back in round 2"
      screenshot "the other sides' turns"
      shown=$(panel)
      grep -q '^Round=2 ' <<< "$shown" && break
      if grep -q 'HIDDEN MOVEMENT' <<< "$shown"; then
        pressed=$(date +%s)  # the computer plays
      elif [ -n "$(unitPos)" ] && [ "$(unitPos)" != "$acting" ]; then
        acting=$(unitPos)  # a side the keys play
        sides=$((sides + 1))
        keys BackSpace
        pressed=$(date +%s)
      elif [ "$(date +%s)" -ge $((pressed + 5)) ]; then
        echo "  Backspace was not taken: again"
        keys BackSpace
        pressed=$(date +%s)
      fi
      sleep 0.2
    done
    [ "$sides" -eq 0 ] || echo "  Backspace ended the turns of $sides sides without a computer player"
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
  # The combat log is saved with the battle, the shot's message in it.
  $python -c "import gzip, sys; sys.exit(sys.argv[2].encode() not in gzip.open(sys.argv[1]).read())" \
    saved.bin "$name snaps off a shot from " || fail "the save's combat log holds no \"$name snaps off a shot\""
  waitScreen "no \"Game saved.\" after F8" stripSays "Game saved."
  savedPos=$(unitPos)
  savedRound=$(roundRow)
  echo "  after F8: Pos=$savedPos $savedRound"
  # The other sides played their turns and the player's came back: round 2 (the mod's battle is
  # saved within its first turn).
  if [ "$modRow" -eq 0 ]; then
    [ "$savedRound" = "Round=2" ] || fail "the player's turn came back in \"$savedRound\", not Round=2"
  else
    [ "$savedRound" = "Round=1" ] || fail "the mod's battle was saved in \"$savedRound\", not Round=1"
  fi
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
    waitScreen "no message 129 after F9 on a damaged save" stripSays "The game could not load the save: the save is damaged; play goes on."
    # The load's ERROR shows as the engine's status text over the panel's rows for a few seconds.
    waitScreen "the running game changed on a damaged save" panelShows "$savedPos $savedRound"
    compareGrab "damaged load" 0.02
    cp saved.bin core/save/savegame
  fi
  loadsBefore=$(count 'Loading saved game | GM::unserialize()')
  failsBefore=$(count 'Load failed')
  keys F9
  waitFor "F9 loaded nothing" moreLoadsThan "$loadsBefore"
  waitScreen "no \"Game loaded.\" after F9" stripSays "Game loaded."
  [ "$(count 'Load failed')" -eq "$failsBefore" ] || fail "the load failed: $(grep 'Load failed' run.log | tail -1)"
  cmp -s core/save/savegame saved.bin || fail "F9 changed the save"
  [ "$(unitPos) $(roundRow)" = "$savedPos $savedRound" ] ||
    fail "after F9 the panel shows Pos=$(unitPos) $(roundRow), saved were Pos=$savedPos $savedRound"
  compareGrab loaded 0.02
  if [ "$row" = "${rows[0]}" ]; then
    windowsReadWhole
  fi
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
  outsideEndingBlock "$tail" && fail "lines outside the Ending game block after the clean-up"
  echo "  saved $(stat -c %s saved.bin) bytes; exit 0"
done
echo "PASS in $(($(date +%s) - started)) s"
