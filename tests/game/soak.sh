#!/usr/bin/env bash
# Plays battles on its own under a virtual X server: in each mode and in each test mod, one game
# process "-autoRun -noHelp -fullSound" plays N battles one after another (Return on the first
# one's brief; a battle ends when the results page writes a new records/missionNNNN.htm, or at
# the per-battle limit of wall-clock time after the map view opened (20 s for the short soak of 2
# battles, which CI runs; 900 s for a longer soak, so that the computer's sides alone end each
# battle by its record; --limit S sets it), the sandbox writing none; then Escape, for a
# window an effect left open, and F10 for the next battle; Escape and F4 after the last). Each
# game must end with code 0, nothing from a sanitizer on its standard error, and a run.log
# without FATAL or ERROR entries; the number of battles, counted by run.log's "Initializing
# BattleScape" blocks, is printed per mode. With more than 20 battles a second pass plays every row
# with "-noAI" too.
# Usage: soak.sh <stage folder> [--battles N] [--limit S] [--keep FOLDER] [--row SWITCH]... (N defaults
# to 2; each game's run.log and standard error are copied into FOLDER when given; --row plays only
# the rows of the switches given, e.g. "--row -area51", so that several soaks can share the modes
# out, each under its own virtual X server). Exit 77 (skipped) when no
# virtual X server exists. The stage is copied; nothing is written into it.
set -euo pipefail
usage() { echo "usage: soak.sh <stage folder> [--battles N] [--limit S] [--keep FOLDER] [--row SWITCH]..."; exit 2; }
stage=
battles=2
limit=
keep=
only=()
while [ $# -gt 0 ]; do
  case $1 in
    --battles) battles=${2:?--battles needs a number}; shift 2 ;;
    --battles=*) battles=${1#--battles=}; shift ;;
    --row=*) only+=("${1#--row=}"); shift ;;
    --limit) limit=${2:?--limit needs a number of seconds}; shift 2 ;;
    --keep) keep=${2:?--keep needs a folder}; mkdir -p "$keep"; keep=$(cd "$keep" && pwd); shift 2 ;;
    --row) only+=("${2:?--row needs a mode switch}"); shift 2 ;;
    *) [ -z "$stage" ] || usage; stage=$1; shift ;;
  esac
