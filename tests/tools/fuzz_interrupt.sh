#!/usr/bin/env bash
# A fuzz target interrupted while it fuzzes (SIGINT, as Ctrl-C stops a long run) ends with
# libFuzzer's code 72 and leaves nothing behind: libFuzzer ends such a run with _Exit, past every
# atexit handler and destructor, so a scratch file or folder removed only there stayed (the
# whole-save target's $TMPDIR/vanguard-fuzz-save-PID did).
# Usage: fuzz_interrupt.sh <target binary> <work folder>.
set -euo pipefail
target=$1
work=$2
rm -rf "$work"
mkdir -p "$work/tmp" "$work/corpus"
fail() { echo "FAIL: $*"; tail -5 "$work/log"; exit 1; }

TMPDIR=$work/tmp "$target" -max_total_time=300 -max_len=64 "$work/corpus" >"$work/log" 2>&1 &
pid=$!
for _ in $(seq 1200); do
  grep -q INITED "$work/log" && break
  kill -0 "$pid" 2>/dev/null || fail "the target ended before it fuzzed"
  sleep 0.1
done
grep -q INITED "$work/log" || fail "the target did not start fuzzing in 120 s"
sleep 1
kill -INT "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 72 ] || fail "the interrupted run ended with $status, not 72"
grep -q "run interrupted" "$work/log" || fail "libFuzzer did not say the run was interrupted"
# Anything in its own TMPDIR, and what it named after its process in the shared folders.
left=$(find "$work/tmp" -mindepth 1 -maxdepth 1)
left+=$(find /dev/shm /tmp -maxdepth 1 -name 'vanguard-fuzz*' \
  \( -name "*-$pid" -o -name "*-$pid-*" -o -name "*-$pid.*" \) 2>/dev/null || true)
[ -z "$left" ] || fail "the interrupted run left: $left"
echo "interrupted: code 72, nothing left"
