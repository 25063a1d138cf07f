#!/usr/bin/env bash
# One copy is stopped while it holds the score file (TAVO_PAUSE_AT=lock-taken: its first
# open, where it reads the table after its game); a second copy that finishes a game
# meanwhile is kept out, tries for its 80 ticks and ends with the open error, without
# writing. Once the first goes on, its entry is stored and the table is whole. With
# TAVO_OTHER set (another build's program), the copies are one of each build, both ways
# round.
# Usage: held_copies.sh SCORE_FILE_TOOL WORK TAVO... (the program's command)
set -u
tool=$1 work=$2
tavo=("${@:3}")
other=("${tavo[@]}")
[ -z "${TAVO_OTHER:-}" ] || other=("$TAVO_OTHER")
source "$(dirname "$0")/game_script.sh"
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

game_script FIRST > FIRST.tavo
game_script SECOND > SECOND.tavo

failures=""
round() {  # round NAME FIRST_COMMAND... -- SECOND_COMMAND...
  local name=$1
  shift
  local first=() second=()
  while [ "$1" != "--" ]; do first+=("$1"); shift; done
  shift
  second=("$@")
  rm -rf "$name" && mkdir "$name" && cd "$name" || exit 1
  "$tool" make TAVO1316.SCO 208 || exit 1
  TAVO_PAUSE_AT=lock-taken "${first[@]}" --headless --script=../FIRST.tavo > first.txt 2>&1 &
  local pid=$!
  local state="" n=0
  # Stopped (state T), or for a Windows program waiting while lock-taken.paused is there.
  while [ "$state" != T ] && [ $n -lt 600 ]; do
    state=$(sed 's/.*) //' "/proc/$pid/stat" 2> /dev/null | cut -c1)
    [ -e lock-taken.paused ] && state=T
    [ "$state" = T ] || sleep 0.05
    n=$((n + 1))
  done
  [ "$state" = T ] || failures+="$name: the first copy never stopped at its hold"$'\n'
  "${second[@]}" --headless --script=../SECOND.tavo > second.txt 2>&1
  local rc=$?
  kill -CONT "$pid"
  rm -f lock-taken.paused
  wait "$pid"
  local first_rc=$?
  [ $rc -eq 1 ] && grep -q "Could not open high score file" second.txt ||
    failures+="$name: the second copy ended with $rc: $(cat second.txt)"$'\n'
  [ $first_rc -eq 0 ] || failures+="$name: the first copy ended with $first_rc: $(cat first.txt)"$'\n'
  "$tool" show TAVO1316.SCO 208 > table.txt
  grep -q '^0\.0 "FIRST     "00 ' table.txt || failures+="$name: FIRST was not stored"$'\n'
  ! grep -q 'SECOND' table.txt || failures+="$name: SECOND was stored past the hold"$'\n'
  left=$(ls | grep -v -E '^(TAVO1316\.SCO|first\.txt|second\.txt|table\.txt)$' |
    grep -v -E '^TAVO1316-[a-z]+-[a-z]+-[0-9]+-[0-9]{4}-[0-9a-f]{16}\.rec$' | tr '\n' ' ')
  [ -z "$left" ] || failures+="$name: left behind: $left"$'\n'
  cd ..
}
round one "${tavo[@]}" -- "${other[@]}"
[ -z "${TAVO_OTHER:-}" ] || round other "${other[@]}" -- "${tavo[@]}"

if [ -n "$failures" ]; then
  printf '%s' "$failures"
  exit 1
fi
echo "held_copies: a held score file keeps the other copy out"
