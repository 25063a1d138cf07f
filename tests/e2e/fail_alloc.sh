#!/usr/bin/env bash
# Makes each far-heap allocation of the start-up fail in turn (--fail-alloc=N). Every run
# either starts normally (an allocation the graphics library can do without) or ends with
# status 2, one "ERROR:" message of the failing step and "SORRY: Could not start TAVO!".
# Every step that allocates must be met once, and the runs after the last allocation of
# the start-up start normally. Each failing run, recorded, replays to the same end.
# Usage: fail_alloc.sh WORK TAVO... (the program's command)
set -u
work=$1
tavo=("${@:2}")
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
printf 'key x\nwait 2\nkey q\n' > quit.tavo
printf '\n' > normal.txt
messages=("Graphics mode not available" "Graphics font information not available"
  "Insufficient RAM for gameboard data pointers" "Insufficient RAM for gameboard data"
  "Insufficient RAM for bitmaps")
declare -A seen
failures="" last_failing=0
for n in $(seq 1 200); do
  "${tavo[@]}" --headless --script=quit.tavo --fail-alloc=$n > out.txt 2> err.txt
  rc=$?
  if [ $rc -eq 0 ] && cmp -s out.txt normal.txt; then
    [ $((n - last_failing)) -gt 30 ] && [ $last_failing -gt 0 ] && break
    continue
  fi
  matched=""
  for m in "${messages[@]}"; do
    printf '\nERROR: %s\n\nSORRY: Could not start TAVO!\n' "$m" > want.txt
    if [ $rc -eq 2 ] && cmp -s out.txt want.txt; then matched=$m; fi
  done
  if [ -z "$matched" ]; then
    failures+="--fail-alloc=$n: status $rc, output: $(cat out.txt err.txt)"$'\n'
  else
    seen[$matched]=1
    last_failing=$n
    "${tavo[@]}" --headless --script=quit.tavo --fail-alloc=$n --record=run.rec > /dev/null 2>&1
    "${tavo[@]}" --headless --replay=run.rec > replay.txt 2> replay-err.txt
    replayed=$?
    printf '\nERROR: %s\n\nSORRY: Could not start TAVO!\n' "$matched" > want.txt
    if [ $replayed -ne $rc ] || ! cmp -s replay.txt want.txt; then
      failures+="--fail-alloc=$n replayed: status $replayed, $(cat replay.txt replay-err.txt)"$'\n'
    fi
  fi
done
for m in "${messages[@]}"; do
  [ -n "${seen[$m]:-}" ] || failures+="never met: $m"$'\n'
done
if [ -n "$failures" ]; then
  printf '%s' "$failures"
  exit 1
fi
echo "fail_alloc: allocations up to $last_failing fail the start-up cleanly"
