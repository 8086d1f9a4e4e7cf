#!/usr/bin/env bash
# A FATAL entry once the battle's props stand (the sandbox map holds a prop key no prop has): the
# game shows the error screen and, once it is dismissed (here by the window's close request), ends
# with code 1, the entry last in run.log, and nothing on standard error from the objects freed at
# the end (they used to read their freed records there). Headless: SDL's dummy drivers.
# Usage: fatal_map.sh <stage folder>.
set -euo pipefail
stage=$(cd "$1" && pwd)
work=$(mktemp -d)
pid=0
trap '[ "$pid" -ne 0 ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
cp -r "$stage"/. "$work"
cd "$work"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
fail() { echo "FAIL: $*"; [ -f run.log ] && tail -3 run.log; exit 1; }

# The last character of the sandbox's first row of level 0 (line 4) becomes an unknown prop key.
sed -i '4s/.$/?/' data/maps/sandbox.xt
./vanguard -noAudio -sandbox </dev/null >out.txt 2>err.txt &
pid=$!
for _ in $(seq 900); do
  kill -0 "$pid" 2>/dev/null || break
  if [ -f run.log ] && grep -q '^F=' run.log; then
    sleep 1
    break
  fi
  sleep 0.1
done
kill -TERM "$pid" 2>/dev/null || true
status=0
wait "$pid" || status=$?
pid=0
echo "exit code $status; standard error:"
sed 's/^/  /' err.txt
[ "$status" -eq 1 ] || fail "ended with code $status, not 1"
grep -q '^F=.*Read unknown map Prop key' run.log || fail "no FATAL entry for the prop key in run.log"
grep -Eq 'Sanitizer|runtime error' err.txt && fail "a sanitizer report at the end"
echo "PASS"