done
[ -n "$stage" ] && [[ "$battles" =~ ^[1-9][0-9]*$ ]] || usage
[ -n "$limit" ] || { [ "$battles" -le 2 ] && limit=20 || limit=900; }
[[ "$limit" =~ ^[1-9][0-9]*$ ]] || usage
stage=$(cd "$stage" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || exit 77

if [ -z "${VANGUARD_INSIDE_XVFB:-}" ]; then
  export VANGUARD_INSIDE_XVFB=1
  # As in xvfb_acceptance.sh: a display number of our own, and a server that survives the games.
  exec xvfb-run -a -n $((100 + $$ % 800)) -s "-screen 0 1920x1080x24 -noreset" \
    "$0" "$stage" --battles "$battles" --limit "$limit" ${keep:+--keep "$keep"} \
    ${only[@]+"${only[@]/#/--row=}"}
fi

pid=0
work=$(mktemp -d)
trap 'if [ "$pid" -ne 0 ]; then kill -KILL "$pid" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
cp -r "$stage"/. "$work"
cd "$work"
# The test mods change the shipped lighthouse mod (its areas, its release line): each is staged as
# the staged lighthouse folder with the test mod's files over it.
mods=()
for fixture in "$here"/../fixtures/mods/data-*; do
  [ -d "$fixture" ] || continue
  name=$(basename "$fixture")
  rm -rf "$name"
  cp -r data-lighthouse "$name"
  cp -r "$fixture"/. "$name"
  mods+=("-mod:${name#data-}")
done
export SDL_AUDIODRIVER=dummy

failures=0
count() { grep -c "$1" run.log 2>/dev/null || true; }
records() { ls records 2>/dev/null | grep -c '^mission[0-9][0-9][0-9][0-9]\.htm$' || true; }
alive() { kill -0 "$pid" 2>/dev/null; }
keys() {
  xdotool windowfocus "$win" 2>/dev/null || true
  for k in "$@"; do xdotool key "$k"; sleep 0.3; done
}
# waitUntil <seconds> <command...>: true as soon as the command is; false after the time, or at
# once when the game has ended or logged a FATAL entry (whose screen waits for a key).
waitUntil() {
  local limit=$(($(date +%s) + $1)); shift
  while [ "$(date +%s)" -lt "$limit" ]; do
    "$@" >/dev/null 2>&1 && return 0
    alive || return 1
    grep -q '^F=' run.log 2>/dev/null && return 1
    sleep 0.2
  done
  return 1
}
atLeast() { [ "$(count "$1")" -ge "$2" ]; }
moreRecordsThan() { [ "$(records)" -gt "$1" ]; }
# The map view opened after the last battle's set-up.
mapShown() {
  awk '/Initializing lightmaps/ { shown = 0 } /Initializing map UI/ { shown = 1 } END { exit !shown }' run.log
}
gameEnded() { ! alive; }
diedWith() {  # the game ended or stopped on its own: its code and what its stderr and log say
  local status=0
  if alive; then kill -KILL "$pid" 2>/dev/null || true; fi
  wait "$pid" || status=$?
  pid=0
  echo "FAIL: $1 (exit code $status)"
  grep -m 3 '^F=' run.log | sed 's/^/  run.log: /' || true
  grep -m 30 -E 'Sanitizer|runtime error|^    #[0-9]' stderr.txt | sed 's/^/  stderr: /' || true
  failures=$((failures + 1))
  keepLogs "$1"
}
keepLogs() {  # with --keep, the game's run.log and standard error in a folder named after its row
  [ -n "$keep" ] || return 0
  local saved
  saved="$keep/$(echo "$label" | tr -c 'A-Za-z0-9\n' '_')"
  mkdir -p "$saved" && cp run.log stderr.txt "$saved"/ && echo "  run.log and stderr.txt kept in $saved"
}

# One game: play$battles battles in it and check how it ended. Usage: playRow <options...>
playRow() {
  local label="$*"
  rm -rf run.log records stderr.txt
  pid=0
  local shown=0 attempt
  # A virtual server that was just started may not take connections yet: try the start again.
  for attempt in 1 2 3; do
    ./vanguard -autoRun -noHelp -fullSound "$@" 2>stderr.txt &
    pid=$!
    for _ in $(seq 600); do
      xdotool search --name "^Quarrow v" >/dev/null 2>&1 && { shown=1; break 2; }
      alive || break
      sleep 0.1
    done
    alive && { diedWith "$label: the game runs but showed no window in 60 s"; return 0; }
    wait "$pid" 2>/dev/null || true
    pid=0
    echo "  start $attempt failed: $(grep -m 1 -o 'F=.*' run.log 2>/dev/null || true)"
    sleep 1
  done
  if [ "$shown" -ne 1 ]; then
    echo "FAIL: $label: the game did not start in 3 attempts"
    failures=$((failures + 1))
    return 0
  fi
  win=$(xdotool search --name "^Quarrow v" | head -1)
  xdotool mousemove --window "$win" 100 100
  local battle byRecord=0 byLimit=0 started seen=0
  for battle in $(seq "$battles"); do
    # The battle's set-up ends with its light maps; the brief then waits for Return.
    waitUntil 180 atLeast 'Initializing lightmaps' "$battle" || {
      diedWith "$label: battle $battle was not set up in 180 s"
      return 0
    }
    # The first battle waits on the brief for Return; the next ones show the map at once.
    local press
    for press in 1 2 3; do
      waitUntil 2 mapShown && break
      keys Return
    done
    waitUntil 10 mapShown || { diedWith "$label: battle $battle: the map view never opened"; return 0; }
    started=$(date +%s)
    if waitUntil "$limit" moreRecordsThan "$seen"; then
      byRecord=$((byRecord + 1))
    else
      alive && ! grep -q '^F=' run.log || { diedWith "$label: battle $battle: the game stopped during play"; return 0; }
      byLimit=$((byLimit + 1))
    fi
    sleep 1
    seen=$(records)
    [ "$battle" -lt "$battles" ] || break
    # Escape closes a window an effect opened (it turns the game's keys off), F10 starts the next
    # battle; a key lost while a window fades is sent again.
    for press in 1 2 3; do
      keys Escape
      sleep 0.6
      keys F10
      waitUntil 30 atLeast 'Initializing BattleScape' $((battle + 1)) && continue 2
      alive && ! grep -q '^F=' run.log || { diedWith "$label: the game stopped after F10"; return 0; }
      echo "  no new battle 30 s after F10 (press $press, battle $battle played $(($(date +%s) - started)) s)"
    done
    diedWith "$label: F10 started no battle after battle $battle"
    return 0
  done
  keys Escape
  sleep 0.6
  local press
  for press in 1 2 3; do
    keys F4
    waitUntil 30 gameEnded && break
    echo "  no exit 30 s after F4 (press $press)"
  done
  alive && { diedWith "$label: the game did not end on F4"; return 0; }
  local status=0
  wait "$pid" || status=$?
  pid=0
  local played
  played=$(count 'Initializing BattleScape')
  echo "mode $label: $played battles ($byRecord ended by their record, $byLimit by the $limit s limit), exit code $status"
  local bad=0
  if [ "$status" -ne 0 ]; then echo "  FAIL: exit code $status"; bad=1; fi
  if grep -qE 'Sanitizer|runtime error:' stderr.txt; then
    echo "  FAIL: a sanitizer report on standard error:"
    grep -m 30 -E 'Sanitizer|runtime error:|^    #[0-9]' stderr.txt | sed 's/^/    /'
    bad=1
  fi
  if grep -q '^F=' run.log; then
    echo "  FAIL: FATAL in run.log:"
    grep -m 5 '^F=' run.log | sed 's/^/    /'
    bad=1
  fi
  local errors
  errors=$(grep '^E=' run.log || true)
  if [ -n "$errors" ]; then
    echo "  FAIL: ERROR in run.log:"
    echo "$errors" | sed 's/^E=[0-9]* //' | sort | uniq -c | sort -rn | head -10 | sed 's/^/    /'
    bad=1
  fi
  if [ "$played" -ne "$battles" ]; then echo "  FAIL: $played battles, not $battles"; bad=1; fi
  if [ "$bad" -ne 0 ]; then
    failures=$((failures + 1))
  fi
  keepLogs
  return 0
}

rows=("-sandbox" "-arrp" "-area51" "-exodus" "-cataclysm" "${mods[@]}")
if [ ${#only[@]} -gt 0 ]; then
  for row in "${only[@]}"; do
    [[ " ${rows[*]} " == *" $row "* ]] || { echo "soak.sh: no row \"$row\" (rows: ${rows[*]})"; exit 2; }
  done
  rows=("${only[@]}")
fi
for row in "${rows[@]}"; do playRow "$row"; done
if [ "$battles" -gt 20 ]; then
  echo "== without the computer's AI"
  for row in "${rows[@]}"; do playRow "$row" -noAI; done
fi
[ "$failures" -eq 0 ] || { echo "FAIL: $failures of the games above"; exit 1; }
echo "PASS"
