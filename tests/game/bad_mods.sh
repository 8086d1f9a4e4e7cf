#!/usr/bin/env bash
# Mods the game refuses before the game manager exists: a missing mod folder (also the empty name
# of "-mod:"), a release file with another key, one without a release line, a blank after the key,
# a mod of another release, and a mod name holding a path.
# Each ends with code 1 once the error screen is dismissed (here by the window's close request),
# names the file in run.log's last entry (the mismatch writes nothing), and leaves
# "helphistory.bin" and the save as they were. Headless: SDL's dummy drivers.
# Usage: bad_mods.sh <stage folder>.
set -euo pipefail
stage=$(cd "$1" && pwd)
work=$(mktemp -d)
pid=0
trap '[ "$pid" -ne 0 ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
cp -r "$stage"/. "$work"
cd "$work"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

fail() { echo "FAIL: $*"; [ -f run.log ] && tail -3 run.log; exit 1; }
printf 'kept help history' >helphistory.bin
mkdir -p core/save && printf 'kept save' >core/save/savegame
mod() {  # mod <name> <release file text>
  mkdir -p "data-$1/maps"
  printf '%b' "$2" >"data-$1/maps/cataclysm_version.xt"
}
mod other '// made for\n[OTHER_KEY]R9.4\n'
mod noline '// nothing but comments\n\n'
mod blank '[QUARROW_RELEASE] R9.4\n'
mod old '[QUARROW_RELEASE]R9.3\n'

# run <mod> <expected last entry, or "" for none>
run() {
  rm -f run.log
  ./vanguard -noAudio "-mod:$1" </dev/null >out.txt 2>&1 &
  pid=$!
  # The error screen waits for a key; it is up a moment after the engine has started.
  for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || break
    if [ -f run.log ] && grep -q 'Creating console' run.log; then
      sleep 1
      break
    fi
    sleep 0.1
  done
  kill -TERM "$pid" 2>/dev/null || true
  status=0
  wait "$pid" || status=$?
  pid=0
  last=$(grep -v '^\s*$' run.log | tail -1 | sed 's/^[A-Z]=[0-9]* //')
  echo "-mod:$1: exit code $status, last entry: $last"
  [ "$status" -eq 1 ] || fail "-mod:$1 ended with code $status, not 1"
  if [ -n "$2" ]; then
    [ "$last" = "$2" ] || fail "-mod:$1: last entry is not \"$2\""
  else
    grep -q '^F=' run.log && fail "-mod:$1: a FATAL entry for a mismatch"
  fi
  grep -q 'Cleaning up program before exit' run.log && fail "-mod:$1: tidied up after the error"
  [ "$(cat helphistory.bin)" = 'kept help history' ] || fail "-mod:$1 changed helphistory.bin"
  [ "$(cat core/save/savegame)" = 'kept save' ] || fail "-mod:$1 changed the save"
}

run nosuch 'Unable to open data-nosuch/maps/cataclysm_version.xt | main()'
# "-mod:" names the folder "data-", which is not there either.
run '' 'Unable to open data-/maps/cataclysm_version.xt | main()'
run other 'data-other/maps/cataclysm_version.xt contains unrecognized script command beginning line 2: "[OTHER_KEY]R9.4" | main()'
run noline 'data-noline/maps/cataclysm_version.xt does not contain required version info | main()'
run blank 'data-blank/maps/cataclysm_version.xt contains undecipherable script command in line 1: "[QUARROW_RELEASE]" | cataclysmBreakScriptVar()'
run old ''
# A mod name that leads out of the game's folder, to a folder that is there.
mkdir -p outside && cp -r data-old outside/
plain="a mod's name is the name of a folder beside data/, without '/', '\\' or '..'"
run 'old/../outside/data-old' "Unable to load the mod \"old/../outside/data-old\": $plain | main()"
echo "PASS"
