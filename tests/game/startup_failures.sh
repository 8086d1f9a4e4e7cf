#!/usr/bin/env bash
# Start-up failures that happen before the window exists must say so on standard error and end
# with code 1: a "run.log" that cannot be opened (a folder of that name) with a FATAL entry that
# follows, and a machine without a display, where SDL would fall back to drawing in the terminal.
# Usage: startup_failures.sh <stage folder>.
set -euo pipefail
stage=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; exit 1; }
# run <folder> <env...>: the game in the folder (its own copy there, else the stage's), with a time
# limit; sets status, out and err.
run() {
  local dir=$1; shift
  local game="$stage/vanguard"
  [ -x "$dir/vanguard" ] && game="$dir/vanguard"
  status=0
  (cd "$dir" && env "$@" timeout 60 "$game" -noAudio </dev/null >"$work/out" 2>"$work/err") || status=$?
  err=$(cat "$work/err")
  echo "exit code $status, standard error:"
  echo "$err" | sed 's/^/  /'
}

# A copy of the game without its font list: the game reads it from its own folder, whatever the
# working folder.
withoutFontList() {
  mkdir -p "$1"
  cp -r "$stage"/. "$1"
  rm "$1/core/fonts/_config.xt"
}

echo "== run.log is a folder, and the font list is missing"
withoutFontList "$work/nolog"
mkdir -p "$work/nolog/run.log"
run "$work/nolog" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
[ "$status" -eq 1 ] || fail "exit code $status, not 1"
grep -qx 'Unable to open the log file "run.log": Is a directory: entries are not written' <<<"$err" ||
  fail "no word that the log could not be opened"
grep -q '^FATAL ERROR: .* | KILN::loadFonts()$' <<<"$err" || fail "the FATAL entry is not on standard error"

echo "== the font list is missing, the log is fine"
withoutFontList "$work/fonts"
run "$work/fonts" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
[ "$status" -eq 1 ] || fail "exit code $status, not 1"
grep -q '^FATAL ERROR: .* | KILN::loadFonts()$' <<<"$err" || fail "the FATAL entry is not on standard error"
grep -q '^F=.* | KILN::loadFonts()$' "$work/fonts/run.log" || fail "the FATAL entry is not in run.log"

echo "== no display"
if [ -e /dev/fb0 ]; then
  echo "a frame buffer exists: SDL would draw on it"
else
  mkdir -p "$work/nodisplay"
  cp -r "$stage"/. "$work/nodisplay"
  run "$work/nodisplay" -u DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy
  [ "$status" -eq 1 ] || fail "exit code $status, not 1"
  grep -q '^FATAL ERROR: No display to open the window on: .* | KILN_Init()$' <<<"$err" ||
    fail "no word that there is no display"
fi
echo "PASS"
